#pragma once
// Name/value list of cookies: one pair per name, in the order first set.
#include <string>

#include "netutil/name_value_list.h"

struct CookieList : NameValueList {
    // Sets the first name=value pair of a Set-Cookie value (attributes
    // ignored); gives the pair's index, or -1 when the value holds no "="
    // or holds a CR or LF anywhere (the value is dropped whole).
    int ParseCookie(const std::string& setCookie);
    // Every pair as "name=value", joined by "; " (the Cookie header value).
    std::string CookieText() const;
};
