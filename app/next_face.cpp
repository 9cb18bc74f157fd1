/*
 * Picks the next waiting face by seeding a fresh Mersenne Twister, usually with the millisecond of
 * the day, and stepping face 1..3 back or on by its draw.
 */
#include "app/next_face.h"

#include <chrono>
#include <random>

int FaceAfter(int n, int draw) {
    if (draw > 50) return n - 1 < 1 ? 3 : n - 1;
    return n + 1 > 3 ? 1 : n + 1;
}

int FaceDraw(std::uint32_t seed) {
    std::mt19937 generator(seed);
    return std::uniform_int_distribution<int>(0, 99)(generator);
}

std::uint32_t MillisecondOfDay() {
    using namespace std::chrono;
    constexpr long long kMsPerDay = 24LL * 60 * 60 * 1000;
    const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    // The remainder is always below 86,400,000, so it fits the 32-bit seed.
    return static_cast<std::uint32_t>(ms % kMsPerDay);
}

int NextFace(int n, std::uint32_t msOfDay) { return FaceAfter(n, FaceDraw(msOfDay)); }

int NextFace(int n) { return NextFace(n, MillisecondOfDay()); }
