/*
 * Loads the eye-finder shared object with dlopen, looks up its three C entry points and opens one
 * finder through them, keeping all of it in a state shared by copies of the returned
 * EyeFinderPlugin. FindEyesWithPlugin calls through that state only once OpenEyeFinderPlugin has
 * set Ok. The finder is closed when the last copy of the state is destroyed. Any failed step
 * leaves Ok false and puts the reason in Error.
 */
#include "vision/eye_finder_plugin.h"

#include <dlfcn.h>

#include "vision/eye_finder_plugin_api.h"

namespace velmora::vision {

struct EyeFinderPluginState {
    void* Library = nullptr;
    void* Finder = nullptr;
    VelmoraEyesFindFn Find = nullptr;
    VelmoraEyesCloseFn Close = nullptr;
    ~EyeFinderPluginState() {
        if (Finder && Close) Close(Finder);
        // The library stays mapped: OpenCV keeps threads and thread-local
        // data whose code must outlive them.
    }
};

EyeFinderPlugin OpenEyeFinderPlugin(const std::string& file) {
    EyeFinderPlugin plugin;
    // RTLD_NOW binds every symbol at load time, so a missing dependency fails here with a dlerror
    // message rather than at a later call.
    void* library = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = ::dlerror();
        plugin.Error = why ? why : ("cannot open " + file);
        return plugin;
    }
    auto state = std::make_shared<EyeFinderPluginState>();
    state->Library = library;
    auto open = reinterpret_cast<VelmoraEyesOpenFn>(::dlsym(library, "VelmoraEyesOpen"));
    state->Find = reinterpret_cast<VelmoraEyesFindFn>(::dlsym(library, "VelmoraEyesFind"));
    state->Close = reinterpret_cast<VelmoraEyesCloseFn>(::dlsym(library, "VelmoraEyesClose"));
    // On these early returns the state is destroyed at once; its destructor calls Close only when
    // a finder exists, so nothing is closed here.
    if (!open || !state->Find || !state->Close) {
        plugin.Error = file + " is not the eye-finder plugin";
        return plugin;
    }
    char error[512] = "";
    state->Finder = open(error, sizeof error);
    if (!state->Finder) {
        plugin.Error = error[0] ? error : "the eye finder did not load";
        return plugin;
    }
    plugin.State = std::move(state);
    plugin.Ok = true;
    return plugin;
}

EyeFinding FindEyesWithPlugin(EyeFinderPlugin& plugin, const std::string& photoPath) {
    EyeFinding result;
    if (!plugin.Ok || !plugin.State) {
        result.Status = EyeSearchStatus::Failed;
        result.Error = plugin.Error.empty() ? "the eye-finder plugin is not open" : plugin.Error;
        return result;
    }
    double eyes[4] = {};
    char error[512] = "";
    const int found = plugin.State->Find(plugin.State->Finder, photoPath.c_str(), eyes, error, sizeof error);
    // A result of 0 keeps the default NotFound status. A result of -1 becomes Unreadable, and any
    // other negative result becomes Failed.
    if (found == 1) {
        result.Status = EyeSearchStatus::Found;
        result.RightX = eyes[0];
        result.RightY = eyes[1];
        result.LeftX = eyes[2];
        result.LeftY = eyes[3];
    } else if (found < 0) {
        result.Status = found == -1 ? EyeSearchStatus::Unreadable : EyeSearchStatus::Failed;
        result.Error = error;
    }
    return result;
}

}  // namespace velmora::vision
