// The name-hash table as the module's RCDATA resource "CRCTABLE": 256
// little-endian 32-bit entries, generated at build time from the same rule
// as the built-in table.
#pragma once

#include <windows.h>

#include <cstdint>

namespace corvane::win {

// The four resource calls, replaceable so that tests can make each fail.
struct ResourceApi {
    HRSRC(WINAPI* find)(HMODULE, LPCSTR, LPCSTR);
    DWORD(WINAPI* size)(HMODULE, HRSRC);
    HGLOBAL(WINAPI* load)(HMODULE, HRSRC);
    LPVOID(WINAPI* lock)(HGLOBAL);
};

const ResourceApi& SystemResourceApi();

// The table from `module`'s resources. Throws EResNotFound when there is no
// such resource, and Exception when it is not 1024 bytes long or cannot be
// loaded or locked; the messages name the step.
const uint32_t* LoadCrcTableResource(HMODULE module, const ResourceApi& api = SystemResourceApi());

// Makes the name hash take its table from the plug-in module's resource.
void UseCrcTableResource();

} // namespace corvane::win
