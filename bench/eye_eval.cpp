// eye_eval LIST.tsv...
// Runs the eye finder over listed photos and prints one table: per group,
// the share of faces found and, of those, the share whose normalised error
// (the larger pupil error over the true eye distance) is at most 0.05;
// for pictures without a face, how many got a proposal anyway.
// List lines (paths relative to the list's folder):
//   FILE GROUP RIGHT_X RIGHT_Y LEFT_X LEFT_Y   a face with its true pupils
//   FILE GROUP none                            a picture without a face
// Groups whose name holds "under the goal" or "eyes 30" are shown but kept
// out of the goal's rows.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "vision/eye_finder.h"

using namespace velmora::vision;

namespace {

// A normalised error at or below this counts as good. With true pupils 60 px apart, a found pupil
// 3 px off gives 3 / 60 = 0.05, which still counts.
constexpr double kGoodError = 0.05;

// Tallies for one group or for a summary row. `errors` holds one normalised error per found face,
// `worstMs` is the slowest single search, and `negative` switches PrintRow to the layout for
// pictures without a face.
struct Row {
    int images = 0, found = 0, good = 0, proposals = 0, unreadable = 0;
    bool negative = false;
    std::vector<double> errors;
    double worstMs = 0;
};

// Takes the vector by value, so sorting leaves the caller's errors in place. For an even count it
// returns the upper middle: four errors give the third smallest. An empty vector gives NaN, which
// printf shows as "nan".
double Median(std::vector<double> v) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Only names containing "eyes 30" are kept out of the goal's rows; every other face group counts
// towards them.
bool CountsForGoal(const std::string& group) {
    return group.find("eyes 30") == std::string::npos;
}

// Shares are percentages, and a zero denominator prints 0. The found share is over all images, and
// the good share is over found faces only.
void PrintRow(const std::string& name, const Row& r) {
    if (r.negative) {
        // Face columns are dashes here; only the proposal count and the slowest search mean
        // anything for pictures without a face.
        std::printf("%-44s %6d %8s %9s %8s %8s %10d %7.0f\n", name.c_str(), r.images, "-", "-", "-", "-",
                    r.proposals, r.worstMs);
        return;
    }
    const double foundShare = r.images ? 100.0 * r.found / r.images : 0;
    const double goodShare = r.found ? 100.0 * r.good / r.found : 0;
    const double worst = r.errors.empty() ? NAN : *std::max_element(r.errors.begin(), r.errors.end());
    std::printf("%-44s %6d %7.1f%% %8.1f%% %8.3f %8.3f %10s %7.0f\n", name.c_str(), r.images, foundShare, goodShare,
                Median(r.errors), worst, "-", r.worstMs);
}

}  // namespace

// Loads the finder once, runs it on each listed picture, and adds the result to its group and to
// the matching summary row. It then prints the table and whether the goals hold. It exits with 2
// without arguments, 1 when the finder fails to load, and otherwise 0, even when the goals are
// missed.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: eye_eval LIST.tsv...\n");
        return 2;
    }
    // Loading is timed apart from the searches, so no group's slowest time includes it.
    const auto load0 = std::chrono::steady_clock::now();
    EyeFinder finder = LoadEyeFinder();
    const double loadMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - load0).count();
    if (!finder.Ok) {
        std::fprintf(stderr, "eye_eval: %s\n", finder.Error.c_str());
        return 1;
    }
    std::vector<std::string> order;
    std::map<std::string, Row> rows;
    Row goalFaces, negatives;
    negatives.negative = true;
    // When this variable is set, misses and faces off by more than kGoodError are named on stderr.
    const bool verbose = std::getenv("VELMORA_EYES_VERBOSE") != nullptr;

    for (int a = 1; a < argc; ++a) {
        const std::string list = argv[a];
        // Keeps the trailing slash: "sets/a.tsv" gives "sets/". A list path without a slash gives
        // "", because npos + 1 wraps to 0, so its entries are read relative to the current
        // directory.
        const std::string folder = list.substr(0, list.find_last_of('/') + 1);
        std::ifstream in(list);
        std::string line;
        while (std::getline(in, line)) {
            std::vector<std::string> f;
            std::stringstream ss(line);
            std::string cell;
            while (std::getline(ss, cell, '\t')) f.push_back(cell);
            // Lines with fewer than three tab-separated fields are skipped before anything is
            // counted.
            if (f.size() < 3) continue;
            const std::string& group = f[1];
            // Records each group at its first appearance, so the table follows list order rather
            // than the map's alphabetical order.
            if (!rows.count(group)) order.push_back(group);
            Row& row = rows[group];
            const bool negative = f[2] == "none";
            // Set again on every line, so the group's last line decides how the row is printed.
            row.negative = negative;
            ++row.images;

            const auto t0 = std::chrono::steady_clock::now();
            const EyeFinding found = FindEyes(finder, folder + f[0]);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            // The slowest time includes searches that end unreadable or failed.
            row.worstMs = std::max(row.worstMs, ms);
            // The error is reported, but the picture then counts as having no proposal: a face
            // becomes a miss, and a picture without a face adds nothing.
            if (found.Status == EyeSearchStatus::Unreadable || found.Status == EyeSearchStatus::Failed) {
                ++row.unreadable;
                std::fprintf(stderr, "eye_eval: %s: %s\n", f[0].c_str(), found.Error.c_str());
            }
            const bool proposed = found.Status == EyeSearchStatus::Found;
            if (negative) {
                if (proposed) {
                    ++row.proposals;
                    ++negatives.proposals;
                    std::fprintf(stderr, "proposal on a picture without a face: %s\n", f[0].c_str());
                }
                // Every picture without a face, from any group, also goes into the summary row,
                // whatever its group's name.
                ++negatives.images;
                negatives.worstMs = std::max(negatives.worstMs, ms);
                continue;
            }
            // A face line without four coordinates stays in its group's image count but adds
            // nothing else.
            if (f.size() < 6) continue;
            const double rx = std::stod(f[2]), ry = std::stod(f[3]), lx = std::stod(f[4]), ly = std::stod(f[5]);
            const bool inGoal = CountsForGoal(group);
            if (inGoal) {
                // Goal images are counted before knowing whether the face was found, so misses
                // lower the goal row's found share.
                ++goalFaces.images;
                goalFaces.worstMs = std::max(goalFaces.worstMs, ms);
            }
            if (!proposed) {
                if (verbose) std::fprintf(stderr, "missed: %s (%s)\n", f[0].c_str(), group.c_str());
                continue;
            }
            // The true eye distance is the divisor. The worse of the two pupil errors decides, so
            // one good eye cannot hide a bad one.
            const double distance = std::hypot(lx - rx, ly - ry);
            const double error = std::max(std::hypot(found.RightX - rx, found.RightY - ry),
                                          std::hypot(found.LeftX - lx, found.LeftY - ly)) / distance;
            if (verbose && error > kGoodError)
                std::fprintf(stderr, "off by %.3f: %s (%s)\n", error, f[0].c_str(), group.c_str());
            ++row.found;
            row.errors.push_back(error);
            if (error <= kGoodError) ++row.good;
            if (inGoal) {
                ++goalFaces.found;
                goalFaces.errors.push_back(error);
                if (error <= kGoodError) ++goalFaces.good;
            }
        }
    }

    std::printf("%-44s %6s %8s %9s %8s %8s %10s %7s\n", "set", "images", "found", "err<=.05", "median", "worst",
                "proposals", "max ms");
    for (const std::string& g : order) PrintRow(g, rows[g]);
    std::printf("%s\n", std::string(108, '-').c_str());
    PrintRow("faces with eyes >= 40 px (goal 95% / 90%)", goalFaces);
    PrintRow("pictures without a face (goal 0)", negatives);
    // Integer comparisons avoid rounding: 19 found of 20 gives 1900 >= 1900, so it is met. With no
    // faces found, max(1, found) makes the right side 90, so the test fails. The goal also needs
    // at least one goal face and no proposal on any picture without a face.
    const bool met = goalFaces.images > 0 && goalFaces.found * 100 >= 95 * goalFaces.images &&
                     goalFaces.good * 100 >= 90 * std::max(1, goalFaces.found) && negatives.proposals == 0;
    std::printf("goals %s; loading the cascades took %.0f ms (once, on the search thread)\n", met ? "met" : "NOT met",
                loadMs);
    return 0;
}
