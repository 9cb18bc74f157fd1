#pragma once
// The frames of the intro animation: a portrait card leaves the photo, runs
// along a dotted line into the recognition cloud, and a progress bar sweeps
// underneath until a green tick shows the upload has arrived.
#include <QImage>

inline constexpr int kIntroWidth = 112;
inline constexpr int kIntroHeight = 44;
inline constexpr int kIntroFrames = 24;
inline constexpr int kIntroFramesPerSecond = 12;

// Frame index in 0 .. kIntroFrames - 1, as RGB888.
QImage DrawIntroFrame(int index);
