/*
 * Maps name ids to the names behind them in one table, filled through Add and then read by the
 * lookups. ModelIdNames fills it for a whole model, parts first and hardpoints after, and the
 * lookups answer an unknown id with a fallback instead of failing.
 */
#include "convert/id_names.h"

#include "util/crc.h"

#include <cstdio>

namespace corvane::convert {

std::string IdHex(uint32_t id)
{
    // Eight digits and the terminating zero: 0x1A becomes "0000001A".
    char text[9];
    std::snprintf(text, sizeof text, "%08X", id);
    return text;
}

void IdNames::Add(uint32_t id, const std::string& name, bool hardpoint, int part)
{
    // try_emplace leaves an entry already under this id untouched, so the order of calls decides
    // which name stays.
    names_.try_emplace(id, Entry{name, hardpoint, part});
}

void IdNames::AddPart(const std::string& name, int part)
{
    Add(generate_crc(name), name, false, part);
}

void IdNames::AddHardpoint(const std::string& name, int part)
{
    Add(generate_crc(name), name, true, part);
}

int IdNames::PartOf(uint32_t id) const
{
    const auto it = names_.find(id);
    return it == names_.end() ? -1 : it->second.part;
}

std::string IdNames::Name(uint32_t id) const
{
    const auto it = names_.find(id);
    return it == names_.end() ? IdHex(id) : it->second.name;
}

bool IdNames::IsHardpoint(uint32_t id) const
{
    const auto it = names_.find(id);
    return it != names_.end() && it->second.hardpoint;
}

IdNames ModelIdNames(const TUTFFile& file, const model::Compound& compound)
{
    IdNames names;
    for (size_t p = 0; p < compound.parts.size(); ++p)
        names.AddPart(compound.parts[p].objectName, static_cast<int>(p));
    if (compound.parts.empty()) {
        names.AddPart("Root");
        names.Add(0, "Root", false);
    }
    auto addHardpoints = [&](std::string_view rootFolder, int part) {
        for (const model::Hardpoint& hp : model::ReadHardpoints(file, rootFolder).points)
            names.AddHardpoint(hp.name, part);
    };
    if (compound.parts.empty())
        addHardpoints("", -1);
    // A part without a file name adds no hardpoints.
    for (size_t p = 0; p < compound.parts.size(); ++p)
        if (compound.parts[p].fileName)
            addHardpoints(*compound.parts[p].fileName, static_cast<int>(p));
    return names;
}

} // namespace corvane::convert
