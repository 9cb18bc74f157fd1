// The help file: how Velmora.hlp text reads into topics and blocks, the
// shipped file's content, and the help window showing one topic or the
// whole file.
#include <QTextBrowser>
#include <QTest>

#include "app/help_file.h"
#include "app/help_window.h"
#include "support/test_paths.h"
#include "support_qt/screenshot.h"

namespace {

// A compact picture of a document: "[context|title]" per topic, then one
// letter per block (P paragraph, H heading, B bullet, N numbered) and its text.
QString Outline(const HelpDocument& d) {
    QStringList out;
    for (const HelpTopic& t : d.Topics) {
        out << QStringLiteral("[%1|%2]").arg(t.Context).arg(QString::fromStdString(t.Title));
        for (const HelpBlock& b : t.Blocks) {
            const char* kind = b.Kind == HelpBlockKind::Paragraph ? "P"
                               : b.Kind == HelpBlockKind::Heading ? "H"
                               : b.Kind == HelpBlockKind::Bullet  ? "B"
                                                                  : "N";
            out << QString::fromLatin1(kind) + QLatin1Char(':') + QString::fromStdString(b.Text);
        }
    }
    return out.join(QLatin1Char(' '));
}

QString ShippedHelpFile() { return QStringLiteral(VELMORA_SOURCE_DIR "/app/help/Velmora.hlp"); }

HelpDocument ReadHelp(const QString& path) {
    const std::string bytes = testsupport::ReadFileBytes(path.toStdString());
    return ParseHelpText(bytes);
}

}  // namespace

class HelpTest : public QObject {
    Q_OBJECT
private slots:
    void textReadsIntoTopicsAndBlocks_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("outline");
        QTest::newRow("topic with joined paragraph lines")
            << QByteArray("@topic 555 Quick Start Guide\nFirst line\n  second line  \n\nNext.\n")
            << "[555|Quick Start Guide] P:First line second line P:Next.";
        QTest::newRow("lists and headings")
            << QByteArray("@topic 7 T\n## Sub\n- one\n  more\n- two\n1. a\n12. b\nafter\n")
            << "[7|T] H:Sub B:one more B:two N:a N:b after";
        QTest::newRow("blank line ends an item") << QByteArray("@topic 1 T\n- one\n\nafter\n") << "[1|T] B:one P:after";
        QTest::newRow("comments and CRLF") << QByteArray("; note\r\n@topic 2 Two\r\ntext\r\n;x\r\n") << "[2|Two] P:text";
        QTest::newRow("text before the first topic")
            << QByteArray("Intro\n@topic 3 Three\n") << "[-1|] P:Intro [3|Three]";
        QTest::newRow("malformed topic lines are text")
            << QByteArray("@topic x Bad\n@topicfoo 5\n@topic -4 Neg\n@topic 5x Glued\n")
            << "[-1|] P:@topic x Bad @topicfoo 5 @topic -4 Neg @topic 5x Glued";
        QTest::newRow("topic without title") << QByteArray("@topic 9\nbody") << "[9|] P:body";
        QTest::newRow("numbers too large are text") << QByteArray("@topic 99999999999 Big\n") << "[-1|] P:@topic 99999999999 Big";
        QTest::newRow("empty") << QByteArray() << "";
    }
    void textReadsIntoTopicsAndBlocks() {
        QFETCH(QByteArray, text);
        QFETCH(QString, outline);
        QCOMPARE(Outline(ParseHelpText(text.toStdString())), outline);
    }

    void firstTopicOfANumberWins() {
        const HelpDocument d = ParseHelpText("@topic 4 First\n@topic 4 Second\n");
        QCOMPARE(FindHelpTopic(d, 4)->Title, std::string("First"));
        QVERIFY(FindHelpTopic(d, 5) == nullptr);
        QVERIFY(FindHelpTopic(d, -1) == nullptr);  // the untitled opening is no topic
    }

    void shippedFileHasTheQuickStartGuideAndTheWholeHelp() {
        const HelpDocument d = ReadHelp(ShippedHelpFile());
        const HelpTopic* guide = FindHelpTopic(d, QuickStartContext);
        QVERIFY(guide);
        QCOMPARE(guide->Title, std::string("Quick Start Guide"));
        int steps = 0;
        for (const HelpBlock& b : guide->Blocks) steps += b.Kind == HelpBlockKind::Numbered;
        QVERIFY(steps >= 4);
        QStringList titles;
        for (const HelpTopic& t : d.Topics) titles << QString::fromStdString(t.Title);
        const QString all = titles.join(QLatin1Char('|'));
        for (const char* subject : {"photo", "eyes", "gender", "Start and Stop", "results", "link buttons", "Languages and settings"})
            QVERIFY2(all.contains(QLatin1String(subject), Qt::CaseInsensitive), subject);
        QVERIFY(d.Topics.front().Context != QuickStartContext);  // the file's start is not the guide
    }

    void windowShowsOneTopicOrTheWholeFile() {
        testsupport::TempDir dir;
        const QString file = QString::fromStdString(dir.file("Velmora.hlp"));
        testsupport::WriteFileBytes(file.toStdString(),
                                    "@topic 1 Welcome\nHello <b>there</b> & all.\n"
                                    "@topic 555 Quick Start Guide\n1. Browse\n2. Start\n"
                                    "@topic 30 Results\n- names\n");
        THelpWindow window(nullptr);

        window.ShowTopic(file, 555);
        QVERIFY(window.isVisible());
        QCOMPARE(window.ShownContext(), 555);
        QString text = window.HelpText->toPlainText();
        QVERIFY(text.startsWith(QStringLiteral("Quick Start Guide")));
        QVERIFY(text.contains(QStringLiteral("Browse")));
        QVERIFY(!text.contains(QStringLiteral("Welcome")));

        window.ShowContents(file);
        QCOMPARE(window.ShownContext(), -1);
        text = window.HelpText->toPlainText();
        const int welcome = text.indexOf(QStringLiteral("Hello <b>there</b> & all."));  // shown as written
        QVERIFY(welcome >= 0);
        QVERIFY(welcome < text.indexOf(QStringLiteral("Browse")));
        QVERIFY(text.indexOf(QStringLiteral("Browse")) < text.indexOf(QStringLiteral("names")));

        // A number the file lacks shows the file from its start.
        window.ShowTopic(file, 777);
        QCOMPARE(window.ShownContext(), -1);
        QVERIFY(window.HelpText->toPlainText().contains(QStringLiteral("Welcome")));

        // The file is read again at each request.
        testsupport::WriteFileBytes(file.toStdString(), "@topic 555 Guide, new\nChanged.\n");
        window.ShowTopic(file, 555);
        QVERIFY(window.HelpText->toPlainText().startsWith(QStringLiteral("Guide, new")));
    }

    void topicLinksMoveBetweenTheViews() {
        THelpWindow window(nullptr);
        window.ShowTopic(ShippedHelpFile(), QuickStartContext);
        testsupport::SaveScreenshot(&window, QStringLiteral("help_quick_start"));
        emit window.HelpText->anchorClicked(QUrl(QStringLiteral("topic:all")));
        QCOMPARE(window.ShownContext(), -1);
        testsupport::SaveScreenshot(&window, QStringLiteral("help_contents"));
        emit window.HelpText->anchorClicked(QUrl(QStringLiteral("topic:30")));
        QCOMPARE(window.ShownContext(), 30);
        QVERIFY(window.HelpText->toPlainText().startsWith(QStringLiteral("Start and Stop")));
        QTest::keyClick(window.HelpText, Qt::Key_Escape);
        QVERIFY(!window.isVisible());
    }
};

QTEST_MAIN(HelpTest)
#include "help_qtest.moc"
