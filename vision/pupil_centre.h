#pragma once
// Pupil-centre refinement by means of gradients: the centre of a dark round
// iris is the point that most image gradients around it point away from.
// For every candidate centre c inside the search disc, the score is the mean
// of max(0, d . g)^2 over the strong gradients g of the eye region (d the
// unit vector from c to the gradient's pixel), weighted by how dark the
// smoothed image is at c. The best candidate is refined to a fraction of a
// pixel by fitting a parabola through its neighbours.
//
// Plain C++ entry point, no OpenCV type in it: callers pass a pixel buffer.
// Nothing here throws or keeps state between calls; it is safe to call from
// several threads at once.
#include <cstddef>
#include <cstdint>

namespace cv {
class Mat;
}

namespace velmora::vision {

struct PupilStart {
    double X = 0;  // where the pupil is believed to be, in image pixels
    double Y = 0;  // (integers name pixel centres; x to the right, y down)
    // How far from the start the true centre may lie, in pixels. About the
    // iris radius (a tenth of the distance between the pupils) is right for a
    // rough click or a detector's eye box; gradients are gathered from the
    // square of twice this radius around the start, so the whole iris edge is
    // seen. Values below 2 are raised to 2.
    double Radius = 0;
};

struct PupilCentre {
    bool Found = false;  // false: empty image, start outside it, or no edge at all
    double X = 0;        // the refined centre in image pixels
    double Y = 0;
    // Share of the strong gradients that agree with the centre, 0..1 (the
    // mean squared cosine); a clear round iris scores about 0.3 and more.
    double Score = 0;
};

// 8-bit pixels, one channel (grey) or three (RGB or BGR, the order does not
// matter for a grey conversion close enough here), rows `stride` bytes apart.
PupilCentre RefinePupil(const std::uint8_t* pixels, int width, int height, int channels,
                        std::size_t stride, const PupilStart& start);

// The same for an OpenCV image of type CV_8UC1, CV_8UC3 or CV_8UC4.
PupilCentre RefinePupil(const cv::Mat& image, const PupilStart& start);

}  // namespace velmora::vision
