#pragma once
// Face description by local binary patterns: for each pixel, which of 8
// neighbours on a circle of radius 2 are at least as bright as the centre.
// The 58 "uniform" patterns (at most two 0/1 changes around the circle) get a
// bin each and all others share one, 59 bins; one histogram per cell of a
// 7 x 7 grid. Faces are compared by chi-square distance with the cells
// around the eyes counting most.
#include <array>
#include <cstdint>
#include <vector>

#include "server/imaging/image.h"

namespace velmora::server {

constexpr int kLbpBins = 59;
constexpr int kLbpGrid = 7;
constexpr double kLbpRadius = 2.0;
// The face is blurred a little first (Gaussian, in pixels), so that sharp
// photos and enlarged small ones show the same patterns.
constexpr double kLbpSmoothing = 2.5;

struct FaceDescriptor {
    // kLbpGrid * kLbpGrid histograms of kLbpBins, row by row; each sums to 1.
    std::vector<float> histograms;
};

// Bin of each 8-bit pattern: uniform patterns 0..57 in increasing order of
// their code, every other pattern 58.
const std::array<std::uint8_t, 256>& UniformPatternBins();

// Weight of the grid cell (row, column) in the distance.
double CellWeight(int row, int column);

// The descriptor of an aligned face: smoothed, then LbpHistograms.
FaceDescriptor DescribeFace(const GreyImage& face);
// The histograms of the picture as it is, without smoothing.
FaceDescriptor LbpHistograms(const GreyImage& face);

// Weighted chi-square distance; 0 for equal descriptors.
double FaceDistance(const FaceDescriptor& a, const FaceDescriptor& b);

}  // namespace velmora::server
