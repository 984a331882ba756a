/*
 * Prepares textures for the game in two steps: FitForGame resamples an image to sides that are
 * powers of two, and EncodeDds turns such an image into a complete DDS file in memory. EncodeDds
 * refuses other sides, so FitForGame has to come first for arbitrary images. It then alternates
 * compressing a level and halving it until 1x1, and writes the header only afterwards, because
 * that needs the first level's compressed size and the number of levels.
 */
#include "textures/dds_encode.h"

#include "util/byte_writer.h"

#include <squish.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace corvane::textures {
namespace {

bool IsPowerOfTwo(int n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

// Doubles p until it reaches n or the cap, then steps back if the lower power is nearer in ratio.
// For 5, p is 8 and 5/4 = 1.25 is less than 8/5 = 1.6, giving 4; for 6, 6/4 = 1.5 is more than 8/6
// = 1.33, giving 8.
int NearestPowerOfTwo(int n)
{
    int p = 1;
    while (p < n && p < kMaxGameTextureSide)
        p *= 2;
    // The nearer of p/2 and p, in ratio.
    if (p > 1 && p / 2 >= 1 && double(n) / (p / 2) < double(p) / n)
        p /= 2;
    return std::min(p, kMaxGameTextureSide);
}

// The next level: each pixel the mean of a 2x2 box (a side of 1 stays).
Pixels HalfSize(const Pixels& p)
{
    Pixels h;
    h.width = std::max(1, p.width / 2);
    h.height = std::max(1, p.height / 2);
    h.rgba.resize(size_t(h.width) * h.height * 4);
    for (int y = 0; y < h.height; ++y)
        for (int x = 0; x < h.width; ++x)
            for (int c = 0; c < 4; ++c) {
                int sum = 0, n = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) {
                        // Clamping makes a side of 1 read its only row or column twice, so n stays
                        // 4 and the mean is unchanged by the repeat.
                        const int sx = std::min(p.width - 1, 2 * x + dx), sy = std::min(p.height - 1, 2 * y + dy);
                        sum += p.rgba[(size_t(sy) * p.width + sx) * 4 + c];
                        ++n;
                    }
                // Adding half of n rounds to nearest: 10, 10, 11 and 11 sum to 42, and (42 + 2) /
                // 4 gives 11.
                h.rgba[(size_t(y) * h.width + x) * 4 + c] = static_cast<uint8_t>((sum + n / 2) / n);
            }
    return h;
}

// The blocks of one level, 4x4 pixels each (edge blocks masked to the
// pixels there are), compressed one after the other. libsquish's own
// CompressImage spreads each image over OpenMP threads, which on a machine
// shared with other work (or with --jobs workers) spin far longer than the
// compression takes.
std::vector<uint8_t> CompressLevel(const Pixels& level, int flags)
{
    const int bytesPerBlock = (flags & squish::kDxt1) ? 8 : 16;
    // Rounded up, so a level 2 or 1 pixels wide still gets a whole block.
    const int across = (level.width + 3) / 4, down = (level.height + 3) / 4;
    std::vector<uint8_t> out(size_t(across) * down * bytesPerBlock);
    uint8_t block[64];
    for (int by = 0; by < down; ++by)
        for (int bx = 0; bx < across; ++bx) {
            int mask = 0;
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x) {
                    const int px = 4 * bx + x, py = 4 * by + y;
                    uint8_t* to = block + 4 * (4 * y + x);
                    if (px < level.width && py < level.height) {
                        std::memcpy(to, &level.rgba[(size_t(py) * level.width + px) * 4], 4);
                        // Bit 4 * y + x marks a pixel that exists, which keeps the zero padding
                        // from influencing the block's colours. A 2x2 level sets bits 0, 1, 4 and
                        // 5, a mask of 0x33.
                        mask |= 1 << (4 * y + x);
                    } else {
                        std::memset(to, 0, 4);
                    }
                }
            squish::CompressMasked(block, mask, &out[(size_t(by) * across + bx) * bytesPerBlock], flags);
        }
    return out;
}

// The first character lands in the lowest byte, so AppendLE32 writes the code in reading order.
constexpr uint32_t FourCc(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

} // namespace

Pixels FitForGame(const Pixels& pixels, bool& changed)
{
    // Each side is fitted on its own, so proportions can change: 5x6 becomes 4x8.
    const int w = NearestPowerOfTwo(pixels.width), h = NearestPowerOfTwo(pixels.height);
    changed = w != pixels.width || h != pixels.height;
    if (!changed)
        return pixels;
    Pixels out;
    out.width = w;
    out.height = h;
    out.rgba.resize(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Maps pixel centres to pixel centres. From width 6 to 8, x = 1 gives 1.5 * 6 / 8 -
            // 0.5 = 0.625, a blend of columns 0 and 1; x = 0 gives -0.125, which the clamp moves
            // to the edge.
            const double sx = std::clamp((x + 0.5) * pixels.width / w - 0.5, 0.0, pixels.width - 1.0);
            const double sy = std::clamp((y + 0.5) * pixels.height / h - 0.5, 0.0, pixels.height - 1.0);
            const int x0 = int(sx), y0 = int(sy);
            const int x1 = std::min(x0 + 1, pixels.width - 1), y1 = std::min(y0 + 1, pixels.height - 1);
            const double fx = sx - x0, fy = sy - y0;
            for (int c = 0; c < 4; ++c) {
                auto at = [&](int px, int py) { return double(pixels.rgba[(size_t(py) * pixels.width + px) * 4 + c]); };
                const double v = (at(x0, y0) * (1 - fx) + at(x1, y0) * fx) * (1 - fy) +
                    (at(x0, y1) * (1 - fx) + at(x1, y1) * fx) * fy;
                // A weighted mean of bytes stays within 0 to 255, so the rounded value fits the
                // cast.
                out.rgba[(size_t(y) * w + x) * 4 + c] = static_cast<uint8_t>(std::lround(v));
            }
        }
    return out;
}

EncodedDds EncodeDds(const Pixels& pixels, DdsQuality quality)
{
    // The buffer length is checked too, since the compressor and HalfSize index it by width and
    // height.
    if (!IsPowerOfTwo(pixels.width) || !IsPowerOfTwo(pixels.height) ||
        pixels.rgba.size() != size_t(pixels.width) * pixels.height * 4)
        throw std::invalid_argument("a DDS texture for the game needs sides that are powers of two");
    EncodedDds out;
    // Chosen once from the full image, because one header describes all levels. Levels halved from
    // an opaque image stay opaque.
    out.format = pixels.HasAlpha() ? DdsFormat::Dxt5 : DdsFormat::Dxt1;
    const int flags = (out.format == DdsFormat::Dxt1 ? squish::kDxt1 : squish::kDxt5) |
        (quality == DdsQuality::Best ? squish::kColourClusterFit : squish::kColourRangeFit);

    std::vector<std::vector<uint8_t>> levels;
    Pixels level = pixels;
    for (;;) {
        levels.push_back(CompressLevel(level, flags));
        if (level.width == 1 && level.height == 1)
            break;
        // The longer side keeps halving after the shorter reaches 1: 8x2, 4x1, 2x1, 1x1 makes four
        // levels.
        level = HalfSize(level);
    }
    out.levels = static_cast<int>(levels.size());

    // The fields below must keep this order and add up to 128 bytes: the 4 of the magic and the
    // 124 of the header.
    ByteBuffer file;
    AppendLE32(file, FourCc('D', 'D', 'S', ' '));
    AppendLE32(file, 124);     // header size
    AppendLE32(file, 0xA1007); // caps, height, width, pixel format, mip count, linear size
    AppendLE32(file, static_cast<uint32_t>(pixels.height));
    AppendLE32(file, static_cast<uint32_t>(pixels.width));
    AppendLE32(file, static_cast<uint32_t>(levels.front().size())); // linear size of the first level
    AppendLE32(file, 0);                                             // depth
    AppendLE32(file, static_cast<uint32_t>(levels.size()));
    for (int i = 0; i < 11; ++i)
        AppendLE32(file, 0);
    AppendLE32(file, 32); // pixel format size
    AppendLE32(file, 4);  // a four-character code follows
    AppendLE32(file, out.format == DdsFormat::Dxt1 ? FourCc('D', 'X', 'T', '1') : FourCc('D', 'X', 'T', '5'));
    for (int i = 0; i < 5; ++i)
        AppendLE32(file, 0);
    AppendLE32(file, 0x401008); // complex, mipmapped texture
    for (int i = 0; i < 4; ++i)
        AppendLE32(file, 0);
    // Largest level first, with no padding between them; a reader finds each one from the sides
    // and the format.
    for (const auto& l : levels)
        AppendBytes(file, l.data(), l.size());
    out.bytes.assign(file.begin(), file.end());
    return out;
}

} // namespace corvane::textures
