/*
 * Extracts textures from libraries through a TextureExtractor and moves the files into the folders
 * callers ask for. Provide works under one lock: it answers a repeated request from a table of
 * results, otherwise extracts into the work folder and then renames the file into place, or
 * discards it when the name is taken. The extractor and its folder are made on first need, and the
 * destructor removes the folder. A texture that fails gives a note and an empty path, while a work
 * folder that cannot be created throws.
 */
#include "convert/texture_store.h"

#include "convert/devil_lock.h"
#include "image/native_services.h"
#include "import/texture_extraction.h"
#include "util/errors.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

namespace corvane::convert {
namespace fs = std::filesystem;
namespace {

// Keeps a note on one line: "a\r\nb" becomes "a b".
std::string OneLine(std::string text)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// None shares the Targa branch with Tga, which is why TextureExtension tests for None before it
// calls this.
TextureFormat ExtractionFormat(TextureChoice choice)
{
    switch (choice) {
    case TextureChoice::Png: return TextureFormat::Png;
    case TextureChoice::Jpg: return TextureFormat::Jpeg;
    case TextureChoice::Bmp: return TextureFormat::Bmp;
    default: return TextureFormat::Targa;
    }
}

} // namespace

std::optional<TextureChoice> ParseTextureChoice(std::string_view name)
{
    if (name == "png") return TextureChoice::Png;
    if (name == "jpg") return TextureChoice::Jpg;
    if (name == "tga") return TextureChoice::Tga;
    if (name == "bmp") return TextureChoice::Bmp;
    if (name == "none") return TextureChoice::None;
    return std::nullopt;
}

std::string_view TextureExtension(TextureChoice choice)
{
    return choice == TextureChoice::None ? std::string_view() : std::string_view(TargetExtension(ExtractionFormat(choice)));
}

struct TextureStore::Impl {
    TextureChoice choice;
    bool overwrite;
    std::string workFolder;
    std::mutex lock;
    std::map<std::string, std::string> done; // library, texture, folder -> file or ""
    std::set<std::string> placed;            // files this run put in place
    std::unique_ptr<NativeFileServices> files;
    NativeImageServices images;
    std::unique_ptr<TextureExtractor> extractor;
};

TextureStore::TextureStore(TextureChoice choice, bool overwrite, std::string workFolder)
    : impl_(std::make_unique<Impl>())
{
    impl_->choice = choice;
    impl_->overwrite = overwrite;
    impl_->workFolder = std::move(workFolder);
}

// The folder is removed only if this store got as far as making an extractor. The error code
// overload keeps a failed removal from throwing out of the destructor.
TextureStore::~TextureStore()
{
    std::error_code ec;
    if (impl_->extractor)
        fs::remove_all(impl_->workFolder, ec);
}

std::vector<std::string> TextureStore::Written() const
{
    std::lock_guard lock(impl_->lock);
    return {impl_->placed.begin(), impl_->placed.end()};
}

std::string TextureStore::Provide(const std::string& library, const std::string& texture, const std::string& folder,
                                  std::vector<std::string>& notes)
{
    Impl& s = *impl_;
    std::lock_guard lock(s.lock);
    // The zero characters keep the three names apart, so that "ab" with "c" and "a" with "bc" give
    // different keys.
    const std::string key = library + '\0' + texture + '\0' + folder;
    if (const auto it = s.done.find(key); it != s.done.end())
        return it->second;
    // The empty entry is made before the work starts, so the early returns below leave it as a
    // remembered failure and the next request neither tries again nor repeats the note. Map
    // references survive later insertions.
    std::string& result = s.done[key];

    if (!s.extractor) {
        std::error_code ec;
        fs::create_directories(s.workFolder, ec);
        if (ec)
            throw EFCreateError("Cannot create the folder " + s.workFolder + ": " + ec.message());
        ExtractionOptions options;
        options.TextureFolder = s.workFolder;
        options.Format = ExtractionFormat(s.choice);
        s.files = std::make_unique<NativeFileServices>(s.workFolder);
        s.extractor = std::make_unique<TextureExtractor>(options, *s.files, s.images);
    }
    TMaterial material;
    material.LibraryFile = library;
    material.TextureName = texture;
    std::string extracted;
    // The extractor's problem list grows over the whole run; the count taken here lets the loop
    // below report just what this texture added.
    const size_t problemsBefore = s.extractor->Problems().size();
    try {
        // Taken while the store's own lock is held. Code that took the two in the opposite order
        // could deadlock with this.
        std::lock_guard devil(DevilLock());
        extracted = s.extractor->Extract(material);
    } catch (const Exception& e) {
        notes.push_back("texture " + texture + ": " + e.KindName() + " - " + OneLine(e.Message()));
        return result;
    }
    for (size_t i = problemsBefore; i < s.extractor->Problems().size(); ++i)
        notes.push_back("texture " + s.extractor->Problems()[i]);
    // Getting the texture's own name back, not a file path, is how the extractor's answer shows
    // that nothing was extracted.
    if (extracted == texture) {
        notes.push_back("texture " + texture + ": " + library + " holds no image for it");
        return result;
    }
    std::error_code ec;
    if (!fs::exists(extracted, ec))
        return result; // the conversion failed, noted above

    const std::string final = (fs::path(folder) / fs::path(extracted).filename()).string();
    fs::create_directories(folder, ec);
    // Tested before the disk, because a file placed by this run exists there too and, with
    // overwriting on, would be replaced by a different texture of the same name.
    if (s.placed.count(final)) {
        notes.push_back("texture " + texture + " of " + library + " has the file name of another texture in " +
                        folder + "; the first one is kept");
        fs::remove(extracted, ec);
    } else if (!s.overwrite && fs::exists(fs::symlink_status(final, ec))) {
        notes.push_back("kept the existing " + final + " (use --overwrite to replace it)");
        fs::remove(extracted, ec);
    } else {
        fs::rename(extracted, final, ec);
        if (ec) {
            notes.push_back("texture " + texture + ": cannot move it to " + final + ": " + ec.message());
            fs::remove(extracted, ec);
            return result;
        }
        s.placed.insert(final);
    }
    // Also reached when an earlier file was kept: the caller gets that file's path, but it joins
    // the placed set only if this run moved it there.
    result = final;
    return result;
}

} // namespace corvane::convert
