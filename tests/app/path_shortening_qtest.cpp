// The photo label's path shortening: root, "...", the last folders that fit,
// the file name; the file name itself is never cut.
#include <QFont>
#include <QFontMetrics>
#include <QTest>

#include "app/font_setup.h"
#include "app/path_shortening.h"

namespace {

// Ten pixels a character: the cases read as character counts (13 fit in 130).
int TenPerChar(const QString& s) { return 10 * static_cast<int>(s.size()); }

}  // namespace

class PathShorteningTest : public QObject {
    Q_OBJECT
private slots:
    // Traced at ten pixels a character against 130: "/abcd/defg.jpg" is 14 characters (140 px), so
    // its folder gives way to "/.../defg.jpg" at 13. "/x/y/abcde.jpg" still needs 14 as
    // "/.../abcde.jpg", so the root goes too and leaves ".../abcde.jpg" at 13.
    void shortensStepByStep_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("shown");
        QTest::newRow("short path whole") << "/a/b.jpg" << "/a/b.jpg";
        QTest::newRow("exactly the width is kept") << "/abc/defg.jpg" << "/abc/defg.jpg";
        QTest::newRow("one over the width loses the first folder")
            << "/abcd/defg.jpg" << "/.../defg.jpg";
        QTest::newRow("dots after the root, last folder that fits")
            << "/home/ann/p/me.jpg" << "/.../p/me.jpg";
        QTest::newRow("every folder gone, then the root")
            << "/x/y/abcde.jpg" << ".../abcde.jpg";
        // ".../abcdefgh.jpg" is 16 characters, so the dots go as well. The bare name, 12
        // characters, is the last step.
        QTest::newRow("then the dots: bare file name")
            << "/home/ann/abcdefgh.jpg" << "abcdefgh.jpg";
        // The bare file name is the floor. It comes back whole even at 250 px, so no row expects a
        // cut name.
        QTest::newRow("file name wider than the label alone is shown whole")
            << "/home/ann/a_very_long_file_name.jpg" << "a_very_long_file_name.jpg";
        QTest::newRow("file at the root") << "/abcdefghijklmn.jpg" << "abcdefghijklmn.jpg";
        // Without a leading slash there is no root to keep. At 10 characters ".../me.jpg" fits,
        // while ".../photos/me.jpg" at 17 does not.
        QTest::newRow("relative path has no root to drop")
            << "docs/photos/me.jpg" << ".../me.jpg";
        QTest::newRow("folder names beginning with dots are folders")
            << "/..hidden/.x/photo.jpg" << ".../photo.jpg";
    }
    void shortensStepByStep() {
        QFETCH(QString, path);
        QFETCH(QString, shown);
        // Here ShortenPath is given a measuring function, so every expected string can be counted
        // by hand.
        QCOMPARE(ShortenPath(path, 130, TenPerChar), shown);
    }

    void measuredInTheLabelFontKeepsTheLastFoldersThatFit() {
        InstallFontSubstitutions();
        QFont font(QStringLiteral("MS Sans Serif"));
        font.setPixelSize(11);
        const QFontMetrics metrics(font);
        const QString path =
            QStringLiteral("/home/annabel/Pictures/Holidays 2023/Lake Garda/portrait.jpg");
        // The candidates from the longest to the shortest; the first that
        // fits is the one to show.
        const QStringList candidates = {
            path,
            QStringLiteral("/.../annabel/Pictures/Holidays 2023/Lake Garda/portrait.jpg"),
            QStringLiteral("/.../Pictures/Holidays 2023/Lake Garda/portrait.jpg"),
            QStringLiteral("/.../Holidays 2023/Lake Garda/portrait.jpg"),
            QStringLiteral("/.../Lake Garda/portrait.jpg"),
            QStringLiteral("/.../portrait.jpg"),
        };
        // The expectation is worked out with the same metrics the call gets, so it holds whatever
        // widths the substituted font yields.
        QString expected;
        for (const QString& c : candidates)
            if (metrics.horizontalAdvance(c) <= 130) {
                expected = c;
                break;
            }
        QVERIFY(!expected.isEmpty());
        QVERIFY2(expected != path, "the path must be too long for the test to mean anything");
        // The same path and width, but measured by a font metrics object instead of a character
        // count.
        QCOMPARE(ShortenPath(path, 130, metrics), expected);
    }
};

QTEST_MAIN(PathShorteningTest)
#include "path_shortening_qtest.moc"
