// End to end: the program's main window and worker thread (offscreen)
// against the reference recognition server on a free loopback port. A
// star's portrait, enlarged, is browsed, its pupils are marked in the
// preview, Start runs the intro, the upload and the whole reveal at the
// program's own pace, and the result shows three names and four pictures.
#include <QFile>
#include <QImage>

#include "app/app_fixture.h"
#include "app/step_colours.h"
#include "platform/core/jpeg_decode.h"
#include "platform/ui/qt_main_thread_hook.h"
#include "server/gallery.h"
#include "server/imaging/star_roster.h"
#include "server/recognition_server.h"
#include "support_qt/screenshot.h"

namespace vs = velmora::server;

namespace {

constexpr int kEnlarge = 3;

// A pixel of the small portrait to the centre of its block in the enlarged one.
int Enlarged(double v) { return static_cast<int>(v) * kEnlarge + kEnlarge / 2; }

bool IsJpegFile(const std::string& path) {
    return JpegReadHeaderFile(path).Ok && JpegDecodeFile(path).Ok;
}

}  // namespace

class LookalikeE2eTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        InstallFontSubstitutions();
        InstallQtMainThreadWakeUp();
        vs::ServerConfig config;
        config.port = 0;
        config.data_dir = serverData_.path();
        config.threads = 4;
        server_ = std::make_unique<vs::RecognitionServer>(config);
        std::string error;
        QVERIFY2(server_->Start(&error), error.c_str());
        QVERIFY(vs::LoadGallery(gallery_, &error));
        // The client reads it once, at its first request.
        qputenv("VELMORA_SERVER_BASE_URL", QByteArray("http://127.0.0.1:") + QByteArray::number(server_->port()));
    }
    void cleanupTestCase() {
        server_->Stop();
        RemoveQtMainThreadWakeUp();
    }

    void browseMarkStartShowsThreeLookalikes() {
        const vs::GalleryStar& star = gallery_.stars.at(2);
        apptest::MainWindowFixture fx;
        fx.RealWorker = true;
        fx.Create();
        QVERIFY(fx.Show());
        TForm1& f = fx.Form();

        // The star's portrait, three times its size, as the user's photo.
        QImage portrait = QImage::fromData(QByteArray(star.jpeg.data(), static_cast<int>(star.jpeg.size())), "JPG");
        QVERIFY(!portrait.isNull());
        portrait = portrait.convertToFormat(QImage::Format_RGB888)
                       .scaled(portrait.size() * kEnlarge, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const std::string photo = fx.AppFolder.file("my portrait.jpg");
        std::string rgb;
        for (int y = 0; y < portrait.height(); ++y)
            rgb.append(reinterpret_cast<const char*>(portrait.constScanLine(y)), portrait.width() * 3);
        QVERIFY(testsupport::WriteFileBytes(
            photo, JpegEncodeRgb(reinterpret_cast<const std::uint8_t*>(rgb.data()), portrait.width(), portrait.height()).Bytes));

        QVERIFY(apptest::BrowseAndMark(fx, QString::fromStdString(photo),
                                       {Enlarged(vs::kStarRightEye.x), Enlarged(vs::kStarRightEye.y)},
                                       {Enlarged(vs::kStarLeftEye.x), Enlarged(vs::kStarLeftEye.y)}, star.gender));
        QVERIFY(f.PhotoReady);

        apptest::ClickControl(f.StartLabel);
        QVERIFY(f.Busy);
        QTRY_VERIFY_WITH_TIMEOUT(f.AviPanel->isHidden(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!f.Label1->text().isEmpty(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!f.Busy, 20000);
        testsupport::SaveScreenshot(&f, QStringLiteral("e2e_result"));

        // Three names, the first the star whose face this is.
        QCOMPARE(f.Label1->text().toStdString(), star.name);
        QVERIFY(!f.Label2->text().isEmpty());
        QVERIFY(!f.Label3->text().isEmpty());
        QVERIFY(f.Label2->text() != f.Label1->text() && f.Label3->text() != f.Label2->text());
        // Four pictures: the user's photo and three downloaded portraits.
        QVERIFY(f.Foto2->isVisible() && f.Foto2->HasPicture());
        for (TSkinPicture* image : {f.Image1, f.Image2, f.Image3}) {
            QCOMPARE(image->Picture().size(), QSize(vs::kStarPortraitSize, vs::kStarPortraitSize));
            for (TSkinPicture* smile : {f.Smile1, f.Smile2, f.Smile3})
                QVERIFY(image->Picture().cacheKey() != smile->Picture().cacheKey());
        }
        QCOMPARE(f.StepLabel3->Color(), StepActive);
        QCOMPARE(f.StartLabel->text(), QStringLiteral("Start"));
        for (const char* name : {"0.jpg", "1.jpg", "2.jpg", "3.jpg"})
            QVERIFY2(IsJpegFile(fx.WorkFile(name)), name);
        const std::string page = testsupport::ReadFileBytes(fx.WorkFile("result.htm"));
        QVERIFY(page.find(star.name) != std::string::npos);

        // The send-to-phone link names this result.
        fx.Shell.Opened.clear();
        apptest::ClickControl(f.Button9Label);
        QCOMPARE(fx.Shell.Opened.size(), 1);
        QVERIFY(fx.Shell.Opened.front().contains(QStringLiteral("/wp2/")));
    }

private:
    testsupport::TempDir serverData_;
    std::unique_ptr<vs::RecognitionServer> server_;
    vs::Gallery gallery_;
};

QTEST_MAIN(LookalikeE2eTest)
#include "lookalike_e2e_qtest.moc"
