#pragma once
// Shared helpers of the main window's tests: the window with its dialogs in
// temporary folders, a recording worker link, a file dialog that answers
// from a script, and a portrait-like JPEG to choose.
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QTest>
#include <deque>
#include <source_location>
#include <filesystem>
#include <memory>
#include <string>

#include "app/font_setup.h"
#include "app/help_viewer.h"
#include "app/image_open_dialog.h"
#include "app/velmora_windows.h"
#include "app/worker_link.h"
#include "platform/ui/avi_player.h"
#include "dialogs/form2b.h"
#include "dialogs/paint_box.h"
#include "platform/core/jpeg_encode.h"
#include "platform/core/settings_store.h"
#include "settings/registry_step.h"
#include "platform/ui/shell_open.h"
#include "platform/ui/skin_controls.h"
#include "support/env_guard.h"
#include "support/test_paths.h"

namespace apptest {

// A fixture whose set-up did not come about fails the running test, rather
// than letting it go on against a window in the wrong state.
inline void SetUpFailed(const char* what, std::source_location where = std::source_location::current()) {
    QTest::qFail(what, where.file_name(), static_cast<int>(where.line()));
}

// Records what the window asks of its worker; the test plays the worker's
// part: it raises events (for a submission number) and sets the outputs.
class RecordingWorkerLink : public WorkerLink {
public:
    void StartWorker(std::function<void(int)> callBack) override {
        Calls << QStringLiteral("start");
        CallBack = std::move(callBack);
    }
    void PostProbe() override { Calls << QStringLiteral("probe"); }
    void SetRequest(const WorkerRequest& request) override {
        Calls << QStringLiteral("request");
        Request = request;
    }
    int PostSubmit() override {
        Calls << QStringLiteral("submit");
        return ++Submissions;
    }
    int EventSubmissionId() const override { return EventSubmission; }
    std::string StarName(int n) const override { return n >= 1 && n <= 3 ? StarNames[n - 1] : std::string(); }
    std::string ResultUrl() const override { return Url; }
    void AbortExchange() override { Calls << QStringLiteral("abort"); }
    void StopWorker() override { Calls << QStringLiteral("stop"); }

    // Delivers an event as the worker does, from submission `submission`
    // (the last one posted when -1).
    void Raise(int event, int submission = -1) {
        EventSubmission = submission < 0 ? Submissions : submission;
        if (CallBack) CallBack(event);
    }

    QStringList Calls;
    std::function<void(int)> CallBack;
    WorkerRequest Request;
    int Submissions = 0;
    int EventSubmission = 0;
    std::string StarNames[3];
    std::string Url;
};

// Answers each showing with the next scripted file; an empty entry, or an
// exhausted script, is a cancelled dialog.
class ScriptedOpenDialog : public FileOpenDialog {
public:
    bool Execute(QWidget*, QString& fileName) override {
        ++Shown;
        if (Answers.empty()) return false;
        const QString next = Answers.front();
        Answers.pop_front();
        if (next.isEmpty()) return false;
        fileName = next;
        return true;
    }
    std::deque<QString> Answers;
    int Shown = 0;
};

// A simple portrait (face, two eyes, mouth) as a JPEG file.
inline bool WritePortraitJpeg(const std::string& path, int width, int height) {
    QImage img(width, height, QImage::Format_RGB888);
    img.fill(QColor(0xDD, 0xE8, 0xF2));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF face(width * 0.25, height * 0.15, width * 0.5, height * 0.7);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x55, 0x3B, 0x2A));
    p.drawEllipse(face.adjusted(-width * 0.04, -height * 0.06, width * 0.04, -height * 0.3));
    p.setBrush(QColor(0xF1, 0xC2, 0x9B));
    p.drawEllipse(face);
    p.setBrush(QColor(0x30, 0x30, 0x40));
    const double eyeY = face.top() + face.height() * 0.42;
    p.drawEllipse(QPointF(face.left() + face.width() * 0.32, eyeY), width * 0.025, width * 0.025);
    p.drawEllipse(QPointF(face.left() + face.width() * 0.68, eyeY), width * 0.025, width * 0.025);
    p.setPen(QPen(QColor(0xA0, 0x40, 0x40), std::max(1.0, width * 0.01)));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(face.left() + face.width() * 0.3, face.top() + face.height() * 0.55,
                     face.width() * 0.4, face.height() * 0.2),
              200 * 16, 140 * 16);
    p.end();
    const JpegEncoded jpeg = JpegEncodeRgb(img.constBits(), width, height);
    // Rows of a Format_RGB888 image are padded to 4 bytes; keep widths a multiple of 4.
    return jpeg.Ok && width % 4 == 0 && testsupport::WriteFileBytes(path, jpeg.Bytes);
}

// The Language value in the settings store under configHome.
inline void WriteStoreLanguage(const std::string& configHome, int language) {
    SettingsKey key;
    QVERIFY(OpenSettingsKeyIn(key, configHome, VelmoraKeyPath));
    QVERIFY(WriteSettingsNumber(key, "Language", language));
    CloseSettingsKey(key);
}

// Records what the help buttons ask to show.
class RecordingHelpViewer : public HelpViewer {
public:
    void ShowTopic(const QString& file, int context) override {
        Shown << QStringLiteral("topic %1 %2").arg(context).arg(file);
    }
    void ShowContents(const QString& file) override { Shown << QStringLiteral("contents ") + file; }
    QStringList Shown;
};

// The main window and its dialogs, living in temporary folders.
struct MainWindowFixture {
    testsupport::TempDir AppFolder;
    testsupport::TempDir ConfigHome;
    // The user's cache: the program keeps its working files in "velmora" there.
    testsupport::TempDir CacheHome;
    testsupport::ScopedEnv CacheHomeEnv{"XDG_CACHE_HOME", CacheHome.path()};
    RecordingWorkerLink Worker;
    ScriptedOpenDialog OpenDialog;
    RecordingShellOpener Shell;
    RecordingHelpViewer Help;
    VelmoraWindows Windows;
    // The program's own worker thread instead of the recording link.
    bool RealWorker = false;
    // The program's own help window instead of the recording viewer.
    bool RealHelp = false;

    // Folders can be prepared (files, store values) before Create.
    void Create() {
        TForm1Setup setup;
        setup.AppDir = AppFolder.path();
        setup.ConfigHome = ConfigHome.path();
        setup.Worker = RealWorker ? nullptr : &Worker;
        setup.OpenDialog = &OpenDialog;
        setup.Shell = &Shell;
        setup.Help = RealHelp ? nullptr : &Help;
        Windows = CreateVelmoraWindows(setup);
    }
    TForm1& Form() { return *Windows.Form1; }
    std::string WorkFolder() const { return CacheHome.path() + "/velmora"; }
    // The working folder, made here for a test that puts files there before
    // the program has made it.
    std::string MadeWorkFolder() const {
        std::error_code ec;
        std::filesystem::create_directories(WorkFolder(), ec);
        return WorkFolder();
    }
    std::string WorkFile(const std::string& name) const { return MadeWorkFolder() + "/" + name; }
    bool Show() {
        Windows.Form1->show();
        return QTest::qWaitForWindowExposed(Windows.Form1.get());
    }
};

// Runs `act` once, from the event loop, after `window` has next been shown:
// for modal windows the action runs inside their own loop. (A bare zero
// timer could fire too early: the test's mouse helpers process events.)
class WhenShown : public QObject {
public:
    WhenShown(QWidget* window, std::function<void()> act) : window_(window), act_(std::move(act)) {
        window_->installEventFilter(this);
    }
    bool Ran() const { return ran_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Show && !queued_) {
            queued_ = true;
            window_->removeEventFilter(this);
            QMetaObject::invokeMethod(this, [this] {
                ran_ = true;
                act_();
            }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget* window_;
    std::function<void()> act_;
    bool queued_ = false;
    bool ran_ = false;
};

// The user's pointer, moved onto a control (at its centre unless told).
inline void MoveOver(QWidget* control, QPoint at = QPoint(-1, -1)) {
    QTest::mouseMove(control, at.x() < 0 ? control->rect().center() : at);
}

inline void ClickControl(QWidget* control, QPoint at = QPoint(-1, -1)) {
    const QPoint p = at.x() < 0 ? control->rect().center() : at;
    QTest::mouseMove(control, p);
    QTest::mouseClick(control, Qt::LeftButton, {}, p);
}

// Browse as the user does it: the file dialog answers `file`, and the
// preview, once showing, gets both pupils (photo pixels, right eye first)
// and the gender and is closed with its button. True when the preview showed.
inline bool BrowseAndMark(MainWindowFixture& fx, const QString& file, QPoint rightEye, QPoint leftEye,
                          int gender) {
    TForm2b* preview = fx.Windows.Form2b;
    fx.OpenDialog.Answers.push_back(file);
    WhenShown answering(preview, [preview, rightEye, leftEye, gender] {
        for (const QPoint& eye : {rightEye, leftEye})
            QTest::mouseClick(preview->PaintBox, Qt::LeftButton, {},
                              QPoint(preview->PhotoLeft() + eye.x(), preview->PhotoTop() + eye.y()));
        preview->GenderBox->setCurrentIndex(gender);
        ClickControl(preview->Button1Label);
    });
    ClickControl(fx.Form().BrowseLabel);
    return answering.Ran();
}

// The request's timers and the animation's clock held still, the thumbnail
// unrolled without pauses: the test moves the flow by calling the handlers.
inline void HoldRequestTimers(TForm1& f) {
    f.UnrollPauseMs = 0;
    f.AviTimer1->setInterval(3600 * 1000);
    f.AviTimer2->setInterval(3600 * 1000);
    f.AviPlayer->setClock([] { return qint64(0); });
}

// The animation played to its end and the intro's timer ticking once.
inline void EndIntro(TForm1& f) {
    f.AviPlayer->step(f.AviPlayer->frameCount());
    f.AviTimer1Event();
}

inline void TickWaiting(TForm1& f, int times = 1) {
    for (int i = 0; i < times; ++i) f.AviTimer2Event();
}

}  // namespace apptest
