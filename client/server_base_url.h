#pragma once
// Where the recognition server lives: scheme and host, no trailing "/".
#include <string>

// The environment variable VELMORA_SERVER_BASE_URL when it is set and not
// empty, else the build setting of the same name. Read on first use and
// fixed for the rest of the run.
const std::string& ServerBaseUrl();
