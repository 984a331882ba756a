/*
 * Checks that an error caught as the base Exception still reports its own kind name and exact
 * message, whether a helper throws it or the test does.
 */
#include "util/errors.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(Errors, KindNamesAndFixedMessages)
{
    auto kindAndMessage = [](auto thrower) -> std::pair<std::string, std::string> {
        try {
            thrower();
        } catch (const Exception& e) {
            return {e.KindName(), e.Message()};
        }
        // Reached when the thrower returns normally: two empty strings equal none of the pairs
        // expected below, so a missing throw fails the comparison.
        return {};
    };
    using P = std::pair<std::string, std::string>;
    EXPECT_EQ(kindAndMessage([] { ThrowListIndexError(-1); }), P("EListError", "List index out of bounds (-1)"));
    EXPECT_EQ(kindAndMessage([] { ThrowStreamReadError(); }), P("EReadError", "Stream read error"));
    EXPECT_EQ(kindAndMessage([] { ThrowCannotCreateFile("C:\\x.tga"); }),
              P("EFCreateError", "Cannot create file C:\\x.tga"));
    EXPECT_EQ(kindAndMessage([] { throw Exception("plain"); }), P("Exception", "plain"));
    EXPECT_EQ(kindAndMessage([] { throw EFOpenError("o"); }), P("EFOpenError", "o"));
    EXPECT_EQ(kindAndMessage([] { throw EResNotFound("r"); }), P("EResNotFound", "r"));
}

} // namespace
} // namespace corvane
