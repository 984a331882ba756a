// Counts the files the whole-file reader opens, by path, while one of these
// lives (one at a time): how tests show that an input is read once.
#pragma once

#include "util/file_io.h"

#include <map>
#include <mutex>
#include <string>

namespace corvane::test {

class ReadCount {
public:
    ReadCount()
    {
        Reads().clear();
        SetWholeFileReadObserver(Count);
    }
    ~ReadCount() { SetWholeFileReadObserver(nullptr); }
    ReadCount(const ReadCount&) = delete;
    ReadCount& operator=(const ReadCount&) = delete;

    int operator[](const std::string& path) const
    {
        std::lock_guard guard(Lock());
        const auto it = Reads().find(path);
        return it == Reads().end() ? 0 : it->second;
    }

    // Every path read so far and how often.
    std::map<std::string, int> All() const
    {
        std::lock_guard guard(Lock());
        return Reads();
    }

private:
    static std::mutex& Lock()
    {
        static std::mutex lock;
        return lock;
    }
    static std::map<std::string, int>& Reads()
    {
        static std::map<std::string, int> reads;
        return reads;
    }
    static void Count(const std::string& path)
    {
        std::lock_guard guard(Lock());
        ++Reads()[path];
    }
};

} // namespace corvane::test
