#pragma once
// Name/value list of HTTP headers with their line form.
#include <string>

#include "netutil/name_value_list.h"

struct HeaderList : NameValueList {
    // Adds the pair of one received header line (without its line end);
    // gives its index, or -1 when the line holds no colon.
    int ParseHeaderLine(const std::string& line);
    // Every pair as "name: value" CR LF, in list order.
    std::string HeaderText() const;
};
