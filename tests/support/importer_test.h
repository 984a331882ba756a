// A test of the importer: a session, and a fresh folder for its files.
#pragma once

#include "import/session.h"
#include "support/temp_dir.h"
#include "support/utf_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane::test {

class ImporterTest : public ::testing::Test {
protected:
    // Writes `bytes` as `name` in the folder and returns its path.
    std::string Write(const std::string& name, const Bytes& bytes)
    {
        const std::string path = dir.File(name);
        WriteFile(path, bytes);
        return path;
    }

    TempDir dir;
    ImportSession session;
};

} // namespace corvane::test
