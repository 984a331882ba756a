#include "utf/utf_check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace corvane::utf {
namespace {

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
        records_ = file_ + r_.header.treeOffset;
        r_.parent.assign(n, 0);
        r_.flags.assign(n, 0);
        if (n == 0) {
            r_.status = CheckStatus::Ok;
            return std::move(r_);
        }
        FindLastZero();
        if (!WalkReachable())
            return std::move(r_);
        if (reachedCount_ < n)
            CheckUnreachable();
        r_.status = CheckStatus::Ok;
        return std::move(r_);
    }

private:
    bool Reached(uint32_t i) const { return r_.flags[i] & kReachable; }

    Record At(uint32_t i) const { return Record(records_ + size_t{i} * kRecordSize); }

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
        r_.flags[0] = kReachable;
        reachedCount_ = 1;
        if (!CheckNode(0, At(0)))
            return false;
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
                if (Reached(c))
                    return Malformed(NodeAt(from) + " links to node " + std::to_string(c) +
                                     ", which the tree already reached (a loop or a shared node)");
                r_.flags[c] = kReachable;
                ++reachedCount_;
                r_.parent[c] = static_cast<int32_t>(folder);
                const Record rec = At(c);
                if (!CheckNode(c, rec))
                    return false;
                if (rec.FirstChild() != 0)
                    folders.push_back(c);
                from = c;
                c = rec.NextSibling();
            }
        }
        return true;
    }

    // A name that starts at or before the file's last zero byte ends inside
    // the file, so names need no search of their own here: the tree measures
    // a name when it is asked for.
    void FindLastZero()
    {
        for (size_t i = size_; i-- > 0;)
            if (file_[i] == 0) {
                hasZero_ = true;
                lastZero_ = i;
                return;
            }
    }

    // The name and the data block of one node must lie in the file when the
    // node is reached; an unreached record just loses what does not.
    bool CheckNode(uint32_t i, const Record& rec)
    {
        const uint64_t start = uint64_t{r_.header.namesOffset} + rec.NameOffset();
        if (hasZero_ && start <= lastZero_)
            r_.flags[i] |= kNameUsable;
        else if (Reached(i))
            return Malformed(NodeAt(i) + ": its name at offset " + Hex(start) +
                             (start >= size_ ? " lies outside the file (" + std::to_string(size_) + " bytes)"
                                             : " has no terminating zero byte inside the file"));
        return !rec.HasDataBlock() || CheckData(i, rec);
    }

    bool CheckData(uint32_t i, const Record& rec)
    {
        const uint32_t used = rec.UsedSize(), allocated = rec.AllocatedSize();
        const uint64_t start = uint64_t{r_.header.dataOffset} + rec.ChildOrDataOffset();
        const bool fits = used <= allocated && (used == 0 || start + used <= size_);
        if (fits)
            r_.flags[i] |= kDataUsable;
        if (fits || !Reached(i))
            return true;
        if (used > allocated)
            return Malformed(NodeAt(i) + ": used size " + std::to_string(used) + " exceeds allocated size " +
                             std::to_string(allocated));
        return Malformed(NodeAt(i) + ": its " + std::to_string(used) + " data bytes at offset " + Hex(start) +
                         " run past the end of the file (" + std::to_string(size_) + " bytes)");
    }

    // Records that the root does not reach keep what lies in the file, and
    // get the folder whose chain holds them as parent. Each node is claimed
    // at most once, so loops and shared chains among such records end the
    // walk instead of repeating it.
    void CheckUnreachable()
    {
        const uint32_t n = r_.nodeCount;
        std::vector<uint8_t> claimed(n);
        for (uint32_t i = 0; i < n; ++i) {
            claimed[i] = Reached(i);
            if (!claimed[i])
                CheckNode(i, At(i));
        }
        for (uint32_t f = 0; f < n; ++f) {
            if (Reached(f))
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
    uint32_t reachedCount_ = 0;
    bool hasZero_ = false;
    uint64_t lastZero_ = 0;
    const uint8_t* records_ = nullptr;
};

} // namespace

CheckResult CheckUtf(const uint8_t* file, size_t size)
{
    return Checker(file, size).Run();
}

} // namespace corvane::utf
