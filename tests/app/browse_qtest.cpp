// Photo choice: Browse through the file dialog and the preview with its
// fall-back to the previous complete photo, the step headings, the Start
// button turning blue, and Photo Requirements.
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QTimer>

#include "app/path_shortening.h"
#include "app/step_colours.h"
#include "app_fixture.h"
#include "dialogs/form2a.h"
#include "dialogs/form2b.h"
#include "dialogs/form4a.h"
#include "dialogs/paint_box.h"
#include "platform/ui/skin_controls.h"
#include "support_qt/screenshot.h"

using apptest::ClickControl;
using apptest::MainWindowFixture;

namespace {

// Qt keeps a parent's children list in stacking order, so a larger index means the widget is drawn
// above its earlier siblings.
int StackIndex(const QWidget* w) {
    return w->parentWidget()->children().indexOf(const_cast<QWidget*>(w));
}

// What the preview is to be given, and whether it came up as the active modal window; shown stays
// false when the preview never appears.
struct PreviewAnswer {
    QList<QPoint> eyes;  // in photo pixels, in click order
    int gender = 0;
    bool shown = false;
};

// Answers the preview once it is showing: clicks the pupils, sets the gender
// and presses its button (which closes it).
std::unique_ptr<apptest::WhenShown> AnswerPreview(TForm2b* preview, PreviewAnswer& answer) {
    // The action captures answer by reference, so answer must outlive the returned WhenShown;
    // Browse keeps the WhenShown only until its click returns.
    return std::make_unique<apptest::WhenShown>(preview, [preview, &answer] {
        // This runs inside the preview's own loop, so the check tells whether the preview really
        // is the modal window at that moment.
        answer.shown = QApplication::activeModalWidget() == preview;
        for (const QPoint& eye : answer.eyes) {
            // Eyes are in photo pixels, and the photo's offset in the paint box turns them into
            // box coordinates: eye (120, 100) with the photo at left 10, top 20 is clicked at
            // (130, 120).
            const QPoint box(preview->PhotoLeft() + eye.x(), preview->PhotoTop() + eye.y());
            QTest::mouseClick(preview->PaintBox, Qt::LeftButton, {}, box);
        }
        preview->GenderBox->setCurrentIndex(answer.gender);
        ClickControl(preview->Button1Label);
    });
}

class BrowseFixture : public MainWindowFixture {
public:
    // Each test builds its own fixture, so windows, temporary folders and the recording objects
    // carry nothing from one test to the next; a window that is never exposed fails the test at
    // once.
    BrowseFixture() {
        Create();
        if (!Show()) apptest::SetUpFailed("main window not exposed");
    }

    // A 320 x 240 portrait in the app's temporary folder.
    QString Photo(const std::string& name) {
        // 320 is a multiple of 4, as WritePortraitJpeg needs, and the file lives in the fixture's
        // temporary app folder.
        const std::string path = AppFolder.file(name);
        if (!apptest::WritePortraitJpeg(path, 320, 240)) apptest::SetUpFailed("photo not written");
        return QString::fromStdString(path);
    }

    // One Browse: the dialog answers `file`, the preview gets `answer`.
    void Browse(const QString& file, PreviewAnswer& answer) {
        // An empty file name is queued as well: the scripted dialog treats it as a cancel.
        OpenDialog.Answers.push_back(file);
        std::unique_ptr<apptest::WhenShown> answering;
        // No preview handler is installed for a cancel, because the preview never shows.
        if (!file.isEmpty()) answering = AnswerPreview(Windows.Form2b, answer);
        // The assertions that follow this click rely on the dialog and the modal preview, whose
        // loop runs the queued answer, being finished by the time it returns.
        ClickControl(Form().BrowseLabel);
    }

    // Right eye first, matching the click order: clicks (120, 100) then (200, 101) give {120, 100,
    // 200, 101}.
    QList<int> Marks() {
        return {Form().RightEyeX, Form().RightEyeY, Form().LeftEyeX, Form().LeftEyeY};
    }

    // Something on show from an earlier run, for Browse to clear.
    void ShowOldResults() {
        // Puts pictures, the arrow and two star names on show and clears Foto2Label;
        // VerifyResultsCleared checks each of these is reset.
        TForm1& f = Form();
        f.Foto1->SetPicture(f.Smile2->Picture());
        f.Foto1->show();
        f.Foto2->SetPicture(f.Smile2->Picture());
        f.Foto2->show();
        f.ArrowImage->show();
        f.Image1->SetPicture(f.Smile3->Picture());
        f.Label1->setText(QStringLiteral("Old Star"));
        f.Label3->setText(QStringLiteral("Other Star"));
        f.Foto2Label->clear();
    }
};

void VerifyResultsCleared(TForm1& f) {
    QVERIFY(f.Foto1->isHidden());
    QVERIFY(!f.Foto1->HasPicture());
    QVERIFY(f.Foto2->isHidden());
    QVERIFY(!f.Foto2->HasPicture());
    QVERIFY(f.ArrowImage->isHidden());
    // cacheKey compares pixmap identity, so the images must be the Smile pictures themselves, not
    // only equal pixels.
    QCOMPARE(f.Image1->Picture().cacheKey(), f.Smile1->Picture().cacheKey());
    QCOMPARE(f.Image2->Picture().cacheKey(), f.Smile2->Picture().cacheKey());
    QCOMPARE(f.Image3->Picture().cacheKey(), f.Smile3->Picture().cacheKey());
    QCOMPARE(f.Foto2Label->text(), QStringLiteral("Your photo"));
    QVERIFY(f.Label1->text().isEmpty());
    QVERIFY(f.Label3->text().isEmpty());
}

QList<QColor> StepColours(TForm1& f) {
    return {f.StepLabel1->Color(), f.StepLabel2->Color(), f.StepLabel3->Color()};
}

// The blue Start button is shown by stacking order, not by a colour: StartB above StartA, the
// caption above StartB, and AviPanel above the caption, each strictly.
bool StartIsBlue(TForm1& f) {
    return StackIndex(f.StartB) > StackIndex(f.StartA) &&
           StackIndex(f.StartLabel) > StackIndex(f.StartB) &&
           StackIndex(f.AviPanel) > StackIndex(f.StartLabel);
}

}  // namespace

class BrowseTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test function, ahead of any window.
    void initTestCase() { InstallFontSubstitutions(); }

    void completeMarkingMakesThePhotoReady() {
        BrowseFixture fx;
        TForm1& f = fx.Form();
        fx.ShowOldResults();
        const QString photo = fx.Photo("portrait.jpg");
        // Right pupil (120, 100), left pupil (200, 101), gender index 1.
        PreviewAnswer answer{{QPoint(120, 100), QPoint(200, 101)}, 1};
        fx.Browse(photo, answer);
        QVERIFY(answer.shown);
        QCOMPARE(fx.OpenDialog.Shown, 1);
        QVERIFY(f.PhotoReady);
        QCOMPARE(f.PhotoPath, photo);
        QCOMPARE(fx.Marks(), QList<int>({120, 100, 200, 101}));
        QCOMPARE(f.Gender, 1);
        VerifyResultsCleared(f);
        QCOMPARE(StepColours(f), QList<QColor>({StepInactive, StepActive, StepInactive}));
        QVERIFY(StartIsBlue(f));
        // The expected label is computed with the same ShortenPath and 130-pixel width, then
        // checked on its own for width and file name.
        QCOMPARE(f.PathLabel->text(),
                 ShortenPath(photo, 130, QFontMetrics(f.PathLabel->font())));
        QVERIFY(QFontMetrics(f.PathLabel->font()).horizontalAdvance(f.PathLabel->text()) <= 130);
        QVERIFY(f.PathLabel->text().endsWith(QStringLiteral("/portrait.jpg")));
        testsupport::SaveScreenshot(&f, QStringLiteral("main-window-photo-chosen"));
    }

    void longPathShowsRootDotsLastFoldersAndName() {
        BrowseFixture fx;
        TForm1& f = fx.Form();
        // Three folders below the temporary folder make a path too long for 130 pixels.
        const QString deep = QString::fromStdString(fx.AppFolder.path()) +
                             QStringLiteral("/Pictures/Holidays/Lake");
        QVERIFY(QDir().mkpath(deep));
        const QString photo = deep + QStringLiteral("/me.jpg");
        QVERIFY(apptest::WritePortraitJpeg(photo.toStdString(), 320, 240));
        PreviewAnswer answer{{QPoint(120, 100), QPoint(200, 100)}, 0};
        fx.Browse(photo, answer);
        QVERIFY(f.PhotoReady);
        const QString shown = f.PathLabel->text();
        // The shortened form keeps the root, dots, the last folder and the file name.
        QVERIFY2(shown.startsWith(QStringLiteral("/.../")), qPrintable(shown));
        QVERIFY2(shown.endsWith(QStringLiteral("/Lake/me.jpg")), qPrintable(shown));
        QVERIFY(QFontMetrics(f.PathLabel->font()).horizontalAdvance(shown) <= 130);
    }

    void incompleteMarkingAfterACompletePhotoBringsItBack() {
        BrowseFixture fx;
        TForm1& f = fx.Form();
        const QString first = fx.Photo("first.jpg");
        PreviewAnswer complete{{QPoint(110, 90), QPoint(210, 92)}, 0};
        fx.Browse(first, complete);
        QVERIFY(f.PhotoReady);
        const QString shownPath = f.PathLabel->text();
        // Old results go on show after the first photo, so the failed second Browse must still
        // clear them.
        fx.ShowOldResults();

        // A new photo, one pupil marked, closed with the gender changed.
        PreviewAnswer onePupil{{QPoint(100, 100)}, 1};
        // One pupil only, so the form falls back to the first, complete photo and its marks.
        fx.Browse(fx.Photo("second.jpg"), onePupil);
        QVERIFY(onePupil.shown);
        QVERIFY(f.PhotoReady);
        QCOMPARE(f.PhotoPath, first);
        QCOMPARE(fx.Marks(), QList<int>({110, 90, 210, 92}));
        QCOMPARE(f.PathLabel->text(), shownPath);
        // The gender is not remembered: it keeps what the preview left.
        QCOMPARE(f.Gender, 1);
        VerifyResultsCleared(f);
        QCOMPARE(StepColours(f), QList<QColor>({StepInactive, StepActive, StepInactive}));
        QVERIFY(StartIsBlue(f));
    }

    void incompleteMarkingOnTheFirstPhotoLeavesNoPhoto_data() {
        QTest::addColumn<QList<QPoint>>("eyes");
        QTest::addColumn<QList<int>>("marks");
        // With fewer than two clicks no mark reaches the form.
        QTest::newRow("no pupil") << QList<QPoint>{} << QList<int>{0, 0, 0, 0};
        QTest::newRow("one pupil") << QList<QPoint>{QPoint(120, 100)} << QList<int>{0, 0, 0, 0};
        // Both clicked, but a coordinate 0 counts as not marked.
        QTest::newRow("pupil on the first column")
            << QList<QPoint>{QPoint(0, 100), QPoint(200, 100)} << QList<int>{0, 100, 200, 100};
        // Both clicks are stored even when one coordinate is 0, yet the photo is still not ready.
        QTest::newRow("pupil on the first row")
            << QList<QPoint>{QPoint(120, 100), QPoint(200, 0)} << QList<int>{120, 100, 200, 0};
    }
    void incompleteMarkingOnTheFirstPhotoLeavesNoPhoto() {
        QFETCH(QList<QPoint>, eyes);
        QFETCH(QList<int>, marks);
        BrowseFixture fx;
        TForm1& f = fx.Form();
        PreviewAnswer answer{eyes, 0};
        fx.Browse(fx.Photo("only.jpg"), answer);
        QVERIFY(answer.shown);
        QVERIFY(!f.PhotoReady);
        QCOMPARE(fx.Marks(), marks);
        // With no photo ready, the label goes back to its default text and step 1 stays the active
        // one.
        QCOMPARE(f.PathLabel->text(), QStringLiteral("Choose your photo"));
        QCOMPARE(StepColours(f), QList<QColor>({StepActive, StepInactive, StepInactive}));
        QVERIFY(!StartIsBlue(f));
    }

    void cancelledFileDialogChangesNothing() {
        BrowseFixture fx;
        TForm1& f = fx.Form();
        const QString photo = fx.Photo("kept.jpg");
        PreviewAnswer complete{{QPoint(110, 90), QPoint(210, 92)}, 1};
        fx.Browse(photo, complete);
        fx.ShowOldResults();
        const QString path = f.PathLabel->text();

        PreviewAnswer unused;
        // The empty answer is a cancel: the dialog shows, the preview does not.
        fx.Browse(QString(), unused);  // the user cancels
        // The dialog has been shown twice, once for the photo and once for the cancel.
        QCOMPARE(fx.OpenDialog.Shown, 2);
        QVERIFY(!unused.shown);
        QVERIFY(f.PhotoReady);
        QCOMPARE(f.PhotoPath, photo);
        QCOMPARE(fx.Marks(), QList<int>({110, 90, 210, 92}));
        QCOMPARE(f.PathLabel->text(), path);
        // A cancel leaves the old results on show; only a chosen file clears them.
        QCOMPARE(f.Label1->text(), QStringLiteral("Old Star"));
        QVERIFY(!f.ArrowImage->isHidden());
    }

    void undecodablePhotoAfterACompleteOneBringsItBack() {
        BrowseFixture fx;
        TForm1& f = fx.Form();
        const QString good = fx.Photo("good.jpg");
        PreviewAnswer complete{{QPoint(110, 90), QPoint(210, 92)}, 0};
        fx.Browse(good, complete);
        const std::string bad = fx.AppFolder.file("bad.jpg");
        // A file the preview cannot decode, written after a complete photo is in place.
        QVERIFY(testsupport::WriteFileBytes(bad, "\xFF\xD8\xFF\xE0 this is no photo"));

        // The preview closes itself and reports in the information box;
        // close that box as the user would.
        bool boxSeen = false;
        // The handler is installed before the click, so it is waiting when the box's modal loop
        // starts.
        apptest::WhenShown closeBox(fx.Windows.Form4a, [&] {
            boxSeen = QApplication::activeModalWidget() == fx.Windows.Form4a;
            QTest::keyClick(fx.Windows.Form4a, Qt::Key_Escape);
        });
        fx.OpenDialog.Answers.push_back(QString::fromStdString(bad));
        ClickControl(f.BrowseLabel);
        QVERIFY(boxSeen);
        QVERIFY(f.PhotoReady);
        QCOMPARE(f.PhotoPath, good);
        QCOMPARE(fx.Marks(), QList<int>({110, 90, 210, 92}));
    }

    void whileBusyBrowseAndRequirementsDoNothing() {
        BrowseFixture fx;
        TForm1& f = fx.Form();
        // Busy is set directly, with no request running.
        f.Busy = true;
        fx.OpenDialog.Answers.push_back(fx.Photo("ignored.jpg"));
        bool requirementsShown = false;
        // Should the requirements window show anyway, Escape closes it, so the test cannot hang.
        apptest::WhenShown closeRequirements(fx.Windows.Form2a, [&] {
            requirementsShown = true;
            QTest::keyClick(fx.Windows.Form2a, Qt::Key_Escape);
        });
        ClickControl(f.BrowseLabel);
        ClickControl(f.RequirementLabel);
        // Flushes any queued showing before the checks.
        QApplication::processEvents();
        QCOMPARE(fx.OpenDialog.Shown, 0);
        QVERIFY(!requirementsShown);
        QVERIFY(f.PhotoPath.isEmpty());
    }

    // Both the picture and the caption of the button must open the window.
    void requirementsShowModallyFromAnyPartOfTheButton_data() {
        QTest::addColumn<QString>("control");
        QTest::newRow("picture") << "RequirementA";
        QTest::newRow("caption") << "RequirementLabel";
    }
    void requirementsShowModallyFromAnyPartOfTheButton() {
        QFETCH(QString, control);
        BrowseFixture fx;
        TForm1& f = fx.Form();
        bool shownModally = false;
        apptest::WhenShown closeRequirements(fx.Windows.Form2a, [&] {
            shownModally = QApplication::activeModalWidget() == fx.Windows.Form2a;
            QTest::keyClick(fx.Windows.Form2a, Qt::Key_Escape);
        });
        // Clicks near the top-left corner rather than the centre, so the test shows that more of
        // the button than its middle reacts.
        ClickControl(f.findChild<QWidget*>(control), QPoint(4, 4));
        QVERIFY(shownModally);
        // Escape has closed it, and choosing nothing leaves the photo not ready.
        QVERIFY(fx.Windows.Form2a->isHidden());
        QVERIFY(!f.PhotoReady);
    }

    void dialogsComeAndGoWithoutTouchingTheShownPhoto() {
        BrowseFixture fx;
        TForm1& f = fx.Form();
        PreviewAnswer complete{{QPoint(110, 90), QPoint(210, 92)}, 0};
        fx.Browse(fx.Photo("shown.jpg"), complete);
        fx.ShowOldResults();
        const qint64 image1 = f.Image1->Picture().cacheKey();
        // Form2a is opened through its button, Form3 through ShowModal directly.
        for (TSkinForm* dialog : {static_cast<TSkinForm*>(fx.Windows.Form2a),
                                  static_cast<TSkinForm*>(fx.Windows.Form3)}) {
            apptest::WhenShown close(dialog, [dialog] { QTest::keyClick(dialog, Qt::Key_Escape); });
            if (dialog == fx.Windows.Form2a)
                ClickControl(f.RequirementLabel);
            else
                dialog->ShowModal();
            // Ran proves each dialog was shown and then dismissed by the queued Escape.
            QVERIFY(close.Ran());
        }
        QVERIFY(f.PhotoReady);
        // An unchanged cacheKey means the dialogs left the shown picture untouched.
        QCOMPARE(f.Image1->Picture().cacheKey(), image1);
        QCOMPARE(f.Label1->text(), QStringLiteral("Old Star"));
        QCOMPARE(fx.Marks(), QList<int>({110, 90, 210, 92}));
    }
};

// QTEST_MAIN creates the application and runs every private slot in turn; the moc include supplies
// the Q_OBJECT code for this class, which is defined in a .cpp file.
QTEST_MAIN(BrowseTest)
#include "browse_qtest.moc"
