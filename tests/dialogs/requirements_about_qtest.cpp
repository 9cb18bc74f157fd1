// The requirements and About dialogs: texts with their defaults, the version
// suffix, the two links through the shell, and screenshots.
#include <QTest>

#include "build_settings.h"
#include "dialog_test_support.h"
#include "dialogs/form2a.h"
#include "dialogs/form3.h"
#include "platform/ui/shell_open.h"
#include "platform/ui/skin_controls.h"
#include "settings/language.h"
#include "support_qt/screenshot.h"

using namespace dialogtest;

// Each private slot runs as one test, in the order declared, after initTestCase and on the single
// application that QTEST_MAIN creates.
class RequirementsAboutTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before any test, so every dialog built afterwards draws and measures text with the
    // same fonts; the width check in linksSitAtTheirPlaces and the screenshots depend on them.
    void initTestCase() { UseProgramFonts(); }

    // No language file is open here, so each label falls back to its built-in text; the hint
    // labels begin with one blank, the same blank the language-file test expects in front of
    // translated hints.
    void withoutLanguageFileTheDefaultsShow() {
        TForm2a requirements(nullptr);
        TForm3 about(nullptr);
        QCOMPARE(requirements.TopLabel->text(), QStringLiteral("Photo Requirements"));
        QCOMPARE(requirements.Label1->text(),
                 QStringLiteral(" You need to prepare the photo of your face as JPEG graphic "
                                "format. The photo should be at least 320x240 pixels."));
        QCOMPARE(requirements.Label2->text(),
                 QStringLiteral(" The photo should be the straightforward-looking portrait "
                                "without turns around the vertical and horizontal directions."));
        QCOMPARE(requirements.Label3->text(),
                 QStringLiteral(" You have to point out the centers of eye pupils in your face. "
                                "Please, do it carefully, because all photos are re-scaled into "
                                "the same size relatively the distance between eyes, so the result "
                                "of the recognition often depends on the scaling precision."));
        QCOMPARE(requirements.Label4->text(),
                 QStringLiteral(" Observe the results containing your portrait and 3 most matching "
                                "stars, and have fun! We always show you 3 matching celebrities "
                                "without the dependence on the submitted photo quality and content."));
        QCOMPARE(requirements.Button1Label->text(), QStringLiteral("Close"));
        QCOMPARE(about.TopLabel->text(), QStringLiteral("About"));
        // The label joins a word and the number "3.0"; the language-file test shows that only the
        // word is translated.
        QCOMPARE(about.VersionLabel->text(), QStringLiteral("Version 3.0"));
        QCOMPARE(about.InternetLabel1->text(), QStringLiteral("Internet"));
        QCOMPARE(about.MailLabel1->text(), QStringLiteral("E-mail"));
        // The link texts come from the build settings macros, so this check follows whatever
        // build_settings.h defines rather than fixed strings.
        QCOMPARE(about.InternetLabel2->text(), QStringLiteral(VELMORA_MAKER_SITE_URL));
        QCOMPARE(about.MailLabel2->text(), QStringLiteral(VELMORA_SUPPORT_MAIL));
        QCOMPARE(about.Button1Label->text(), QStringLiteral("Close"));
    }

    // The file sets Hint1 and an empty Hint4 but leaves out Hint2 and Hint3, so one run covers a
    // translated hint, an empty value and the fallback to the default; "Versión" carries a
    // non-ASCII letter through.
    void languageFileTextsKeepTheBlankAndTheVersionNumber() {
        testsupport::TempDir dir;
        const std::string lang = dir.file("Italian.ini");
        QVERIFY(testsupport::WriteFileBytes(
            lang, "[Requirements]\nRequirements=Requisiti della foto\nHint1=Prima\nHint4=\n"
                  "[About]\nVersion=Versión\nInternet=Sito\nE-mail=Posta\n"
                  "[Button]\nClose=Chiudi\n"));
        OpenLanguageFile(lang);
        TForm2a requirements(nullptr);
        TForm3 about(nullptr);
        // The file is released before any check, and the translated texts still show, so both
        // forms took their texts while they were being constructed.
        ReleaseLanguageFile();
        QCOMPARE(requirements.TopLabel->text(), QStringLiteral("Requisiti della foto"));
        QCOMPARE(requirements.Label1->text(), QStringLiteral(" Prima"));
        QCOMPARE(requirements.Label4->text(), QStringLiteral(" "));  // an empty value is no default
        // Hint2 is absent from the file, so Label2 keeps its default text together with its
        // leading blank.
        QVERIFY(requirements.Label2->text().startsWith(QStringLiteral(" The photo should")));
        QCOMPARE(about.VersionLabel->text(), QStringLiteral("Versión 3.0"));
        QCOMPARE(about.InternetLabel1->text(), QStringLiteral("Sito"));
        QCOMPARE(about.MailLabel1->text(), QStringLiteral("Posta"));
        QCOMPARE(about.Button1Label->text(), QStringLiteral("Chiudi"));
        // The single [Button] Close key serves both dialogs.
        QCOMPARE(requirements.Button1Label->text(), QStringLiteral("Chiudi"));
    }

    void linksOpenTheSiteAndTheMailThroughTheShell() {
        RecordingShellOpener shell;
        TForm3 about(nullptr);
        // The opener is set before the dialog is shown, so every open request from the links lands
        // in shell.Opened, which the checks below read.
        about.SetShellOpener(&shell);
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        // The captions and LicenseLabel are clicked first to show that only the two value labels
        // open anything.
        ClickControl(&about, "InternetLabel1");
        ClickControl(&about, "MailLabel1");
        ClickControl(&about, "LicenseLabel");
        QVERIFY(shell.Opened.isEmpty());
        ClickControl(&about, "InternetLabel2");
        ClickControl(&about, "MailLabel2");
        // The order follows the clicks; only the mail address gains a "mailto:" prefix, while the
        // site URL is passed exactly as displayed.
        QCOMPARE(shell.Opened, (QStringList{QStringLiteral(VELMORA_MAKER_SITE_URL),
                                            QStringLiteral("mailto:" VELMORA_SUPPORT_MAIL)}));
        QCOMPARE(about.InternetLabel2->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(about.MailLabel2->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(about.isVisible());  // the links leave the dialog open
        about.close();
    }

    void linksSitAtTheirPlaces() {
        TForm3 about(nullptr);
        // These are fixed pixel positions; the mail link sits 20 px below the site link in the
        // same column.
        QCOMPARE(about.InternetLabel2->pos(), QPoint(178, 112));
        QCOMPARE(about.MailLabel2->pos(), QPoint(178, 132));
        // Sized to their texts, and inside the window.
        QVERIFY(about.InternetLabel2->width() >= about.InternetLabel2->fontMetrics().horizontalAdvance(
                                                    about.InternetLabel2->text()));
        QVERIFY(about.MailLabel2->geometry().right() < about.width());
    }

    // Both dialogs are tried with each of the two close controls, four modal showings in all.
    void buttonClosesTheModalShowing() {
        OwnerWindow owner;
        TForm2a requirements(&owner);
        TForm3 about(&owner);
        for (TSkinForm* form : {static_cast<TSkinForm*>(&requirements), static_cast<TSkinForm*>(&about)}) {
            for (const char* control : {"Button1Label", "Button1A"}) {
                // The click is registered through WhenShown before ShowModal is entered; isHidden
                // is checked only once ShowModal has returned.
                WhenShown(form, [form, control] { ClickControl(form, control); });
                form->ShowModal();
                QVERIFY(form->isHidden());
            }
        }
    }

    // Each form is saved twice, once plain and once with Button1A under the pointer; the file
    // names are built from the form's objectName.
    void screenshots() {
        OwnerWindow owner;
        TForm2a requirements(&owner);
        TForm3 about(&owner);
        for (TSkinForm* form : {static_cast<TSkinForm*>(&requirements), static_cast<TSkinForm*>(&about)}) {
            form->show();
            QVERIFY(QTest::qWaitForWindowExposed(form));
            const QString name = form->objectName();
            // An empty result from SaveScreenshot fails the test.
            QVERIFY(!testsupport::SaveScreenshot(form, name + "-1").isEmpty());
            // Moving the pointer over Button1A gives the lit button that the second screenshot
            // records.
            MoveOver(form, "Button1A");
            QVERIFY(!testsupport::SaveScreenshot(form, name + "-2-button-lit").isEmpty());
            form->close();
        }
    }
};

// The .moc include supplies the meta-object code for Q_OBJECT, because the class is declared in a
// .cpp file.
QTEST_MAIN(RequirementsAboutTest)
#include "requirements_about_qtest.moc"
