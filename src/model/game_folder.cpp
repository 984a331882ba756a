/*
 * Lists the files of a folder tree in an order that does not depend on how the file system hands
 * them out, judges from the header whether a file may be a UTF container, and runs a reader over a
 * list of files on several threads. The three functions share no state and do not call one
 * another. The list from the first fits the `files` of the last, whose `read` gets an index into
 * it. Workers finish in no fixed order, so a caller that cares about rank has to go by that index.
 */
#include "model/game_folder.h"

#include "utf/names.h"
#include "utf/utf_format.h"
#include "util/errors.h"
#include "util/file_io.h"
#include "util/parallel.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <set>

namespace corvane::model {
namespace fs = std::filesystem;

std::vector<std::string> FindFilesInRankOrder(const std::string& folder,
                                              std::initializer_list<std::string_view> extensions,
                                              std::vector<std::string>* notes)
{
    struct Found {
        std::string key;      // the relative path, letters folded
        std::string relative; // the relative path as it is
        std::string path;
    };
    std::vector<Found> found;
    // The real folders are searched first, then each linked folder, in
    // rank order, once: one that leads to a folder searched already (a
    // link back up, or a second way to the same place) is passed over.
    std::set<fs::path> visited;
    std::vector<std::pair<std::string, fs::path>> links; // rank key, path
    // The key comes from the path as walked, not the real one, so a file reached through a link
    // ranks under the link's name. generic_string puts '/' between folders, which keeps the
    // separator from changing the order between platforms.
    const auto rankKey = [&](const fs::path& path) {
        std::string key = path.lexically_relative(folder).generic_string();
        for (char& c : key)
            c = FoldAsciiLetter(c);
        return key;
    };
    const auto walk = [&](const fs::path& start, bool top) {
        std::vector<fs::path> pending{start};
        while (!pending.empty()) {
            const fs::path current = pending.back();
            pending.pop_back();
            std::error_code ec;
            visited.insert(fs::canonical(current, ec));
            fs::directory_iterator it(current, ec);
            if (ec) {
                if (top)
                    throw EFOpenError("Cannot read the folder " + folder + ": " + ec.message());
                if (notes)
                    notes->push_back(current.string() + ": cannot read the folder: " + ec.message());
                continue;
            }
            top = false;
            // A failed increment makes the iterator equal to the end one and leaves its error in
            // ec, so the loop stops, the files found until then are kept, and the note below is
            // added.
            for (const fs::directory_iterator end; it != end; it.increment(ec)) {
                std::error_code typeError;
                // is_directory looks through a link, so linked folders land here as well and wait
                // in `links`. An entry whose type cannot be read answers false here and to
                // is_regular_file, and is skipped without a note.
                if (it->is_directory(typeError)) {
                    if (it->is_symlink(typeError))
                        links.emplace_back(rankKey(it->path()), it->path());
                    else
                        pending.push_back(it->path());
                    continue;
                }
                if (!it->is_regular_file(typeError))
                    continue;
                const std::string ext = it->path().extension().string();
                // extension() keeps its dot, so the entries of `extensions` need one too.
                if (std::none_of(extensions.begin(), extensions.end(),
                                 [&](std::string_view e) { return SameName(ext, e); }))
                    continue;
                std::string relative = it->path().lexically_relative(folder).generic_string();
                found.push_back({rankKey(it->path()), std::move(relative), it->path().string()});
            }
            if (ec && notes)
                notes->push_back(current.string() + ": the folder could not be read to its end: " + ec.message());
        }
    };
    walk(fs::path(folder), true);
    while (!links.empty()) {
        // Sorted again each round, because walking a link may add others that rank ahead of those
        // still waiting. The path is copied out before the erase destroys it.
        std::sort(links.begin(), links.end());
        const fs::path link = links.front().second;
        links.erase(links.begin());
        std::error_code ec;
        const fs::path real = fs::canonical(link, ec);
        if (!ec && visited.count(real)) {
            if (notes)
                notes->push_back(link.string() + ": a linked folder that leads to a folder already searched; "
                                                 "passed over");
            continue;
        }
        walk(link, false);
    }
    // Names that differ just in case share a key, as "Data/a" and "DATA/a" can on a case-sensitive
    // file system. The unfolded paths then decide: "DATA/a" comes first, 'A' being byte 65 and 'a'
    // 97.
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return a.key != b.key ? a.key < b.key : a.relative < b.relative; });
    std::vector<std::string> paths;
    paths.reserve(found.size());
    for (Found& f : found)
        paths.push_back(std::move(f.path));
    return paths;
}

namespace {

// The largest file an index reads: many times the largest file of the game
// (a few tens of megabytes), so that what lies in a folder cannot make an
// index hold more than that.
constexpr uint64_t kLargestIndexedFile = uint64_t(256) << 20;

} // namespace

std::string UtfHeaderProblem(const std::string& path)
{
    FileBytes start;
    if (const FileReadResult read = ReadFileStart(path, utf::kHeaderSize, start); read.status != FileReadStatus::Ok)
        return "cannot read it: " + ErrorText(read.error);
    const uint8_t* bytes = start.data.get();
    // The size test comes first so that both words are read from bytes that are there. A 5-byte
    // file stops here; a 20-byte one with the right signature and version stops at the next test.
    if (start.size < 8 || ReadLE32(bytes + utf::kSignatureAt) != utf::kSignature ||
        ReadLE32(bytes + utf::kVersionAt) != utf::kVersion)
        return "not a UTF container (no UTF signature and version at offset 0)";
    if (start.size < utf::kHeaderSize)
        return "not a UTF container (the header needs 40 bytes, the file has " + std::to_string(start.size) + ")";
    std::error_code ec;
    const uint64_t size = fs::file_size(path, ec);
    if (ec)
        return "cannot read it: " + ec.message();
    if (size > kLargestIndexedFile)
        return "passed over: " + std::to_string(size) + " bytes is larger than any game file (at most " +
            std::to_string(kLargestIndexedFile) + " bytes are read)";
    const utf::Header header = utf::ReadHeader(bytes);
    // Added in 64 bits: a tree offset of 4294967280 and a size of 32 give 4294967312, where 32
    // bits would wrap to 16 and pass. An offset equal to the file size is let through.
    if (uint64_t{header.treeOffset} + header.treeSize > size || header.namesOffset > size || header.dataOffset > size)
        return "not a UTF container (its header places the node block, names or data past the end of the file, " +
            std::to_string(size) + " bytes)";
    return {};
}

void ReadFilesInParallel(const std::vector<std::string>& files, unsigned jobs,
                         const std::function<void(const FolderIndexProgress&)>& progress,
                         const std::function<uint64_t(size_t index)>& read)
{
    std::mutex progressLock;
    FolderIndexProgress state;
    state.files = files.size();
    ParallelFor(files.size(), jobs, [&](size_t i) {
        // Runs outside the lock, so reads overlap and `read` must guard whatever they share.
        const uint64_t bytes = read(i);
        if (progress) {
            // The workers share `state`, and the callback runs with the lock held: a slow one
            // holds up other workers, and it must copy what it wants to keep, as the next file
            // changes the same object.
            std::lock_guard lock(progressLock);
            ++state.filesDone;
            state.bytesRead += bytes;
            state.current = files[i];
            progress(state);
        }
    });
}

} // namespace corvane::model
