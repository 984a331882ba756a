#include "textures/store.h"

#include "textures/codec.h"
#include "model/texture_image.h"
#include "util/utf8_names.h"
#include "utf/utf_file.h"
#include "util/errors.h"
#include "util/file_io.h"
#include "util/paths.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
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

uint32_t Crc(std::string_view bytes)
{
    return libdeflate_crc32(0, bytes.data(), bytes.size());
}

std::string FileNameFor(const std::string& texture, uint32_t crc, std::string_view extension)
{
    // UTF-8, so that glTF can name the file; no spaces, which OBJ's material
    // files cannot quote.
    std::string stem = Utf8Name(SafeFileName(texture));
    std::replace(stem.begin(), stem.end(), ' ', '_');
    if (const auto dot = stem.find_last_of('.'); dot != std::string::npos && dot > 0)
        stem.resize(dot);
    stem = std::string(Utf8Prefix(stem, kMaxStemBytes)); // never inside a character
    char hash[9];
    std::snprintf(hash, sizeof hash, "%08x", static_cast<unsigned>(crc));
    return stem + "_" + hash + std::string(extension);
}

bool IsPlainFile(const std::string& path)
{
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(path, ec));
}

// Whether `path` is a plain file (not a link) holding the texture's bytes,
// judged by their number and checksum.
bool HoldsBytes(const std::string& path, const EncodedTexture& texture)
{
    std::error_code ec;
    if (!IsPlainFile(path) || fs::file_size(path, ec) != texture.byteCount || ec)
        return false;
    FileBytes existing;
    if (ReadWholeFile(path, existing).status != FileReadStatus::Ok || existing.size != texture.byteCount)
        return false;
    return Crc({reinterpret_cast<const char*>(existing.data.get()), existing.size}) == texture.crc;
}

} // namespace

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
    using Key = std::pair<std::string, std::string>; // library path, texture name

    TextureChoice choice;
    bool overwrite = false; // files of other content at a texture's name are replaced
    std::mutex lock; // guards the maps; the work is done outside it
    // Textures made for embedding, with their bytes, each once; the oldest
    // are let go (and made again if asked for) once their bytes pass
    // kTextureBytesKept, so that a run over a whole game keeps memory in
    // bounds.
    std::map<Key, std::shared_future<Decoded>> textures;
    std::deque<std::pair<Key, size_t>> textureOrder; // key, bytes
    size_t textureBytes = 0;
    // Textures placed as files: what each is, without its bytes (which are
    // on disk once written), each made once.
    std::map<Key, std::shared_future<Decoded>> described;

    std::mutex placing; // guards the sets below and the writing of files
    std::set<std::string> present; // files of this run's textures known to be whole
    std::set<std::string> written;
    std::map<Key, std::string> sources; // a file this run wrote for each placed texture

    // The texture made by the first caller for `key`, the others waiting for
    // it; `make` runs outside the lock.
    std::shared_future<Decoded> Once(std::map<Key, std::shared_future<Decoded>>& made, const Key& key,
                                     const std::function<Decoded()>& make, bool& mine);
    void Kept(const Key& key, size_t bytes);
    Decoded Make(const std::string& library, const TUTFFile& tree, const std::string& texture);
    Decoded MakeSafely(const std::string& library, const TUTFFile& tree, const std::string& texture);
    // The bytes of a described texture: those of a file this run wrote for
    // it while it still holds them, or made again. Call under `placing`.
    std::shared_ptr<const EncodedTexture> BytesOf(const Key& key, const EncodedTexture& described,
                                                  const TUTFFile& tree);
};

std::shared_future<Decoded> TextureStore::Impl::Once(std::map<Key, std::shared_future<Decoded>>& made,
                                                     const Key& key, const std::function<Decoded()>& make, bool& mine)
{
    std::promise<Decoded> promise;
    std::shared_future<Decoded> future;
    mine = false;
    {
        std::lock_guard guard(lock);
        if (const auto it = made.find(key); it != made.end())
            return it->second;
        future = promise.get_future().share();
        made.emplace(key, future);
        mine = true;
    }
    promise.set_value(make());
    return future;
}

void TextureStore::Impl::Kept(const Key& key, size_t bytes)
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
    std::optional<Pixels> pixels = DecodeLibraryImage(kind, image->bytes, problem);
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
    pixels.reset();
    encoded->byteCount = encoded->bytes.size();
    encoded->crc = Crc(encoded->bytes);
    encoded->fileName = FileNameFor(texture, encoded->crc, TextureExtension(choice));
    return {std::move(encoded), {}};
}

Decoded TextureStore::Impl::MakeSafely(const std::string& library, const TUTFFile& tree, const std::string& texture)
{
    try {
        return Make(library, tree, texture);
    } catch (const std::exception& e) {
        return {nullptr, e.what()};
    }
}

std::shared_ptr<const EncodedTexture> TextureStore::Impl::BytesOf(const Key& key, const EncodedTexture& described,
                                                                  const TUTFFile& tree)
{
    if (const auto source = sources.find(key); source != sources.end()) {
        FileBytes bytes;
        if (IsPlainFile(source->second) && ReadWholeFile(source->second, bytes).status == FileReadStatus::Ok) {
            const std::string_view view(reinterpret_cast<const char*>(bytes.data.get()), bytes.size);
            if (bytes.size == described.byteCount && Crc(view) == described.crc) {
                auto copy = std::make_shared<EncodedTexture>(described);
                copy->bytes.assign(view);
                return copy;
            }
        }
    }
    Decoded made = MakeSafely(key.first, tree, key.second);
    if (!made.texture || made.texture->crc != described.crc || made.texture->byteCount != described.byteCount)
        return nullptr;
    return made.texture;
}

TextureStore::TextureStore(TextureChoice choice, bool overwrite) : impl_(std::make_unique<Impl>())
{
    impl_->choice = choice;
    impl_->overwrite = overwrite;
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
    const Impl::Key key{library, texture};
    bool mine = false;
    const std::shared_future<Decoded> future =
        s.Once(s.textures, key, [&] { return s.MakeSafely(library, tree, texture); }, mine);
    const Decoded& decoded = future.get();
    if (mine)
        s.Kept(key, decoded.texture ? decoded.texture->bytes.size() : 0);
    if (!decoded.texture)
        notes.push_back("texture " + texture + ": " + decoded.problem);
    return decoded.texture;
}

ProvidedTexture TextureStore::Provide(const std::string& library, const TUTFFile& tree, const std::string& texture,
                                      const std::string& folder, std::vector<std::string>& notes)
{
    Impl& s = *impl_;
    const Impl::Key key{library, texture};
    // The first caller keeps the bytes it made until they are on disk; the
    // store keeps only what the texture is.
    std::shared_ptr<const EncodedTexture> made;
    bool mine = false;
    const std::shared_future<Decoded> future = s.Once(
        s.described, key,
        [&]() -> Decoded {
            Decoded decoded = s.MakeSafely(library, tree, texture);
            if (!decoded.texture)
                return decoded;
            made = decoded.texture;
            auto described = std::make_shared<EncodedTexture>(*made);
            std::string().swap(described->bytes); // an assignment would keep the room
            return {std::move(described), {}};
        },
        mine);
    const Decoded& described = future.get();
    if (!described.texture) {
        notes.push_back("texture " + texture + ": " + described.problem);
        return {};
    }
    const EncodedTexture& what = *described.texture;
    const std::string path = (fs::path(folder) / what.fileName).string();
    std::lock_guard guard(s.placing);
    if (s.present.count(path))
        return {path, described.texture};
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        notes.push_back("texture " + texture + " of " + library + " was not written: cannot create the folder " +
                        folder + ": " + ec.message());
        return {};
    }
    if (HoldsBytes(path, what)) {
        s.present.insert(path);
        return {path, described.texture};
    }
    // Files are written whole or not at all, so one of this name with other
    // bytes is not a run's leftover but someone's own (an edited texture):
    // it is replaced only when replacing files is allowed.
    if (!s.overwrite && fs::exists(fs::symlink_status(path, ec))) {
        notes.push_back("texture " + texture + ": " + path +
                        " exists with other content and is kept (use --overwrite to replace it)");
        s.present.insert(path);
        return {path, described.texture};
    }
    if (!made)
        made = s.BytesOf(key, what, tree);
    if (!made) {
        notes.push_back("texture " + texture + " of " + library + " was not written: it could not be made again");
        return {};
    }
    if (const FileWriteResult written = WriteFileAllOrNothing(path, made->bytes.data(), made->bytes.size()); !written) {
        notes.push_back("texture " + texture + " of " + library +
                        " was not written: " + WriteFailureText(path, written));
        return {};
    }
    s.present.insert(path);
    s.written.insert(path);
    s.sources.try_emplace(key, path);
    return {path, described.texture};
}

} // namespace corvane::textures
