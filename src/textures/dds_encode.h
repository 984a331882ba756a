// Textures for the game: DDS files in DXT blocks (libsquish) with a full
// mip chain, as the game's own libraries hold them. An image without
// transparency becomes DXT1, one with it DXT5 (smooth alpha); the chain
// halves each level down to 1x1, each level box-filtered from the one
// before. Sides must be powers of two: FitForGame makes them so.
#pragma once

#include "textures/codec.h"

#include <string>

namespace corvane::textures {

// The largest side the game's textures have; larger images are scaled down.
inline constexpr int kMaxGameTextureSide = 4096;

// `pixels` at sides that are powers of two (each side scaled to the nearest
// one, at most kMaxGameTextureSide), bilinearly filtered; unchanged when
// they already are. `changed` says whether it scaled.
Pixels FitForGame(const Pixels& pixels, bool& changed);

enum class DdsFormat { Dxt1, Dxt5 };

struct EncodedDds {
    std::string bytes; // the whole file
    DdsFormat format = DdsFormat::Dxt1;
    int levels = 0;
};

// How hard the block compressor looks for each block's colours: Fast fits
// them along the block's range (libsquish's range fit), Best searches their
// clusters (cluster fit: closer colours, several times slower).
enum class DdsQuality { Fast, Best };

// Encodes `pixels` (sides powers of two, at least 1) with its mip chain.
// Throws std::invalid_argument for other sides.
EncodedDds EncodeDds(const Pixels& pixels, DdsQuality quality = DdsQuality::Fast);

} // namespace corvane::textures
