// Builds UTF container files in memory, for test fixtures and the sample
// model. Nodes are records in the order they are added; the root is record 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvane::test {

using Bytes = std::vector<uint8_t>;

class UtfWriter {
public:
    UtfWriter(); // the root folder, named "\"

    // Adds a folder under `parent` and returns its record index.
    int Folder(int parent, const std::string& name);
    // Adds a data node. `allocated` 0 means the used size rounded up to 4.
    int Data(int parent, const std::string& name, const Bytes& bytes, uint32_t allocated = 0);
    int Text(int parent, const std::string& name, const std::string& text); // zero-terminated

    Bytes Build() const;

    // Offsets into a built file, for fixtures that break a rule on purpose.
    static constexpr size_t kHeaderSize = 56;
    static size_t RecordOffset(const Bytes& file, int index); // start of record `index`
    static uint32_t NamesOffset(const Bytes& file);
    static uint32_t DataOffset(const Bytes& file);

private:
    struct Node {
        std::string name;
        bool isData = false;
        Bytes data;
        uint32_t allocated = 0;
        std::vector<int> children;
    };
    std::vector<Node> nodes_;
};

// Little-endian helpers for building binary fixtures.
void PutU16(Bytes& out, uint16_t v);
void PutU32(Bytes& out, uint32_t v);
void PutF32(Bytes& out, float v);
void PutBytes(Bytes& out, const void* p, size_t n);
void PatchU32(Bytes& file, size_t offset, uint32_t v);
uint32_t GetU32(const Bytes& file, size_t offset);

void WriteFile(const std::string& path, const Bytes& bytes);

} // namespace corvane::test
