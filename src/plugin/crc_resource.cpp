/*
 * Locates, checks and locks the module's CRCTABLE resource and offers it to the name hash as its
 * table. UseCrcTableResource only registers a loader, so a missing or damaged resource is reported
 * where that loader is called, not where it is registered.
 */
#include "plugin/crc_resource.h"

#include "app/application.h"
#include "util/crc.h"
#include "util/errors.h"

namespace corvane::win {

const ResourceApi& SystemResourceApi()
{
    static const ResourceApi api{FindResourceA, SizeofResource, LoadResource, LockResource};
    return api;
}

const uint32_t* LoadCrcTableResource(HMODULE module, const ResourceApi& api)
{
    HRSRC info = api.find(module, "CRCTABLE", MAKEINTRESOURCEA(10)); // RT_RCDATA
    if (!info)
        throw EResNotFound("generate_crc() could not find CRCTABLE resource.");
    // 256 entries of 4 bytes make 1024; a shorter resource would be read past its end through the
    // returned pointer.
    if (api.size(module, info) != 1024)
        throw Exception("generate_crc() CRCTABLE resource is wrong size.");
    HGLOBAL loaded = api.load(module, info);
    if (!loaded)
        throw Exception("generate_crc(): Could not load CRCTABLE resource.");
    const void* table = api.lock(loaded);
    if (!table)
        throw Exception("generate_crc(): Could not lock CRCTABLE resource");
    // Points into the module's own image: the caller must not free it, and it ends with the
    // module.
    return static_cast<const uint32_t*>(table);
}

void UseCrcTableResource()
{
    SetCrcTableLoader([]() { return LoadCrcTableResource(Application::Module()); });
}

} // namespace corvane::win
