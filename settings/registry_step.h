#pragma once
// The start-up step on the settings key: identity values written, the two
// user values read (or created with their defaults).
#include <string>

#include "platform/core/settings_store.h"

inline constexpr const char* VelmoraKeyPath = "Software\\Quillon\\Velmora 3.0";

struct RegistryValues {
    bool ShowLastWindow = true;
    int Language = 1;
};

// In this order: ShowLastWindow := true, Language := 1 in memory; open or
// create the key; write DisplayName "Velmora", Version "3.0" and URL
// makerSiteUrl; read ShowLastWindow, or write it with 1 when missing; read
// Language, or write it with 1 when missing; close the key.
// A value of the wrong type keeps the in-memory default and is left as it
// is; a key that cannot be opened or written leaves the defaults.
RegistryValues RunRegistryStep(const std::string& makerSiteUrl);
// The same on a key opened under an explicit config home.
RegistryValues RunRegistryStepIn(const std::string& configHome, const std::string& makerSiteUrl);
