// The image check in front of DevIL: any bytes are checked as a DDS file
// (first byte even) or a Targa file (odd); what the check admits is loaded
// by DevIL and saved as Targa, BMP and PNG, as texture extraction does.
// DevIL is not instrumented, so a wild write in it shows as a crash or as
// damage that the sanitizer finds in our own buffers afterwards.
#include "image/image_check.h"

#include <IL/il.h>

#include <cstdio>
#include <cstdlib>
#include <span>

namespace {

void SaveAs(ILenum type)
{
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    if (!out)
        return;
    ilSaveF(type, out);
    std::fclose(out);
    std::free(buffer);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ilInit();
    ilEnable(IL_ORIGIN_SET);
    ilOriginFunc(IL_ORIGIN_LOWER_LEFT);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool dds = (data[0] & 1) == 0;
    const std::span<const uint8_t> file(data + 1, size - 1);
    if (!corvane::ImageProblem(dds ? ".DDS" : ".TGA", file).empty())
        return 0;

    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    if (ilLoadL(dds ? IL_DDS : IL_TGA, file.data(), static_cast<ILuint>(file.size()))) {
        SaveAs(IL_TGA);
        SaveAs(IL_BMP);
        SaveAs(IL_PNG);
    }
    ilDeleteImages(1, &image);
    return 0;
}
