/*
 * Writes the level into a fresh in-memory host model through WriteToHost and hands that model to
 * the caller.
 */
#include "support/host_model.h"

#include "import/host_import.h"

namespace corvane::test {

std::unique_ptr<host::MemoryModel> WrittenToHost(const ImportedLevel& level)
{
    auto model = std::make_unique<host::MemoryModel>();
    host::MemoryModelLibrary library;
    WriteToHost(level, library, model->Handle());
    return model;
}

} // namespace corvane::test
