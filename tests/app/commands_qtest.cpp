// The one-click commands of the main window through the shell and help
// seams: every web link exactly, the recommendation mail byte for byte,
// Tapcast only for a finished result, the help buttons with and without
// Velmora.hlp, and what a running request refuses.
#include "app/help_file.h"
#include "app_fixture.h"
#include "build_settings.h"
#include "client/server_base_url.h"
#include "client/worker.h"
#include "dialogs/form3.h"
#include "dialogs/form4a.h"
#include "settings/main_texts.h"

using apptest::MainWindowFixture;

namespace {

// Base of the maker's site links, fixed by the build, so rows are compared against whatever the
// build set rather than against a literal host.
const QString kMaker = QStringLiteral(VELMORA_MAKER_SITE_URL);
// Base of the phone service that the Tapcast link goes to; the finished link appends
// "/req.php?account=mirava&image=" and the converted result address.
const QString kPhone = QStringLiteral(VELMORA_PHONE_SERVICE_URL);
// Server base as the client composes it, so the expected links follow the same base the window
// uses.
QString Server() { return QString::fromStdString(ServerBaseUrl()); }

// Window fixture shared by every test here: created, exposed and with its request timers held, so
// the intro and the waiting steps move only when a test calls EndIntro or TickWaiting.
class CommandFixture : public MainWindowFixture {
public:
    CommandFixture() {
        Create();
        // Setup fails at once if the window is not exposed, rather than letting later clicks land
        // on a window that is not on screen.
        if (!Show()) apptest::SetUpFailed("main window not exposed");
        // Holding the timers makes each state change in StartAndWait, RunToResult and the Tapcast
        // test happen exactly where the test calls for it.
        apptest::HoldRequestTimers(Form());
    }
    TForm1& F() { return Form(); }

    // Finds a control by object name among all the window's descendants; the result is null for an
    // unknown name.
    QWidget* Control(const QString& name) { return F().findChild<QWidget*>(name); }

    void ChoosePhoto(const std::string& name = "me.jpg") {
        const std::string path = AppFolder.file(name);
        // A 320 by 240 portrait is written into the program folder, then browsed and marked with
        // eyes at (120,100) and (200,100), which leaves the window with a chosen photo that Start
        // can use.
        apptest::WritePortraitJpeg(path, 320, 240);
        if (!apptest::BrowseAndMark(*this, QString::fromStdString(path), {120, 100}, {200, 100}, 0))
            apptest::SetUpFailed("preview not shown");
    }
    // Start and the intro's end: a request waits for its results.
    void StartAndWait() {
        // Start needs a chosen photo; with the timers held, the window stays in its intro until
        // EndIntro ends it.
        F().StartClick();
        apptest::EndIntro(F());
    }
    // A whole request up to the ResultShown state.
    void RunToResult(const std::string& resultUrl) {
        StartAndWait();
        // The worker's result URL is set before weDone is raised, so the finished request carries
        // this address.
        Worker.Url = resultUrl;
        Worker.Raise(weDone);
        // Seventeen waiting ticks carry the window through the reveal to not Busy: the Tapcast
        // test shows that 6 ticks leave it ResultsReady and still Busy, and 11 more end the
        // request.
        apptest::TickWaiting(F(), 17);
    }
    // Clicks a control; the text the shell was given, or "<nothing>".
    QString ClickAndOpened(const QString& control) {
        // Clearing first makes the return value hold only what this one click opened; two opens
        // are joined with " | ", so an extra open fails any comparison.
        Shell.Opened.clear();
        apptest::ClickControl(Control(control));
        return Shell.Opened.isEmpty() ? QStringLiteral("<nothing>") : Shell.Opened.join(QStringLiteral(" | "));
    }
};

}  // namespace

class CommandsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { InstallFontSubstitutions(); }

    // Each row is a control and the exact address it must open; Logo1 and Update share kMaker +
    // "/velmora", and Logo3 and Free Games both open the bare kMaker.
    void linksOpenTheirPagesAlsoDuringARequest_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("url");
        QTest::newRow("Logo1") << "Logo1" << kMaker + "/velmora";
        QTest::newRow("Logo2") << "Logo2" << Server();
        QTest::newRow("Logo3") << "Logo3" << kMaker;
        QTest::newRow("Star Gallery") << "Button2Label" << Server() + "/cgi-bin/index/s/";
        QTest::newRow("Real Time Results") << "Button3A" << Server() + "/cgi-bin/index/h/";
        QTest::newRow("Free Games") << "Button4Label" << kMaker;
        QTest::newRow("Update") << "Button5Label" << kMaker + "/velmora";
        QTest::newRow("Support") << "Button6A" << kMaker + "/support";
    }
    void linksOpenTheirPagesAlsoDuringARequest() {
        QFETCH(QString, control);
        QFETCH(QString, url);
        CommandFixture fx;
        // The first click comes before any photo is chosen; the second, while Busy, shows that a
        // running request does not block the links.
        QCOMPARE(fx.ClickAndOpened(control), url);
        fx.ChoosePhoto();
        fx.StartAndWait();
        QVERIFY(fx.F().Busy);
        QCOMPARE(fx.ClickAndOpened(control), url);
    }

    // With no English.ini every part is the built-in text, a "\r" separates the body from the
    // download line, and the maker host from BuildMakerHost is followed by "/velmora.".
    void mailWithoutLanguageFileIsBuiltByteForByte() {
        CommandFixture fx;
        const QString expected =
            QStringLiteral("mailto: ?subject=What if you have a Star Twin? &body="
                           "Hello! What if you have a Star Twin? Velmora service helps you to find the matching between you and "
                           "Super Celebrities. Just send your photo and the Velmora will show Celebrities portraits similar to "
                           "yours. The service stores about 400 photos of famous people, and the database is growing up continuously. "
                           "\rDownload Velmora   ") +
            QString::fromStdString(main_texts::BuildMakerHost()) + QStringLiteral("/velmora.");
        // Button8Label and Button8A are two parts of the same tab, and both must build the same
        // mail.
        QCOMPARE(fx.ClickAndOpened("Button8Label"), expected);
        // Also during a request.
        fx.ChoosePhoto();
        // Only StartClick, with no EndIntro, so the mail is also shown to work in the intro.
        fx.F().StartClick();
        QCOMPARE(fx.ClickAndOpened("Button8A"), expected);
    }

    void mailTakesTheLanguageFileUnescaped() {
        CommandFixture fx;
        // The [Letter] Body value becomes the subject followed by a space; the quoted Message
        // values lose their quotes but keep their trailing spaces, so they join as "A 100% #tag
        // Céline ", then "\r" and Message4.
        testsupport::WriteFileBytes(fx.AppFolder.file("English.ini"),
                                    "[Letter]\nBody=Twins & more?\nMessage1=\"A 100% \"\nMessage2=\"#tag \"\n"
                                    "Message3=\"C\xc3\xa9line \"\nMessage4=get it: http://x/?a=1&b=2\n");
        // The file is read at each lookup, so writing it now is enough.
        QCOMPARE(fx.ClickAndOpened("Button8Label"),
                 QStringLiteral("mailto: ?subject=Twins & more? &body=A 100% #tag C\u00e9line \rget it: http://x/?a=1&b=2"));
    }

    void tapcastOnlyForAFinishedResult() {
        CommandFixture fx;
        TForm1& f = fx.F();
        // From result "/K/r42/?back=/k/" the link names "/wp2/r42/?back=/wp2/": the request id r42
        // is kept, and both K and k become wp2.
        const std::string url = ServerBaseUrl() + "/cgi-bin/index/K/r42/?back=/k/";
        const QString expected = kPhone + "/req.php?account=mirava&image=" + Server() + "/cgi-bin/index/wp2/r42/?back=/wp2/";

        QCOMPARE(fx.ClickAndOpened("Button9Label"), QStringLiteral("<nothing>"));  // no result yet
        fx.ChoosePhoto();
        fx.StartAndWait();
        QCOMPARE(fx.ClickAndOpened("Button9Label"), QStringLiteral("<nothing>"));  // waiting
        fx.Worker.Url = url;
        fx.Worker.Raise(weDone);
        // Six ticks reach ResultsReady while Busy is still set, the revealing phase in which
        // Tapcast still opens nothing.
        apptest::TickWaiting(f, 6);
        QVERIFY(f.ResultsReady && f.Busy);
        QCOMPARE(fx.ClickAndOpened("Button9Label"), QStringLiteral("<nothing>"));  // revealing
        apptest::TickWaiting(f, 11);
        QVERIFY(!f.Busy);
        QCOMPARE(fx.ClickAndOpened("Button9Label"), expected);

        // A new photo chosen since: the link still names the last result.
        fx.ChoosePhoto("other.jpg");
        // Choosing another photo sets PhotoReady again, but the last result's link stays until a
        // new request begins.
        QVERIFY(f.PhotoReady);
        QCOMPARE(fx.ClickAndOpened("Button9A"), expected);

        // The next request's intro ends the old result's link ...
        f.StartClick();
        // StartClick alone, before the intro ends, already drops the old result's link.
        QCOMPARE(fx.ClickAndOpened("Button9Label"), QStringLiteral("<nothing>"));
        apptest::EndIntro(f);
        QCOMPARE(fx.ClickAndOpened("Button9Label"), QStringLiteral("<nothing>"));
        // ... and after Stop there is none.
        f.StartClick();
        apptest::TickWaiting(f);
        QVERIFY(!f.Busy);
        QCOMPARE(fx.ClickAndOpened("Button9Label"), QStringLiteral("<nothing>"));
    }

    // Both help entries: the label of tab 1 and the A part of tab 7.
    void missingHelpFileWarnsForBothHelpButtons_data() {
        QTest::addColumn<QString>("control");
        QTest::newRow("Quick Start Guide") << "Button1Label";
        QTest::newRow("Help") << "Button7A";
    }
    void missingHelpFileWarnsForBothHelpButtons() {
        QFETCH(QString, control);
        CommandFixture fx;
        QString heading;
        QString message;
        // WhenShown runs when Form4a appears; it reads both texts and closes the box so the test
        // can go on.
        apptest::WhenShown answer(fx.Windows.Form4a, [&] {
            heading = fx.Windows.Form4a->ActionLabel->text();
            message = fx.Windows.Form4a->InfoLabel->text();
            fx.Windows.Form4a->close();
        });
        apptest::ClickControl(fx.Control(control));
        QVERIFY(answer.Ran());
        QCOMPARE(heading, QStringLiteral("Warning"));
        QCOMPARE(message, QStringLiteral("Help file not found !"));
        // After the warning, no help is shown and nothing is handed to the shell.
        QVERIFY(fx.Help.Shown.isEmpty());
        QVERIFY(fx.Shell.Opened.isEmpty());
    }

    void helpButtonsShowTopic555OrTheWholeFile() {
        CommandFixture fx;
        const QString file = QString::fromStdString(fx.AppFolder.file(HelpFileName));
        // A help file that holds topic 555; Button1 asks for that topic and Button7 for the whole
        // contents, each with the full file path.
        testsupport::WriteFileBytes(file.toStdString(), "@topic 555 Quick Start Guide\nPress Start.\n");
        apptest::ClickControl(fx.Control("Button1Label"));
        apptest::ClickControl(fx.Control("Button7Label"));
        QCOMPARE(fx.Help.Shown, QStringList({"topic 555 " + file, "contents " + file}));
    }

    void aRunningRequestRefusesHelpAndTapcastSilently() {
        CommandFixture fx;
        TForm1& f = fx.F();
        fx.ChoosePhoto();
        // After a finished result, the next StartClick begins a new request, so refusals are
        // tested against a window that already had a link.
        fx.RunToResult(ServerBaseUrl() + "/cgi-bin/index/k/1/");
        f.StartClick();
        QVERIFY(f.Busy);
        // No help file: the help buttons would warn if they were not refused.
        apptest::WhenShown warned(fx.Windows.Form4a, [&] { fx.Windows.Form4a->close(); });
        for (const char* control : {"Button1Label", "Button7Label", "Button9Label"})
            QCOMPARE(fx.ClickAndOpened(control), QStringLiteral("<nothing>"));
        QVERIFY(!warned.Ran());
        QVERIFY(fx.Help.Shown.isEmpty());
    }

    // About and minimise are not refused during a request: the About box opens as the active modal
    // window, and minimising leaves the request running.
    void aboutAndMinimiseWorkAlsoDuringARequest() {
        CommandFixture fx;
        TForm1& f = fx.F();
        fx.ChoosePhoto();
        f.StartClick();
        QVERIFY(f.Busy);
        bool aboutModal = false;
        apptest::WhenShown about(fx.Windows.Form3, [&] {
            aboutModal = QApplication::activeModalWidget() == fx.Windows.Form3;
            fx.Windows.Form3->close();
        });
        apptest::ClickControl(f.InfoButtonA);
        QVERIFY(about.Ran());
        QVERIFY(aboutModal);

        apptest::ClickControl(f.MinimizeButtonA);
        QVERIFY(f.windowState() & Qt::WindowMinimized);
        QVERIFY(f.Busy);  // the request goes on
    }

    // While waiting, Close keeps the window and does not stop the worker; after the result and 17
    // ticks, Close hides it and stops the worker exactly once.
    void closeButtonClosesOnlyWhenNoRequestRuns() {
        CommandFixture fx;
        TForm1& f = fx.F();
        fx.ChoosePhoto();
        fx.StartAndWait();
        apptest::ClickControl(f.CloseButtonA);
        QVERIFY(f.isVisible());
        QVERIFY(!fx.Worker.Calls.contains("stop"));
        fx.Worker.Raise(weDone);
        apptest::TickWaiting(f, 17);
        apptest::ClickControl(f.CloseButtonA);
        QVERIFY(!f.isVisible());
        QCOMPARE(fx.Worker.Calls.count("stop"), 1);
    }
};

QTEST_MAIN(CommandsTest)
#include "commands_qtest.moc"
