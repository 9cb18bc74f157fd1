// The plugin side: the finder behind the C functions of eye_finder_plugin_api.h.
#include <cstdio>
#include <new>

#include "vision/eye_finder.h"
#include "vision/eye_finder_plugin_api.h"

using namespace velmora::vision;

namespace {

// snprintf truncates the text to the caller's buffer and always NUL-terminates it; a null buffer
// or a zero size writes nothing.
void Report(const std::string& text, char* error, std::size_t errorSize) {
    if (error && errorSize > 0) std::snprintf(error, errorSize, "%s", text.c_str());
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void* VelmoraEyesOpen(char* error, std::size_t errorSize) {
    // With nothrow, running out of memory gives a null return with no reason written, instead of
    // an exception crossing the C boundary.
    auto* finder = new (std::nothrow) EyeFinder(LoadEyeFinder());
    if (!finder) return nullptr;
    if (!finder->Ok) {
        Report(finder->Error, error, errorSize);
        delete finder;
        return nullptr;
    }
    return finder;
}

extern "C" __attribute__((visibility("default"))) int VelmoraEyesFind(void* finder, const char* photoPath,
                                                                      double eyes[4], char* error,
                                                                      std::size_t errorSize) {
    // Null arguments count as a finder failure (-2) and leave the error buffer untouched.
    if (!finder || !photoPath || !eyes) return -2;
    const EyeFinding found = FindEyes(*static_cast<EyeFinder*>(finder), photoPath);
    switch (found.Status) {
    case EyeSearchStatus::Found:
        eyes[0] = found.RightX;
        eyes[1] = found.RightY;
        eyes[2] = found.LeftX;
        eyes[3] = found.LeftY;
        return 1;
    case EyeSearchStatus::NotFound: return 0;
    case EyeSearchStatus::Unreadable: Report(found.Error, error, errorSize); return -1;
    // Failed, and any status not listed, falls through to report its reason and return -2.
    case EyeSearchStatus::Failed: break;
    }
    Report(found.Error, error, errorSize);
    return -2;
}

// The pointer must come from VelmoraEyesOpen; deleting null does nothing.
extern "C" __attribute__((visibility("default"))) void VelmoraEyesClose(void* finder) {
    delete static_cast<EyeFinder*>(finder);
}
