#include "emu/amiga/uaerc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace amiga {

namespace {

std::string trimmed(const std::string& text)
{
    const size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return "";
    const size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

void read_switch(const std::string& value, bool* setting)
{
    if (value == "true" || value == "yes" || value == "1")
        *setting = true;
    else if (value == "false" || value == "no" || value == "0")
        *setting = false;
    else
        std::fprintf(stderr, "uadecore: ntsc=%s is neither true nor false, kept %s\n", value.c_str(),
                     *setting ? "true" : "false");
}

}  // namespace

bool read_uaerc(const char* path, MachineConfig* config)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "r"), std::fclose);
    if (!file)
        return false;
    char line[512];
    while (std::fgets(line, sizeof line, file.get())) {
        const std::string text = trimmed(line);
        const size_t equals = text.find('=');
        if (text.empty() || text[0] == '#' || equals == std::string::npos)
            continue;
        const std::string key = trimmed(text.substr(0, equals)), value = trimmed(text.substr(equals + 1));
        if (key == "ntsc") {
            read_switch(value, &config->ntsc);
            continue;
        }
        if (key != "chipmem_size")
            continue;
        const long units = std::strtol(value.c_str(), nullptr, 10);
        if (units >= 1 && units <= 4)
            config->chip_bytes = uint32_t(units) * 512 * 1024;
        else
            std::fprintf(stderr, "uadecore: chipmem_size %ld out of range 1-4, kept %u KiB\n", units,
                         config->chip_bytes / 1024);
    }
    return true;
}

}  // namespace amiga
