#pragma once
// Which waiting face a cycling result box shows next.
#include <cstdint>

// The face after face n (1..3) for a draw of 0..99: one back for a draw
// above 50 (1 goes to 3), otherwise one on (3 goes to 1).
int FaceAfter(int n, int draw);

// A draw of 0..99 from a generator of its own, seeded with `seed`.
int FaceDraw(std::uint32_t seed);

// The next face, drawn from a generator seeded with the time of day in
// milliseconds: boxes stepped within one millisecond step the same way and
// so keep showing three different faces. Each call seeds its own generator,
// so nothing is shared with any other thread.
int NextFace(int n);
