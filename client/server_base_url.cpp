/*
 * Resolves the server base URL once, preferring a non-empty environment variable over the build
 * setting.
 */
#include "client/server_base_url.h"

#include <cstdlib>

#include "build_settings.h"

const std::string& ServerBaseUrl() {
    static const std::string url = [] {
        const char* fromEnvironment = std::getenv("VELMORA_SERVER_BASE_URL");
        return std::string(fromEnvironment && *fromEnvironment ? fromEnvironment : VELMORA_SERVER_BASE_URL);
    }();
    return url;
}
