// Texture files for the converter: each texture of a library extracted
// once per output folder and moved into place beside the written models.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::convert {

enum class TextureChoice { Png, Jpg, Tga, Bmp, None };

std::optional<TextureChoice> ParseTextureChoice(std::string_view name); // png, jpg, tga, bmp, none
std::string_view TextureExtension(TextureChoice choice);               // ".PNG", ...; "" for none

// Extracted textures, shared by every model of a run: each texture of a
// library is written once per output folder, under the import's safe name;
// a file that was there before the run is kept unless replacing is allowed.
// Extraction goes one texture at a time (DevIL is not thread-safe).
class TextureStore {
public:
    // `workFolder`: where extraction writes before files move into place;
    // it must be on the same file system as the outputs, and is removed with
    // everything in it when the store goes.
    TextureStore(TextureChoice choice, bool overwrite, std::string workFolder);
    ~TextureStore();
    TextureStore(const TextureStore&) = delete;
    TextureStore& operator=(const TextureStore&) = delete;

    // The file for the material's texture in `folder` (its path), or empty
    // when none could be written; what went wrong goes to `notes`.
    std::string Provide(const std::string& library, const std::string& texture, const std::string& folder,
                        std::vector<std::string>& notes);

    // Every texture file this run placed.
    std::vector<std::string> Written() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace corvane::convert
