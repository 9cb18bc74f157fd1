// The request flow in real time with the program's own worker thread against
// a scripted recognition server on 127.0.0.1: from Start through the intro,
// the upload and the whole reveal to the result, with a screenshot of each
// state; and an exchange abandoned by Stop that is still running when the
// next request is posted, which must leave nothing of itself in the result.
#include <QFile>

#include <atomic>
#include <chrono>
#include <thread>

#include "app_fixture.h"
#include "client/script_server.h"
#include "platform/core/avi_writer.h"
#include "platform/ui/qt_main_thread_hook.h"
#include "settings/main_texts.h"
#include "app/step_colours.h"
#include "support_qt/screenshot.h"

using testserver::Answer;
using testserver::Reply;
using testserver::Request;

namespace {

std::string SolidJpeg(int width, int height, QColor colour) {
    std::string rgb;
    for (int i = 0; i < width * height; ++i) {
        rgb += static_cast<char>(colour.red());
        rgb += static_cast<char>(colour.green());
        rgb += static_cast<char>(colour.blue());
    }
    return JpegEncodeRgb(reinterpret_cast<const std::uint8_t*>(rgb.data()), width, height).Bytes;
}

bool CloseToColour(const QPixmap& picture, QColor colour) {
    if (picture.isNull()) return false;
    const QColor c = picture.toImage().pixelColor(picture.width() / 2, picture.height() / 2);
    return std::abs(c.red() - colour.red()) < 16 && std::abs(c.green() - colour.green()) < 16 &&
           std::abs(c.blue() - colour.blue()) < 16;
}

// One exchange's answers: the upload's Location names `page`; the page names
// the user's portrait and three stars called prefix + " One" ... " Three",
// whose pictures have `colour`.
struct Exchange {
    std::string page;
    std::string prefix;
    QColor colour;
};

std::string ResultPage(const Exchange& e) {
    return "<html><body><img src=\"/cgi-bin/index/v/" + e.page + ".jpg\">"
           "<img src=\"/stars/" + e.page + "1.jpg\" alt=\"" + e.prefix + " One\">"
           "<img src=\"/stars/" + e.page + "2.jpg\" alt=\" " + e.prefix + " Two\r\n\">"
           "<img src=\"/stars/" + e.page + "3.jpg\" alt=\"" + e.prefix + " Three\"></body></html>";
}

// The server's part: the probe, uploads (answered in turn by `exchanges`,
// the first and the second held back while `holdFirst` and `holdSecond` are
// set), result pages and pictures.
class ScriptedService {
public:
    std::vector<Exchange> exchanges;
    std::atomic<bool> holdFirst{false};
    std::atomic<bool> holdSecond{false};
    std::atomic<int> uploads{0};
    int uploadDelayMs = 0;

    Reply Serve(const Request& r, const std::string& base) {
        const std::string path = r.Path();
        if (r.Method() == "GET" && path == "/cgi-bin/index/u/&z=u2")
            return Answer("200 OK", "Set-Cookie: sid=abc; path=/\r\n", "<html>ok</html>");
        if (r.Method() == "POST" && path == "/cgi-bin/index/u/") {
            const int n = uploads++;
            std::atomic<bool>& hold = n == 0 ? holdFirst : holdSecond;
            for (int waited = 0; hold && waited < 30000; waited += 10)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (uploadDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(uploadDelayMs));
            const Exchange& e = exchanges[std::min<std::size_t>(n, exchanges.size() - 1)];
            return Answer("302 Found", "Location: " + base + "/cgi-bin/index/k/" + e.page + "/\r\n", "");
        }
        for (const Exchange& e : exchanges) {
            if (path == "/cgi-bin/index/k/" + e.page + "/") return Answer("200 OK", "", ResultPage(e));
            if (path == "/cgi-bin/index/v/" + e.page + ".jpg") return Answer("200 OK", "", SolidJpeg(64, 64, Qt::gray));
            for (int i = 1; i <= 3; ++i)
                if (path == "/stars/" + e.page + std::to_string(i) + ".jpg")
                    return Answer("200 OK", "", SolidJpeg(128, 128, e.colour));
        }
        return Answer("404 Not Found", "", "");
    }
};

testserver::ScriptServer* server = nullptr;

class RealtimeFixture : public apptest::MainWindowFixture {
public:
    explicit RealtimeFixture(ScriptedService& service, bool shortIntro = false) {
        server->SetHandler([&service](const Request& r) { return service.Serve(r, server->BaseUrl()); });
        server->ClearRecords();
        if (shortIntro) {
            // Three frames: the intro is over in a quarter of a second.
            std::vector<std::string> frames(3, SolidJpeg(112, 44, Qt::white));
            testsupport::WriteFileBytes(WorkFile("upload.avi"), AviWriteMjpeg(frames, 112, 44, 12).Bytes);
        }
        RealWorker = true;
        Create();
        if (!Show()) apptest::SetUpFailed("main window not exposed");
    }
    TForm1& F() { return Form(); }
    void ChoosePhoto() {
        const std::string path = AppFolder.file("me.jpg");
        apptest::WritePortraitJpeg(path, 320, 240);
        if (!apptest::BrowseAndMark(*this, QString::fromStdString(path), {120, 100}, {200, 101}, 1))
            apptest::SetUpFailed("preview not shown");
    }
};

}  // namespace

class RequestRealtimeTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        InstallFontSubstitutions();
        InstallQtMainThreadWakeUp();
        server = new testserver::ScriptServer;
        QVERIFY(server->Listening());
        // Read once by the client, at its first request.
        qputenv("VELMORA_SERVER_BASE_URL", QByteArray::fromStdString(server->BaseUrl()));
    }
    void cleanupTestCase() {
        delete server;
        RemoveQtMainThreadWakeUp();
    }

    void startToResultInRealTime() {
        ScriptedService service;
        service.exchanges = {{"r1", "Star", Qt::red}};
        service.uploadDelayMs = 1200;  // long enough to see the faces wait
        RealtimeFixture fx(service);
        TForm1& f = fx.F();
        fx.ChoosePhoto();
        QVERIFY(f.PhotoReady);

        apptest::ClickControl(f.StartLabel);
        QVERIFY(f.Busy);
        QVERIFY(!f.AviPanel->isHidden());
        QVERIFY(f.Foto1->isVisible());
        testsupport::SaveScreenshot(&f, QStringLiteral("form1_realtime_intro"));

        QTRY_VERIFY_WITH_TIMEOUT(f.AviPanel->isHidden(), 5000);
        QVERIFY(f.AviTimer2->isActive());
        QTRY_VERIFY_WITH_TIMEOUT(service.uploads.load() == 1, 3000);
        QTest::qWait(700);  // a face step or two
        QVERIFY(!f.ResultsReady);
        QVERIFY(f.Foto2->isVisible() && f.ArrowImage->isVisible());
        testsupport::SaveScreenshot(&f, QStringLiteral("form1_realtime_waiting"));

        QTRY_VERIFY_WITH_TIMEOUT(!f.Label1->text().isEmpty(), 10000);
        QVERIFY(f.Busy);
        QVERIFY(f.Label2->text().isEmpty());
        testsupport::SaveScreenshot(&f, QStringLiteral("form1_realtime_revealing"));

        QTRY_VERIFY_WITH_TIMEOUT(!f.Busy, 20000);
        testsupport::SaveScreenshot(&f, QStringLiteral("form1_realtime_result"));
        QCOMPARE(f.Label1->text(), QStringLiteral("Star One"));
        QCOMPARE(f.Label2->text(), QStringLiteral("Star Two"));
        QCOMPARE(f.Label3->text(), QStringLiteral("Star Three"));
        for (TSkinPicture* image : {f.Image1, f.Image2, f.Image3}) QVERIFY(CloseToColour(image->Picture(), Qt::red));
        QCOMPARE(f.StepLabel3->Color(), StepActive);
        QCOMPARE(f.StartLabel->text(), QStringLiteral("Start"));
        for (const char* name : {"result.htm", "0.jpg", "1.jpg", "2.jpg", "3.jpg"})
            QVERIFY2(QFile::exists(QString::fromStdString(fx.WorkFile(name))), name);

        // What went over the wire, in order.
        QStringList lines;
        std::string upload;
        for (const Request& r : server->Requests()) {
            lines << QString::fromStdString(r.line);
            if (r.Method() == "POST") upload = r.body;
        }
        QCOMPARE(lines, QStringList({"GET /cgi-bin/index/u/&z=u2 HTTP/1.1", "POST /cgi-bin/index/u/ HTTP/1.1",
                                     "GET /cgi-bin/index/k/r1/ HTTP/1.1", "GET /cgi-bin/index/v/r1.jpg HTTP/1.1",
                                     "GET /stars/r11.jpg HTTP/1.1", "GET /stars/r12.jpg HTTP/1.1",
                                     "GET /stars/r13.jpg HTTP/1.1"}));
        for (const char* field : {"name=\"xr\"\r\n\r\n120\r\n", "name=\"yr\"\r\n\r\n100\r\n", "name=\"xl\"\r\n\r\n200\r\n",
                                  "name=\"yl\"\r\n\r\n101\r\n", "name=\"gender\"\r\n\r\n1\r\n"})
            QVERIFY2(upload.find(field) != std::string::npos, field);
    }

    void abandonedExchangeLeavesNothingInTheNextResult() {
        ScriptedService service;
        service.exchanges = {{"old", "Old", Qt::red}, {"new", "New", Qt::green}};
        service.holdFirst = true;
        service.holdSecond = true;
        RealtimeFixture fx(service, true);
        // However the test ends, the worker is not left waiting on the server.
        struct Release {
            ScriptedService& s;
            ~Release() { s.holdFirst = s.holdSecond = false; }
        } release{service};
        TForm1& f = fx.F();
        f.UnrollPauseMs = 0;
        f.AviTimer1->setInterval(50);
        f.AviTimer2->setInterval(50);
        fx.ChoosePhoto();

        f.StartClick();
        QTRY_COMPARE_WITH_TIMEOUT(f.PostedSubmission(), 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(service.uploads.load(), 1, 5000);
        f.StartClick();  // Stop while the server holds the first upload
        QTRY_VERIFY_WITH_TIMEOUT(!f.AviTimer2->isActive(), 2000);
        QVERIFY(!f.Busy);

        f.StartClick();
        QTRY_COMPARE_WITH_TIMEOUT(f.PostedSubmission(), 2, 5000);
        // The abandoned exchange runs to its end while the new one waits.
        service.holdFirst = false;
        auto fetched = [](const std::string& line) {
            for (const Request& r : server->Requests())
                if (r.line == line) return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(fetched("GET /stars/old3.jpg HTTP/1.1"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(service.uploads.load(), 2, 5000);
        QTest::qWait(500);  // ten ticks: a reveal, had one begun, would show a name by now
        QVERIFY(f.Busy);
        QVERIFY(!f.ResultsReady);
        QVERIFY(f.Label1->text().isEmpty());

        service.holdSecond = false;
        QTRY_VERIFY_WITH_TIMEOUT(!f.Busy, 15000);
        QCOMPARE(service.uploads.load(), 2);
        QCOMPARE(f.Label1->text(), QStringLiteral("New One"));
        QCOMPARE(f.Label2->text(), QStringLiteral("New Two"));
        QCOMPARE(f.Label3->text(), QStringLiteral("New Three"));
        for (TSkinPicture* image : {f.Image1, f.Image2, f.Image3}) QVERIFY(CloseToColour(image->Picture(), Qt::green));
        fx.Shell.Opened.clear();
        f.Button9Click();
        QCOMPARE(fx.Shell.Opened.size(), 1);
        QVERIFY(fx.Shell.Opened.front().endsWith(QStringLiteral("/cgi-bin/index/wp2/new/")));
    }
};

QTEST_MAIN(RequestRealtimeTest)
#include "request_realtime_qtest.moc"
