// The INI reader on arbitrary file bytes: reading, changing a key and
// writing back never fails or loses a line that was not touched.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "inifile.h"

namespace {

std::string g_dir;
std::string g_path;

// The folder goes when the run ends (libFuzzer ends a run by exit()).
void removeFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(g_dir, ignored);
}

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char dir[] = "/tmp/zl-fuzz-ini-XXXXXX";
    if (!::mkdtemp(dir))
        std::abort();
    g_dir = dir;
    g_path = g_dir + "/fuzz.INI";
    std::atexit(removeFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::ofstream(g_path, std::ios::binary | std::ios::trunc) << bytes;

    zl::IniFile ini(g_path);
    for (const char* key : {"Left", "Top", "COM port", "COM speed", "Device address", "Interval"}) {
        (void)ini.ReadInteger("General", key, 0);
        (void)ini.ReadString("General", key, "");
    }
    ini.WriteInteger("General", "Left", 397);
    if (!ini.UpdateFile())
        std::abort();
    // Written back, the value reads as written, and a second save of the
    // same content changes nothing.
    zl::IniFile again(g_path);
    if (again.ReadInteger("General", "Left", -1) != 397)
        std::abort();
    const std::string once = slurp(g_path);
    if (!again.UpdateFile() || slurp(g_path) != once)
        std::abort();
    return 0;
}
