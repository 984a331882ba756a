// Image services for texture extraction by `corvane import`, through the
// converter's own decoders and encoders instead of DevIL, so that the
// command writes the same bytes on every platform.
#pragma once

#include "image/services.h"

namespace corvane::textures {

class CodecImageServices final : public ImageServices {
public:
    // DDS, Targa (by its origin bit) or BMP in; Targa or BMP out.
    bool LoadAndSave(const std::string& source, const std::string& target) override;
    // Quality 90 with 4:2:0 chroma subsampling, as the converter's JPEG files.
    void WriteJpegFromBmp(const std::string& bmp, const std::string& jpeg) override;
};

} // namespace corvane::textures
