/*
 * Wraps the eye-finder plugin in a finder callable for TBackgroundEyeSearch. The plugin is opened
 * on the callable's first call and kept in a slot that the callable shares by pointer.
 */
#include "app/plugin_eye_search.h"

#include <cmath>
#include <memory>

#include "dialogs/background_eye_search.h"
#include "vision/eye_finder_plugin.h"

namespace {

// Used on the search thread only.
struct PluginSlot {
    std::string File;
    bool Tried = false;
    velmora::vision::EyeFinderPlugin Plugin;
};

}  // namespace

TEyeSearch* MakePluginEyeSearch(QObject* parent, const std::string& pluginFile) {
    auto slot = std::make_shared<PluginSlot>();
    slot->File = pluginFile;
    auto finder = [slot](const std::string& path) -> std::optional<TProposedEyes> {
        using namespace velmora::vision;
        // Tried makes the open happen once: a failed open is not retried, and every later call
        // returns nothing.
        if (!slot->Tried) {
            slot->Tried = true;
            slot->Plugin = OpenEyeFinderPlugin(slot->File);
        }
        if (!slot->Plugin.Ok || path.empty()) return std::nullopt;
        const EyeFinding found = FindEyesWithPlugin(slot->Plugin, path);
        if (found.Status != EyeSearchStatus::Found) return std::nullopt;
        // Coordinates are rounded to the nearest pixel, with halves rounded away from zero (120.5
        // becomes 121), right eye first.
        return TProposedEyes{int(std::lround(found.RightX)), int(std::lround(found.RightY)),
                             int(std::lround(found.LeftX)), int(std::lround(found.LeftY))};
    };
    return new TBackgroundEyeSearch(finder, parent);
}
