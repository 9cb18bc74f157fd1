/*
 * Splits received header lines into name and value, and writes the list back out in request form.
 */
#include "client/header_list.h"

#include "netutil/text_trim.h"

int HeaderList::ParseHeaderLine(const std::string& line) {
    std::string text = TrimControlAndBlank(line);
    std::size_t colon = text.find(':');
    if (colon == std::string::npos) return -1;
    std::size_t valueStart = colon + 1;
    // Spaces and tabs after the colon are skipped, so "Host: \t x" stores "x". The name keeps any
    // blanks before the colon.
    while (valueStart < text.size() && (text[valueStart] == ' ' || text[valueStart] == '\t'))
        ++valueStart;
    return Add(text.substr(0, colon), text.substr(valueStart));
}

std::string HeaderList::HeaderText() const {
    std::string out;
    for (std::size_t i = 0; i < Names.size(); ++i) {
        out += Names[i];
        out += ": ";
        out += Values[i];
        out += "\r\n";
    }
    return out;
}
