#pragma once
// Which waiting face a cycling result box shows next.
#include <cstdint>

// The face after face n (1..3) for a draw of 0..99: one back for a draw
// above 50 (1 goes to 3), otherwise one on (3 goes to 1).
int FaceAfter(int n, int draw);

// A draw of 0..99 from a generator of its own, seeded with `seed`.
int FaceDraw(std::uint32_t seed);

// The time of day in milliseconds.
std::uint32_t MillisecondOfDay();

// The next face, drawn from a generator of its own seeded with the time of
// day in milliseconds, so nothing is shared with any other thread. Boxes
// stepped with one seed step the same way and so keep showing three
// different faces: the window reads the time once per step of all three.
int NextFace(int n, std::uint32_t msOfDay);
int NextFace(int n);
