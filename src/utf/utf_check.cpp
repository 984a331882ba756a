#include "utf/utf_check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace corvane::utf {
namespace {

// Most names are short: look for their end in a small window first, and only
// sort the rest (see ResolveLongNames).
constexpr size_t kShortNameWindow = 256;

std::string Hex(uint64_t v)
{
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%llX", static_cast<unsigned long long>(v));
    return buf;
}

uint64_t RecordOffset(const Header& h, uint32_t index)
{
    return uint64_t{h.treeOffset} + uint64_t{index} * kRecordSize;
}

class Checker {
public:
    Checker(const uint8_t* file, size_t size) : file_(file), size_(size) {}

    CheckResult Run()
    {
        if (size_ < 8 || ReadU32(file_) != kSignature || ReadU32(file_ + kVersionAt) != kVersion) {
            r_.status = CheckStatus::NotUtf;
            r_.problem = "no UTF signature and version at offset 0";
            return std::move(r_);
        }
        if (size_ < kHeaderSize)
            return Fail("the header needs 40 bytes, the file has " + std::to_string(size_));
        r_.header = ReadHeader(file_);
        r_.nodeCount = r_.header.treeSize / kRecordSize;
        const uint64_t blockEnd = RecordOffset(r_.header, r_.nodeCount);
        if (r_.nodeCount && blockEnd > size_)
            return Fail("the node block (" + std::to_string(r_.nodeCount) + " records at offset " +
                        Hex(r_.header.treeOffset) + ") runs past the end of the file (" +
                        std::to_string(size_) + " bytes)");

        const uint32_t n = r_.nodeCount;
        r_.parent.assign(n, 0);
        r_.reachable.assign(n, 0);
        r_.nameLength.assign(n, kNoName);
        r_.dataUsable.assign(n, 0);
        if (n == 0) {
            r_.status = CheckStatus::Ok;
            return std::move(r_);
        }
        if (!WalkReachable() || !CheckNames() || !CheckData())
            return std::move(r_);
        AssignUnreachableParents();
        r_.status = CheckStatus::Ok;
        return std::move(r_);
    }

private:
    Record At(uint32_t i) const { return ReadRecord(file_ + RecordOffset(r_.header, i)); }

    CheckResult Fail(std::string problem)
    {
        r_.status = CheckStatus::Malformed;
        r_.problem = std::move(problem);
        return std::move(r_);
    }

    bool Malformed(std::string problem)
    {
        r_.status = CheckStatus::Malformed;
        r_.problem = std::move(problem);
        return false;
    }

    std::string NodeAt(uint32_t i) const
    {
        return "node " + std::to_string(i) + " (record at offset " + Hex(RecordOffset(r_.header, i)) + ")";
    }

    // Follows first-child and next-sibling links from the root. Each node
    // may be reached once; a second visit means a loop or a shared node.
    bool WalkReachable()
    {
        const uint32_t n = r_.nodeCount;
        r_.reachable[0] = 1;
        std::vector<uint32_t> folders{0};
        while (!folders.empty()) {
            const uint32_t folder = folders.back();
            folders.pop_back();
            uint32_t from = folder;
            uint32_t c = At(folder).FirstChild();
            while (c != 0) {
                if (c >= n)
                    return Malformed(NodeAt(from) + " links to record " + std::to_string(c) +
                                     ", beyond the " + std::to_string(n) + " records");
                if (r_.reachable[c])
                    return Malformed(NodeAt(from) + " links to node " + std::to_string(c) +
                                     ", which the tree already reached (a loop or a shared node)");
                r_.reachable[c] = 1;
                r_.parent[c] = static_cast<int32_t>(folder);
                const Record rec = At(c);
                if (rec.FirstChild() != 0)
                    folders.push_back(c);
                from = c;
                c = rec.NextSibling();
            }
        }
        return true;
    }

    bool CheckNames()
    {
        std::vector<std::pair<uint64_t, uint32_t>> longNames;
        for (uint32_t i = 0; i < r_.nodeCount; ++i) {
            const uint64_t start = uint64_t{r_.header.namesOffset} + At(i).nameOffset;
            if (start >= size_) {
                if (r_.reachable[i])
                    return Malformed(NodeAt(i) + ": its name at offset " + Hex(start) +
                                     " lies outside the file (" + std::to_string(size_) + " bytes)");
                continue;
            }
            const size_t window = std::min<uint64_t>(kShortNameWindow, size_ - start);
            const void* zero = std::memchr(file_ + start, 0, window);
            if (zero)
                r_.nameLength[i] = static_cast<uint32_t>(static_cast<const uint8_t*>(zero) - (file_ + start));
            else
                longNames.emplace_back(start, i);
        }
        ResolveLongNames(longNames);
        for (const auto& [start, i] : longNames)
            if (r_.reachable[i] && r_.nameLength[i] == kNoName)
                return Malformed(NodeAt(i) + ": its name at offset " + Hex(start) +
                                 " has no terminating zero byte inside the file");
        return true;
    }

    // Finds the ends of names longer than the short window. Taking the
    // starts in ascending order, each byte of the file is searched at most
    // once, however many names overlap.
    void ResolveLongNames(std::vector<std::pair<uint64_t, uint32_t>>& names)
    {
        std::sort(names.begin(), names.end());
        uint64_t zeroAt = 0;
        bool haveZero = false;
        bool noMoreZeros = false;
        for (const auto& [start, i] : names) {
            if (noMoreZeros)
                break;
            if (!haveZero || zeroAt < start) {
                const void* zero = std::memchr(file_ + start, 0, size_ - start);
                if (!zero) {
                    noMoreZeros = true;
                    break;
                }
                zeroAt = static_cast<uint64_t>(static_cast<const uint8_t*>(zero) - file_);
                haveZero = true;
            }
            const uint64_t length = zeroAt - start;
            if (length < kNoName)
                r_.nameLength[i] = static_cast<uint32_t>(length);
        }
    }

    bool CheckData()
    {
        for (uint32_t i = 0; i < r_.nodeCount; ++i) {
            const Record rec = At(i);
            if (!rec.HasDataBlock())
                continue;
            const uint64_t start = uint64_t{r_.header.dataOffset} + rec.childOrDataOffset;
            const bool fits = rec.usedSize <= rec.allocatedSize &&
                              (rec.usedSize == 0 || start + rec.usedSize <= size_);
            r_.dataUsable[i] = fits;
            if (fits || !r_.reachable[i])
                continue;
            if (rec.usedSize > rec.allocatedSize)
                return Malformed(NodeAt(i) + ": used size " + std::to_string(rec.usedSize) +
                                 " exceeds allocated size " + std::to_string(rec.allocatedSize));
            return Malformed(NodeAt(i) + ": its " + std::to_string(rec.usedSize) + " data bytes at offset " +
                             Hex(start) + " run past the end of the file (" + std::to_string(size_) + " bytes)");
        }
        return true;
    }

    // Records that the root does not reach still get the folder whose chain
    // holds them as parent. Each node is claimed at most once, so loops and
    // shared chains among such records end the walk instead of repeating it.
    void AssignUnreachableParents()
    {
        const uint32_t n = r_.nodeCount;
        std::vector<uint8_t> claimed(r_.reachable);
        for (uint32_t f = 0; f < n; ++f) {
            if (r_.reachable[f])
                continue;
            uint32_t c = At(f).FirstChild();
            while (c != 0 && c < n && !claimed[c]) {
                claimed[c] = 1;
                r_.parent[c] = static_cast<int32_t>(f);
                c = At(c).NextSibling();
            }
        }
    }

    const uint8_t* file_;
    size_t size_;
    CheckResult r_;
};

} // namespace

CheckResult CheckUtf(const uint8_t* file, size_t size)
{
    return Checker(file, size).Run();
}

} // namespace corvane::utf
