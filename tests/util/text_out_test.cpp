#include "util/text_out.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(EscapeForDisplay, ControlCharactersShowAsEscapesAndTheRestAsUtf8)
{
    const struct {
        std::string raw;
        std::string shown;
    } cases[] = {
        {"plain name_01.tga", "plain name_01.tga"},
        {"a\tb\nc\rd", "a\\tb\\nc\\rd"},
        {std::string("nul\0end", 7), "nul\\x00end"},
        {"\x1B[31mred\x7F", "\\x1B[31mred\\x7F"},
        {"Hardpoints\\Fixed", "Hardpoints\\Fixed"},       // backslashes stay
        {"caf\xE9", "caf\xC3\xA9"},                       // Latin-1 byte read as such
        {"caf\xC3\xA9", "caf\xC3\xA9"},                   // UTF-8 kept
        {"csi\x9B" "2J", "csi\\x9B2J"},                   // Latin-1 C1 control
        {"csi\xC2\x9B" "2J \xC2\xA0", "csi\\x9B2J \xC2\xA0"}, // UTF-8 C1 control; NBSP kept
    };
    for (const auto& c : cases)
        EXPECT_EQ(EscapeForDisplay(c.raw), c.shown) << c.raw;
}

} // namespace
} // namespace corvane
