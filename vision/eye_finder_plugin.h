#pragma once
// The eye finder as a plugin loaded at run time: the program links neither
// OpenCV nor the cascades, and pays for them only when a photo is first
// searched. This side holds no OpenCV type; it only opens the shared object
// and calls its three C functions (see eye_finder_plugin_api.h).
#include <memory>
#include <string>

#include "vision/eye_finding.h"

namespace velmora::vision {

// File name of the plugin: beside the executable in the build folder,
// in <prefix>/lib/velmora when installed (PluginFileFor finds it).
inline constexpr const char* kEyeFinderPluginName = "libvelmora-eyes.so";

struct EyeFinderPluginState;

struct EyeFinderPlugin {
    bool Ok = false;
    std::string Error;  // when not Ok: why the plugin or its cascades did not load
    std::shared_ptr<EyeFinderPluginState> State;
};

// Opens the plugin at `file` and loads the cascades from their system
// folder. Slow (tens of milliseconds): call it off the main thread.
EyeFinderPlugin OpenEyeFinderPlugin(const std::string& file);

// Looks for the eyes through an opened plugin; status Failed when it is not.
// Not for two threads at once on one plugin.
EyeFinding FindEyesWithPlugin(EyeFinderPlugin& plugin, const std::string& photoPath);

}  // namespace velmora::vision
