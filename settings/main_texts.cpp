#include "settings/main_texts.h"

#include "build_settings.h"

namespace main_texts {

std::string ErrorDefault(const std::string& serverHost) { return "Error connect to " + serverHost; }

std::string Message4Default(const std::string& makerHost) {
    return "Download Velmora   " + makerHost + "/velmora.";
}

// Host by the URL splitting rules of the network helpers: after "://", before
// the first "/", after the last "@", and before a ":" that follows it.
std::string UrlHost(const std::string& url) {
    std::string rest = url;
    std::size_t scheme = rest.find("://");
    if (scheme != std::string::npos) rest = rest.substr(scheme + 3);
    rest = rest.substr(0, rest.find('/'));
    std::size_t at = rest.rfind('@');
    std::size_t colon = rest.rfind(':');
    std::size_t begin = at == std::string::npos ? 0 : at + 1;
    if (colon != std::string::npos && (at == std::string::npos || colon > at))
        return rest.substr(begin, colon - begin);
    return rest.substr(begin);
}

std::string BuildServerHost() { return UrlHost(VELMORA_SERVER_BASE_URL); }
std::string BuildMakerHost() { return UrlHost(VELMORA_MAKER_SITE_URL); }

std::string ErrorText(const std::string& serverHost) { return LangText(Error, ErrorDefault(serverHost)); }
std::string Message4Text(const std::string& makerHost) { return LangText(Message4, Message4Default(makerHost)); }

}  // namespace main_texts
