// corvane.exe takes and prints every name in UTF-8: its manifest makes UTF-8
// the process's code page, so the command line and the system's "A"
// functions speak it. The C library's multibyte conversions are the one
// place that does not follow: with mingw's msvcrt they stay Latin-1 in the
// "C" locale, and std::filesystem converts every narrow path through them,
// so a folder such as C:\Users\Zoë would not be found. These definitions
// take the place of the library's own for this program alone (the plug-in,
// which lives in the host's code page, keeps them): UTF-8 both ways, each
// character one UTF-16 unit (a character beyond U+FFFF is refused as
// EILSEQ, which std::filesystem reports as an error).
#include <cerrno>
#include <cstddef>
#include <cwchar>

namespace {

constexpr size_t kInvalid = static_cast<size_t>(-1), kIncomplete = static_cast<size_t>(-2);

// One character of UTF-8 at `s` (at most `n` bytes): its length, 0 for NUL,
// or kInvalid / kIncomplete.
size_t DecodeOne(const unsigned char* s, size_t n, wchar_t& out)
{
    if (n == 0)
        return kIncomplete;
    const unsigned c = s[0];
    size_t length;
    unsigned value;
    if (c < 0x80) {
        out = static_cast<wchar_t>(c);
        return c == 0 ? 0 : 1;
    } else if ((c & 0xE0) == 0xC0 && c >= 0xC2) {
        length = 2, value = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        length = 3, value = c & 0x0F;
    } else {
        return kInvalid; // stray continuation byte, overlong, or beyond U+FFFF
    }
    for (size_t i = 1; i < length; ++i) {
        if (i >= n)
            return kIncomplete;
        if ((s[i] & 0xC0) != 0x80)
            return kInvalid;
        value = value << 6 | (s[i] & 0x3F);
    }
    if ((length == 3 && value < 0x800) || (value >= 0xD800 && value <= 0xDFFF))
        return kInvalid;
    out = static_cast<wchar_t>(value);
    return length;
}

// `wc` as UTF-8 into `out` (room for 3 bytes): its length, or kInvalid.
size_t EncodeOne(wchar_t wc, char* out)
{
    const unsigned v = static_cast<unsigned short>(wc);
    if (v < 0x80) {
        out[0] = static_cast<char>(v);
        return 1;
    }
    if (v < 0x800) {
        out[0] = static_cast<char>(0xC0 | v >> 6);
        out[1] = static_cast<char>(0x80 | (v & 0x3F));
        return 2;
    }
    if (v >= 0xD800 && v <= 0xDFFF)
        return kInvalid;
    out[0] = static_cast<char>(0xE0 | v >> 12);
    out[1] = static_cast<char>(0x80 | ((v >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (v & 0x3F));
    return 3;
}

} // namespace

extern "C" {

size_t mbrtowc(wchar_t* pwc, const char* s, size_t n, mbstate_t*)
{
    if (!s)
        return 0;
    wchar_t wc = 0;
    const size_t length = DecodeOne(reinterpret_cast<const unsigned char*>(s), n, wc);
    if (length == kInvalid)
        errno = EILSEQ;
    else if (length != kIncomplete && pwc)
        *pwc = wc;
    return length;
}

size_t mbrlen(const char* s, size_t n, mbstate_t* ps)
{
    return mbrtowc(nullptr, s, n, ps);
}

size_t mbsrtowcs(wchar_t* dst, const char** src, size_t len, mbstate_t*)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(*src);
    size_t written = 0;
    while (!dst || written < len) {
        wchar_t wc = 0;
        const size_t length = DecodeOne(s, 4, wc);
        if (length == kInvalid || length == kIncomplete) {
            errno = EILSEQ;
            if (dst)
                *src = reinterpret_cast<const char*>(s);
            return kInvalid;
        }
        if (dst)
            dst[written] = wc;
        if (length == 0) {
            if (dst)
                *src = nullptr;
            return written;
        }
        ++written;
        s += length;
    }
    *src = reinterpret_cast<const char*>(s);
    return written;
}

size_t wcrtomb(char* s, wchar_t wc, mbstate_t*)
{
    char buffer[3];
    const size_t length = EncodeOne(wc, s ? s : buffer);
    if (length == kInvalid)
        errno = EILSEQ;
    return length;
}

size_t wcsrtombs(char* dst, const wchar_t** src, size_t len, mbstate_t*)
{
    const wchar_t* s = *src;
    size_t written = 0;
    for (;; ++s) {
        char bytes[3];
        const size_t length = EncodeOne(*s, bytes);
        if (length == kInvalid) {
            errno = EILSEQ;
            if (dst)
                *src = s;
            return kInvalid;
        }
        if (*s == 0) {
            if (dst) {
                if (written < len)
                    dst[written] = '\0';
                *src = nullptr;
            }
            return written;
        }
        if (dst && written + length > len) {
            *src = s;
            return written;
        }
        for (size_t i = 0; dst && i < length; ++i)
            dst[written + i] = bytes[i];
        written += length;
    }
}

} // extern "C"
