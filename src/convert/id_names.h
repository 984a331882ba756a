// Names for the name ids that hitbox files use: the object names of a
// model's parts and the names of its hardpoints, each under its name id.
#pragma once

#include "model/hardpoints.h"
#include "model/parts.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace corvane::convert {

class IdNames {
public:
    // The first name with an id wins; parts come before hardpoints.
    // `part`: the part (index into the compound's parts) the name is, or
    // whose hardpoint it is; -1 for none.
    void AddPart(const std::string& name, int part = -1);
    void AddHardpoint(const std::string& name, int part = -1);
    void Add(uint32_t id, const std::string& name, bool hardpoint, int part = -1);

    // The name of `id`, or its 8 hexadecimal digits when it has none.
    std::string Name(uint32_t id) const;
    bool IsHardpoint(uint32_t id) const;
    bool Knows(uint32_t id) const { return names_.count(id) != 0; }
    // The part `id` names or holds as a hardpoint; -1 when none does.
    int PartOf(uint32_t id) const;

private:
    struct Entry {
        std::string name;
        bool hardpoint = false;
        int part = -1;
    };
    std::unordered_map<uint32_t, Entry> names_;
};

// The names of a model's parts and of every part's (or, without parts, the
// file root's) hardpoints. A model without parts also knows id 0 as "Root".
IdNames ModelIdNames(const TUTFFile& file, const model::Compound& compound);

// 8 hexadecimal digits, upper case.
std::string IdHex(uint32_t id);

} // namespace corvane::convert
