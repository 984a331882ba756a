// What a host model holds after the plug-in's OK writes an imported level
// into it: for tests that compare what the converter imported with what
// the plug-in imports.
#pragma once

#include "host/memory_model.h"
#include "import/imported_level.h"

#include <memory>

namespace corvane::test {

std::unique_ptr<host::MemoryModel> WrittenToHost(const ImportedLevel& level);

} // namespace corvane::test
