#pragma once
#include <string>

// The text without the bytes 0 to 32 at its start and at its end.
std::string TrimControlAndBlank(const std::string& text);
