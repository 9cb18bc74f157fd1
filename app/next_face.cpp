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

int NextFace(int n) {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    constexpr long long kMsPerDay = 24LL * 60 * 60 * 1000;
    return FaceAfter(n, FaceDraw(static_cast<std::uint32_t>(ms % kMsPerDay)));
}
