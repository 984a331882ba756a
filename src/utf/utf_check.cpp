#include "utf/utf_check.h"

#include <cstdio>
#include <utility>

namespace corvane::utf {
namespace {

// Per-node facts that only the check needs.
enum CheckFlags : uint8_t {
    kDataOutside = 8, // has a data block whose stored bytes do not lie in the file
};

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

// The check runs in three steps: one pass over the records in file order
// notes each node's links and whether its name and data lie in the file;
// a walk from the root over those links finds the tree and each node's
// parent; then every reached node must have passed the first step.
class Checker {
public:
    Checker(const uint8_t* file, size_t size) : file_(file), size_(size) { }

    CheckResult Run()
    {
        if (size_ < 8 || ReadLE32(file_) != kSignature || ReadLE32(file_ + kVersionAt) != kVersion) {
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
                        Hex(r_.header.treeOffset) + ") runs past the end of the file (" + std::to_string(size_) +
                        " bytes)");

        const uint32_t n = r_.nodeCount;
        records_ = file_ + r_.header.treeOffset;
        r_.parent.assign(n, 0);
        r_.flags.assign(n, 0);
        if (n == 0) {
            r_.status = CheckStatus::Ok;
            return std::move(r_);
        }
        ReadLinksAndPlaces();
        if (!WalkReachable() || !ReachedNodesFit())
            return std::move(r_);
        if (reachedCount_ < n)
            AssignUnreachableParents();
        for (uint8_t& f : r_.flags)
            f &= kReachable | kDataUsable | kNameUsable;
        r_.status = CheckStatus::Ok;
        return std::move(r_);
    }

private:
    struct Links {
        uint32_t firstChild;
        uint32_t nextSibling;
    };

    Record At(uint32_t i) const { return Record(records_ + size_t{i} * kRecordSize); }
    bool Reached(uint32_t i) const { return r_.flags[i] & kReachable; }

    CheckResult Fail(std::string problem)
    {
        Malformed(std::move(problem));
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

    uint64_t NameStart(const Record& rec) const { return uint64_t{r_.header.namesOffset} + rec.NameOffset(); }
    uint64_t DataStart(const Record& rec) const { return uint64_t{r_.header.dataOffset} + rec.ChildOrDataOffset(); }

    // A name that starts at or before the file's last zero byte ends inside
    // the file, so names need no search of their own here: the tree measures
    // a name when it is asked for.
    void ReadLinksAndPlaces()
    {
        bool hasZero = false;
        uint64_t lastZero = 0;
        for (size_t i = size_; i-- > 0;)
            if (file_[i] == 0) {
                hasZero = true;
                lastZero = i;
                break;
            }
        const uint32_t n = r_.nodeCount;
        links_.resize(n);
        uint8_t* flags = r_.flags.data();
        for (uint32_t i = 0; i < n; ++i) {
            const Record rec = At(i);
            links_[i] = {rec.FirstChild(), rec.NextSibling()};
            if (hasZero && NameStart(rec) <= lastZero)
                flags[i] |= kNameUsable;
            if (rec.HasDataBlock()) {
                const uint32_t used = rec.UsedSize();
                const bool fits = used <= rec.AllocatedSize() && (used == 0 || DataStart(rec) + used <= size_);
                flags[i] |= fits ? uint8_t{kDataUsable} : uint8_t{kDataOutside};
            }
        }
    }

    // Follows first-child and next-sibling links from the root. Each node
    // may be reached once; a second visit means a loop or a shared node.
    bool WalkReachable()
    {
        const uint32_t n = r_.nodeCount;
        uint8_t* flags = r_.flags.data();
        flags[0] |= kReachable;
        reachedCount_ = 1;
        std::vector<uint32_t> folders{0};
        while (!folders.empty()) {
            const uint32_t folder = folders.back();
            folders.pop_back();
            uint32_t from = folder;
            for (uint32_t c = links_[folder].firstChild; c != 0; c = links_[c].nextSibling) {
                if (c >= n)
                    return Malformed(NodeAt(from) + " links to record " + std::to_string(c) + ", beyond the " +
                                     std::to_string(n) + " records");
                if (flags[c] & kReachable)
                    return Malformed(NodeAt(from) + " links to node " + std::to_string(c) +
                                     ", which the tree already reached (a loop or a shared node)");
                flags[c] |= kReachable;
                ++reachedCount_;
                r_.parent[c] = static_cast<int32_t>(folder);
                if (links_[c].firstChild != 0)
                    folders.push_back(c);
                from = c;
            }
        }
        return true;
    }

    // The name and the data block of every reached node lie in the file; an
    // unreached record just loses what does not.
    bool ReachedNodesFit()
    {
        for (uint32_t i = 0; i < r_.nodeCount; ++i) {
            const uint8_t f = r_.flags[i];
            if (!(f & kReachable))
                continue;
            const Record rec = At(i);
            if (!(f & kNameUsable)) {
                const uint64_t start = NameStart(rec);
                return Malformed(NodeAt(i) + ": its name at offset " + Hex(start) +
                                 (start >= size_ ? " lies outside the file (" + std::to_string(size_) + " bytes)"
                                                 : " has no terminating zero byte inside the file"));
            }
            if (f & kDataOutside) {
                const uint32_t used = rec.UsedSize(), allocated = rec.AllocatedSize();
                if (used > allocated)
                    return Malformed(NodeAt(i) + ": used size " + std::to_string(used) + " exceeds allocated size " +
                                     std::to_string(allocated));
                return Malformed(NodeAt(i) + ": its " + std::to_string(used) + " data bytes at offset " +
                                 Hex(DataStart(rec)) + " run past the end of the file (" + std::to_string(size_) +
                                 " bytes)");
            }
        }
        return true;
    }

    // Records that the root does not reach get the folder whose chain holds
    // them as parent. Each node is claimed at most once, so loops and shared
    // chains among such records end the walk instead of repeating it.
    void AssignUnreachableParents()
    {
        const uint32_t n = r_.nodeCount;
        std::vector<uint8_t> claimed(n);
        for (uint32_t i = 0; i < n; ++i)
            claimed[i] = Reached(i);
        for (uint32_t f = 0; f < n; ++f) {
            if (Reached(f))
                continue;
            for (uint32_t c = links_[f].firstChild; c != 0 && c < n && !claimed[c]; c = links_[c].nextSibling) {
                claimed[c] = 1;
                r_.parent[c] = static_cast<int32_t>(f);
            }
        }
    }

    const uint8_t* file_;
    size_t size_;
    const uint8_t* records_ = nullptr;
    CheckResult r_;
    std::vector<Links> links_;
    uint32_t reachedCount_ = 0;
};

} // namespace

CheckResult CheckUtf(const uint8_t* file, size_t size)
{
    return Checker(file, size).Run();
}

} // namespace corvane::utf
