#include "convert/id_names.h"

#include "util/crc.h"

#include <cstdio>

namespace corvane::convert {

std::string IdHex(uint32_t id)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08X", id);
    return text;
}

void IdNames::Add(uint32_t id, const std::string& name, bool hardpoint)
{
    names_.try_emplace(id, Entry{name, hardpoint});
}

void IdNames::AddPart(const std::string& name)
{
    Add(generate_crc(name), name, false);
}

void IdNames::AddHardpoint(const std::string& name)
{
    Add(generate_crc(name), name, true);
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
    for (const model::Part& part : compound.parts)
        names.AddPart(part.objectName);
    if (compound.parts.empty()) {
        names.AddPart("Root");
        names.Add(0, "Root", false);
    }
    auto addHardpoints = [&](std::string_view rootFolder) {
        for (const model::Hardpoint& hp : model::ReadHardpoints(file, rootFolder).points)
            names.AddHardpoint(hp.name);
    };
    if (compound.parts.empty())
        addHardpoints("");
    for (const model::Part& part : compound.parts)
        if (part.fileName)
            addHardpoints(*part.fileName);
    return names;
}

} // namespace corvane::convert
