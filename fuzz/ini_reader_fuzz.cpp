// Looks keys up in arbitrary language files.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "fuzz/fuzz_check.h"
#include "settings/ini_file.h"

namespace {

bool WriteAll(const std::string& path, const std::uint8_t* data, std::size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = "/tmp/velmora-ini-fuzz-" + std::to_string(getpid()) + ".ini";
    if (!WriteAll(path, data, size)) return 0;
    // A fresh IniFile each time: no parsed copy survives between inputs.
    IniFile file = OpenIniFile(path);
    // Names taken from the input reach the lookups too.
    std::string section = size > 8 ? std::string(reinterpret_cast<const char*>(data) + 1, size % 7) : "Main";
    for (const auto& [sec, key] : {std::pair<std::string, std::string>{"Main", "Caption"},
                                   {"main", "CAPTION"},
                                   {section, "x"},
                                   {"", ""}}) {
        const std::string v = ReadString(file, sec, key, "dflt");
        FUZZ_CHECK(v.size() <= IniMaxValueLength || v == "dflt");
    }
    return 0;
}
