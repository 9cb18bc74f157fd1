// The recognition server's speed: time per upload of a 2-megapixel photo and
// throughput with 8 clients at once, beside the time djpeg needs to decode
// the same photo (the floor: a server has to read the photo it is sent).
//
//   server_bench [rounds]       (bench/server.sh builds and runs it)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_timing.h"
#include "server/imaging/face_painter.h"
#include "server/imaging/jpeg_codec.h"
#include "server/imaging/star_roster.h"
#include "server/recognition_server.h"
#include "tests/server/server_test_support.h"

namespace vs = velmora::server;
using bench::Clock;
using bench::DjpegSeconds;
using bench::Median;
using bench::Seconds;

namespace {

// Both photos use this frame, and MakePhoto derives the pupil positions from these two numbers.
constexpr int kWidth = 1728, kHeight = 1152;  // 1.99 megapixels
constexpr int kClients = 8;

// The encoded photo together with the pupil positions it was drawn with, cut to whole pixels.
// xr,yr is the right pupil and xl,yl the left one; they go into the upload form unchanged.
struct Photo {
    const char* what;
    std::string jpeg;
    int xr, yr, xl, yl;
};

// Centers the pupils on the middle column, eye_distance apart, at 42% of the height, with the left
// one raised by 5% of the distance. For example, 300 gives right (714, 483.84) and left (1014,
// 468.84), stored as 714,483 and 1014,468.
Photo MakePhoto(const char* what, double eye_distance) {
    const vs::PointF right{kWidth / 2.0 - eye_distance / 2, kHeight * 0.42};
    const vs::PointF left{kWidth / 2.0 + eye_distance / 2, kHeight * 0.42 - eye_distance * 0.05};
    const vs::RgbImage img = vs::RenderFace(vs::StarRoster()[3].style, kWidth, kHeight, {right, left}, 1);
    return {what, vs::EncodeJpeg(img, 90), int(right.x), int(right.y), int(left.x), int(left.y)};
}

// Measures wall time from connecting to the full answer. Only a 302 counts as success. Any other
// status ends the whole program with exit code 1, even from a throughput thread, so a failed
// upload never enters a median.
double UploadSeconds(int port, const std::string& request) {
    const auto start = Clock::now();
    const servertest::HttpAnswer a = servertest::Exchange(port, request);
    const double s = Seconds(Clock::now() - start);
    if (a.status != 302) {
        std::fprintf(stderr, "upload failed: %s\n", a.status_line.c_str());
        std::exit(1);
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    // A given count is raised to at least 3, so "1" or a non-number runs 3 rounds. Without an
    // argument it runs 15.
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
    char dir_template[] = "/tmp/velmora-server-bench-XXXXXX";
    const std::string dir = mkdtemp(dir_template);

    vs::ServerConfig config;
    // Port 0 lets the system choose a free port; port() gives the real one after Start.
    config.port = 0;
    config.data_dir = dir + "/data";
    vs::RecognitionServer server(config);
    std::string error;
    if (!server.Start(&error)) {
        std::fprintf(stderr, "cannot start the server: %s\n", error.c_str());
        return 1;
    }
    const int port = server.port();

    const Photo photos[] = {MakePhoto("face 300 px wide between the pupils", 300),
                            MakePhoto("face 90 px wide between the pupils", 90)};
    std::printf("%d x %d photo, %d rounds, %u processors\n\n", kWidth, kHeight, rounds,
                std::thread::hardware_concurrency());
    std::printf("%-38s %10s %10s %9s %10s %6s\n", "photo", "djpeg", "upload", "ratio", "8 clients", "goal");
    for (const Photo& photo : photos) {
        // Each photo overwrites the same file, so djpeg always decodes the photo being uploaded.
        const std::string path = dir + "/photo.jpg";
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(photo.jpeg.data(), 1, photo.jpeg.size(), f);
        std::fclose(f);
        // The request is built once per photo and resent unchanged in every round and by every
        // client.
        const std::string request = servertest::ClientPostRequest(
            "0123456789ab",
            servertest::ClientForm("0123456789ab", servertest::Marked(photo.jpeg, photo.xr, photo.yr, photo.xl, photo.yl, 1)));

        std::vector<double> djpeg, upload;
        // This first djpeg run and the upload below are discarded, so neither median contains a
        // cold start.
        DjpegSeconds(path);
        UploadSeconds(port, request);  // warm caches
        for (int i = 0; i < rounds; ++i) {
            djpeg.push_back(DjpegSeconds(path));
            upload.push_back(UploadSeconds(port, request));
        }
        // Throughput: 8 clients, each sending `rounds` uploads one after another.
        const auto start = Clock::now();
        std::vector<std::thread> clients;
        for (int c = 0; c < kClients; ++c)
            clients.emplace_back([&] {
                for (int i = 0; i < rounds; ++i) UploadSeconds(port, request);
            });
        for (auto& t : clients) t.join();
        // Counts every upload of every client over the wall time of the whole burst. For example,
        // 8 × 15 = 120 uploads in 4 s gives 30 /s.
        const double per_second = kClients * rounds / Seconds(Clock::now() - start);

        // Medians of the rounds. For example, a 40 ms upload against a 15 ms djpeg gives 2.67x,
        // which is within the 3x goal.
        const double d = Median(djpeg), u = Median(upload), ratio = u / d;
        std::printf("%-38s %8.1f ms %8.1f ms %8.2fx %7.1f /s %6s\n", photo.what, d * 1e3, u * 1e3, ratio, per_second,
                    ratio <= 3.0 ? "ok" : "OVER 3x");
    }
    std::printf("\nupload: median wall time of one upload over loopback, from connecting to the\n"
                "302 answer (parse, decode, align, describe, rank, store the result).\n"
                "djpeg: median wall time of `djpeg -outfile /dev/null` on the same file.\n"
                "The server decodes at 1/2, 1/4 or 1/8 scale when the pupils lie far apart.\n");
    // The server is stopped before its data directory is removed. The exit code is 1 when the
    // removal command fails.
    server.Stop();
    std::string rm = "rm -rf '" + dir + "'";
    return std::system(rm.c_str()) == 0 ? 0 : 1;
}
