// Texture images for the converter, shared by every model of a run: each
// texture of a library is decoded and encoded once, then either embedded in
// a written file or placed as an image file beside it. Files are named after
// the texture with a short hash of their content, so two different images
// never share a name in one folder while identical ones do.
#pragma once

#include "utf/utf_file.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::textures {

enum class TextureChoice { Png, Jpg, Tga, Bmp, None };

std::string_view TextureExtension(TextureChoice choice);                // ".PNG", ...; "" for none

// One texture, encoded in the run's image type.
struct EncodedTexture {
    std::string fileName; // the safe texture name, a content hash, the extension
    std::string bytes;    // empty where only what the texture is is kept
    size_t byteCount = 0; // of the encoded texture, with or without `bytes`
    uint32_t crc = 0;     // CRC-32 of the encoded bytes: the hash in `fileName`
    std::string mimeType;  // "image/png", "image/jpeg", ...
    bool hasAlpha = false; // the decoded image has pixels less than opaque
};

// A texture placed as a file.
struct ProvidedTexture {
    std::string path; // empty when it could not be placed
    std::shared_ptr<const EncodedTexture> texture; // what it is, without its bytes
};

class TextureStore {
public:
    // `overwrite`: a file at a texture's name that holds other bytes is
    // replaced; otherwise it is kept and referred to, with a note.
    explicit TextureStore(TextureChoice choice, bool overwrite = false);
    ~TextureStore();
    TextureStore(const TextureStore&) = delete;
    TextureStore& operator=(const TextureStore&) = delete;

    // The texture `texture` of the library file `library` (whose parsed tree
    // is `tree`: the store reads no file), encoded; nothing when it cannot
    // be had, with the reason added to `notes`. Textures are kept by library
    // path and name, so each is made once. Safe to call from several
    // threads; images are decoded and encoded on the callers' threads at once.
    std::shared_ptr<const EncodedTexture> Get(const std::string& library, const TUTFFile& tree,
                                              const std::string& texture, std::vector<std::string>& notes);

    // The texture's file in `folder` (its path), written there unless a file
    // of the same name already holds the same bytes; a file of that name
    // with other bytes is someone's own (files appear whole or not at all,
    // so no run leaves part of one) and is kept, with a note, unless the
    // store may overwrite. Nothing when it cannot be written, with the
    // reason in `notes`. The store keeps no texture's bytes for this once
    // they are written, so memory stays in bounds whatever the number and
    // size of textures; a texture wanted in another folder is copied from
    // the file this run wrote (or made again when that file has changed).
    ProvidedTexture Provide(const std::string& library, const TUTFFile& tree, const std::string& texture,
                            const std::string& folder, std::vector<std::string>& notes);

    // Every texture file this run wrote.
    std::vector<std::string> Written() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace corvane::textures
