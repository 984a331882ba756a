/*
 * Checks byte strings for well-formed UTF-8, re-encodes those that fail, and shortens text without
 * splitting a character. The validity check hops from sequence to sequence by measured length.
 * Conversion runs that check over the whole name first, so one malformed byte makes all its bytes
 * count as Latin-1.
 */
#include "util/utf8_names.h"

namespace corvane {
namespace {

bool Continuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// The length of the well-formed sequence at text[i], or 0. The second
// byte's range rules out overlong forms (E0, F0), surrogates (ED) and code
// points past U+10FFFF (F4).
size_t SequenceAt(std::string_view text, size_t i)
{
    const unsigned char c = text[i];
    if (c < 0x80)
        return 1;
    const size_t length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    // Callers keep i below text.size(), so the subtraction cannot wrap; a sequence cut off by the
    // end fails here, before text[i + 1] is read.
    if (length == 0 || length > text.size() - i)
        return 0;
    const unsigned char second = text[i + 1];
    const unsigned char low = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
    if (second < low || second > high)
        return 0;
    for (size_t k = 2; k < length; ++k)
        if (!Continuation(text[i + k]))
            return 0;
    return length;
}

} // namespace

bool IsUtf8(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        const size_t length = SequenceAt(text, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string Utf8Name(std::string_view name)
{
    if (IsUtf8(name))
        return std::string(name);
    std::string out;
    for (const unsigned char c : name) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // Latin-1 bytes equal their code points, so two bytes suffice: E9 becomes C3 A9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string_view Utf8Prefix(std::string_view text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    size_t end = maxBytes;
    // text[end] is the first byte dropped; a continuation byte there means the cut splits a
    // sequence.
    while (end > 0 && Continuation(text[end]))
        --end;
    return text.substr(0, end);
}

} // namespace corvane
