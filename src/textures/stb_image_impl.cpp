// The one place stb's image reader and writer are compiled, with only the
// file types the converter reads (Targa, BMP and PNG: its own PNG output,
// read back for previews) and no file access of their own: every image
// reaches them as bytes read by the project's file layer.
#include "textures/stb_writers.h"

#include <mutex>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_TGA
#define STBI_ONLY_BMP
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#include <stb/stb_image.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>


namespace corvane::textures {

int WriteTarga(stbi_write_func* write, void* context, int width, int height, int channels, const void* data)
{
    // Uncompressed, as every reader takes them. stb keeps the choice in a
    // global, set once before any Targa is written.
    static std::once_flag once;
    std::call_once(once, [] { stbi_write_tga_with_rle = 0; });
    return stbi_write_tga_to_func(write, context, width, height, channels, data);
}

int WriteBmp(stbi_write_func* write, void* context, int width, int height, int channels, const void* data)
{
    return stbi_write_bmp_to_func(write, context, width, height, channels, data);
}

} // namespace corvane::textures
