// The preview dialog: photo placement, eye marking, markers, the three
// states, what it leaves in the fields, and photos that cannot be shown.
#include <QComboBox>
#include <QDir>
#include <QTest>

#include "dialog_test_support.h"
#include "dialogs/form2b.h"
#include "dialogs/form4a.h"
#include "dialogs/paint_box.h"
#include "platform/ui/skin_controls.h"
#include "settings/language.h"
#include "support_qt/screenshot.h"

using namespace dialogtest;

// Tests the preview dialog TForm2b without an eye search: where a photo sits in the 400 x 330
// paint box, how clicks become eye marks in photo pixels, how markers and the three states look,
// what the fields hold after each way of closing, and how unreadable photos are reported through
// an attached TForm4a. Each test builds a Preview that ties fields and form together, writes
// photos of one colour or a portrait with WriteJpeg, then grabs the form to read pixels or reads
// widget texts. Expected offsets are half the size difference, so 320 x 240 sits at (40, 45) and
// 2000 x 1500 at (-800, -585).
Q_DECLARE_METATYPE(QList<QPoint>)

namespace {

// The single colour of generated photos; pixel checks compare against it with Near.
const QColor kPhotoColor(0x30, 0xA0, 0x40);

// Channel-wise closeness: JPEG coding moves colours a little.
bool Near(const QColor& a, const QColor& b, int tolerance = 24) {
    // With the default 24, (60, 150, 70) matches kPhotoColor (48, 160, 64): the differences are
    // 12, 10 and 6.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Right X, right Y, left X, left Y, compared as one list.
QList<int> Coordinates(const TPhotoFields& f) {
    return {f.RightEyeX, f.RightEyeY, f.LeftEyeX, f.LeftEyeY};
}

// One preview with its fields, shown for a photo.
struct Preview {
    TPhotoFields fields;
    // fields is declared first, so it exists when the form is constructed with it.
    TForm2b form{nullptr, fields};

    // The path is set before show() because the form loads the photo from its fields on showing.
    void Show(const QString& photo) {
        fields.PhotoPath = photo;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
    }
    // A click at a point of the photo box.
    void ClickBox(QPoint at) { ClickAt(form.PaintBox, at); }
    // The colour the user sees at a point of the photo box.
    QColor BoxPixel(QPoint at) {
        // Grabbing the whole form includes markers and anything else drawn over the box.
        return form.grab().toImage().pixelColor(form.PaintBox->geometry().topLeft() + at);
    }
    // The hint strip the user sees.
    QWidget* SeenHint() { return form.childAt(form.Image1->geometry().center()); }
};

}  // namespace

class PreviewTest : public QObject {
    Q_OBJECT
    testsupport::TempDir dir_;
    // The file is named by size, e.g. "320x240.jpg", so one size always writes to the same file in
    // dir_.
    QString Photo(int w, int h) {
        const std::string name = std::to_string(w) + "x" + std::to_string(h) + ".jpg";
        return WriteJpeg(dir_, name, SolidImage(w, h, kPhotoColor));
    }

private slots:
    void initTestCase() { UseProgramFonts(); }

    // Each row gives photo size, box clicks, expected photo offset, mark count and stored
    // coordinates; a click stores click minus offset, e.g. (200, 150) - (40, 45) = (160, 105).
    void clicksMarkPhotoPixels_data() {
        QTest::addColumn<QSize>("photo");
        QTest::addColumn<QList<QPoint>>("clicks");
        QTest::addColumn<int>("photoLeft");
        QTest::addColumn<int>("photoTop");
        QTest::addColumn<int>("marks");
        QTest::addColumn<QList<int>>("coords");
        const QSize small(320, 240);
        QTest::newRow("box (200,150) on 320x240 marks (160,105)")
            << small << QList<QPoint>{{200, 150}} << 40 << 45 << 1 << QList<int>{160, 105, 0, 0};
        // (400 - 641) / 2 = -120.5 becomes -120, and (330 - 480) / 2 = -75, so box (0, 0) marks
        // photo (120, 75).
        QTest::newRow("box (0,0) on 641x480 marks (120,75)")
            << QSize(641, 480) << QList<QPoint>{{0, 0}} << -120 << -75 << 1
            << QList<int>{120, 75, 0, 0};
        // Box centre (200, 165) minus (-800, -585) gives the photo centre (1000, 750).
        QTest::newRow("box centre on 2000x1500 marks its centre")
            << QSize(2000, 1500) << QList<QPoint>{{200, 165}} << -800 << -585 << 1
            << QList<int>{1000, 750, 0, 0};
        QTest::newRow("right then left eye")
            << small << QList<QPoint>{{100, 100}, {160, 100}} << 40 << 45 << 2
            << QList<int>{60, 55, 120, 55};
        // 360 - 40 = 320 equals the width and still marks; the bound is inclusive.
        QTest::newRow("x = width is accepted")
            << small << QList<QPoint>{{360, 100}} << 40 << 45 << 1 << QList<int>{320, 55, 0, 0};
        QTest::newRow("x = width + 1 is ignored")
            << small << QList<QPoint>{{361, 100}} << 40 << 45 << 0 << QList<int>{0, 0, 0, 0};
        QTest::newRow("y = height is accepted")
            << small << QList<QPoint>{{100, 285}} << 40 << 45 << 1 << QList<int>{60, 240, 0, 0};
        QTest::newRow("y = height + 1 is ignored")
            << small << QList<QPoint>{{100, 286}} << 40 << 45 << 0 << QList<int>{0, 0, 0, 0};
        // 39 - 40 = -1 lies left of column 0 and is ignored.
        QTest::newRow("left of the photo is ignored")
            << small << QList<QPoint>{{39, 100}} << 40 << 45 << 0 << QList<int>{0, 0, 0, 0};
        QTest::newRow("above the photo is ignored")
            << small << QList<QPoint>{{100, 44}} << 40 << 45 << 0 << QList<int>{0, 0, 0, 0};
        // Box y 45 is photo row 0: the click counts as the right eye but stores 0 as its y.
        QTest::newRow("row 0 advances but leaves a zero")
            << small << QList<QPoint>{{100, 45}, {160, 100}} << 40 << 45 << 2
            << QList<int>{60, 0, 120, 55};
        // A click outside the photo leaves the state as it was, so the next click still marks the
        // left eye.
        QTest::newRow("ignored click between two eyes")
            << small << QList<QPoint>{{100, 100}, {5, 5}, {160, 100}} << 40 << 45 << 2
            << QList<int>{60, 55, 120, 55};
        // After two marks, further clicks neither move a mark nor count.
        QTest::newRow("a third click changes nothing")
            << small << QList<QPoint>{{100, 100}, {160, 100}, {200, 200}} << 40 << 45 << 2
            << QList<int>{60, 55, 120, 55};
    }

    void clicksMarkPhotoPixels() {
        QFETCH(QSize, photo);
        QFETCH(QList<QPoint>, clicks);
        QFETCH(int, photoLeft);
        QFETCH(int, photoTop);
        QFETCH(int, marks);
        QFETCH(QList<int>, coords);

        Preview p;
        // Nonzero values before showing prove that showing clears all four coordinates.
        p.fields.RightEyeX = p.fields.RightEyeY = p.fields.LeftEyeX = p.fields.LeftEyeY = 7;
        p.Show(Photo(photo.width(), photo.height()));
        QCOMPARE(Coordinates(p.fields), (QList<int>{0, 0, 0, 0}));
        QCOMPARE(p.form.PhotoLeft(), photoLeft);
        QCOMPARE(p.form.PhotoTop(), photoTop);
        for (const QPoint& c : clicks) p.ClickBox(c);
        QCOMPARE(p.form.MarkCount(), marks);
        QCOMPARE(Coordinates(p.fields), coords);

        // The button keeps both marks, and drops a single one.
        ClickControl(&p.form, "Button1Label");
        QVERIFY(p.form.isHidden());
        QCOMPARE(Coordinates(p.fields), (marks == 2 ? coords : QList<int>{0, 0, 0, 0}));
    }

    // A double-click is one click and one double-click: it marks one eye,
    // and the next single click marks the other.
    void doubleClickMarksOneEye_data() {
        QTest::addColumn<bool>("throughWindowSystem");
        QTest::newRow("from the window system") << true;
        QTest::newRow("as the widget receives it") << false;
    }

    void doubleClickMarksOneEye() {
        QFETCH(bool, throughWindowSystem);
        Preview p;
        p.Show(Photo(320, 240));
        const QPoint at(100, 100);
        if (throughWindowSystem) {
            const QPoint inWindow = p.form.PaintBox->mapTo(&p.form, at);
            // mouseDClick sends the whole press, release, double-click, release sequence through
            // the window.
            QTest::mouseDClick(p.form.windowHandle(), Qt::LeftButton, {}, inWindow);
        } else {
            // Press, release, double-click, release: what a widget is given.
            ClickAt(p.form.PaintBox, at);
            const QPointF local(at), global(p.form.PaintBox->mapToGlobal(QPointF(at)));
            QMouseEvent dbl(QEvent::MouseButtonDblClick, local, global, Qt::LeftButton, Qt::LeftButton, {});
            QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, {});
            // The double-click event must not count as a second mark.
            QApplication::sendEvent(p.form.PaintBox, &dbl);
            QApplication::sendEvent(p.form.PaintBox, &release);
        }
        QCOMPARE(p.form.MarkCount(), 1);
        QCOMPARE(Coordinates(p.fields), (QList<int>{60, 55, 0, 0}));
        p.ClickBox({160, 100});
        QCOMPARE(p.form.MarkCount(), 2);
        QCOMPARE(Coordinates(p.fields), (QList<int>{60, 55, 120, 55}));
    }

    void largePhotoShowsItsCentreCutAtTheBoxEdges() {
        // Left of column 1000 red, right of it blue; above row 752 light, below dark.
        QImage image(2000, 1500, QImage::Format_RGB888);
        QPainter painter(&image);
        painter.fillRect(0, 0, 1000, 752, QColor(220, 40, 40));
        painter.fillRect(1000, 0, 1000, 752, QColor(40, 40, 220));
        painter.fillRect(0, 752, 1000, 748, QColor(120, 20, 20));
        painter.fillRect(1000, 752, 1000, 748, QColor(20, 20, 120));
        painter.end();
        Preview p;
        p.Show(WriteJpeg(dir_, "quadrants.jpg", image));
        // Photo column 1000 lies at box x 200, row 752 at box y 167.
        QVERIFY(Near(p.BoxPixel({196, 160}), QColor(220, 40, 40)));
        QVERIFY(Near(p.BoxPixel({204, 160}), QColor(40, 40, 220)));
        QVERIFY(Near(p.BoxPixel({196, 172}), QColor(120, 20, 20)));
        // Box (0, 0) is photo (800, 585) and box (399, 329) is photo (1199, 914), so the photo
        // fills the box to its edges.
        QVERIFY(Near(p.BoxPixel({0, 0}), QColor(220, 40, 40)));
        QVERIFY(Near(p.BoxPixel({399, 329}), QColor(20, 20, 120)));
    }

    void smallPhotoIsCentredWithTheBackgroundAround() {
        Preview p;
        p.Show(Photo(320, 240));
        // The first photo pixel is at (40, 45) and the last at (359, 284); one past on any side
        // shows the background.
        QVERIFY(Near(p.BoxPixel({40, 45}), kPhotoColor));
        QVERIFY(Near(p.BoxPixel({359, 284}), kPhotoColor));
        QVERIFY(!Near(p.BoxPixel({39, 45}), kPhotoColor));
        QVERIFY(!Near(p.BoxPixel({360, 284}), kPhotoColor));
        QVERIFY(!Near(p.BoxPixel({40, 285}), kPhotoColor));
    }

    void markersAreGreyDiscsWithABlackOutline() {
        Preview p;
        p.Show(Photo(320, 240));
        p.ClickBox({100, 100});
        p.ClickBox({160, 120});
        QTest::qWait(1);
        for (const QPoint& at : {QPoint(100, 100), QPoint(160, 120)}) {
            // Grey centre, black at 3 px and photo colour at 5 px: the outline ends between 3 and
            // 5 px from the centre.
            QCOMPARE(p.BoxPixel(at), QColor(0xCC, 0xCC, 0xCC));
            QCOMPARE(p.BoxPixel(at + QPoint(-3, 0)), QColor(Qt::black));
            QCOMPARE(p.BoxPixel(at + QPoint(0, -3)), QColor(Qt::black));
            QVERIFY(Near(p.BoxPixel(at + QPoint(5, 0)), kPhotoColor));
            QVERIFY(Near(p.BoxPixel(at + QPoint(0, -5)), kPhotoColor));
        }
    }

    void markerOfAZeroCoordinateIsNotRepainted() {
        Preview p;
        p.Show(Photo(320, 240));
        p.ClickBox({100, 46});   // photo (60, 1): kept on repaint
        p.ClickBox({200, 45});   // photo (160, 0): drawn only at the click
        QTest::qWait(1);
        // Forces a full repaint of the box before the grab.
        p.form.PaintBox->repaint();
        p.form.grab();
        QCOMPARE(p.BoxPixel({100, 46}), QColor(0xCC, 0xCC, 0xCC));
        QVERIFY(Near(p.BoxPixel({200, 46}), kPhotoColor));
    }

    void statesShowTheirTextsHintsAndCaption() {
        Preview p;
        p.Show(Photo(320, 240));
        struct Expect {
            QString info;
            int infoHeight;
            QWidget* hint;
            QString caption;
            QColor captionColor;
        };
        auto check = [&](const Expect& e) {
            QCOMPARE(p.form.InfoLabel->text(), e.info);
            QCOMPARE(p.form.InfoLabel->height(), e.infoHeight);
            QCOMPARE(p.SeenHint(), e.hint);
            QCOMPARE(p.form.Button1Label->text(), e.caption);
            QCOMPARE(p.form.Button1Label->Color(), e.captionColor);
        };
        const QColor grey(0x66, 0x66, 0x66), blue(0x00, 0x66, 0xCC);
        // The right-eye state: one 16 px line, Image1 on top, grey Cancel.
        check({"Click to the portrait's RIGHT eye", 16, p.form.Image1, "Cancel", grey});
        QVERIFY(!testsupport::SaveScreenshot(&p.form, "Form2b-solid-right-eye").isEmpty());
        p.ClickBox({100, 100});
        check({"Click to the portrait's LEFT eye", 16, p.form.Image2, "Cancel", grey});
        p.ClickBox({160, 100});
        // Two marks give the ready state: two-line text, WndImage where the hints were, blue Ok.
        check({"Ready! Close this window and press Start button !", 35, p.form.WndImage, "Ok", blue});
        QVERIFY(p.form.Image1->isHidden() && p.form.Image2->isHidden());

        // A new showing starts over: no markers, first state.
        ClickControl(&p.form, "Button1Label");
        p.Show(Photo(320, 240));
        check({"Click to the portrait's RIGHT eye", 16, p.form.Image1, "Cancel", grey});
        QVERIFY(Near(p.BoxPixel({100, 100}), kPhotoColor));
        QVERIFY(Near(p.BoxPixel({160, 100}), kPhotoColor));
        QCOMPARE(p.form.MarkCount(), 0);
    }

    // State texts are read when a state is entered, so rewriting the language file between
    // showings changes the text without reopening it.
    void stateTextsAreReadWhenTheStateIsEntered() {
        testsupport::TempDir dir;
        const std::string lang = dir.file("English.ini");
        QVERIFY(testsupport::WriteFileBytes(lang, "[Preview]\nRightEye=Rechtes Auge\n"));
        OpenLanguageFile(lang);
        Preview p;
        p.Show(Photo(320, 240));
        QCOMPARE(p.form.InfoLabel->text(), QStringLiteral("Rechtes Auge"));
        ClickControl(&p.form, "Button1Label");
        // The value is quoted, the expected text has no quotes, and its non-ASCII letters must
        // come through.
        QVERIFY(testsupport::WriteFileBytes(lang, "[Preview]\nRightEye=\"Œil droit, s'il vous plaît\"\n"));
        p.Show(Photo(320, 240));
        QCOMPARE(p.form.InfoLabel->text(), QStringLiteral("Œil droit, s'il vous plaît"));
        ReleaseLanguageFile();
    }

    // The button with one mark stores zeros for every coordinate but still stores the chosen
    // gender.
    void cancelAfterOneEyeLeavesZerosAndWritesGender() {
        Preview p;
        p.Show(Photo(320, 240));
        p.form.GenderBox->setCurrentIndex(1);
        p.ClickBox({100, 100});
        ClickControl(&p.form, "Button1Label");
        QCOMPARE(Coordinates(p.fields), (QList<int>{0, 0, 0, 0}));
        QCOMPARE(p.fields.Gender, 1);
    }

    // Closing the window instead of the button keeps Gender at its earlier value, and keeps
    // coordinates only with two marks.
    void closedOtherwiseKeepsGenderAndMarksByCount() {
        Preview p;
        p.fields.Gender = 1;
        p.Show(Photo(320, 240));
        p.ClickBox({100, 100});
        p.ClickBox({160, 100});
        p.form.close();
        QCOMPARE(Coordinates(p.fields), (QList<int>{60, 55, 120, 55}));
        QCOMPARE(p.fields.Gender, 1);

        p.Show(Photo(320, 240));
        p.ClickBox({100, 100});
        p.form.close();
        QCOMPARE(Coordinates(p.fields), (QList<int>{0, 0, 0, 0}));
        QCOMPARE(p.fields.Gender, 1);
    }

    // Each showing resets the list to index 0; Button1A also closes and stores the index.
    void genderListIsBackAtMaleOnTheNextShowing() {
        Preview p;
        p.Show(Photo(320, 240));
        QCOMPARE(p.form.GenderBox->count(), 2);
        QCOMPARE(p.form.GenderBox->itemText(0), QStringLiteral("Male"));
        QCOMPARE(p.form.GenderBox->itemText(1), QStringLiteral("Female"));
        p.form.GenderBox->setCurrentIndex(1);
        ClickControl(&p.form, "Button1Label");
        QCOMPARE(p.fields.Gender, 1);
        p.Show(Photo(320, 240));
        QCOMPARE(p.form.GenderBox->currentIndex(), 0);
        ClickControl(&p.form, "Button1A");
        QCOMPARE(p.fields.Gender, 0);
    }

    // Escape and Return leave the dialog open.
    void keysDoNotClose() {
        Preview p;
        p.Show(Photo(320, 240));
        QTest::keyClick(&p.form, Qt::Key_Escape);
        QTest::keyClick(&p.form, Qt::Key_Return);
        QVERIFY(p.form.isVisible());
        // The arrow keys choose in the gender list.
        p.form.GenderBox->setFocus();
        QTest::keyClick(p.form.GenderBox, Qt::Key_Down);
        QCOMPARE(p.form.GenderBox->currentIndex(), 1);
    }

    // Every row puts something at photo.jpg that cannot be shown; exists says whether content is
    // written as a file.
    void unreadablePhotoClosesWithZerosAndReports_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("exists");
        QTest::newRow("missing file") << QByteArray() << false;
        QTest::newRow("empty file") << QByteArray() << true;
        QTest::newRow("text") << QByteArray("not a photo at all\n") << true;
        QTest::newRow("JPEG start only") << QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10) << true;
        // Half of a valid JPEG, written in a throwaway TempDir.
        QByteArray halfJpeg;
        {
            testsupport::TempDir dir;
            const QString path = WriteJpeg(dir, "half.jpg", PortraitImage(320, 240));
            halfJpeg = QByteArray::fromStdString(testsupport::ReadFileBytes(path.toStdString()));
            halfJpeg.truncate(halfJpeg.size() / 2);
        }
        QTest::newRow("truncated JPEG") << halfJpeg << true;
        QByteArray huge("\xFF\xD8\xFF\xC0\x00\x11\x08\xFF\xFF\xFF\xFF\x03\x01\x22\x00\x02\x11\x01"
                        "\x03\x11\x01\xFF\xD9", 23);
        QTest::newRow("65535 x 65535 header") << huge << true;
        // With exists false no file is written; a directory is made at the path instead.
        QTest::newRow("a folder") << QByteArray("folder") << false;
    }

    void unreadablePhotoClosesWithZerosAndReports() {
        QFETCH(QByteArray, content);
        QFETCH(bool, exists);
        testsupport::TempDir dir;
        const std::string path = dir.file("photo.jpg");
        if (exists) QVERIFY(testsupport::WriteFileBytes(path, content.toStdString()));
        if (content == "folder") QVERIFY(QDir().mkpath(QString::fromStdString(path)));

        TForm4a box(nullptr);
        Preview p;
        p.form.SetInfoBox(&box);
        // 9 in every coordinate proves the failure clears them.
        p.fields.RightEyeX = p.fields.RightEyeY = p.fields.LeftEyeX = p.fields.LeftEyeY = 9;
        p.fields.PhotoPath = QString::fromStdString(path);
        QString shownTitle, shownMessage;
        bool previewOpenMeanwhile = true;
        // Runs when the report appears: records its title, message and whether the preview is
        // still shown, then presses the report's button.
        WhenShown(&box, [&] {
            shownTitle = box.ActionLabel->text();
            shownMessage = box.InfoLabel->text();
            previewOpenMeanwhile = p.form.isVisible();
            // Only the "text" row saves a screenshot of the report.
            if (QTest::currentDataTag() == QLatin1String("text"))
                testsupport::SaveScreenshot(&box, "Form4a-bad-photo");
            ClickControl(&box, "Button1Label");
        });
        p.form.ShowModal();
        QVERIFY(p.form.isHidden());
        QVERIFY(box.isHidden());
        QCOMPARE(shownMessage, QStringLiteral("This file cannot be opened as a JPEG photo."));
        QCOMPARE(shownTitle, QStringLiteral("Warning"));
        // The preview was hidden before the report appeared.
        QVERIFY(!previewOpenMeanwhile);
        QCOMPARE(Coordinates(p.fields), (QList<int>{0, 0, 0, 0}));
        QVERIFY(!p.form.HasPhoto());
        // Clicks on the empty box mark nothing.
        p.form.SetInfoBox(nullptr);
        p.form.show();
        // Box (200, 165) would be on the photo for any of these sizes; with no photo the click
        // must mark nothing.
        p.ClickBox({200, 165});
        QCOMPARE(p.form.MarkCount(), 0);
        p.form.hide();
    }

    void goodPhotoAfterABadOneIsShown() {
        testsupport::TempDir dir;
        const std::string bad = dir.file("bad.jpg");
        QVERIFY(testsupport::WriteFileBytes(bad, "garbage"));
        Preview p;
        p.fields.PhotoPath = QString::fromStdString(bad);
        p.form.ShowModal();  // no information box: the preview just closes
        QVERIFY(p.form.isHidden());
        p.Show(Photo(320, 240));
        QVERIFY(p.form.HasPhoto());
        // The box centre lies inside the 320 x 240 photo, which spans box (40..359, 45..284).
        QVERIFY(Near(p.BoxPixel({200, 165}), kPhotoColor));
    }

    void photoNamedOutsideAsciiIsShown() {
        Preview p;
        // Latin accents and Cyrillic in the name: the path must reach the loader unchanged.
        p.Show(WriteJpeg(dir_, "Fotografía ünd фото.jpg", SolidImage(320, 240, kPhotoColor)));
        QVERIFY(p.form.HasPhoto());
        QVERIFY(Near(p.BoxPixel({200, 165}), kPhotoColor));
    }

    // ShowModal returns with both marks stored when the dialog is closed by its button.
    void modalShowingReturnsTheMarks() {
        Preview p;
        p.fields.PhotoPath = Photo(320, 240);
        WhenShown(&p.form, [&] {
            p.ClickBox({100, 100});
            p.ClickBox({160, 100});
            ClickControl(&p.form, "Button1B");  // lit or not, the button closes
            if (p.form.isVisible()) ClickControl(&p.form, "Button1A");
        });
        p.form.ShowModal();
        QCOMPARE(Coordinates(p.fields), (QList<int>{60, 55, 120, 55}));
    }

    void screenshotsOfEveryState() {
        // Unlike the other tests, the form here gets an owner window.
        OwnerWindow owner;
        TPhotoFields fields;
        TForm2b form(&owner, fields);
        QPoint right, left;
        const QImage portrait = PortraitImage(360, 300, &right, &left);
        fields.PhotoPath = WriteJpeg(dir_, "portrait.jpg", portrait);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The 360 x 300 portrait sits at (20, 15); adding this origin to a portrait eye point
        // clicks that portrait pixel.
        const QPoint origin(form.PhotoLeft(), form.PhotoTop());
        auto click = [&form](QPoint at) { ClickAt(form.PaintBox, at); };
        QVERIFY(!testsupport::SaveScreenshot(&form, "Form2b-1-right-eye").isEmpty());
        click(origin + right);
        QVERIFY(!testsupport::SaveScreenshot(&form, "Form2b-2-left-eye").isEmpty());
        click(origin + left);
        // Moves the pointer over Button1A, so the ready screenshot shows the button under it.
        MoveOver(&form, "Button1A");
        QVERIFY(!testsupport::SaveScreenshot(&form, "Form2b-3-ready").isEmpty());
        // The stored x values equal the portrait's eye points, since the click added the origin
        // and the form subtracts it.
        QCOMPARE(fields.RightEyeX, right.x());
        QCOMPARE(fields.LeftEyeX, left.x());
        form.close();

        fields.PhotoPath = WriteJpeg(dir_, "portrait-large.jpg", PortraitImage(900, 700));
        form.show();
        QVERIFY(!testsupport::SaveScreenshot(&form, "Form2b-4-large-photo").isEmpty());
        form.close();
        fields.PhotoPath = WriteJpeg(dir_, "portrait-small.jpg", PortraitImage(200, 150));
        form.show();
        QVERIFY(!testsupport::SaveScreenshot(&form, "Form2b-5-small-photo").isEmpty());
        form.close();
    }
};

QTEST_MAIN(PreviewTest)
#include "preview_qtest.moc"
