// The file dialog's one filter: its description, and a pattern that offers
// JPEG files whatever the letter case of the extension, even to dialogs that
// match patterns case-sensitively.
#include <QRegularExpression>
#include <QTest>

#include "app/image_open_dialog.h"

class ImageOpenDialogTest : public QObject {
    Q_OBJECT
private slots:
    void filterIsDescriptionThenPattern() {
        QCOMPARE(ImageOpenDialogFilter(),
                 QStringLiteral("JPEG ( *.JPG; *.JPEG; *.JPE ) (*.[jJ][pP]*)"));
    }

    void patternOffersJpegFilesInAnyLetterCase_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("offered");
        QTest::newRow("jpg") << "me.jpg" << true;
        QTest::newRow("JPG") << "me.JPG" << true;
        QTest::newRow("jpeg") << "me.jpeg" << true;
        QTest::newRow("JPEG") << "me.JPEG" << true;
        QTest::newRow("JPE") << "me.JPE" << true;
        QTest::newRow("Jpg") << "me.Jpg" << true;
        QTest::newRow("jPeG") << "me.jPeG" << true;
        QTest::newRow("png") << "me.png" << false;
        QTest::newRow("no extension") << "jpg" << false;
        QTest::newRow("gif") << "me.gif" << false;
    }
    void patternOffersJpegFilesInAnyLetterCase() {
        QFETCH(QString, file);
        QFETCH(bool, offered);
        // Dialogs take the pattern from the last pair of brackets.
        const QString filter = ImageOpenDialogFilter();
        const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
        const QString pattern = filter.mid(open + 1, filter.size() - open - 2);
        QCOMPARE(pattern, QString::fromLatin1(ImageFilterPattern));
        // Matched case-sensitively, as the GTK and portal dialogs do.
        const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern));
        QCOMPARE(re.match(file).hasMatch(), offered);
    }
};

QTEST_MAIN(ImageOpenDialogTest)
#include "image_open_dialog_qtest.moc"
