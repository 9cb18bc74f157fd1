/*
 * Turns Set-Cookie values into stored name/value pairs and joins the stored pairs back into one
 * Cookie header value.
 */
#include "client/cookie_list.h"

#include "netutil/text_trim.h"

int CookieList::ParseCookie(const std::string& setCookie) {
    std::string text = TrimControlAndBlank(setCookie);
    // Our Cookie header would carry a line break into every later request.
    if (text.find_first_of("\r\n") != std::string::npos) return -1;
    std::size_t eq = text.find('=');
    if (eq == std::string::npos) return -1;
    // The value runs to the first semicolon after the equals sign, so "a=b=c; Path=/" gives name
    // "a" and value "b=c".
    std::size_t end = text.find(';', eq + 1);
    if (end == std::string::npos) end = text.size();
    return Put(text.substr(0, eq), text.substr(eq + 1, end - eq - 1));
}

std::string CookieList::CookieText() const {
    std::string out;
    for (std::size_t i = 0; i < Names.size(); ++i) {
        if (i > 0) out += "; ";
        out += Names[i];
        out += '=';
        out += Values[i];
    }
    return out;
}
