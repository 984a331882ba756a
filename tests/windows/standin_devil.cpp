// A stand-in for DevIL.dll in the Windows tests: the functions texture
// extraction binds, exported by their undecorated names with DevIL's
// calling convention. Each call is appended to the file named by the
// environment variable CORVANE_DEVIL_LOG, one line per call. Loading
// accepts a file that starts with the DDS magic, or a Targa file of at
// least a header's length; saving writes a small, real image of the type the
// extension names (an 8 x 8 BMP or Targa) whose colour comes from the
// loaded file's bytes, so a test can tell which source made which file.
// Like DevIL 1.7.8, it leaves stray bytes in a Targa header's X- and
// Y-origin fields (the count of saves so far), so two saves of one image
// differ unless the caller mends the header.
// The environment variable CORVANE_DEVIL_MODE makes it behave like a DevIL
// that does not suit the plug-in:
//   wide      file names are read as wide characters (a Unicode build)
//   no-dds    DDS files never load (a build without DDS support)
//   no-images no file ever loads
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if defined(__i386__)
#define IL_CALL __stdcall
#else
#define IL_CALL
#endif
#define IL_EXPORT extern "C" __declspec(dllexport)

namespace {

std::vector<uint8_t> g_loaded; // the bound image's source bytes
bool g_hasImage = false;
uint32_t g_nextName = 1;
uint8_t g_saves = 0;

void Log(const std::string& line)
{
    char path[MAX_PATH];
    const DWORD n = GetEnvironmentVariableA("CORVANE_DEVIL_LOG", path, sizeof path);
    if (n == 0 || n >= sizeof path)
        return;
    if (FILE* f = std::fopen(path, "ab")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

std::string Mode()
{
    char mode[32] = "";
    const DWORD n = GetEnvironmentVariableA("CORVANE_DEVIL_MODE", mode, sizeof mode);
    return n > 0 && n < sizeof mode ? mode : "";
}

// The file name a caller passed, as this DLL's mode reads it.
std::string FileNameArgument(const char* path)
{
    if (Mode() != "wide")
        return path;
    const auto* wide = reinterpret_cast<const wchar_t*>(path);
    const int n = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(n > 0 ? n : 1), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide, -1, narrow.data(), n, nullptr, nullptr);
    narrow.resize(std::strlen(narrow.c_str()));
    return narrow;
}

std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string ExtensionOf(const std::string& path)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.find_last_of("\\/:");
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? "" : Upper(path.substr(dot));
}

// A colour that tells one source from another.
void SourceColour(uint8_t& r, uint8_t& g, uint8_t& b)
{
    uint32_t h = 2166136261u;
    for (uint8_t byte : g_loaded)
        h = (h ^ byte) * 16777619u;
    r = static_cast<uint8_t>(h);
    g = static_cast<uint8_t>(h >> 8);
    b = static_cast<uint8_t>(h >> 16);
}

void Put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, static_cast<uint16_t>(v));
    Put16(out, static_cast<uint16_t>(v >> 16));
}

std::vector<uint8_t> Bitmap(uint8_t r, uint8_t g, uint8_t b)
{
    const int side = 8;
    const uint32_t pixels = side * side * 3;
    std::vector<uint8_t> out{'B', 'M'};
    Put32(out, 54 + pixels);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, side);
    Put32(out, side);
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);
    Put32(out, pixels);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    for (int i = 0; i < side * side; ++i) {
        out.push_back(b);
        out.push_back(g);
        out.push_back(r);
    }
    return out;
}

std::vector<uint8_t> Targa(uint8_t r, uint8_t g, uint8_t b)
{
    const std::string id = "corvane devil stand-in";
    ++g_saves;
    std::vector<uint8_t> out{static_cast<uint8_t>(id.size()), 0, 2, 0, 0, 0, 0, 0, 0, g_saves, 0, g_saves};
    Put16(out, 8);
    Put16(out, 8);
    out.push_back(24);
    out.push_back(0);
    out.insert(out.end(), id.begin(), id.end());
    for (int i = 0; i < 64; ++i) {
        out.push_back(b);
        out.push_back(g);
        out.push_back(r);
    }
    return out;
}

} // namespace

IL_EXPORT void IL_CALL ilInit()
{
    Log("ilInit");
}

IL_EXPORT void IL_CALL ilGenImages(int32_t count, uint32_t* names)
{
    for (int32_t i = 0; i < count; ++i)
        names[i] = g_nextName++;
    Log("ilGenImages " + std::to_string(count));
}

IL_EXPORT void IL_CALL ilBindImage(uint32_t name)
{
    Log("ilBindImage " + std::to_string(name));
}

IL_EXPORT uint8_t IL_CALL ilEnable(uint32_t mode)
{
    char text[32];
    std::snprintf(text, sizeof text, "ilEnable 0x%04X", static_cast<unsigned>(mode));
    Log(text);
    return 1;
}

IL_EXPORT uint8_t IL_CALL ilOriginFunc(uint32_t mode)
{
    char text[32];
    std::snprintf(text, sizeof text, "ilOriginFunc 0x%04X", static_cast<unsigned>(mode));
    Log(text);
    return 1;
}

IL_EXPORT uint8_t IL_CALL ilLoadImage(const char* argument)
{
    const std::string path = FileNameArgument(argument);
    const std::string mode = Mode();
    g_loaded.clear();
    g_hasImage = false;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        uint8_t buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            g_loaded.insert(g_loaded.end(), buffer, buffer + n);
        std::fclose(f);
        const std::string ext = ExtensionOf(path);
        if (ext == ".DDS")
            g_hasImage = g_loaded.size() >= 128 && g_loaded[0] == 'D' && g_loaded[1] == 'D' && g_loaded[2] == 'S' &&
                mode != "no-dds";
        else if (ext == ".TGA")
            g_hasImage = g_loaded.size() >= 18;
        g_hasImage = g_hasImage && mode != "no-images";
    }
    Log(std::string("ilLoadImage ") + path + (g_hasImage ? " ok" : " failed"));
    return g_hasImage ? 1 : 0;
}

IL_EXPORT uint8_t IL_CALL ilSaveImage(const char* argument)
{
    const std::string path = FileNameArgument(argument);
    const std::string ext = ExtensionOf(path);
    bool saved = false;
    if (g_hasImage && (ext == ".BMP" || ext == ".TGA")) {
        uint8_t r, g, b;
        SourceColour(r, g, b);
        const std::vector<uint8_t> bytes = ext == ".BMP" ? Bitmap(r, g, b) : Targa(r, g, b);
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            saved = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
            std::fclose(f);
        }
    }
    Log(std::string("ilSaveImage ") + path + (saved ? " ok" : " failed"));
    return saved ? 1 : 0;
}

IL_EXPORT void IL_CALL ilDeleteImages(int32_t count, const uint32_t*)
{
    g_loaded.clear();
    g_hasImage = false;
    Log("ilDeleteImages " + std::to_string(count));
}
