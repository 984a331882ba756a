// The 32-bit name identifier that model and material files use to refer to
// materials and mesh blocks by name.
//
// It is a CRC-32-style table hash of the name with A-Z lowered, but the table
// is built with an arithmetic (sign-copying) right shift, so it differs from
// the standard CRC-32 table in all but two entries. The per-byte step itself
// shifts logically.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace corvane {

using CrcTable = std::array<uint32_t, 256>;

// The table generated from its rule.
const CrcTable& BuiltInCrcTable();

// Where `generate_crc` gets its table the first time it needs one. The
// default returns the built-in table; the Windows plug-in installs a loader
// that reads the table from the module's "CRCTABLE" resource and throws when
// that fails. A loader that throws leaves the cache empty, so the next call
// tries again.
using CrcTableLoader = const uint32_t* (*)();
void SetCrcTableLoader(CrcTableLoader loader);

// Empties the cache so the next call asks the loader again (for tests).
void ResetCrcTableCache();

// The identifier of a name. The name ends at its first zero byte. Any
// number of threads may call it at once; the first that needs the table
// loads it, and the others wait for it.
uint32_t generate_crc(std::string_view name);

} // namespace corvane
