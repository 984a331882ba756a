// Container files that many models of one run use, read once for the whole
// run and shared by every model and every worker thread: material
// libraries (named with --mat, or found through a game folder's index) and
// the mesh files that hold blocks other models draw from. Each is kept
// parsed, as model::ReadLibraryFile gives it, whatever its outcome.
//
// Memory is bounded: the parsed trees kept hold at most `byteBudget` bytes
// of file between them. Past that the least recently asked for are dropped
// and read again when next asked for; a model that holds one keeps it until
// the model is done. A file larger than the whole budget is never kept.
#pragma once

#include "model/material_library.h"

#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace corvane::convert {

inline constexpr uint64_t kDefaultLibraryCacheBytes = 256ull << 20;

using SharedLibraryFile = std::shared_ptr<const model::LibraryFile>;

class LibraryCache {
public:
    explicit LibraryCache(uint64_t byteBudget = kDefaultLibraryCacheBytes) : budget_(byteBudget) { }
    LibraryCache(const LibraryCache&) = delete;
    LibraryCache& operator=(const LibraryCache&) = delete;

    // The file at `path`, read on the first call for that file however it
    // is named (a relative path, "..", a link); threads asking for it meanwhile wait for that one read. Never
    // throws for a problem of the file; std::bad_alloc passes through.
    SharedLibraryFile Get(const std::string& path);

    // Keeps `file`, read already from `path`, when that path is not kept
    // yet and the file fits in what is left of the budget (nothing is
    // dropped for it). Only files read without a problem are kept.
    void Offer(const std::string& path, const model::LibraryFile& file);

    uint64_t BytesHeld() const;

private:
    struct Entry {
        std::shared_future<SharedLibraryFile> file;
        uint64_t bytes = 0;   // charged to the budget once read
        uint64_t lastUse = 0; // the use counter at its last request
        bool read = false;    // false while its first reader is at work
    };

    void DropLeastRecentLocked();

    const uint64_t budget_;
    mutable std::mutex lock_;
    std::unordered_map<std::string, Entry> entries_;
    uint64_t held_ = 0;
    uint64_t uses_ = 0;
};

// The file at `path` from `cache`, or read on its own when there is none.
SharedLibraryFile ReadLibraryThrough(LibraryCache* cache, const std::string& path);

} // namespace corvane::convert
