// The main window: its layout, what its creation does in which order, the
// first activation, and closing with and without a running request.
#include <sys/inotify.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QPainter>
#include <QTest>
#include <filesystem>

#include "app/intro_animation_file.h"
#include "app/step_colours.h"
#include "app_fixture.h"
#include "netutil/helpers.h"
#include "platform/core/avi_writer.h"
#include "platform/core/settings_store.h"
#include "platform/ui/avi_player.h"
#include "platform/ui/skin_controls.h"
#include "settings/language.h"
#include "settings/registry_step.h"
#include "support_qt/screenshot.h"

using apptest::MainWindowFixture;

namespace {

// For widgets, children() follows the stacking order, with the last one on top, so a larger index
// means drawn over its earlier siblings.
int StackIndex(const QWidget* w) { return w->parentWidget()->children().indexOf(const_cast<QWidget*>(w)); }

// Records a failure that names the missing control and still returns null, so the caller's
// QVERIFY(w) ends the test.
QWidget* Control(TForm1& f, const QString& name) {
    QWidget* w = f.findChild<QWidget*>(name);
    if (!w) QTest::qFail(qPrintable("no control " + name), __FILE__, __LINE__);
    return w;
}

// A window of the skin with nothing but an outline: the reference shapes.
class OutlineProbe : public TSkinForm {
public:
    // Builds only a rounded outline of the given size and corner parameter, giving a mask to
    // compare the main window's mask against.
    OutlineProbe(int width, int height, int c) : TSkinForm(nullptr, QStringLiteral("Probe"), width, height) {
        SetRoundedOutline(width, height, c);
    }
    // No point is a drag zone, so the probe carries nothing but its outline.
    bool InDragZone(QPoint) const override { return false; }
};

// What creation has done on disk, in order, as the file system reports it:
// "store" (the settings file replaced), "intro" (upload.avi written in the
// working folder) and "texts" (the language file read), each at its first
// occurrence.
class CreationTrace {
public:
    // A single non-blocking inotify descriptor watches three folders: moves into the key folder
    // (the settings file replaced), opens in the program folder (the language file read) and
    // finished writes in the work folder (upload.avi).
    CreationTrace(const std::string& keyFolder, const std::string& appDir, const std::string& workDir) {
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        keyWatch_ = inotify_add_watch(fd_, keyFolder.c_str(), IN_MOVED_TO);
        appWatch_ = inotify_add_watch(fd_, appDir.c_str(), IN_OPEN);
        workWatch_ = inotify_add_watch(fd_, workDir.c_str(), IN_CLOSE_WRITE);
    }
    ~CreationTrace() { close(fd_); }
    // All four calls must have succeeded; a -1 from any of them means that step could never be
    // seen.
    bool Watching() const { return fd_ >= 0 && keyWatch_ >= 0 && appWatch_ >= 0 && workWatch_ >= 0; }

    QStringList Steps() {
        // Aligned for inotify_event, so the header cast at each record start is aligned.
        alignas(inotify_event) char buf[16384];
        // Reads until nothing is pending; with IN_NONBLOCK an empty queue makes read return -1 and
        // ends the loop rather than blocking.
        for (ssize_t n; (n = read(fd_, buf, sizeof buf)) > 0;) {
            // Each record is a header followed by len name bytes, so the next record starts at
            // sizeof(inotify_event) + len.
            for (char* p = buf; p < buf + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                // A len of 0 is an event on the watched folder itself, which carries no name.
                const QString name = e->len ? QString::fromUtf8(e->name) : QString();
                QString step;
                if (e->wd == keyWatch_ && name == QLatin1String(SettingsValuesFileName)) step = "store";
                if (e->wd == workWatch_ && (e->mask & IN_CLOSE_WRITE) && name == "upload.avi") step = "intro";
                if (e->wd == appWatch_ && (e->mask & IN_OPEN) && name == "English.ini") step = "texts";
                // A step is kept only the first time it is seen, and steps_ persists, so a later
                // call also returns the steps found before.
                if (!step.isEmpty() && !steps_.contains(step)) steps_ << step;
                p += sizeof(inotify_event) + e->len;
            }
        }
        return steps_;
    }

private:
    int fd_ = -1, keyWatch_ = -1, appWatch_ = -1, workWatch_ = -1;
    QStringList steps_;
};

// A recording worker link that looks at the window when the worker starts.
class WatchingWorkerLink : public apptest::RecordingWorkerLink {
public:
    // Runs before the recorded start, so it sees the window and the disk exactly as they are when
    // creation starts the worker.
    std::function<void()> OnStart;
    void StartWorker(std::function<void(int)> callBack) override {
        if (OnStart) OnStart();
        RecordingWorkerLink::StartWorker(std::move(callBack));
    }
};

// What the desktop shows of the window: the picture inside its outline, the
// cut corners transparent (grab() alone ignores the outline).
bool SaveWithOutline(QWidget& window, const QString& name) {
    QImage shaped(window.size(), QImage::Format_ARGB32);
    shaped.fill(Qt::transparent);
    QPainter p(&shaped);
    // Clipping to the mask leaves the cut corners transparent, because grab() paints the whole
    // rectangle.
    p.setClipRegion(window.mask());
    p.drawPixmap(0, 0, window.grab());
    p.end();
    // The environment variable overrides the folder fixed by the build; save returns false if the
    // file cannot be written there.
    QString dir = qEnvironmentVariable("VELMORA_SCREENSHOT_DIR");
    if (dir.isEmpty()) dir = QStringLiteral(VELMORA_SCREENSHOT_DIR);
    return shaped.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

}  // namespace

class Form1Test : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { InstallFontSubstitutions(); }

    // Rows are built before any window exists, and each gives one control's rectangle and whether
    // it is shown at start.
    void controlsSitWhereTheLayoutPutsThem_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<bool>("shownAtStart");
        auto row = [](const QString& name, int l, int t, int w, int h, bool shown) {
            QTest::newRow(qPrintable(name)) << name << QRect(l, t, w, h) << shown;
        };
        row("WndImage", 0, 0, 640, 413, true);
        for (const char* n : {"InfoButton", "MinimizeButton", "CloseButton"}) {
            // InfoButton at 562, MinimizeButton at 584, CloseButton at 606: 22 pixels apart, each
            // 20 pixels wide; only the A part is shown.
            const int left = QString::fromLatin1(n) == "InfoButton" ? 562 : QString::fromLatin1(n) == "MinimizeButton" ? 584 : 606;
            row(QString::fromLatin1(n) + "A", left, 2, 20, 20, true);
            row(QString::fromLatin1(n) + "B", left, 2, 20, 20, false);
        }
        row("Logo1", 6, 6, 258, 52, true);
        row("Logo2", 296, 6, 267, 53, true);
        row("Logo3", 129, 46, 131, 32, true);
        row("PathLabel", 32, 116, 130, 13, true);
        row("BrowseA", 170, 110, 115, 27, true);
        row("BrowseB", 170, 110, 115, 27, false);
        row("BrowseLabel", 178, 116, 100, 14, true);
        row("RequirementA", 66, 146, 190, 27, true);
        row("RequirementB", 66, 146, 190, 27, false);
        row("RequirementLabel", 74, 152, 174, 14, true);
        // StartB and StartA share one rectangle and are both shown; stackingOrder checks that
        // StartA lies above StartB.
        row("StartB", 310, 98, 87, 87, true);
        row("StartA", 310, 98, 87, 87, true);
        row("StartLabel", 300, 132, 112, 19, true);
        row("AviPanel", 408, 124, 112, 44, false);
        row("Foto1", 531, 102, 78, 78, false);
        row("Foto2", 23, 220, 128, 128, false);
        row("Foto2Label", 46, 350, 80, 16, true);
        row("ArrowImage", 154, 264, 40, 42, false);
        row("Image1", 196, 220, 128, 128, true);
        row("Image2", 337, 220, 128, 128, true);
        row("Image3", 478, 220, 128, 128, true);
        row("Label1", 196, 350, 128, 16, true);
        row("Label2", 338, 350, 128, 16, true);
        row("Label3", 478, 350, 128, 16, true);
        // Nine tabs, each 60 pixels wide; the A and B parts sit at y 377 and are 35 pixels tall,
        // and the label sits at y 384 and is 22 pixels tall.
        const int tabLefts[9] = {6, 76, 147, 218, 290, 361, 430, 502, 572};
        for (int i = 0; i < 9; ++i) {
            const QString n = QStringLiteral("Button%1").arg(i + 1);
            row(n + "A", tabLefts[i], 377, 60, 35, true);
            row(n + "B", tabLefts[i], 377, 60, 35, false);
            row(n + "Label", tabLefts[i], 384, 60, 22, true);
        }
    }
    void controlsSitWhereTheLayoutPutsThem() {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(bool, shownAtStart);
        MainWindowFixture fx;
        fx.Create();
        QWidget* w = Control(fx.Form(), name);
        QVERIFY(w);
        QCOMPARE(w->geometry(), geometry);
        // isHidden rather than isVisible, because the window is created but not shown, which would
        // make every isVisible false.
        QCOMPARE(!w->isHidden(), shownAtStart);
    }

    void windowIsFixedSizeBorderlessWithRoundedOutline() {
        MainWindowFixture fx;
        fx.Create();
        TForm1& f = fx.Form();
        QCOMPARE(f.objectName(), QStringLiteral("Form1"));
        QCOMPARE(f.size(), QSize(640, 413));
        QCOMPARE(f.minimumSize(), f.maximumSize());
        QVERIFY(f.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(f.windowTitle(), QStringLiteral(" Velmora"));
        const QRegion m = f.mask();
        // The extreme corners lie outside the outline, while points just inside a corner and along
        // each edge lie within it.
        QVERIFY(!m.contains(QPoint(0, 0)));
        QVERIFY(!m.contains(QPoint(639, 412)));
        QVERIFY(m.contains(QPoint(4, 4)));
        QVERIFY(m.contains(QPoint(320, 0)));
        QVERIFY(m.contains(QPoint(639, 200)));
        // Corner ellipses of 9 x 9 over the whole window: the shape of the
        // 9 outline, which smaller and larger corners do not give.
        QCOMPARE(m, OutlineProbe(640, 413, 9).mask());
        for (int other : {4, 6, 8, 12, 20})
            QVERIFY2(m != OutlineProbe(640, 413, other).mask(), qPrintable(QString::number(other)));
    }

    void stepHeadingsAreSizedToTheirText() {
        MainWindowFixture fx;
        fx.Create();
        for (TSkinLabel* l : {fx.Form().StepLabel1, fx.Form().StepLabel2, fx.Form().StepLabel3}) {
            // Each heading's width is its own size hint, so longer texts from a language file
            // widen the label instead of being cut.
            QCOMPARE(l->width(), l->sizeHint().width());
            QVERIFY(l->width() > 20);
        }
        QCOMPARE(fx.Form().StepLabel1->pos(), QPoint(34, 76));
        QCOMPARE(fx.Form().StepLabel2->pos(), QPoint(318, 76));
        QCOMPARE(fx.Form().StepLabel3->pos(), QPoint(34, 192));
    }

    void fontsAndColours_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<QColor>("colour");
        // At start only Step 1 has the active colour, while Steps 2 and 3 are dimmed.
        QTest::newRow("StepLabel1") << "StepLabel1" << 13 << true << StepActive;
        QTest::newRow("StepLabel2") << "StepLabel2" << 13 << true << StepInactive;
        QTest::newRow("StepLabel3") << "StepLabel3" << 13 << true << StepInactive;
        QTest::newRow("BrowseLabel") << "BrowseLabel" << 11 << true << StepActive;
        QTest::newRow("RequirementLabel") << "RequirementLabel" << 11 << true << StepActive;
        QTest::newRow("StartLabel") << "StartLabel" << 16 << true << StepActive;
        QTest::newRow("Foto2Label") << "Foto2Label" << 13 << true << StepActive;
        QTest::newRow("Label2") << "Label2" << 12 << true << StepActive;
        QTest::newRow("Button5Label") << "Button5Label" << 9 << true << StepActive;
        // PathLabel alone is not bold, and it keeps the palette's ordinary text colour instead of
        // a step colour.
        QTest::newRow("PathLabel") << "PathLabel" << 11 << false
                                   << QApplication::palette().color(QPalette::WindowText);
    }
    void fontsAndColours() {
        QFETCH(QString, name);
        QFETCH(int, pixelSize);
        QFETCH(bool, bold);
        QFETCH(QColor, colour);
        MainWindowFixture fx;
        fx.Create();
        QWidget* w = Control(fx.Form(), name);
        QVERIFY(w);
        QCOMPARE(w->font().pixelSize(), pixelSize);
        QCOMPARE(w->font().bold(), bold);
        QCOMPARE(w->palette().color(QPalette::WindowText), colour);
        // Both families land on the metric-compatible face the layout assumes.
        QCOMPARE(QFontInfo(w->font()).family(), QStringLiteral("Liberation Sans"));
    }

    void labelsAlignAndWrapAsTheLayoutSays() {
        MainWindowFixture fx;
        fx.Create();
        TForm1& f = fx.Form();
        for (QLabel* l : {static_cast<QLabel*>(f.BrowseLabel), static_cast<QLabel*>(f.StartLabel),
                          static_cast<QLabel*>(f.Foto2Label), static_cast<QLabel*>(f.Button7Label)})
            QCOMPARE(l->alignment(), Qt::AlignCenter);
        // Button7Label and Label1 wrap long texts onto more lines, while PathLabel stays on one
        // line, aligned left.
        QVERIFY(f.Button7Label->wordWrap());
        QVERIFY(f.Label1->wordWrap());
        QVERIFY(f.Label1->alignment() & Qt::AlignHCenter);
        QVERIFY(!f.PathLabel->wordWrap());
        QVERIFY(f.PathLabel->alignment() & Qt::AlignLeft);
    }

    void stackingOrder() {
        MainWindowFixture fx;
        fx.Create();
        TForm1& f = fx.Form();
        // The background image comes first among the children, so every other control paints over
        // it.
        QCOMPARE(StackIndex(f.WndImage), 0);
        QVERIFY(StackIndex(f.BrowseLabel) > StackIndex(f.BrowseA));
        QVERIFY(StackIndex(f.BrowseLabel) > StackIndex(f.BrowseB));
        QVERIFY(StackIndex(f.RequirementLabel) > StackIndex(f.RequirementA));
        QVERIFY(StackIndex(f.Button9Label) > StackIndex(f.Button9A));
        // Each label is stacked above its A and B parts, so the caption stays visible whichever
        // part is showing.
        QVERIFY(StackIndex(f.StartA) > StackIndex(f.StartB));
        QVERIFY(StackIndex(f.StartLabel) > StackIndex(f.StartA));
        QVERIFY(StackIndex(f.Logo3) > StackIndex(f.Logo1));
        // The animation's surface overlaps the Start caption and covers it.
        QVERIFY(f.AviPanel->geometry().intersects(f.StartLabel->geometry()));
        QVERIFY(StackIndex(f.AviPanel) > StackIndex(f.StartLabel));
    }

    void pointersAndTooltips() {
        MainWindowFixture fx;
        fx.Create();
        TForm1& f = fx.Form();
        // Every clickable part, whether A, B, label or logo, shows the pointing hand.
        const QStringList hand = {"InfoButtonA", "InfoButtonB", "MinimizeButtonA", "MinimizeButtonB",
                                  "CloseButtonA", "CloseButtonB", "Logo1", "Logo2", "Logo3",
                                  "BrowseA", "BrowseB", "BrowseLabel", "RequirementA",
                                  "RequirementB", "RequirementLabel", "StartA", "StartB",
                                  "StartLabel", "Button1A", "Button4B", "Button9Label"};
        for (const QString& n : hand) {
            QWidget* w = Control(f, n);
            QVERIFY(w);
            QVERIFY2(w->cursor().shape() == Qt::PointingHandCursor, qPrintable(n));
        }
        // Passive pictures and texts keep the ordinary pointer.
        for (const char* n : {"WndImage", "StepLabel1", "PathLabel", "Image1", "Label1"})
            QVERIFY2(Control(f, QString::fromLatin1(n))->cursor().shape() != Qt::PointingHandCursor, n);
        QCOMPARE(f.InfoButtonA->toolTip(), QStringLiteral("About"));
        QCOMPARE(f.InfoButtonB->toolTip(), QStringLiteral("About"));
        QCOMPARE(f.MinimizeButtonA->toolTip(), QStringLiteral("Minimize"));
        QCOMPARE(f.CloseButtonB->toolTip(), QStringLiteral("Close"));
        QVERIFY(f.BrowseA->toolTip().isEmpty());
    }

    void creationRunsTheRegistryStepThenStartsTheWorkerAndProbes() {
        MainWindowFixture fx;
        fx.Create();
        // Creation starts the worker and then probes it, in that order.
        QCOMPARE(fx.Worker.Calls, QStringList({"start", "probe"}));
        // AppDir is global state that creation sets from the setup's program folder.
        QCOMPARE(AppDir, fx.AppFolder.path());
        SettingsKey key;
        QVERIFY(OpenSettingsKeyIn(key, fx.ConfigHome.path(), VelmoraKeyPath));
        QCOMPARE(ReadSettingsString(key, "DisplayName").value_or(""), std::string("Velmora"));
        // Creation writes DisplayName "Velmora" and Language 1 into the store when the store holds
        // none.
        QCOMPARE(ReadSettingsNumber(key, "Language").value_or(0), 1);
        QVERIFY(LanguageFile.has_value());
        // For language 1 LanguageFile names English.ini even though no such file was written here.
        QCOMPARE(LanguageFile->path, fx.AppFolder.file("English.ini"));
    }

    // Creation in its order: the outline, the registry step, the animation
    // file, the language file with the start texts, then the worker and
    // its probe.
    void creationStepsComeInTheirOrder() {
        MainWindowFixture fx;
        // A Step value of "Stage" shows as "Stage 1", so the check at StepLabel1 proves the texts
        // were read before the worker starts.
        QVERIFY(testsupport::WriteFileBytes(fx.AppFolder.file("English.ini"), "[General]\nStep=Stage\n"));
        const std::string keyFolder = SettingsKeyFolder(fx.ConfigHome.path(), VelmoraKeyPath);
        // The key folder must exist before inotify_add_watch can watch it.
        std::filesystem::create_directories(keyFolder);
        CreationTrace trace(keyFolder, fx.AppFolder.path(), fx.MadeWorkFolder());
        QVERIFY(trace.Watching());

        WatchingWorkerLink worker;
        QStringList atStart;
        bool outlined = false;
        QString stepText;
        std::string appDir;
        // f is still being constructed inside TForm1 f(setup), so the callback finds the window by
        // object name among the top-level widgets instead of through f.
        worker.OnStart = [&] {
            atStart = trace.Steps();
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("Form1")) {
                    outlined = !w->mask().isEmpty();
                    if (auto* label = w->findChild<QLabel*>(QStringLiteral("StepLabel1"))) stepText = label->text();
                }
            appDir = AppDir;
        };
        TForm1Setup setup;
        setup.AppDir = fx.AppFolder.path();
        setup.ConfigHome = fx.ConfigHome.path();
        setup.Worker = &worker;
        setup.OpenDialog = &fx.OpenDialog;
        setup.Shell = &fx.Shell;
        setup.Help = &fx.Help;
        TForm1 f(setup);
        // The store is replaced first, then upload.avi is written, and only then is English.ini
        // opened.
        QCOMPARE(atStart, QStringList({"store", "intro", "texts"}));
        QVERIFY(outlined);
        QCOMPARE(stepText, QStringLiteral("Stage 1"));
        QCOMPARE(appDir, fx.AppFolder.path());
        QCOMPARE(worker.Calls, QStringList({"start", "probe"}));
        f.close();
    }

    void withoutLanguageFileEveryTextIsTheBuiltInDefault() {
        MainWindowFixture fx;
        fx.Create();
        TForm1& f = fx.Form();
        QCOMPARE(f.StepLabel1->text(), QStringLiteral("Step 1"));
        QCOMPARE(f.StepLabel2->text(), QStringLiteral("Step 2"));
        QCOMPARE(f.StepLabel3->text(), QStringLiteral("Your results"));
        QCOMPARE(f.PathLabel->text(), QStringLiteral("Choose your photo"));
        QCOMPARE(f.BrowseLabel->text(), QStringLiteral("Browse"));
        QCOMPARE(f.RequirementLabel->text(), QStringLiteral("Photo Requirements"));
        QCOMPARE(f.StartLabel->text(), QStringLiteral("Start"));
        // The built-in tab 1 text ends in a space, and the comparison keeps it.
        QCOMPARE(f.Button1Label->text(), QStringLiteral("Quick Start Guide "));
        QCOMPARE(f.Button9Label->text(), QStringLiteral("Tapcast"));
    }

    void languageFromTheStoreChoosesTheFile_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("fileWritten");
        QTest::addColumn<QString>("step1");
        QTest::addColumn<QString>("tab9");
        // Each file says which one it is, so the chosen file shows in the texts.
        QTest::newRow("German") << 2 << "German.ini" << "Schritt 1" << "";
        QTest::newRow("Spanish") << 5 << "Spanish.ini" << "Paso 1" << "";
        QTest::newRow("French missing: built-in English") << 3 << "German.ini" << "Step 1" << "Tapcast";
        // Values outside the known range, here 6 and -1, fall back to English.ini.
        QTest::newRow("out of range: English.ini") << 6 << "English.ini" << "Stage 1" << "";
        QTest::newRow("negative: English.ini") << -1 << "English.ini" << "Stage 1" << "";
    }
    void languageFromTheStoreChoosesTheFile() {
        QFETCH(int, language);
        QFETCH(QString, fileWritten);
        QFETCH(QString, step1);
        QFETCH(QString, tab9);
        MainWindowFixture fx;
        apptest::WriteStoreLanguage(fx.ConfigHome.path(), language);
        const std::map<QString, std::string> step = {
            {"German.ini", "Schritt"}, {"Spanish.ini", "Paso"}, {"English.ini", "Stage"}};
        // Link9 present but empty: an empty text, not the default.
        QVERIFY(testsupport::WriteFileBytes(fx.AppFolder.file(fileWritten.toStdString()),
                                            "[general]\n  STEP =  " + step.at(fileWritten) +
                                                "\n[Link]\nLink9=\n"));
        fx.Create();
        // Language keeps the stored number as it is, even when it is out of range.
        QCOMPARE(fx.Form().Language, language);
        QCOMPARE(fx.Form().StepLabel1->text(), step1);
        QCOMPARE(fx.Form().Button9Label->text(), tab9);
        // The file has no value for step 3, so that heading keeps its built-in text.
        QCOMPARE(fx.Form().StepLabel3->text(), QStringLiteral("Your results"));
    }

    void missingAnimationFileIsWrittenFromTheResource() {
        const QByteArray resource = IntroAnimationBytes();
        QVERIFY2(!resource.isEmpty(), "the program carries its intro animation");
        MainWindowFixture fx;
        fx.Create();
        // The intro animation was missing from the work folder, so it is written from the
        // program's resource, byte for byte.
        QCOMPARE(fx.Form().IntroFile(), IntroFileState::Written);
        const std::string written = testsupport::ReadFileBytes(fx.WorkFile("upload.avi"));
        QCOMPARE(QByteArray::fromStdString(written), resource);
        // The first activation opens it: the intro of 24 frames at 12 a second.
        QVERIFY(!fx.Form().AviPlayer->isOpen());
        QVERIFY(fx.Show());
        QVERIFY(fx.Form().AviPlayer->isOpen());
        // The written file is the one played, not the resource.
        QVERIFY(!fx.Form().AnimationFromResource());
        QCOMPARE(fx.Form().AviPlayer->frameCount(), 24);
        QCOMPARE(fx.Form().AviPlayer->framesPerSecond(), 12.0);
        QCOMPARE(fx.Form().AviPlayer->target(), fx.Form().AviPanel);
        // The panel stays hidden until a request shows the animation.
        QVERIFY(fx.Form().AviPanel->isHidden());
    }

    void existingPlayableAnimationFileIsTheOnePlayed() {
        MainWindowFixture fx;
        std::vector<std::string> frames;
        for (int i = 0; i < 3; ++i) {
            // Three 16 by 8 frames with grey levels 0, 40 and 80 at 12 frames a second, a movie
            // that is clearly not the built-in one.
            std::vector<std::uint8_t> rgb(16 * 8 * 3, static_cast<std::uint8_t>(40 * i));
            frames.push_back(JpegEncodeRgb(rgb.data(), 16, 8).Bytes);
        }
        const AviWriteResult avi = AviWriteMjpeg(frames, 16, 8, 12);
        QVERIFY(avi.Ok);
        QVERIFY(testsupport::WriteFileBytes(fx.WorkFile("upload.avi"), avi.Bytes));
        fx.Create();
        QVERIFY(fx.Show());
        QCOMPARE(fx.Form().IntroFile(), IntroFileState::Existing);
        QVERIFY(!fx.Form().AnimationFromResource());
        QCOMPARE(fx.Form().AviPlayer->frameCount(), 3);
        // Playing opens the file without changing it.
        QCOMPARE(testsupport::ReadFileBytes(fx.WorkFile("upload.avi")), avi.Bytes);
    }

    void existingAnimationFileIsNeverRewritten() {
        MainWindowFixture fx;
        // It begins with "RIFF" but is not a movie, so the existing file is kept while the
        // built-in animation is played.
        const std::string own = "RIFF not the built-in animation";
        QVERIFY(testsupport::WriteFileBytes(fx.WorkFile("upload.avi"), own));
        fx.Create();
        QCOMPARE(fx.Form().IntroFile(), IntroFileState::Existing);
        QVERIFY(fx.Show());
        QCOMPARE(testsupport::ReadFileBytes(fx.WorkFile("upload.avi")), own);
        // Not a movie: the built-in animation plays instead, the file stays.
        QVERIFY(fx.Form().AnimationFromResource());
        QVERIFY(fx.Form().AviPlayer->isOpen());
        QCOMPARE(fx.Form().AviPlayer->frameCount(), 24);
    }

    void deletedAnimationFileIsWrittenAgainAtTheNextStart() {
        MainWindowFixture first;
        first.Create();
        QCOMPARE(first.Form().IntroFile(), IntroFileState::Written);
        first.Windows = {};
        // std::remove returns 0 on success, so the deletion is checked before the second window is
        // created.
        QVERIFY(std::remove(first.WorkFile("upload.avi").c_str()) == 0);
        TForm1Setup again;
        again.AppDir = first.AppFolder.path();
        again.ConfigHome = first.ConfigHome.path();
        again.Worker = &first.Worker;
        again.OpenDialog = &first.OpenDialog;
        // The second window is created on the same folders and store, so only the deleted file
        // differs from the first start.
        TForm1 second(again);
        QCOMPARE(second.IntroFile(), IntroFileState::Written);
        QCOMPARE(QByteArray::fromStdString(testsupport::ReadFileBytes(first.WorkFile("upload.avi"))),
                 IntroAnimationBytes());
    }

    void workingFilesGoToTheUsersCacheWithOwnerOnlyAccess() {
        MainWindowFixture fx;
        fx.Create();
        QFileInfo folder(QString::fromStdString(fx.WorkFolder()));
        QVERIFY(folder.isDir());
        // No group or other permission bit may be set on the work folder.
        QCOMPARE(folder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                         QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
                 QFile::Permissions());
        QVERIFY(QFile::exists(QString::fromStdString(fx.WorkFolder() + "/upload.avi")));
        // Nothing is written beside the program.
        QVERIFY(QDir(QString::fromStdString(fx.AppFolder.path())).isEmpty());
    }

    void unwritableCacheLeavesTheAnimationToTheResource() {
        MainWindowFixture fx;
        // A file where the cache folder should be: nothing can be made inside it.
        const std::string notAFolder = fx.CacheHome.file("plain-file");
        QVERIFY(testsupport::WriteFileBytes(notAFolder, "x"));
        testsupport::ScopedEnv cache("XDG_CACHE_HOME", notAFolder);
        fx.Create();
        TForm1& f = fx.Form();
        // The intro cannot be written, creation still completes with the default texts, and the
        // player falls back to the 24-frame resource.
        QCOMPARE(f.IntroFile(), IntroFileState::NotWritable);
        QCOMPARE(f.StepLabel1->text(), QStringLiteral("Step 1"));
        QVERIFY(fx.Show());
        QVERIFY(f.AnimationFromResource());
        QVERIFY(f.AviPlayer->isOpen());
        QCOMPARE(f.AviPlayer->frameCount(), 24);
    }

    void firstActivationOnlyFillsTheBoxesAndClearsPhotoReady() {
        MainWindowFixture fx;
        fx.Create();
        TForm1& f = fx.Form();
        QVERIFY(!f.Image1->HasPicture());
        f.PhotoReady = true;  // whatever it was, the first activation clears it
        QVERIFY(fx.Show());
        QVERIFY(f.Image1->HasPicture());
        // Equal cacheKey values show that each box shares the pixmap of its matching Smile picture
        // rather than holding a separate copy.
        QCOMPARE(f.Image1->Picture().cacheKey(), f.Smile1->Picture().cacheKey());
        QCOMPARE(f.Image2->Picture().cacheKey(), f.Smile2->Picture().cacheKey());
        QCOMPARE(f.Image3->Picture().cacheKey(), f.Smile3->Picture().cacheKey());
        QVERIFY(!f.PhotoReady);

        // A later showing (back from the taskbar, from a dialog) runs nothing.
        f.PhotoReady = true;
        // The cleared picture and the set PhotoReady both survive a later showing, which proves
        // that only the first activation runs this work.
        f.Image1->ClearPicture();
        f.hide();
        QVERIFY(fx.Show());
        QVERIFY(f.PhotoReady);
        QVERIFY(!f.Image1->HasPicture());
    }

    void closeWhileBusyIsRefusedSilently() {
        MainWindowFixture fx;
        fx.Create();
        QVERIFY(fx.Show());
        TForm1& f = fx.Form();
        f.Busy = true;
        // close() returns false and the window stays; no stop call, no loaded-file release and no
        // modal box appear, so the refusal is silent.
        QVERIFY(!f.close());
        QVERIFY(f.isVisible());
        QVERIFY(!fx.Worker.Calls.contains("stop"));
        QVERIFY(LanguageFile.has_value());
        QVERIFY(QApplication::activeModalWidget() == nullptr);

        // Once Busy is cleared the same close succeeds, ends the exchange, stops the worker and
        // releases the language file.
        f.Busy = false;
        QVERIFY(f.close());
        // The exchange in flight is ended before the wait for the worker.
        QCOMPARE(fx.Worker.Calls, QStringList({"start", "probe", "abort", "stop"}));
        QVERIFY(!LanguageFile.has_value());
    }

    void dialogsAreCreatedAfterTheMainWindowAndOwnedByIt() {
        MainWindowFixture fx;
        fx.Create();
        QCOMPARE(fx.Windows.Form2a->parentWidget(), &fx.Form());
        QCOMPARE(fx.Windows.Form2b->objectName(), QStringLiteral("Form2b"));
        QCOMPARE(fx.Windows.Form4b->parentWidget(), &fx.Form());
        QVERIFY(fx.Windows.Form3->isHidden());
        // The main window's children keep the order they were made in.
        QStringList order;
        for (QObject* child : fx.Form().children())
            if (qobject_cast<TSkinForm*>(child)) order << child->objectName();
        // All five dialogs are children of the main window, in this order.
        QCOMPARE(order, QStringList({"Form2a", "Form2b", "Form3", "Form4a", "Form4b"}));
    }

    void bothTimersTickEveryHalfSecond() {
        MainWindowFixture fx;
        fx.Create();
        QVERIFY(fx.Show());
        TForm1& f = fx.Form();
        for (QTimer* t : {f.AviTimer1, f.AviTimer2}) {
            // Both timers repeat every 500 ms and stay idle until a request starts.
            QCOMPARE(t->interval(), 500);
            QVERIFY(!t->isActive());
            QVERIFY(!t->isSingleShot());
        }
        const std::string photo = fx.AppFolder.file("me.jpg");
        QVERIFY(apptest::WritePortraitJpeg(photo, 320, 240));
        QVERIFY(apptest::BrowseAndMark(fx, QString::fromStdString(photo), {120, 100}, {200, 100}, 0));
        QVERIFY(f.PhotoReady);
        // No unroll pause and a clock frozen at 0, so starting and ending the intro depend only on
        // the calls made here.
        f.UnrollPauseMs = 0;
        f.AviPlayer->setClock([] { return qint64(0); });
        f.StartClick();
        // The first timer drives the intro; EndIntro stops it and hands over to the second timer.
        QVERIFY(f.AviTimer1->isActive());
        QCOMPARE(f.AviTimer1->interval(), 500);
        apptest::EndIntro(f);
        QVERIFY(!f.AviTimer1->isActive());
        QVERIFY(f.AviTimer2->isActive());
        QCOMPARE(f.AviTimer2->interval(), 500);
    }

    void screenshotOfTheMainWindow() {
        MainWindowFixture fx;
        fx.Create();
        QVERIFY(fx.Show());
        QVERIFY(!testsupport::SaveScreenshot(&fx.Form(), QStringLiteral("main-window")).isEmpty());
        QVERIFY(SaveWithOutline(fx.Form(), QStringLiteral("main-window-outline")));
        // Hovering over tab 3's A part lights all three of its parts, A, B and label, before the
        // lit screenshot is taken.
        apptest::MoveOver(fx.Form().Button3A);
        QVERIFY(IsLit({fx.Form().Button3A, fx.Form().Button3B, fx.Form().Button3Label}));
        QVERIFY(!testsupport::SaveScreenshot(&fx.Form(), QStringLiteral("main-window-tab-lit")).isEmpty());
    }
};

QTEST_MAIN(Form1Test)
#include "form1_qtest.moc"
