/*
 * Turns a grey, pupil-aligned face into 49 cell histograms of 59 bins each, and compares two such
 * descriptors. DescribeFace blurs the face with Smooth and hands it to LbpHistograms. That codes
 * each interior pixel against eight interpolated neighbours and maps the code through the shared
 * UniformPatternBins table. It then counts the code in the 7 x 7 cell under the pixel.
 * FaceDistance sums a chi-square term per cell, scaled by the fixed weights, so cells of weight 0
 * never count.
 */
#include "server/lbp_descriptor.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

#include <opencv2/imgproc.hpp>

namespace velmora::server {
namespace {

constexpr std::size_t kCellCount = kLbpGrid * kLbpGrid;

// Rows run from the forehead (0) to the chin (6) of the aligned face: the
// pupils lie on row 2, the brows on row 1, the mouth on row 5. The outer
// columns of the lower rows hold background and hair as often as cheek.
constexpr double kCellWeights[kLbpGrid][kLbpGrid] = {
    {1, 1, 1, 1, 1, 1, 1},
    {1, 2, 2, 1, 2, 2, 1},
    {1, 4, 4, 1, 4, 4, 1},
    {0, 1, 1, 1, 1, 1, 0},
    {0, 1, 1, 2, 1, 1, 0},
    {0, 1, 2, 2, 2, 1, 0},
    {0, 1, 1, 1, 1, 1, 0},
};

// Counts the 0/1 changes between cyclically adjacent bits. Codes with at most two take the next
// free bin in increasing code order: 0 and 255 have no changes, and 0b00001111 has two. All other
// codes, such as 0b01010101 with eight changes, go to the last bin, 58.
std::array<std::uint8_t, 256> MakeBins() {
    std::array<std::uint8_t, 256> bins{};
    std::uint8_t next = 0;
    for (int code = 0; code < 256; ++code) {
        int changes = 0;
        for (int bit = 0; bit < 8; ++bit) {
            const int here = (code >> bit) & 1, there = (code >> ((bit + 1) % 8)) & 1;
            changes += here != there;
        }
        bins[code] = changes <= 2 ? next++ : static_cast<std::uint8_t>(kLbpBins - 1);
    }
    return bins;
}

// Reads the four pixels around (x, y), so x0 + 1 and y0 + 1 must lie inside the image; the loop
// bounds in LbpHistograms keep them there.
float Bilinear(const GreyImage& img, double x, double y) {
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = static_cast<float>(x - x0), fy = static_cast<float>(y - y0);
    const float a = img.at(x0, y0), b = img.at(x0 + 1, y0), c = img.at(x0, y0 + 1), d = img.at(x0 + 1, y0 + 1);
    // Blends the top pair by fx, the bottom pair by fx, then the two results by fy. For example,
    // a=10, b=20, c=30, d=40 with fx = fy = 0.5 gives 15 and 35, then 25.
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// Gaussian blur, the picture's edge repeated beyond it.
GreyImage Smooth(const GreyImage& img, double sigma) {
    if (sigma <= 0 || img.width <= 0 || img.height <= 0) return img;
    GreyImage out(img.width, img.height);
    const cv::Mat src(img.height, img.width, CV_32F, const_cast<float*>(img.value.data()));
    cv::Mat dst(out.height, out.width, CV_32F, out.value.data());
    // The kernel reaches three sigmas each way: sigma 2.5 gives radius 8, a 17 x 17 kernel.
    const int radius = static_cast<int>(std::ceil(3 * sigma));
    cv::GaussianBlur(src, dst, cv::Size(2 * radius + 1, 2 * radius + 1), sigma, sigma, cv::BORDER_REPLICATE);
    return out;
}

}  // namespace

const std::array<std::uint8_t, 256>& UniformPatternBins() {
    static const std::array<std::uint8_t, 256> bins = MakeBins();
    return bins;
}

double CellWeight(int row, int column) {
    if (row < 0 || row >= kLbpGrid || column < 0 || column >= kLbpGrid) return 0;
    return kCellWeights[row][column];
}

FaceDescriptor DescribeFace(const GreyImage& face) { return LbpHistograms(Smooth(face, kLbpSmoothing)); }

FaceDescriptor LbpHistograms(const GreyImage& face) {
    FaceDescriptor d;
    d.histograms.assign(kCellCount * kLbpBins, 0.0f);
    // Too small to hold a neighbourhood, so the descriptor stays all zeros. It keeps its full
    // size, so FaceDistance still compares it.
    if (face.width < 8 || face.height < 8) return d;
    const auto& bins = UniformPatternBins();
    // Neighbour offsets on the circle; the diagonal ones fall between pixels.
    double dx[8], dy[8];
    for (int p = 0; p < 8; ++p) {
        const double angle = 2 * std::numbers::pi * p / 8;
        dx[p] = kLbpRadius * std::cos(angle);
        dy[p] = -kLbpRadius * std::sin(angle);
        // Snaps the tiny cosine and sine residues to zero, so that floor in Bilinear lands on the
        // pixel itself rather than on the one before it.
        if (std::fabs(dx[p]) < 1e-9) dx[p] = 0;
        if (std::fabs(dy[p]) < 1e-9) dy[p] = 0;
    }
    const int margin = static_cast<int>(std::ceil(kLbpRadius));
    std::vector<float> counts(kCellCount, 0.0f);
    // Keeps every neighbour within the radius, plus the extra row and column Bilinear reads,
    // inside the image: with radius 2, x runs from 2 to width - 4.
    for (int y = margin; y < face.height - margin - 1; ++y) {
        // Integer scaling puts the pixel in one of 7 rows: in a 128-pixel face, y = 60 gives 420 /
        // 128 = 3.
        const int row = y * kLbpGrid / face.height;
        for (int x = margin; x < face.width - margin - 1; ++x) {
            const float centre = face.at(x, y);
            int code = 0;
            for (int p = 0; p < 8; ++p)
                if (Bilinear(face, x + dx[p], y + dy[p]) >= centre) code |= 1 << p;
            const std::size_t cell = static_cast<std::size_t>(row) * kLbpGrid + x * kLbpGrid / face.width;
            d.histograms[cell * kLbpBins + bins[code]] += 1.0f;
            counts[cell] += 1.0f;
        }
    }
    // Turns each cell's counts into shares that sum to 1; a cell that received no pixels stays all
    // zero instead of being divided by zero.
    for (std::size_t cell = 0; cell < kCellCount; ++cell) {
        if (counts[cell] <= 0) continue;
        for (int b = 0; b < kLbpBins; ++b) d.histograms[cell * kLbpBins + b] /= counts[cell];
    }
    return d;
}

double FaceDistance(const FaceDescriptor& a, const FaceDescriptor& b) {
    // Descriptors of different sizes cannot be compared, so they count as infinitely far apart.
    if (a.histograms.size() != b.histograms.size()) return HUGE_VAL;
    double total = 0;
    for (std::size_t cell = 0; cell < kCellCount && cell * kLbpBins < a.histograms.size(); ++cell) {
        const double w = kCellWeights[cell / kLbpGrid][cell % kLbpGrid];
        if (w == 0) continue;
        double sum = 0;
        for (int bin = 0; bin < kLbpBins; ++bin) {
            const double p = a.histograms[cell * kLbpBins + bin], q = b.histograms[cell * kLbpBins + bin];
            // Bins empty in both faces add nothing. Otherwise p = 0.2 and q = 0.1 add 0.01 / 0.3,
            // about 0.033, before the cell weight (4 beside the eyes) scales the cell's sum.
            if (p + q > 0) sum += (p - q) * (p - q) / (p + q);
        }
        total += w * sum;
    }
    return total;
}

}  // namespace velmora::server
