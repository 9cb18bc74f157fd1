// A photo dropped onto the main window: one local JPEG file opens the preview
// as Browse does (the eye finder getting ready beforehand, its proposal
// offered); anything else, and any drop while a request runs, is refused and
// changes nothing.
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <memory>

#include "app_fixture.h"
#include "dialogs/eye_search.h"
#include "dialogs/form2b.h"
#include "platform/ui/skin_controls.h"

using apptest::MainWindowFixture;

namespace {

std::unique_ptr<QMimeData> Files(const QList<QUrl>& urls) {
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    return data;
}

class DropFixture : public MainWindowFixture {
public:
    DropFixture() {
        Create();
        if (!Show()) qWarning("main window not exposed");
    }

    QString Portrait(const std::string& name) {
        const std::string path = AppFolder.file(name);
        if (!apptest::WritePortraitJpeg(path, 320, 240)) qWarning("photo not written");
        return QString::fromStdString(path);
    }

    // What the window answers while the drag enters and moves over it; the
    // events start with the opposite answer, so the window must give its own.
    bool DragAccepted(const QMimeData& data, bool expected) {
        const QPoint at(320, 200);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        enter.setAccepted(!expected);
        QApplication::sendEvent(&Form(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        move.setAccepted(!expected);
        QApplication::sendEvent(&Form(), &move);
        if (enter.isAccepted() != move.isAccepted()) qWarning("enter and move disagree");
        return enter.isAccepted() && move.isAccepted();
    }

    // Drops the data, as the toolkit delivers a drop (not yet accepted);
    // true when the window took it.
    bool Drop(const QMimeData& data) {
        QDropEvent drop(QPointF(320, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        drop.setAccepted(false);
        QApplication::sendEvent(&Form(), &drop);
        return drop.isAccepted();
    }

    // True when the window turns the data away whole: the drag is refused,
    // the drop is not taken and no preview opens.
    bool Refuses(const QMimeData& data) {
        bool previewShown = false;
        apptest::WhenShown watching(Windows.Form2b, [&] {
            previewShown = true;
            Windows.Form2b->close();
        });
        const bool dragRefused = !DragAccepted(data, false);
        const bool dropRefused = !Drop(data);
        QTest::qWait(50);
        if (!dragRefused) qWarning("the drag was accepted");
        if (!dropRefused) qWarning("the drop was taken");
        if (previewShown) qWarning("the preview opened");
        return dragRefused && dropRefused && !previewShown;
    }
};

// Records what the preview and the main window ask of the eye search and
// answers every photo with the same pupils, from the event loop.
struct RecordingEyeSearch : TEyeSearch {
    QStringList calls;
    TProposedEyes eyes{121, 99, 199, 102};
    void Prepare() override { calls << QStringLiteral("prepare"); }
    void Look(const QString& path, Done done) override {
        calls << QStringLiteral("look ") + path;
        QTimer::singleShot(0, [done = std::move(done), e = eyes] { done(e); });
    }
};

}  // namespace

class DropTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { InstallFontSubstitutions(); }

    void oneJpegFileOpensThePreviewAsBrowseDoes() {
        DropFixture fx;
        TForm1& f = fx.Form();
        QVERIFY(f.acceptDrops());
        const QString photo = fx.Portrait("dropped portrait.jpg");
        const auto data = Files({QUrl::fromLocalFile(photo)});
        QVERIFY(fx.DragAccepted(*data, true));

        TForm2b* preview = fx.Windows.Form2b;
        QString previewed;
        apptest::WhenShown answering(preview, [&] {
            previewed = f.PhotoPath;
            for (const QPoint& eye : {QPoint(120, 100), QPoint(200, 101)})
                QTest::mouseClick(preview->PaintBox, Qt::LeftButton, {},
                                  QPoint(preview->PhotoLeft() + eye.x(), preview->PhotoTop() + eye.y()));
            preview->GenderBox->setCurrentIndex(1);
            apptest::ClickControl(preview->Button1Label);
        });
        QVERIFY(fx.Drop(*data));
        QTRY_VERIFY(answering.Ran());
        QTRY_VERIFY(f.PhotoReady);
        QCOMPARE(previewed, photo);
        QCOMPARE(f.PhotoPath, photo);
        QCOMPARE(f.Gender, 1);
        QVERIFY(f.RightEyeX != 0 && f.LeftEyeX != 0);
        QVERIFY(f.PathLabel->text().endsWith(QStringLiteral("portrait.jpg")));
        QVERIFY(fx.Worker.Calls.indexOf(QStringLiteral("request")) < 0);  // nothing starts by itself
    }

    // Browse readies the finder before its file dialog shows; a drag that
    // carries a photo readies it as it enters, before the drop.
    void eyeSearchGetsReadyAndProposesAsForBrowse_data() {
        QTest::addColumn<bool>("dropped");
        QTest::newRow("Browse") << false;
        QTest::newRow("drop") << true;
    }
    void eyeSearchGetsReadyAndProposesAsForBrowse() {
        QFETCH(bool, dropped);
        DropFixture fx;
        TForm1& f = fx.Form();
        RecordingEyeSearch search;
        TForm2b* preview = fx.Windows.Form2b;
        preview->SetEyeSearch(&search);
        const QString photo = fx.Portrait("portrait.jpg");

        bool proposed = false;
        apptest::WhenShown accepting(preview, [&] {
            QTRY_VERIFY(preview->Proposing());
            proposed = true;
            apptest::ClickControl(preview->Button1Label);
        });
        if (dropped) {
            const auto data = Files({QUrl::fromLocalFile(photo)});
            QVERIFY(fx.DragAccepted(*data, true));
            QCOMPARE(search.calls, QStringList{QStringLiteral("prepare")});
            QVERIFY(fx.Drop(*data));
        } else {
            fx.OpenDialog.Answers.push_back(photo);
            apptest::ClickControl(f.BrowseLabel);
        }
        QTRY_VERIFY(accepting.Ran());
        QTRY_VERIFY(f.PhotoReady);
        QVERIFY(proposed);
        QCOMPARE(search.calls, (QStringList{QStringLiteral("prepare"), QStringLiteral("look ") + photo}));
        QCOMPARE(f.PhotoPath, photo);
        QCOMPARE((QList<int>{f.RightEyeX, f.RightEyeY, f.LeftEyeX, f.LeftEyeY}),
                 (QList<int>{search.eyes.RightX, search.eyes.RightY, search.eyes.LeftX, search.eyes.LeftY}));
        preview->SetEyeSearch(nullptr);
    }

    void anythingElseIsRefusedAndChangesNothing_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("two JPEG files") << "two";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("a PNG picture") << "png";
        QTest::newRow("text named .jpg") << "text";
        QTest::newRow("a missing file") << "missing";
        QTest::newRow("a remote URL") << "remote";
        QTest::newRow("plain text, no URL") << "plain";
    }
    void anythingElseIsRefusedAndChangesNothing() {
        QFETCH(QString, kind);
        DropFixture fx;
        TForm1& f = fx.Form();
        const QString a = fx.Portrait("a.jpg");
        const QString b = fx.Portrait("b.jpg");
        std::unique_ptr<QMimeData> data;
        if (kind == "two") {
            data = Files({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
        } else if (kind == "folder") {
            data = Files({QUrl::fromLocalFile(QString::fromStdString(fx.AppFolder.path()))});
        } else if (kind == "png") {
            const QString png = QString::fromStdString(fx.AppFolder.file("p.png"));
            QImage(64, 64, QImage::Format_RGB32).save(png, "PNG");
            data = Files({QUrl::fromLocalFile(png)});
        } else if (kind == "text") {
            const std::string path = fx.AppFolder.file("notes.jpg");
            testsupport::WriteFileBytes(path, "not a picture");
            data = Files({QUrl::fromLocalFile(QString::fromStdString(path))});
        } else if (kind == "missing") {
            data = Files({QUrl::fromLocalFile(QString::fromStdString(fx.AppFolder.file("gone.jpg")))});
        } else if (kind == "remote") {
            data = Files({QUrl(QStringLiteral("http://127.0.0.1:9/a.jpg"))});
        } else {
            data = std::make_unique<QMimeData>();
            data->setText(a);
        }
        const QString pathText = f.PathLabel->text();

        QVERIFY(fx.Refuses(*data));
        QVERIFY(f.PhotoPath.isEmpty());
        QVERIFY(!f.PhotoReady);
        QCOMPARE(f.PathLabel->text(), pathText);
    }

    void whileARequestRunsEveryDropIsRefused() {
        DropFixture fx;
        TForm1& f = fx.Form();
        apptest::HoldRequestTimers(f);
        const QString first = fx.Portrait("first.jpg");
        QVERIFY(apptest::BrowseAndMark(fx, first, {120, 100}, {200, 101}, 0));
        f.StartClick();
        QVERIFY(f.Busy);

        const auto data = Files({QUrl::fromLocalFile(fx.Portrait("second.jpg"))});
        // In the intro, and after it while the faces cycle.
        QVERIFY(fx.Refuses(*data));
        apptest::EndIntro(f);
        QVERIFY(fx.Refuses(*data));
        QCOMPARE(f.PhotoPath, first);
        QVERIFY(f.Busy);
    }
};

QTEST_MAIN(DropTest)
#include "drop_qtest.moc"
