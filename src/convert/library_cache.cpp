#include "convert/library_cache.h"

#include <filesystem>

namespace corvane::convert {
namespace {

// The entry of the file at `path`: one file named two ways ("a.mat",
// "./a.mat", "sub/../a.mat", through a link) is one entry. The path as
// given when it cannot be resolved.
std::string KeyOf(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    return error ? path : resolved.string();
}

uint64_t BytesOf(const model::LibraryFile& file)
{
    return file.tree ? file.tree->ByteCount() : 0;
}

} // namespace

SharedLibraryFile LibraryCache::Get(const std::string& path)
{
    const std::string key = KeyOf(path);
    std::unique_lock guard(lock_);
    auto [it, fresh] = entries_.try_emplace(key);
    it->second.lastUse = ++uses_;
    if (!fresh) {
        const std::shared_future<SharedLibraryFile> pending = it->second.file;
        guard.unlock();
        return pending.get(); // waits while its first reader is still at work
    }
    std::promise<SharedLibraryFile> reading;
    it->second.file = reading.get_future().share();
    guard.unlock();

    SharedLibraryFile file;
    try {
        file = std::make_shared<const model::LibraryFile>(model::ReadLibraryFile(path));
    } catch (...) {
        // Out of memory: the next request tries again.
        reading.set_exception(std::current_exception());
        guard.lock();
        entries_.erase(key);
        throw;
    }
    reading.set_value(file);
    guard.lock();
    Entry& entry = entries_.at(key); // entries being read are never dropped
    entry.read = true;
    entry.bytes = BytesOf(*file);
    held_ += entry.bytes;
    DropLeastRecentLocked();
    return file;
}

void LibraryCache::Offer(const std::string& path, const model::LibraryFile& file)
{
    if (file.status != model::LibraryFile::Status::Read)
        return;
    const uint64_t bytes = BytesOf(file);
    const std::string key = KeyOf(path);
    std::lock_guard guard(lock_);
    if (held_ + bytes > budget_ || entries_.count(key))
        return;
    std::promise<SharedLibraryFile> ready;
    ready.set_value(std::make_shared<const model::LibraryFile>(file));
    entries_[key] = {ready.get_future().share(), bytes, ++uses_, true};
    held_ += bytes;
}

uint64_t LibraryCache::BytesHeld() const
{
    std::lock_guard guard(lock_);
    return held_;
}

void LibraryCache::DropLeastRecentLocked()
{
    while (held_ > budget_) {
        auto oldest = entries_.end();
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->second.read && it->second.bytes > 0 &&
                (oldest == entries_.end() || it->second.lastUse < oldest->second.lastUse))
                oldest = it;
        if (oldest == entries_.end())
            return;
        held_ -= oldest->second.bytes;
        entries_.erase(oldest);
    }
}

SharedLibraryFile ReadLibraryThrough(LibraryCache* cache, const std::string& path)
{
    if (cache)
        return cache->Get(path);
    return std::make_shared<const model::LibraryFile>(model::ReadLibraryFile(path));
}

} // namespace corvane::convert
