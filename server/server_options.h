#pragma once
// The command line of velmora-server.
#include <string>

#include "server/recognition_server.h"

namespace velmora::server {

// The port of the build's default recognition server URL (8317 unless the
// build was configured otherwise).
int DefaultPort();

// $XDG_DATA_HOME/velmora-server, else ~/.local/share/velmora-server; the
// environment values are passed in (null when unset).
std::string DefaultDataDir(const char* xdg_data_home, const char* home);

struct CommandLine {
    bool ok = false;
    bool show_help = false;
    std::string error;
    ServerConfig config;
};

CommandLine ParseCommandLine(int argc, const char* const* argv, const std::string& default_data_dir);

std::string UsageText();

}  // namespace velmora::server
