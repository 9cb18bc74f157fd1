#pragma once
// The intro animation's file in the user's working folder, unpacked from the
// program's own resource when it is missing and never rewritten.
#include <QByteArray>
#include <string>

inline constexpr const char* IntroAnimationFileName = "upload.avi";
inline constexpr const char* IntroAnimationResource = ":/Animation";

enum class IntroFileState {
    Existing,     // a file was there already and is used unchanged
    Written,      // the file was missing and has been written from the resource
    NotWritable,  // the file is missing and could not be written: play the resource
};

// folder + "/upload.avi"
std::string IntroAnimationPath(const std::string& folder);

// Writes the resource to the file when no file of that name exists.
IntroFileState EnsureIntroAnimationFile(const std::string& folder);

// The embedded animation; empty when the program carries none.
QByteArray IntroAnimationBytes();
