// How far a person would agree with the server's look-alikes, on drawn
// people who are none of the stars, each uploaded through the real server
// exactly as the client does. Prints one table.
//
//   likeness_eval [--people N] [--seed S]   the evaluation (bench/likeness.sh)
//   likeness_eval --fit [--people N]        chooses the likeness weights on
//                                           other drawn people (seed 2)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "bench/synthetic_people.h"
#include "server/face_normaliser.h"
#include "server/gallery.h"
#include "server/recognition_server.h"
#include "tests/server/server_test_support.h"

namespace vs = velmora::server;
using bench::Clock;
using bench::DjpegSeconds;
using bench::Median;
using bench::Seconds;
using synthetic::Generator;
using synthetic::Person;
using synthetic::Photo;

namespace {

// Checks both the write and fclose, so a failed flush at close also returns false.
bool WriteFile(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// Integer pupil marks, right eye first, as the upload form carries them.
struct Marks {
    int xr, yr, xl, yl;
};

// Rounds each true pupil to the nearest whole pixel: 120.5 becomes 121 and 99.4 becomes 99.
Marks Rounded(const Photo& p) {
    return {static_cast<int>(std::lround(p.right.x)), static_cast<int>(std::lround(p.right.y)),
            static_cast<int>(std::lround(p.left.x)), static_cast<int>(std::lround(p.left.y))};
}

// Each mark moved by up to `reach` pixels in a random direction.
Marks Moved(Generator& g, const Photo& p, double reach) {
    // Taking the square root of a uniform value for the radius spreads points evenly over the
    // disc's area, not crowded at its centre. The moved point is then rounded to whole pixels.
    auto move = [&](vs::PointF q) {
        const double r = reach * std::sqrt(g.Uniform(0, 1)), a = g.Uniform(0, 2 * std::numbers::pi);
        return vs::PointF{std::lround(q.x + r * std::cos(a)) + 0.0, std::lround(q.y + r * std::sin(a)) + 0.0};
    };
    vs::PointF r = move(p.right), l = move(p.left);
    // Whole pixels within `reach` of the true pupil, as a click lands.
    auto within = [&](vs::PointF q, vs::PointF t) { return std::hypot(q.x - t.x, q.y - t.y) <= reach + 0.71; };
    while (!within(r, p.right)) r = move(p.right);
    while (!within(l, p.left)) l = move(p.left);
    // Rounding each coordinate by up to half a pixel can move a point about 0.707 px further, so
    // the check allows reach + 0.71. Points outside that are drawn again until one lands inside.
    return {static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(l.x), static_cast<int>(l.y)};
}

// One upload as the client makes it, then the result page; the look-alikes
// in page order with their figures.
struct Answer {
    // True only when the result page listed at least one look-alike.
    bool ok = false;
    double seconds = 0;  // the upload, up to its redirection
    std::vector<std::string> slugs;
    std::vector<int> percents;
    std::string page;
};

// Posts the marked photo, then fetches the page named by the redirect. Only the POST is timed. A
// status other than 302, or no Location header, returns with ok false and no look-alikes. Slugs
// are read from each "/stars/NAME.jpg" image, and percents from the number after each score class,
// both in page order.
Answer Upload(int port, const std::string& jpeg, const Marks& m, int gender) {
    Answer out;
    const std::string tail = "7d9a1c3e5b2f";
    const std::string request = servertest::ClientPostRequest(
        tail, servertest::ClientForm(tail, servertest::Marked(jpeg, m.xr, m.yr, m.xl, m.yl, gender)));
    const auto start = Clock::now();
    const servertest::HttpAnswer posted = servertest::Exchange(port, request);
    out.seconds = Seconds(Clock::now() - start);
    const std::string location = posted.Header("Location");
    if (posted.status != 302 || location.empty()) return out;
    const servertest::HttpAnswer page =
        servertest::Exchange(port, servertest::ClientGetRequest(servertest::UrlPath(location)));
    out.page = page.body;
    for (std::size_t at = 0; (at = page.body.find("<img src=\"/stars/", at)) != std::string::npos;) {
        at += std::strlen("<img src=\"/stars/");
        out.slugs.push_back(page.body.substr(at, page.body.find(".jpg", at) - at));
    }
    for (std::size_t at = 0; (at = page.body.find("class=\"score\">", at)) != std::string::npos;) {
        at += std::strlen("class=\"score\">");
        out.percents.push_back(std::atoi(page.body.c_str() + at));
    }
    out.ok = !out.slugs.empty();
    return out;
}

// The page as served, and a copy that shows its pictures from files beside
// it, for a browser to render without the server.
void KeepPage(int port, const std::string& stem, const std::string& page, const std::string& photo) {
    // Keeps the served page, the uploaded photo, and a "-view.html" copy whose images point to
    // local files.
    WriteFile(stem + ".html", page);
    WriteFile(stem + "-photo.jpg", photo);
    std::string view = page;
    int n = 0;
    // Each image source is fetched from the running server and saved beside the stem. The source
    // in the copy is then replaced by that file's name. With stem "out/person1", the first image
    // becomes "out/person1-0.jpg" and is referenced as "person1-0.jpg". A stem without '/' makes
    // rfind return npos, npos + 1 becomes 0, and files go to the current folder.
    for (std::size_t at = 0; (at = view.find("<img src=\"", at)) != std::string::npos;) {
        at += std::strlen("<img src=\"");
        const std::size_t end = view.find('"', at);
        const std::string src = view.substr(at, end - at);
        const std::string file = stem.substr(stem.rfind('/') + 1) + "-" + std::to_string(n++) + ".jpg";
        WriteFile(stem.substr(0, stem.rfind('/') + 1) + file,
                  servertest::Exchange(port, servertest::ClientGetRequest(src)).body);
        view.replace(at, end - at, file);
    }
    WriteFile(stem + "-view.html", view);
}

// Linear search over the roster by slug; an unknown slug gives nullptr.
const vs::StarProfile* Star(const std::string& slug) {
    for (const auto& s : vs::StarRoster())
        if (slug == s.slug) return &s;
    return nullptr;
}

// A star drawn again: other background, clothes, smile, tilt, size and JPEG noise.
Photo RedrawnStar(Generator& g, const vs::StarProfile& star) {
    // Keeps the star's identity features and changes only what a new photo would change.
    vs::FaceStyle s = star.style;
    s.background = g.RandomColour(185, 245);
    s.background_low = vs::Scale(s.background, 0.84f);
    s.clothes = g.RandomColour(20, 230);
    s.smile = std::clamp(s.smile + g.Uniform(-0.05, 0.06), 0.0, 0.18);
    Photo p;
    p.width = 640;
    p.height = 800;
    // The photo is 640 x 800, with pupils 100 to 150 px apart, a tilt of up to 10 degrees either
    // way, and the face centre within 30 px of (320, 340).
    const double eyes = g.Uniform(100, 150), tilt = g.Uniform(-10, 10) * std::numbers::pi / 180;
    const double mx = 320 + g.Uniform(-30, 30), my = 340 + g.Uniform(-30, 30);
    p.right = {mx - eyes / 2 * std::cos(tilt), my - eyes / 2 * std::sin(tilt)};
    p.left = {mx + eyes / 2 * std::cos(tilt), my + eyes / 2 * std::sin(tilt)};
    p.quality = g.Int(60, 90);
    p.jpeg = vs::EncodeJpeg(vs::RenderFace(s, p.width, p.height, vs::FacePose{p.right, p.left}, 1), p.quality);
    return p;
}

struct Options {
    // Defaults: 200 people and generator seed 1. `fit` and `attributes` pick the mode, and `pages`
    // is empty when nothing should be kept.
    int people = 200;
    unsigned seed = 1;
    bool fit = false;
    bool attributes = false;
    std::string pages;  // folder to keep the first result pages in
};

Photo PersonPhoto(Generator& g, const Person& person) {
    const int width = g.Int(300, 2000);
    // Pupils at least 45 px apart, the head well inside the picture.
    const double share = std::max(45.0 / width, g.Uniform(0.15, 0.24));
    return synthetic::Shoot(g, person.style, width, 10, share, g.Int(60, 95));
}

// Starts a real server in a fresh temporary folder and uploads each drawn person through HTTP. It
// scores the first look-alike against what was drawn, then checks that every re-drawn star comes
// back first. Finally it stops the server, removes the folder, and prints the goals table.
int Evaluate(const Options& o) {
    // mkdtemp replaces the X's with a unique name and creates the folder. The server's data and
    // the per-person photo live there until the cleanup at the end.
    char dir_template[] = "/tmp/velmora-likeness-XXXXXX";
    const std::string dir = mkdtemp(dir_template);
    vs::ServerConfig config;
    // Port 0 is passed, and the port the server reports after Start is the one the uploads use.
    config.port = 0;
    config.data_dir = dir + "/data";
    vs::RecognitionServer server(config);
    std::string error;
    if (!server.Start(&error)) {
        std::fprintf(stderr, "cannot start the server: %s\n", error.c_str());
        return 1;
    }
    const int port = server.port();
    Generator g(o.seed);
    int skin = 0, hair = 0, with_hair = 0, glasses = 0, stable = 0, stable_tries = 0, failed = 0;
    std::vector<double> ratios, uploads, djpegs, first_percents, gaps;
    std::map<std::string, int> firsts;
    for (int i = 0; i < o.people; ++i) {
        const Person person = g.NewPerson();
        const Photo photo = PersonPhoto(g, person);
        const std::string path = dir + "/photo.jpg";
        // The same file is overwritten for each person and is used only to time djpeg on that
        // photo.
        WriteFile(path, photo.jpeg);
        const Answer a = Upload(port, photo.jpeg, Rounded(photo), person.gender);
        const double djpeg = DjpegSeconds(path);
        // A refused upload is left out of every measure, and `n` below excludes it.
        if (!a.ok) {
            ++failed;
            continue;
        }
        if (!o.pages.empty() && i < 3) KeepPage(port, o.pages + "/person" + std::to_string(i + 1), a.page, photo.jpeg);
        uploads.push_back(a.seconds);
        djpegs.push_back(djpeg);
        ratios.push_back(a.seconds / djpeg);
        const vs::StarProfile* first = Star(a.slugs[0]);
        ++firsts[a.slugs[0]];
        // Each boolean comparison adds 0 or 1 to its count.
        skin += synthetic::SkinClass(first->style) == synthetic::SkinClass(person.style);
        // A bald head has no hair colour to agree on.
        if (person.style.hair_style != vs::HairStyle::Bald) {
            ++with_hair;
            hair += synthetic::HairClass(first->style) == synthetic::HairClass(person.style);
        }
        glasses += synthetic::Glasses(first->style) == synthetic::Glasses(person.style);
        // The gap is the first percent minus the third; it is kept only when the page shows at
        // least three.
        if (a.percents.size() >= 3) {
            first_percents.push_back(a.percents[0]);
            gaps.push_back(a.percents[0] - a.percents[2]);
        }
        // The stability test runs only for pupils at least 40 px apart. It uploads the same photo
        // with each mark moved up to 3 px and counts a success when the first look-alike keeps its
        // slug.
        if (std::hypot(photo.left.x - photo.right.x, photo.left.y - photo.right.y) >= 40) {
            const Answer moved = Upload(port, photo.jpeg, Moved(g, photo, 3), person.gender);
            ++stable_tries;
            stable += moved.ok && moved.slugs[0] == a.slugs[0];
        }
    }
    int found = 0;
    std::vector<double> star_percents;
    std::string missed;
    // Each star is drawn again and uploaded as a new photo. It counts as found only when the star
    // itself ranks first.
    for (const auto& star : vs::StarRoster()) {
        const Photo p = RedrawnStar(g, star);
        const Answer a = Upload(port, p.jpeg, Rounded(p), star.gender);
        if (a.ok && a.slugs[0] == star.slug) ++found;
        else missed += std::string(" ") + star.slug;
        if (!a.percents.empty()) star_percents.push_back(a.percents[0]);
    }
    server.Stop();
    std::system(("rm -rf '" + dir + "'").c_str());

    // The denominator for skin and glasses, which is the people whose upload succeeded.
    const int n = o.people - failed;
    // Returns 0 rather than dividing by zero, for example when nobody qualified for the stability
    // test.
    auto pct = [&](int k, int of) { return of > 0 ? 100.0 * k / of : 0.0; };
    std::printf("%d drawn people (seed %u), 300-2000 px wide, tilted up to 10 degrees, JPEG quality 60-95;"
                " %d uploads refused\n\n",
                o.people, o.seed, failed);
    std::printf("%-62s %10s %8s %5s\n", "measure", "result", "goal", "");
    // Prints one measure against its goal. For example, a value of 91.5 with goal 90 and at_least
    // true prints "91.5 %", ">= 90 %", "ok". With at_least false, the value must be at or below
    // the goal.
    auto row = [](const char* what, double value, const char* unit, double goal, bool at_least) {
        char v[32], gl[32];
        std::snprintf(v, sizeof v, "%.1f%s", value, unit);
        std::snprintf(gl, sizeof gl, "%s%.4g%s", at_least ? ">= " : "<= ", goal, unit);
        const bool met = at_least ? value >= goal : value <= goal;
        std::printf("%-62s %10s %8s %5s\n", what, v, gl, met ? "ok" : "MISS");
    };
    row("first look-alike shares the skin-tone class", pct(skin, n), " %", 90, true);
    row("first look-alike shares the hair-colour class (not bald)", pct(hair, with_hair), " %", 80, true);
    row("first look-alike agrees on glasses", pct(glasses, n), " %", 90, true);
    row("first look-alike unchanged, each pupil mark moved <= 3 px", pct(stable, stable_tries), " %", 90, true);
    char redrawn[96];
    std::snprintf(redrawn, sizeof redrawn, "re-drawn stars found at rank 1 (%d of 24)", found);
    row(redrawn, found, "", 24, true);
    row("upload time / djpeg time of the same photo (median)", Median(ratios), "", 1.5, false);
    std::printf("\nmedian upload %.1f ms, median djpeg %.1f ms; stability over %d people with pupils >= 40 px apart;"
                " hair colour over the %d who are not bald\n",
                Median(uploads) * 1e3, Median(djpegs) * 1e3, stable_tries, with_hair);
    std::printf("figures: first look-alike median %.0f %%, first minus third median %.0f points;"
                " re-drawn stars median %.0f %%\n",
                Median(first_percents), Median(gaps), Median(star_percents));
    if (!missed.empty()) std::printf("re-drawn stars not at rank 1:%s\n", missed.c_str());
    std::printf("first look-alikes:");
    // The map prints first look-alikes in slug order, each with how often it ranked first.
    for (const auto& [slug, count] : firsts) std::printf(" %s %d", slug.c_str(), count);
    std::printf("\n");
    return 0;
}

// Fitting: the upload profiles of other drawn people, ranked in process
// with candidate weights. Each weight in turn is scaled by a few factors and
// the best kept; three rounds.
struct Sample {
    // One fitting case: the drawn classes, plus the profiles from the true marks and from marks
    // moved up to 3 px.
    int gender, skin, hair;  // hair -1: bald
    bool glasses;
    int beard;
    vs::FaceProfile exact, moved;
};

struct Score {
    int skin = 0, hair = 0, glasses = 0, stable = 0, beard = 0;
    // Each measure below its goal costs four times its shortfall, and plain agreement is added on
    // top. For example, skin 85, hair 85, glasses 95 and stable 92 give 4 * (-5 - 5) = -40, plus
    // 357, plus 0.25 * beard %; a beard agreement of 60 gives 15, for 332 in all.
    double Total(int n) const {
        // Each goal counts by how far below it lies, then plain agreement;
        // beards, which no goal names, count a little.
        const double s = 100.0 * skin / n, h = 100.0 * hair / n, gl = 100.0 * glasses / n, st = 100.0 * stable / n;
        return 4 * (std::min(0.0, s - 90) + std::min(0.0, h - 80) + std::min(0.0, gl - 90) + std::min(0.0, st - 90)) +
               s + h + gl + st + 0.25 * 100.0 * beard / n;
    }
};

// Whether a star with or without a beard of any kind.
int BeardOf(const vs::FaceStyle& s) {
    // Stubble counts as no beard, together with None.
    return s.beard == vs::BeardStyle::None || s.beard == vs::BeardStyle::Stubble ? 0 : 1;
}

// Ranks each sample's exact and moved profiles with the candidate weights. The first result's
// index picks the star from StarRoster() to compare classes. Bald samples always count as agreeing
// on hair, and stability means both profiles rank the same star first.
Score Judge(const vs::Gallery& gallery, const std::vector<Sample>& samples, const vs::LikenessWeights& w) {
    Score sc;
    for (const Sample& s : samples) {
        const auto a = vs::RankStars(gallery, s.exact, s.gender, 1, w);
        const auto b = vs::RankStars(gallery, s.moved, s.gender, 1, w);
        const vs::StarProfile& first = vs::StarRoster()[a[0].star];
        sc.skin += synthetic::SkinClass(first.style) == s.skin;
        sc.hair += s.hair < 0 || synthetic::HairClass(first.style) == s.hair;
        sc.glasses += synthetic::Glasses(first.style) == s.glasses;
        sc.stable += a[0].star == b[0].star;
        sc.beard += BeardOf(first.style) == s.beard;
    }
    return sc;
}

// Builds samples from people drawn with the fixed seed 2, separate from the evaluation's people.
// It then searches the weights one at a time against Judge's total and prints the chosen values.
int Fit(const Options& o) {
    vs::Gallery gallery;
    std::string error;
    if (!vs::LoadGallery(gallery, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    Generator g(2);
    std::vector<Sample> samples;
    int possible = 0;
    for (int i = 0; i < o.people; ++i) {
        const Person person = g.NewPerson();
        // Smaller photos than the evaluation's, for speed: the face is
        // decoded down to about the same size either way.
        const Photo photo = synthetic::Shoot(g, person.style, g.Int(300, 1000), 10, g.Uniform(0.15, 0.24), g.Int(60, 95));
        // Counts people for whom at least one star of their gender matches skin, hair and glasses.
        // The count is only printed, not used in fitting.
        bool any = false;
        for (const auto& star : vs::StarRoster())
            any |= star.gender == person.gender && synthetic::SkinClass(star.style) == synthetic::SkinClass(person.style) &&
                   synthetic::HairClass(star.style) == synthetic::HairClass(person.style) &&
                   synthetic::Glasses(star.style) == synthetic::Glasses(person.style);
        possible += any;
        const Marks m = Rounded(photo), mm = Moved(g, photo, 3);
        const vs::NormalisedFace a = vs::NormalisePhoto(photo.jpeg, {m.xr, m.yr, m.xl, m.yl});
        const vs::NormalisedFace b = vs::NormalisePhoto(photo.jpeg, {mm.xr, mm.yr, mm.xl, mm.yl});
        // A person is dropped when either the exact or the moved normalisation reports a problem,
        // so n may be below the number of people.
        if (a.problem != vs::PhotoProblem::None || b.problem != vs::PhotoProblem::None) continue;
        const bool bald = person.style.hair_style == vs::HairStyle::Bald;
        samples.push_back({person.gender, synthetic::SkinClass(person.style), bald ? -1 : synthetic::HairClass(person.style),
                           synthetic::Glasses(person.style), BeardOf(person.style), vs::DescribeProfile(a, true),
                           vs::DescribeProfile(b, true)});
    }
    const int n = static_cast<int>(samples.size());
    std::printf("%d of %d people have a star of their gender with their skin tone, hair colour and glasses\n",
                possible, o.people);
    vs::LikenessWeights w = vs::DefaultLikenessWeights();
    // A weight at zero is tried again from a small start.
    for (double* v : {&w.beard, &w.moustache, &w.face_width}) *v = std::max(*v, 3.0);
    double* params[] = {&w.texture, &w.skin, &w.hair, &w.hair_amount, &w.glasses, &w.beard, &w.moustache, &w.face_width};
    const char* names[] = {"texture", "skin", "hair", "hair_amount", "glasses", "beard", "moustache", "face_width"};
    double best = Judge(gallery, samples, w).Total(n);
    // The loop runs four rounds. Each parameter is tried at base times each factor, and a value is
    // kept only when it beats the best total by more than 1e-9, so ties keep the earlier value. A
    // kept value stays in place while the later parameters are tried, and the next round scales
    // from it: 10 kept as 12 offers up to 48 next round.
    for (int round = 0; round < 4; ++round) {
        for (std::size_t p = 0; p < std::size(params); ++p) {
            const double base = *params[p];
            double keep = base;
            for (double f : {0.0, 0.25, 0.5, 0.7, 0.85, 1.2, 1.4, 2.0, 4.0}) {
                *params[p] = base * f;
                // A zero base would stay zero under scaling, so the factors themselves are tried
                // as values.
                if (base == 0) *params[p] = f;
                const double t = Judge(gallery, samples, w).Total(n);
                if (t > best + 1e-9) best = t, keep = *params[p];
            }
            *params[p] = keep;
        }
        const Score sc = Judge(gallery, samples, w);
        std::printf("round %d: skin %.1f %%, hair %.1f %%, glasses %.1f %%, stable %.1f %%, beard %.1f %% on %d people\n",
                    round + 1, 100.0 * sc.skin / n, 100.0 * sc.hair / n, 100.0 * sc.glasses / n,
                    100.0 * sc.stable / n, 100.0 * sc.beard / n, n);
    }
    for (std::size_t p = 0; p < std::size(params); ++p) std::printf("  %s = %.4g\n", names[p], *params[p]);
    return 0;
}

// What the server measures of each star and of a few drawn people, beside
// what was drawn.
int ShowAttributes(const Options& o) {
    // Prints, for each gallery star and then for drawn people, the server's measured attributes
    // beside the drawn ones in parentheses.
    vs::Gallery gallery;
    std::string error;
    if (!vs::LoadGallery(gallery, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    auto show = [](const char* name, const vs::FaceAttributes& a, const vs::FaceStyle& s) {
        std::printf("%-20s skin L%5.1f a%5.1f b%5.1f %-6s (%-6s)  hair %4.2f L%5.1f a%5.1f b%5.1f %-5s (%-5s)"
                    "  glasses %4.2f (%d)  beard %4.2f moustache %4.2f (%d)  width %4.2f (%4.2f)\n",
                    name, a.skin.l, a.skin.a, a.skin.b,
                    synthetic::kSkinClassNames[static_cast<int>(vs::SkinToneOf(a.skin))],
                    synthetic::kSkinClassNames[synthetic::SkinClass(s)], a.hair_amount, a.hair.l, a.hair.a, a.hair.b,
                    synthetic::kHairClassNames[static_cast<int>(vs::HairColourOf(a.hair))],
                    synthetic::kHairClassNames[synthetic::HairClass(s)], a.glasses, synthetic::Glasses(s), a.beard,
                    a.moustache, static_cast<int>(s.beard), a.face_width, s.face_width);
    };
    // Gallery star i is paired with roster style i.
    for (std::size_t i = 0; i < gallery.stars.size(); ++i)
        show(gallery.stars[i].slug.c_str(), gallery.stars[i].profile.attributes, vs::StarRoster()[i].style);
    Generator g(o.seed);
    for (int i = 0; i < o.people; ++i) {
        const Person person = g.NewPerson();
        const Photo photo = PersonPhoto(g, person);
        const Marks m = Rounded(photo);
        const vs::NormalisedFace face = vs::NormalisePhoto(photo.jpeg, {m.xr, m.yr, m.xl, m.yl});
        const std::string name = "person " + std::to_string(i + 1);
        show(name.c_str(), vs::MeasureAttributes(face.attributes), person.style);
        // With a pages folder, each person's attribute image is also saved as a JPEG.
        if (!o.pages.empty())
            WriteFile(o.pages + "/attributes" + std::to_string(i + 1) + ".jpg", vs::EncodeJpeg(face.attributes, 92));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    // An unknown flag, or a flag missing its value, prints usage and exits with 2. Numbers go
    // through atoi without checks.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--fit") o.fit = true;
        else if (a == "--attributes") o.attributes = true;
        else if (a == "--people" && i + 1 < argc) o.people = std::atoi(argv[++i]);
        else if (a == "--seed" && i + 1 < argc) o.seed = static_cast<unsigned>(std::atoi(argv[++i]));
        else if (a == "--pages" && i + 1 < argc) o.pages = argv[++i];
        else {
            std::fprintf(stderr, "usage: likeness_eval [--fit | --attributes] [--people N] [--seed S] [--pages DIR]\n");
            return 2;
        }
    }
    // --attributes takes precedence over --fit; with neither, the evaluation runs.
    if (o.attributes) return ShowAttributes(o);
    return o.fit ? Fit(o) : Evaluate(o);
}
