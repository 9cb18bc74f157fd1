/*
 * Turns argv into a CommandLine whose ServerConfig starts with the port of the build's default
 * server URL, the given data folder and the build's support mail, then takes --port, --address and
 * --data over them. Parsing stops at the first error or at --help, and ok is set only when every
 * argument was read or help was asked for.
 */
#include "server/server_options.h"

#include <string_view>

#include "build_settings.h"
#include "server/upload_form.h"

namespace velmora::server {

int DefaultPort() {
    // "http://host:port" with nothing after the host.
    const std::string_view url = VELMORA_SERVER_BASE_URL;
    const std::size_t scheme = url.find("://");
    const std::string_view host = scheme == std::string_view::npos ? url : url.substr(scheme + 3);
    const std::size_t colon = host.rfind(':');
    int port = 0;
    if (colon != std::string_view::npos && host.find(']', colon) == std::string_view::npos &&
        ParseDecimal(host.substr(colon + 1), port) && port > 0 && port < 65536)
        return port;
    // No port, text that is not a number, or a number outside 1 to 65535 gives 80.
    return 80;
}

std::string DefaultDataDir(const char* xdg_data_home, const char* home) {
    // The base directory specification asks for absolute paths only.
    if (xdg_data_home && xdg_data_home[0] == '/') return std::string(xdg_data_home) + "/velmora-server";
    if (home && home[0] == '/') return std::string(home) + "/.local/share/velmora-server";
    // With neither variable usable, a relative folder resolved against the working directory.
    return "velmora-server-data";
}

CommandLine ParseCommandLine(int argc, const char* const* argv, const std::string& default_data_dir) {
    CommandLine cl;
    cl.config.port = DefaultPort();
    cl.config.data_dir = default_data_dir;
    cl.config.support_mail = VELMORA_SUPPORT_MAIL;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            // Help returns at once; options before it were already applied, and those after it are
            // not read.
            cl.show_help = true;
            cl.ok = true;
            return cl;
        }
        // Each option takes a value, as "--port 8317" or "--port=8317".
        std::string_view name = arg, value;
        bool has_value = false;
        // Only a "--name=value" argument is split; the value may be empty, as in "--data=", which
        // the checks below reject.
        if (const std::size_t eq = arg.find('='); arg.substr(0, 2) == "--" && eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            has_value = true;
        }
        if (name != "--port" && name != "--address" && name != "--data") {
            cl.error = "unknown option " + std::string(arg);
            return cl;
        }
        if (!has_value) {
            if (i + 1 >= argc) {
                cl.error = std::string(name) + " needs a value";
                return cl;
            }
            // The next argument is taken as the value even if it starts with "--", so "--data
            // --port" names a folder called --port.
            value = argv[++i];
        }
        if (name == "--port") {
            int port = -1;
            // Port 0 is accepted and means any free port.
            if (!ParseDecimal(value, port) || port < 0 || port > 65535) {
                cl.error = "--port takes a number from 0 to 65535";
                return cl;
            }
            cl.config.port = port;
        } else if (name == "--address") {
            if (value.empty()) {
                cl.error = "--address needs a value";
                return cl;
            }
            cl.config.address = std::string(value);
        } else {
            if (value.empty()) {
                cl.error = "--data needs a folder";
                return cl;
            }
            // A repeated option replaces the earlier value.
            cl.config.data_dir = std::string(value);
        }
    }
    cl.ok = true;
    return cl;
}

std::string UsageText() {
    return "Usage: velmora-server [--address A] [--port N] [--data DIR]\n"
           "\n"
           "The reference recognition server for Velmora: it speaks the client's look-alike\n"
           "protocol and serves the star gallery and the pages of the program's link buttons.\n"
           "\n"
           "  --address A  address to listen on (default 127.0.0.1)\n"
           "  --port N     port to listen on (default " +
           std::to_string(DefaultPort()) +
           "; 0 picks a free one)\n"
           "  --data DIR   folder for the results (default $XDG_DATA_HOME/velmora-server)\n"
           "  --help       show this text\n"
           "\n"
           "Stop it with Ctrl+C or SIGTERM.\n";
}

}  // namespace velmora::server
