/*
 * Writes the program's identity values on every start, then, for each user value, either reads the
 * stored one or stores the in-memory default, so the first start seeds the key. A stored value of
 * the wrong type keeps the default and is not overwritten.
 */
#include "settings/registry_step.h"

RegistryValues RunRegistryStepIn(const std::string& configHome, const std::string& makerSiteUrl) {
    RegistryValues values;  // ShowLastWindow true, Language 1
    SettingsKey key;
    // A key that cannot be opened leaves every write failing quietly and the
    // in-memory defaults in place.
    OpenSettingsKeyIn(key, configHome, VelmoraKeyPath);
    WriteSettingsString(key, "DisplayName", "Velmora");
    WriteSettingsString(key, "Version", "3.0");
    WriteSettingsString(key, "URL", makerSiteUrl);
    // Existence is checked apart from the read, so a value that is present but unreadable is left
    // alone.
    if (SettingsValueExists(key, "ShowLastWindow")) {
        if (std::optional<bool> b = ReadSettingsBool(key, "ShowLastWindow")) values.ShowLastWindow = *b;
    } else {
        WriteSettingsBool(key, "ShowLastWindow", values.ShowLastWindow);
    }
    if (SettingsValueExists(key, "Language")) {
        if (std::optional<std::int32_t> n = ReadSettingsNumber(key, "Language")) values.Language = *n;
    } else {
        WriteSettingsNumber(key, "Language", values.Language);
    }
    CloseSettingsKey(key);
    return values;
}

RegistryValues RunRegistryStep(const std::string& makerSiteUrl) {
    return RunRegistryStepIn(SettingsConfigHome(), makerSiteUrl);
}
