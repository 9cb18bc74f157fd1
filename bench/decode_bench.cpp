// The photo decoding the windows do, timed in-process for bench/run.sh,
// which times djpeg's full decode of the same file beside it.
//
//   decode_bench photo PATH [WIDTH HEIGHT [GRAIN [THUMB_W THUMB_H [RESTART_ROWS]]]]
//                                           writes a synthetic photo, with an
//                                           EXIF thumbnail of that size if not
//                                           0, restart markers every so many
//                                           MCU rows if given
//   decode_bench preview PATH               one preview open, in seconds
//   decode_bench thumbnails PATH            Foto1 and Foto2 at Start
//   decode_bench start PATH                 Start press to the thumbnail's
//                                           first unroll step, and one step's
//                                           pause on its own (two figures)
//
// Each timing follows one untimed warm-up of the same work, so it measures
// the decode and drawing, not the first loading of fonts and plug-ins.
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/image_open_dialog.h"
#include "app/result_pictures.h"
#include "app/velmora_windows.h"
#include "app/worker_link.h"
#include "dialogs/form2b.h"
#include "dialogs/paint_box.h"
#include "dialogs/photo_fields.h"
#include "platform/core/jpeg_decode.h"
#include "platform/core/jpeg_encode.h"
#include "platform/ui/avi_player.h"
#include "platform/ui/skin_controls.h"
#include "tests/support/exif_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::uint32_t Hash(std::uint32_t x, std::uint32_t y) {
    std::uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

std::uint8_t Clamp(int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Smooth light and colour over the frame, a large soft subject in the middle,
// and fine grain like a camera's sensor noise: it compresses about as a real
// photo of that size does, so libjpeg has a realistic amount of work.
// A coarser grain makes a larger file of the same size in pixels.
// Every step-th pixel of every step-th row: a thumbnail as a camera makes it.
std::vector<std::uint8_t> Shrunk(const std::vector<std::uint8_t>& rgb, int width, int height, int toWidth,
                                 int toHeight) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(toWidth) * toHeight * 3);
    for (int y = 0; y < toHeight; ++y)
        for (int x = 0; x < toWidth; ++x)
            for (int c = 0; c < 3; ++c)
                out[(static_cast<std::size_t>(y) * toWidth + x) * 3 + c] =
                    rgb[(static_cast<std::size_t>(y * height / toHeight) * width + x * width / toWidth) * 3 + c];
    return out;
}

int WritePhoto(const std::string& path, int width, int height, int grainSteps, int thumbWidth,
               int thumbHeight, int restartRows) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    const double cx = width / 2.0, cy = height / 2.0;
    const double rx = width * 0.22, ry = height * 0.34;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = rgb.data() + static_cast<std::size_t>(y) * width * 3;
        for (int x = 0; x < width; ++x) {
            const double dx = (x - cx) / rx, dy = (y - cy) / ry;
            const double inside = dx * dx + dy * dy;
            int r = 70 + 90 * x / width, g = 90 + 60 * y / height, b = 150 - 50 * x / width;
            if (inside < 1.0) {
                const int shade = static_cast<int>(40 * (1.0 - inside));
                r = 190 + shade;
                g = 140 + shade / 2;
                b = 110 + shade / 3;
            }
            const std::uint32_t h = Hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
            const int grain = static_cast<int>(h % grainSteps) - grainSteps / 2;
            const int stripe = ((x / 3 + y / 5) & 7) == 0 ? 6 : 0;  // fabric-like detail
            row[x * 3 + 0] = Clamp(r + grain + stripe);
            row[x * 3 + 1] = Clamp(g + grain + static_cast<int>((h >> 8) & 3));
            row[x * 3 + 2] = Clamp(b + grain - stripe);
        }
    }
    JpegEncodeOptions options;
    options.Quality = 90;
    options.Sampling = JpegSampling::Yuv420;
    options.RestartRows = restartRows;
    JpegEncoded jpeg = JpegEncodeRgb(rgb.data(), width, height, options);
    if (!jpeg.Ok) {
        std::fprintf(stderr, "encoding failed: %s\n", jpeg.Error.c_str());
        return 1;
    }
    if (thumbWidth > 0 && thumbHeight > 0) {
        const std::vector<std::uint8_t> small = Shrunk(rgb, width, height, thumbWidth, thumbHeight);
        const JpegEncoded thumb = JpegEncodeRgb(small.data(), thumbWidth, thumbHeight, options);
        if (!thumb.Ok || thumb.Bytes.size() > 60000) {
            std::fprintf(stderr, "no thumbnail of %dx%d fits an EXIF block\n", thumbWidth, thumbHeight);
            return 1;
        }
        jpeg.Bytes = exiftest::WithSegment(jpeg.Bytes, exiftest::ExifApp1(thumb.Bytes));
    }
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(jpeg.Bytes.data(), static_cast<qint64>(jpeg.Bytes.size())) !=
            static_cast<qint64>(jpeg.Bytes.size())) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    std::printf("%zu\n", jpeg.Bytes.size());
    return 0;
}

// Counts paints of one control, so a showing is timed until its photo is drawn.
class PaintCounter : public QObject {
public:
    int Paints = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++Paints;
        return QObject::eventFilter(watched, event);
    }
};

// Shows the preview for the photo and waits until its picture is painted.
bool OpenPreview(TForm2b& form, PaintCounter& counter) {
    const int before = counter.Paints;
    form.show();
    for (int i = 0; i < 100 && counter.Paints == before; ++i) QApplication::processEvents();
    return counter.Paints > before && form.HasPhoto();
}

void ClosePreview(TForm2b& form) {
    form.hide();
    QApplication::processEvents();
}

int TimePreview(const QString& path) {
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    TPhotoFields fields;
    fields.PhotoPath = path;
    TForm2b form(nullptr, fields);
    PaintCounter counter;
    form.PreImage->installEventFilter(&counter);
    if (!OpenPreview(form, counter)) {
        std::fprintf(stderr, "the preview did not show the photo\n");
        return 1;
    }
    ClosePreview(form);
    const auto start = Clock::now();
    const bool shown = OpenPreview(form, counter);
    const double seconds = Seconds(Clock::now() - start);
    ClosePreview(form);
    if (!shown) return 1;
    std::printf("%.6f\n", seconds);
    return 0;
}

// What the main window does at Start: Foto1 (78 x 78) and Foto2
// (128 x 128) from one reduced decode of the photo.
bool Thumbnails(const QString& path) {
    const PhotoThumbnails t = LoadPhotoThumbnails(path);
    return t.Thumbnail.size() == kThumbnailSize && t.YourPhoto.size() == kYourPhotoSize;
}

int TimeThumbnails(const QString& path) {
    if (!Thumbnails(path)) {
        std::fprintf(stderr, "no thumbnails from %s\n", qPrintable(path));
        return 1;
    }
    const auto start = Clock::now();
    const bool ok = Thumbnails(path);
    const double seconds = Seconds(Clock::now() - start);
    if (!ok) return 1;
    std::printf("%.6f\n", seconds);
    return 0;
}

// A worker that takes every request and never answers: the bench times the
// window alone.
class IdleWorker : public WorkerLink {
public:
    void StartWorker(std::function<void(int)>) override {}
    void PostProbe() override {}
    void SetRequest(const WorkerRequest&) override {}
    int PostSubmit() override { return ++submissions_; }
    int EventSubmissionId() const override { return 0; }
    std::string StarName(int) const override { return {}; }
    std::string ResultUrl() const override { return {}; }
    void AbortExchange() override {}
    void StopWorker() override {}

private:
    int submissions_ = 0;
};

class ChosenFile : public FileOpenDialog {
public:
    explicit ChosenFile(QString path) : path_(std::move(path)) {}
    bool Execute(QWidget*, QString& fileName) override {
        fileName = path_;
        return true;
    }

private:
    QString path_;
};

void Click(QWidget* w, QPoint at) {
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(w, &release);
}

// The moment of Foto1's first unroll step (its height turning 1).
class FirstStepWatch : public QObject {
public:
    Clock::time_point At{};
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize && At == Clock::time_point{} &&
            static_cast<QWidget*>(watched)->height() == 1)
            At = Clock::now();
        return QObject::eventFilter(watched, event);
    }
};

// As the user does it: Browse, both pupils marked in the preview, a few
// seconds' look at the result (here a short pause), then Start.
int TimeStart(const QString& path) {
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    QTemporaryDir appDir, configHome;
    IdleWorker worker;
    ChosenFile chooser(path);
    TForm1Setup setup;
    setup.AppDir = QFile::encodeName(appDir.path()).toStdString();
    setup.ConfigHome = QFile::encodeName(configHome.path()).toStdString();
    setup.Worker = &worker;
    setup.OpenDialog = &chooser;
    VelmoraWindows windows = CreateVelmoraWindows(setup);
    TForm1& form = *windows.Form1;
    form.show();
    for (int i = 0; i < 50; ++i) QApplication::processEvents();

    TForm2b* preview = windows.Form2b;
    QTimer::singleShot(200, preview, [preview] {
        // Two points of the shown part, in photo pixels, right eye first.
        const QPoint centre(-preview->PhotoLeft() + 200, -preview->PhotoTop() + 165);
        for (QPoint eye : {centre - QPoint(60, 0), centre + QPoint(60, 0)})
            Click(preview->PaintBox, QPoint(preview->PhotoLeft() + eye.x(), preview->PhotoTop() + eye.y()));
        Click(preview->Button1Label, preview->Button1Label->rect().center());
    });
    form.BrowseClick();
    if (!form.PhotoReady) {
        std::fprintf(stderr, "the photo was not marked\n");
        return 1;
    }
    const auto looked = Clock::now() + std::chrono::seconds(1);
    while (Clock::now() < looked) QApplication::processEvents(QEventLoop::AllEvents, 20);

    FirstStepWatch watch;
    form.Foto1->installEventFilter(&watch);
    const auto pressed = Clock::now();
    form.StartClick();
    if (watch.At == Clock::time_point{}) return 1;
    const double latency = Seconds(watch.At - pressed);

    // One unroll step as the loop makes it: its pause and a round of events.
    const auto before = Clock::now();
    QThread::msleep(static_cast<unsigned long>(form.UnrollPauseMs));
    QApplication::processEvents();
    const double step = Seconds(Clock::now() - before);
    std::printf("%.6f %.6f\n", latency, step);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 2 ? argv[1] : "";
    if (mode == "photo") {
        const int width = argc > 4 ? std::atoi(argv[3]) : 6000;
        const int height = argc > 4 ? std::atoi(argv[4]) : 4000;
        const int grain = argc > 5 ? std::atoi(argv[5]) : 16;
        const int thumbWidth = argc > 7 ? std::atoi(argv[6]) : 0;
        const int thumbHeight = argc > 7 ? std::atoi(argv[7]) : 0;
        const int restartRows = argc > 8 ? std::atoi(argv[8]) : 0;
        if (width <= 0 || height <= 0 || grain <= 0 || restartRows < 0) return 2;
        return WritePhoto(argv[2], width, height, grain, thumbWidth, thumbHeight, restartRows);
    }
    if (mode != "preview" && mode != "thumbnails" && mode != "start") {
        std::fprintf(stderr,
                     "usage: %s photo|preview|thumbnails|start PATH [WIDTH HEIGHT [GRAIN [THUMB_W THUMB_H [RESTART_ROWS]]]]\n",
                     argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString path = QFile::decodeName(argv[2]);
    if (mode == "start") return TimeStart(path);
    return mode == "preview" ? TimePreview(path) : TimeThumbnails(path);
}
