// Runs under Wine: the portable core reads the sample through the Windows
// C runtime (ANSI paths, binary mode) as the plug-in will.
#include "import/levels.h"
#include "support/sample_model.h"
#include "support/temp_dir.h"
#include "util/crc.h"
#include "utf/utf_file.h"
#include "vmesh/vmesh.h"

#include <cstdio>

// Takes the sample from disk through each reading stage in turn, file to tree to level list to
// mesh, then checks the name hash; a failed check is counted and the run goes on.
int main()
{
    int passed = 0, failed = 0;
    auto check = [&](bool ok, const char* what) {
        std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
        (ok ? passed : failed)++;
    };
    corvane::test::TempDir dir;
    corvane::test::WriteSample(dir.Path().string());
    corvane::TUTFFile tree;
    check(tree.LoadFromFile(dir.File(corvane::test::kSampleModelName)), "sample model loads");
    const auto levels = corvane::ListLevelsOfDetail(tree);
    check(levels.size() == 2, "two levels of detail");
    // Guards levels[0]. With an empty list the mesh check is skipped and not counted, but the size
    // check above has already failed, so the program still returns 1.
    if (!levels.empty()) {
        const auto& node = tree.NodeAt(levels[0].node);
        corvane::TBufferStream stream = corvane::StreamOverNodeData(node);
        corvane::TVMesh mesh;
        check(mesh.LoadFromStream(stream, false) && mesh.Vertices.Count() == 25, "first level parses");
    }
    check(corvane::generate_crc("abc") == 0xEBB055C2u, "name hash");
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
