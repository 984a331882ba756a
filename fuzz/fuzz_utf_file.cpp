// Container reader: any bytes must load as true or false, never crash, hang
// or read outside the buffer. The loaded tree is then walked the way the
// importer walks it.
#include "import/levels.h"
#include "utf/utf_file.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvane::FileBytes bytes;
    bytes.size = size;
    bytes.data = std::make_unique<uint8_t[]>(size ? size : 1);
    if (size)
        std::memcpy(bytes.data.get(), data, size);
    corvane::TUTFFile tree;
    if (!tree.LoadFromBytes(std::move(bytes)))
        return 0;
    size_t sink = 0;
    for (int32_t i = 0; i < tree.NodeCount(); ++i) {
        const corvane::TUTFTreeNode node = tree.NodeAt(i);
        sink += node.Text().size() + node.Data().size() + node.Name().size();
        sink += static_cast<size_t>(node.FindChild("VMeshPart") + 1);
    }
    sink += static_cast<size_t>(tree.FindNode("\\Cmpnd\\Cons") + tree.FindNode("VMeshData"));
    sink += corvane::ListLevelsOfDetail(tree).size();
    return sink == 0xFFFFFFFF ? 1 : 0;
}
