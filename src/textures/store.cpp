#include "textures/store.h"

#include "textures/codec.h"
#include "model/texture_image.h"
#include "util/utf8_names.h"
#include "utf/utf_file.h"
#include "util/errors.h"
#include "util/file_io.h"
#include "util/paths.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <set>

namespace corvane::textures {
namespace fs = std::filesystem;
namespace {

// Long texture names are cut so that the file name and its temporary
// (which adds about 30 characters) stay within the usual 255-byte limit; the
// content hash keeps cut names apart.
constexpr size_t kMaxStemBytes = 150;

constexpr size_t kTextureBytesKept = size_t(256) << 20;

struct Decoded {
    std::shared_ptr<const EncodedTexture> texture;
    std::string problem; // why there is none
};

std::string HashText(std::string_view bytes)
{
    const uLong crc =
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
    char text[9];
    std::snprintf(text, sizeof text, "%08lx", crc & 0xFFFFFFFFul);
    return text;
}

std::string FileNameFor(const std::string& texture, std::string_view bytes, std::string_view extension)
{
    // UTF-8, so that glTF can name the file; no spaces, which OBJ's material
    // files cannot quote.
    std::string stem = Utf8Name(SafeFileName(texture));
    std::replace(stem.begin(), stem.end(), ' ', '_');
    if (const auto dot = stem.find_last_of('.'); dot != std::string::npos && dot > 0)
        stem.resize(dot);
    if (stem.size() > kMaxStemBytes)
        stem.resize(kMaxStemBytes);
    return stem + "_" + HashText(bytes) + std::string(extension);
}

// Whether `path` is a plain file (not a link) holding `bytes`.
bool HoldsBytes(const std::string& path, std::string_view bytes)
{
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(path, ec)))
        return false;
    FileBytes existing;
    if (ReadWholeFile(path, existing).status != FileReadStatus::Ok || existing.size != bytes.size())
        return false;
    return std::equal(bytes.begin(), bytes.end(), reinterpret_cast<const char*>(existing.data.get()));
}

} // namespace

std::optional<TextureChoice> ParseTextureChoice(std::string_view name)
{
    if (name == "png")
        return TextureChoice::Png;
    if (name == "jpg")
        return TextureChoice::Jpg;
    if (name == "tga")
        return TextureChoice::Tga;
    if (name == "bmp")
        return TextureChoice::Bmp;
    if (name == "none")
        return TextureChoice::None;
    return std::nullopt;
}

std::string_view TextureExtension(TextureChoice choice)
{
    switch (choice) {
    case TextureChoice::Png:
        return ".PNG";
    case TextureChoice::Jpg:
        return ".JPG";
    case TextureChoice::Tga:
        return ".TGA";
    case TextureChoice::Bmp:
        return ".BMP";
    case TextureChoice::None:
        break;
    }
    return {};
}

struct TextureStore::Impl {
    TextureChoice choice;
    std::mutex lock; // guards the maps; the work is done outside it
    // Textures made so far, each once; the oldest are let go (and made again
    // if asked for) once their bytes pass kTextureBytesKept, so that a run
    // over a whole game keeps memory in bounds.
    std::map<std::pair<std::string, std::string>, std::shared_future<Decoded>> textures;
    std::deque<std::pair<std::pair<std::string, std::string>, size_t>> textureOrder; // key, bytes
    size_t textureBytes = 0;

    void Kept(const std::pair<std::string, std::string>& key, size_t bytes);
    std::mutex placing;
    std::set<std::string> present; // files of this run's textures known to be whole
    std::set<std::string> written;

    Decoded Make(const std::string& library, const TUTFFile& tree, const std::string& texture);
};

void TextureStore::Impl::Kept(const std::pair<std::string, std::string>& key, size_t bytes)
{
    std::lock_guard guard(lock);
    textureOrder.emplace_back(key, bytes);
    textureBytes += bytes;
    while (textureBytes > kTextureBytesKept && textureOrder.size() > 1) {
        textures.erase(textureOrder.front().first);
        textureBytes -= textureOrder.front().second;
        textureOrder.pop_front();
    }
}

Decoded TextureStore::Impl::Make(const std::string& libraryPath, const TUTFFile& tree, const std::string& texture)
{
    const std::optional<model::TextureImage> image = model::FindTextureImage(tree, texture);
    if (!image)
        return {nullptr, libraryPath + " holds no image for it"};
    if (image->bytes.empty())
        return {nullptr, "its image node in " + libraryPath + " holds no data"};

    std::string problem;
    const ImageKind kind = image->kind == model::TextureImageKind::Dds ? ImageKind::Dds : ImageKind::Targa;
    const std::optional<Pixels> pixels = DecodeLibraryImage(kind, image->bytes, problem);
    if (!pixels)
        return {nullptr, problem + " (in " + libraryPath + ")"};
    auto encoded = std::make_shared<EncodedTexture>();
    encoded->hasAlpha = pixels->HasAlpha();
    try {
        switch (choice) {
        case TextureChoice::Png:
            encoded->bytes = EncodePng(*pixels);
            encoded->mimeType = "image/png";
            break;
        case TextureChoice::Jpg:
            encoded->bytes = EncodeJpeg(*pixels);
            encoded->mimeType = "image/jpeg";
            break;
        case TextureChoice::Tga:
            encoded->bytes = EncodeTarga(*pixels);
            encoded->mimeType = "image/x-tga";
            break;
        case TextureChoice::Bmp:
            encoded->bytes = EncodeBmp(*pixels);
            encoded->mimeType = "image/bmp";
            break;
        case TextureChoice::None:
            return {nullptr, "textures are not written"};
        }
    } catch (const Exception& e) {
        return {nullptr, e.Message()};
    }
    encoded->fileName = FileNameFor(texture, encoded->bytes, TextureExtension(choice));
    return {std::move(encoded), {}};
}

TextureStore::TextureStore(TextureChoice choice) : impl_(std::make_unique<Impl>())
{
    impl_->choice = choice;
}

TextureStore::~TextureStore() = default;

std::vector<std::string> TextureStore::Written() const
{
    std::lock_guard guard(impl_->placing);
    return {impl_->written.begin(), impl_->written.end()};
}

std::shared_ptr<const EncodedTexture> TextureStore::Get(const std::string& library, const TUTFFile& tree,
                                                        const std::string& texture, std::vector<std::string>& notes)
{
    Impl& s = *impl_;
    std::promise<Decoded> promise;
    std::shared_future<Decoded> future;
    bool mine = false;
    {
        std::lock_guard guard(s.lock);
        const auto key = std::make_pair(library, texture);
        const auto it = s.textures.find(key);
        if (it != s.textures.end()) {
            future = it->second;
        } else {
            future = promise.get_future().share();
            s.textures.emplace(key, future);
            mine = true;
        }
    }
    if (mine) {
        Decoded made;
        try {
            made = s.Make(library, tree, texture);
        } catch (const std::exception& e) {
            made = {nullptr, e.what()};
        }
        const size_t bytes = made.texture ? made.texture->bytes.size() : 0;
        promise.set_value(std::move(made));
        s.Kept({library, texture}, bytes);
    }
    const Decoded& decoded = future.get();
    if (!decoded.texture)
        notes.push_back("texture " + texture + ": " + decoded.problem);
    return decoded.texture;
}

std::string TextureStore::Provide(const std::string& library, const TUTFFile& tree, const std::string& texture,
                                  const std::string& folder, std::vector<std::string>& notes)
{
    const std::shared_ptr<const EncodedTexture> encoded = Get(library, tree, texture, notes);
    if (!encoded)
        return {};
    const std::string path = (fs::path(folder) / encoded->fileName).string();
    std::lock_guard guard(impl_->placing);
    if (impl_->present.count(path))
        return path;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        notes.push_back("texture " + texture + " of " + library + " was not written: cannot create the folder " +
                        folder + ": " + ec.message());
        return {};
    }
    if (HoldsBytes(path, encoded->bytes)) {
        impl_->present.insert(path);
        return path;
    }
    if (const FileWriteResult written = WriteFileAllOrNothing(path, encoded->bytes.data(), encoded->bytes.size()); !written) {
        notes.push_back("texture " + texture + " of " + library +
                        " was not written: " + WriteFailureText(path, written));
        return {};
    }
    impl_->present.insert(path);
    impl_->written.insert(path);
    return path;
}

} // namespace corvane::textures
