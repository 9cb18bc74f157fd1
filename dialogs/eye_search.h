#pragma once
// The seam through which the preview asks for proposed pupils: the program
// plugs in the eye finder running on a thread of its own, the window tests a
// stand-in that answers when the test says so.
#include <QString>
#include <functional>
#include <optional>

// Pupils in photo pixels; Right is the portrait's right eye (viewer's left).
struct TProposedEyes {
    int RightX = 0, RightY = 0, LeftX = 0, LeftY = 0;
};

class TEyeSearch {
public:
    using Done = std::function<void(std::optional<TProposedEyes>)>;
    virtual ~TEyeSearch() = default;
    // A photo is about to be chosen: load what the search needs now, without
    // blocking, so that the first Look answers sooner. Optional.
    virtual void Prepare() {}
    // Starts looking for the pupils of the photo at `path` without blocking.
    // `done` runs later on the main thread with the pupils, or with nothing
    // when none were found or the finder is missing or failed. A request that
    // a newer one replaced before it began may never be answered.
    virtual void Look(const QString& path, Done done) = 0;
};
