#include "vision/pupil_centre.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace velmora::vision {
namespace {

// The eye region is brought down to at most this many pixels across before
// the search: the score changes slowly with scale, and the cost grows with
// the fourth power of the size.
constexpr int kWorkSize = 64;
constexpr double kMinRadius = 2.0;
// Gradients weaker than mean + this many standard deviations are skin
// texture or noise, not the iris edge.
constexpr double kGradientThreshold = 0.3;
constexpr double kDarknessBlurSigma = 1.5;

struct Gradient {
    float x, y;    // where, in work pixels
    float gx, gy;  // unit direction
};

std::vector<Gradient> StrongGradients(const cv::Mat& work) {
    cv::Mat dx, dy;
    cv::Sobel(work, dx, CV_32F, 1, 0, 3, 1.0 / 8.0);
    cv::Sobel(work, dy, CV_32F, 0, 1, 3, 1.0 / 8.0);
    cv::Mat magnitude;
    cv::magnitude(dx, dy, magnitude);
    cv::Scalar mean, stddev;
    cv::meanStdDev(magnitude, mean, stddev);
    const double threshold = mean[0] + kGradientThreshold * stddev[0];

    std::vector<Gradient> out;
    for (int y = 0; y < work.rows; ++y) {
        const float* m = magnitude.ptr<float>(y);
        const float* gx = dx.ptr<float>(y);
        const float* gy = dy.ptr<float>(y);
        for (int x = 0; x < work.cols; ++x) {
            if (m[x] <= threshold || m[x] <= 1e-3f) continue;
            out.push_back({static_cast<float>(x), static_cast<float>(y), gx[x] / m[x], gy[x] / m[x]});
        }
    }
    return out;
}

// Mean of the squared positive cosines between the direction from c to each
// gradient's pixel and the gradient itself.
double Agreement(const std::vector<Gradient>& gradients, float cx, float cy) {
    double sum = 0;
    for (const Gradient& g : gradients) {
        const float dx = g.x - cx;
        const float dy = g.y - cy;
        const float length2 = dx * dx + dy * dy;
        if (length2 == 0.0f) continue;
        const float dot = dx * g.gx + dy * g.gy;
        if (dot <= 0.0f) continue;
        sum += static_cast<double>(dot) * dot / length2;
    }
    return sum / static_cast<double>(gradients.size());
}

// Offset of a parabola's top through three samples, in -0.5..0.5.
double ParabolaPeak(double before, double at, double after) {
    const double curve = before - 2 * at + after;
    if (curve >= 0) return 0;
    return std::clamp(0.5 * (before - after) / curve, -0.5, 0.5);
}

}  // namespace

PupilCentre RefinePupil(const cv::Mat& image, const PupilStart& start) {
    PupilCentre result;
    if (image.empty() || image.depth() != CV_8U || image.dims != 2) return result;
    if (!(start.X >= 0 && start.Y >= 0 && start.X <= image.cols - 1 && start.Y <= image.rows - 1))
        return result;
    const double radius = std::max(start.Radius, kMinRadius);

    // The eye region: twice the radius around the start, inside the image.
    const int reach = static_cast<int>(std::ceil(2 * radius));
    const int left = std::max(0, static_cast<int>(std::floor(start.X)) - reach);
    const int top = std::max(0, static_cast<int>(std::floor(start.Y)) - reach);
    const int right = std::min(image.cols - 1, static_cast<int>(std::ceil(start.X)) + reach);
    const int bottom = std::min(image.rows - 1, static_cast<int>(std::ceil(start.Y)) + reach);
    const cv::Mat region = image(cv::Rect(left, top, right - left + 1, bottom - top + 1));

    cv::Mat grey;
    switch (region.channels()) {
    case 1: grey = region; break;
    case 3: cv::cvtColor(region, grey, cv::COLOR_BGR2GRAY); break;
    case 4: cv::cvtColor(region, grey, cv::COLOR_BGRA2GRAY); break;
    default: return result;
    }

    // Work scale: one work pixel is `scale` image pixels.
    const double scale = std::max(1.0, std::max(grey.cols, grey.rows) / double(kWorkSize));
    cv::Mat work;
    if (scale > 1.0) {
        const cv::Size size(std::max(1, static_cast<int>(std::lround(grey.cols / scale))),
                            std::max(1, static_cast<int>(std::lround(grey.rows / scale))));
        cv::resize(grey, work, size, 0, 0, cv::INTER_AREA);
    } else {
        work = grey;
    }
    cv::Mat workF;
    work.convertTo(workF, CV_32F);
    const double sx = double(grey.cols) / work.cols;
    const double sy = double(grey.rows) / work.rows;

    const std::vector<Gradient> gradients = StrongGradients(workF);
    if (gradients.empty()) return result;
    cv::Mat smooth;
    cv::GaussianBlur(workF, smooth, cv::Size(0, 0), kDarknessBlurSigma);

    // Candidates: work pixels whose image position lies inside the search disc.
    const double startWx = (start.X - left + 0.5) / sx - 0.5;
    const double startWy = (start.Y - top + 0.5) / sy - 0.5;
    cv::Mat score(work.size(), CV_64F, cv::Scalar(-1.0));
    double best = -1;
    int bestX = -1, bestY = -1;
    for (int y = 0; y < work.rows; ++y) {
        for (int x = 0; x < work.cols; ++x) {
            const double ix = (x - startWx) * sx, iy = (y - startWy) * sy;
            if (ix * ix + iy * iy > radius * radius + 1e-9) continue;
            const double darkness = 255.0 - smooth.at<float>(y, x);
            const double s = darkness * Agreement(gradients, float(x), float(y));
            score.at<double>(y, x) = s;
            if (s > best) {
                best = s;
                bestX = x;
                bestY = y;
            }
        }
    }
    if (bestX < 0 || best <= 0) return result;

    // Sub-pixel: a parabola through the neighbours that were scored.
    auto at = [&score](int x, int y) { return score.at<double>(y, x); };
    double fx = bestX, fy = bestY;
    if (bestX > 0 && bestX + 1 < work.cols && at(bestX - 1, bestY) >= 0 && at(bestX + 1, bestY) >= 0)
        fx += ParabolaPeak(at(bestX - 1, bestY), best, at(bestX + 1, bestY));
    if (bestY > 0 && bestY + 1 < work.rows && at(bestX, bestY - 1) >= 0 && at(bestX, bestY + 1) >= 0)
        fy += ParabolaPeak(at(bestX, bestY - 1), best, at(bestX, bestY + 1));

    result.Found = true;
    result.X = left + (fx + 0.5) * sx - 0.5;
    result.Y = top + (fy + 0.5) * sy - 0.5;
    result.Score = Agreement(gradients, float(bestX), float(bestY));
    return result;
}

PupilCentre RefinePupil(const std::uint8_t* pixels, int width, int height, int channels,
                        std::size_t stride, const PupilStart& start) {
    if (!pixels || width <= 0 || height <= 0 || (channels != 1 && channels != 3 && channels != 4) ||
        stride < static_cast<std::size_t>(width) * channels)
        return {};
    // A view, not a copy: the buffer stays the caller's.
    const cv::Mat view(height, width, CV_8UC(channels), const_cast<std::uint8_t*>(pixels), stride);
    return RefinePupil(view, start);
}

}  // namespace velmora::vision
