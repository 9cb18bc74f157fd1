// The help file: how Velmora.hlp text reads into topics and blocks, the
// shipped file's content, and the help window showing one topic or the
// whole file.
#include <QRegularExpression>
#include <QSet>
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
    // Each topic adds one "[context|title]" entry and each of its blocks adds one "kind:text"
    // entry, in document order, so topic boundaries stay visible in a single string.
    QStringList out;
    for (const HelpTopic& t : d.Topics) {
        out << QStringLiteral("[%1|%2]").arg(t.Context).arg(QString::fromStdString(t.Title));
        for (const HelpBlock& b : t.Blocks) {
            // Only three kinds are tested by name, so any kind other than Paragraph, Heading or
            // Bullet prints as N.
            const char* kind = b.Kind == HelpBlockKind::Paragraph ? "P"
                               : b.Kind == HelpBlockKind::Heading ? "H"
                               : b.Kind == HelpBlockKind::Bullet  ? "B"
                                                                  : "N";
            out << QString::fromLatin1(kind) + QLatin1Char(':') + QString::fromStdString(b.Text);
        }
    }
    // Joining with single spaces means a document with no topics gives an empty string, which the
    // "empty" row expects.
    return out.join(QLatin1Char(' '));
}

// The macro is a string literal, so the path is joined at compile time and points into the source
// tree, not a copy next to the binary.
QString ShippedHelpFile() { return QStringLiteral(VELMORA_SOURCE_DIR "/app/help/Velmora.hlp"); }

HelpDocument ReadHelp(const QString& path) {
    // The raw bytes go to the parser unchanged, so line endings and any encoding are left for
    // ParseHelpText to handle.
    const std::string bytes = testsupport::ReadFileBytes(path.toStdString());
    return ParseHelpText(bytes);
}

struct HelpLanguage {
    const char* languageFile;
    const char* helpFile;
};
// Each entry pairs the base name of a generated .ini file with the help file that must use its
// captions.
const HelpLanguage kHelpLanguages[] = {
    {"English", "Velmora.hlp"},    {"German", "Velmora.de.hlp"},  {"French", "Velmora.fr.hlp"},
    {"Italian", "Velmora.it.hlp"}, {"Spanish", "Velmora.es.hlp"},
};

// Every value of a language file as the windows show it (blanks around it
// and one pair of quotes removed), keyed by "section/key".
QMap<QString, QString> LanguageTexts(const char* languageFile) {
    // Language files are read from a generated directory beside the binary directory, not from the
    // source tree.
    const std::string path = std::string(VELMORA_BIN_DIR) + "/../generated/lang/" + languageFile + ".ini";
    QMap<QString, QString> texts;
    QString section;
    for (QString line : QString::fromStdString(testsupport::ReadFileBytes(path)).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        // Lines are trimmed first, so indented comments and blank lines are skipped as well.
        if (line.startsWith(QLatin1Char(';')) || line.isEmpty()) continue;
        if (line.startsWith(QLatin1Char('['))) {
            // The section name is the text between '[' and the first ']', and it prefixes every
            // key that follows until the next header.
            section = line.mid(1, line.indexOf(QLatin1Char(']')) - 1);
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Lines without '=' are not entries and are ignored.
        if (eq < 0) continue;
        QString value = line.mid(eq + 1).trimmed();
        // One pair of matching quotes is removed: "Start" becomes Start, but a value opening with
        // " and closing with ' keeps both, and a lone quote stays because the size must be at
        // least two.
        if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
            value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        // Key and value are both trimmed, so `Step = " Schritt "` under [General] is stored as
        // General/Step → Schritt.
        texts.insert(section + QLatin1Char('/') + line.left(eq).trimmed(), value.trimmed());
    }
    return texts;
}

// Texts a help file may quote although no language file holds them: the
// guard's message, which is English in every language.
const QStringList kFixedTexts = {QStringLiteral("Program already running !")};

// What a help file names in quotation marks ("…", „…“, “…”, «…»), in its
// titles and text as the window shows them (lines joined).
QStringList QuotedTexts(const HelpDocument& d) {
    // Each of the four styles has its own capture group, and each body may not contain its closing
    // mark, so a match ends at the first closing mark; empty quotes never match because of the +.
    static const QRegularExpression quoted(QString::fromUtf8("\"([^\"]+)\"|„([^“]+)“|“([^”]+)”|«([^»]+)»"));
    QStringList found;
    auto scan = [&](const std::string& text) {
        auto it = quoted.globalMatch(QString::fromStdString(text));
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            // Each match fills exactly one of the four groups, and trimming turns « Lancer » into
            // Lancer.
            for (int g = 1; g <= 4; ++g)
                if (m.hasCaptured(g)) found << m.captured(g).trimmed();
        }
    };
    // Titles are scanned as well as blocks; paragraph lines are already joined by the parser, so a
    // quotation split across lines is found as one text.
    for (const HelpTopic& t : d.Topics) {
        scan(t.Title);
        for (const HelpBlock& b : t.Blocks) scan(b.Text);
    }
    return found;
}

}  // namespace

class HelpTest : public QObject {
    Q_OBJECT
private slots:
    void textReadsIntoTopicsAndBlocks_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("outline");
        // Paragraph lines are trimmed and joined with one space, and a blank line starts a new
        // paragraph.
        QTest::newRow("topic with joined paragraph lines")
            << QByteArray("@topic 555 Quick Start Guide\nFirst line\n  second line  \n\nNext.\n")
            << "[555|Quick Start Guide] P:First line second line P:Next.";
        // An unindented line after a list item still joins that item: "after" ends up in the
        // numbered item b, and multi-digit numbers such as 12. count as numbered items.
        QTest::newRow("lists and headings")
            << QByteArray("@topic 7 T\n## Sub\n- one\n  more\n- two\n1. a\n12. b\nafter\n")
            << "[7|T] H:Sub B:one more B:two N:a N:b after";
        QTest::newRow("blank line ends an item") << QByteArray("@topic 1 T\n- one\n\nafter\n") << "[1|T] B:one P:after";
        // Lines starting with ';' are dropped even inside a topic, and the trailing CR of each
        // CRLF line is removed.
        QTest::newRow("comments and CRLF") << QByteArray("; note\r\n@topic 2 Two\r\ntext\r\n;x\r\n") << "[2|Two] P:text";
        // Text before any @topic line goes into an untitled topic with context -1.
        QTest::newRow("text before the first topic")
            << QByteArray("Intro\n@topic 3 Three\n") << "[-1|] P:Intro [3|Three]";
        // A topic line needs "@topic", a space and a plain non-negative number standing alone;
        // otherwise the line is kept as paragraph text.
        QTest::newRow("malformed topic lines are text")
            << QByteArray("@topic x Bad\n@topicfoo 5\n@topic -4 Neg\n@topic 5x Glued\n")
            << "[-1|] P:@topic x Bad @topicfoo 5 @topic -4 Neg @topic 5x Glued";
        QTest::newRow("topic without title") << QByteArray("@topic 9\nbody") << "[9|] P:body";
        // A number that overflows is not a context, so the whole line is read as text.
        QTest::newRow("numbers too large are text") << QByteArray("@topic 99999999999 Big\n") << "[-1|] P:@topic 99999999999 Big";
        QTest::newRow("empty") << QByteArray() << "";
    }
    void textReadsIntoTopicsAndBlocks() {
        QFETCH(QByteArray, text);
        QFETCH(QString, outline);
        QCOMPARE(Outline(ParseHelpText(text.toStdString())), outline);
    }

    // Both topics numbered 4 are kept, and the lookup returns the earlier one.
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
        // The comparison is a bool added as 0 or 1, so this counts the numbered blocks.
        for (const HelpBlock& b : guide->Blocks) steps += b.Kind == HelpBlockKind::Numbered;
        QVERIFY(steps >= 4);
        QStringList titles;
        for (const HelpTopic& t : d.Topics) titles << QString::fromStdString(t.Title);
        const QString all = titles.join(QLatin1Char('|'));
        // Each subject only has to appear somewhere in any title, ignoring case.
        for (const char* subject : {"photo", "eyes", "gender", "Start and Stop", "results", "link buttons", "Languages and settings"})
            QVERIFY2(all.contains(QLatin1String(subject), Qt::CaseInsensitive), subject);
        QVERIFY(d.Topics.front().Context != QuickStartContext);  // the file's start is not the guide
    }

    void everyLanguagesHelpNamesItsOwnCaptions_data() {
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(std::size(kHelpLanguages)); ++i) QTest::newRow(kHelpLanguages[i].helpFile) << i;
    }
    void everyLanguagesHelpNamesItsOwnCaptions() {
        QFETCH(int, index);
        const HelpLanguage& language = kHelpLanguages[index];
        const QMap<QString, QString> texts = LanguageTexts(language.languageFile);
        QVERIFY(texts.contains(QStringLiteral("General/Step")));
        // Building a set from map iterators takes the values, so only caption texts count, not
        // keys.
        QSet<QString> known(texts.begin(), texts.end());
        // The window shows step captions numbered, for example the General/Step value followed by
        // " 1", so those forms are accepted too.
        for (const char* n : {" 1", " 2"}) known << texts.value(QStringLiteral("General/Step")) + QLatin1String(n);
        for (const QString& fixed : kFixedTexts) known << fixed;

        const HelpDocument d = ReadHelp(QStringLiteral(VELMORA_SOURCE_DIR "/app/help/") + language.helpFile);
        const QStringList quoted = QuotedTexts(d);
        // A minimum count keeps the check meaningful: a file with no quotations would otherwise
        // pass trivially.
        QVERIFY2(quoted.size() >= 20, "the help names the captions it speaks of in quotation marks");
        QStringList unknown;
        for (const QString& q : quoted)
            if (!known.contains(q)) unknown << q;
        QVERIFY2(unknown.isEmpty(), qPrintable(QStringLiteral("not in %1.ini: ").arg(language.languageFile) +
                                               unknown.join(QStringLiteral(" | "))));

        // The same topics as the English help, and the guide under the
        // caption of the button that opens it.
        const HelpDocument english = ReadHelp(ShippedHelpFile());
        // Every English context must exist here, and with equal counts no extra topics are allowed
        // either.
        for (const HelpTopic& t : english.Topics)
            QVERIFY2(FindHelpTopic(d, t.Context), qPrintable(QStringLiteral("topic %1 missing").arg(t.Context)));
        QCOMPARE(d.Topics.size(), english.Topics.size());
        // The guide's title must equal the caption stored under Link/Link1.
        QCOMPARE(QString::fromStdString(FindHelpTopic(d, QuickStartContext)->Title),
                 texts.value(QStringLiteral("Link/Link1")));
    }

    void quotedTextsAreFoundInEveryQuotationStyle() {
        const HelpDocument d = ParseHelpText(
            "@topic 1 \"Title\"\nPress \"Start\", „Stopp“ or « Lancer »\nand «Avvia\nora».\n");
        // Results come in document order, and the quotation split by a newline comes back as one
        // text with a single space.
        QCOMPARE(QuotedTexts(d), QStringList({"Title", "Start", "Stopp", "Lancer", "Avvia ora"}));
    }

    void windowShowsOneTopicOrTheWholeFile() {
        testsupport::TempDir dir;
        const QString file = QString::fromStdString(dir.file("Velmora.hlp"));
        testsupport::WriteFileBytes(file.toStdString(),
                                    "@topic 1 Welcome\nHello <b>there</b> & all.\n"
                                    "@topic 555 Quick Start Guide\n1. Browse\n2. Start\n"
                                    "@topic 30 Results\n- names\n");
        // The window has no parent and is created hidden; ShowTopic makes it visible.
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
        // Markup in the file is shown as literal characters, not interpreted as HTML.
        const int welcome = text.indexOf(QStringLiteral("Hello <b>there</b> & all."));  // shown as written
        QVERIFY(welcome >= 0);
        // The whole-file view keeps topics in file order.
        QVERIFY(welcome < text.indexOf(QStringLiteral("Browse")));
        QVERIFY(text.indexOf(QStringLiteral("Browse")) < text.indexOf(QStringLiteral("names")));

        // A number the file lacks shows the file from its start.
        window.ShowTopic(file, 777);
        // An unknown number falls back to the whole file, reported as context -1.
        QCOMPARE(window.ShownContext(), -1);
        QVERIFY(window.HelpText->toPlainText().contains(QStringLiteral("Welcome")));

        // The file is read again at each request.
        testsupport::WriteFileBytes(file.toStdString(), "@topic 555 Guide, new\nChanged.\n");
        // The new title proves the file was read again rather than served from the earlier parse.
        window.ShowTopic(file, 555);
        QVERIFY(window.HelpText->toPlainText().startsWith(QStringLiteral("Guide, new")));
    }

    void topicLinksMoveBetweenTheViews() {
        THelpWindow window(nullptr);
        window.ShowTopic(ShippedHelpFile(), QuickStartContext);
        testsupport::SaveScreenshot(&window, QStringLiteral("help_quick_start"));
        // Emitting the link signal directly stands in for a click; "topic:all" switches to the
        // whole file and "topic:N" to one topic.
        emit window.HelpText->anchorClicked(QUrl(QStringLiteral("topic:all")));
        QCOMPARE(window.ShownContext(), -1);
        testsupport::SaveScreenshot(&window, QStringLiteral("help_contents"));
        emit window.HelpText->anchorClicked(QUrl(QStringLiteral("topic:30")));
        QCOMPARE(window.ShownContext(), 30);
        // In the shipped file, topic 30 is the one titled Start and Stop.
        QVERIFY(window.HelpText->toPlainText().startsWith(QStringLiteral("Start and Stop")));
        // Escape sent to the text view closes the window.
        QTest::keyClick(window.HelpText, Qt::Key_Escape);
        QVERIFY(!window.isVisible());
    }
};

// QTEST_MAIN provides main and the application object the window needs; the moc output included
// below is needed because HelpTest is declared with Q_OBJECT in this .cpp file.
QTEST_MAIN(HelpTest)
#include "help_qtest.moc"
