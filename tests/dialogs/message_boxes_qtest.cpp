// The information and confirmation boxes: texts, the title that persists
// between showings, Answer, and the lights of the two buttons.
#include <QTest>

#include "dialog_test_support.h"
#include "dialogs/form4a.h"
#include "dialogs/form4b.h"
#include "platform/ui/skin_controls.h"
#include "settings/language.h"
#include "support_qt/screenshot.h"

using namespace dialogtest;

// Exercises TForm4a (information) and TForm4b (confirmation) through their public labels,
// ShowMessage and Ask.
class MessageBoxesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { UseProgramFonts(); }

    void textsComeFromTheLanguageFileAtCreation() {
        testsupport::TempDir dir;
        const std::string lang = dir.file("German.ini");
        // A minimal language file: [Message] holds the two titles and [Button] the three button
        // texts.
        QVERIFY(testsupport::WriteFileBytes(
            lang, "[Message]\nInformation=Hinweis\nConfirmation=Bestätigung\n"
                  "[Button]\nOk=OK\nYes=Ja\nNo=Nein\n"));
        OpenLanguageFile(lang);
        TForm4a info(nullptr);
        TForm4b confirm(nullptr);
        // Read once: a later change of the file does not reach the boxes.
        QVERIFY(testsupport::WriteFileBytes(lang, "[Message]\nInformation=Anders\n"));
        // Once the file is released, boxes created afterwards fall back to the built-in English
        // texts.
        ReleaseLanguageFile();
        QCOMPARE(info.ActionLabel->text(), QStringLiteral("Hinweis"));
        QCOMPARE(info.Button1Label->text(), QStringLiteral("OK"));
        QCOMPARE(confirm.ActionLabel->text(), QStringLiteral("Bestätigung"));
        QCOMPARE(confirm.YesButtonLabel->text(), QStringLiteral("Ja"));
        QCOMPARE(confirm.NoButtonLabel->text(), QStringLiteral("Nein"));

        TForm4a defaults(nullptr);
        TForm4b confirmDefaults(nullptr);
        QCOMPARE(defaults.ActionLabel->text(), QStringLiteral("Information"));
        QCOMPARE(defaults.Button1Label->text(), QStringLiteral("Ok"));
        QCOMPARE(confirmDefaults.ActionLabel->text(), QStringLiteral("Confirmation"));
        QCOMPARE(confirmDefaults.YesButtonLabel->text(), QStringLiteral("Yes"));
        QCOMPARE(confirmDefaults.NoButtonLabel->text(), QStringLiteral("No"));
    }

    // ShowMessage does not return until the box closes, so each WhenShown must be queued before
    // its call; the callback records the texts and then closes the box by the label, the close
    // picture or Escape.
    void titlePersistsUntilACallerWritesAnother() {
        OwnerWindow owner;
        TForm4a box(&owner);
        QStringList titles, messages;
        auto closeWhenShown = [&](const char* how) {
            WhenShown(&box, [&box, &titles, &messages, how] {
                titles << box.ActionLabel->text();
                messages << box.InfoLabel->text();
                if (QByteArray(how) == "escape")
                    QTest::keyClick(&box, Qt::Key_Escape);
                else
                    ClickControl(&box, how);
            });
        };
        closeWhenShown("Button1Label");
        box.ShowMessage(QStringLiteral("Please choose your photo !"));
        closeWhenShown("CloseButtonA");
        box.ShowMessage(QStringLiteral("Error connect to 127.0.0.1"), QStringLiteral("Warning"));
        closeWhenShown("escape");
        // This call passes no title, so "Warning" from the previous call is expected to remain.
        box.ShowMessage(QStringLiteral("Please choose your photo !"));
        QCOMPARE(titles, (QStringList{"Information", "Warning", "Warning"}));
        QCOMPARE(messages, (QStringList{"Please choose your photo !", "Error connect to 127.0.0.1",
                                        "Please choose your photo !"}));
        QVERIFY(box.isHidden());
    }

    void answerIsYesOnlyAfterYes() {
        OwnerWindow owner;
        TForm4b box(&owner);
        // Queues the action and then runs Ask, which returns once the action has closed the box.
        auto answer = [&box](std::function<void()> act) {
            WhenShown(&box, act);
            return box.Ask(QStringLiteral("Really?"));
        };
        QCOMPARE(answer([&] { ClickControl(&box, "YesButtonLabel"); }), QStringLiteral("Yes"));
        QCOMPARE(box.Answer, QStringLiteral("Yes"));
        // Escape right after a Yes gives "No", so an answer does not carry over from one showing
        // to the next.
        QCOMPARE(answer([&] { QTest::keyClick(&box, Qt::Key_Escape); }), QStringLiteral("No"));
        QCOMPARE(answer([&] { ClickControl(&box, "YesButtonA"); }), QStringLiteral("Yes"));
        QCOMPARE(answer([&] { ClickControl(&box, "NoButtonA"); }), QStringLiteral("No"));
        QCOMPARE(answer([&] { ClickControl(&box, "YesButtonA"); }), QStringLiteral("Yes"));
        // Closing the window directly also counts as No.
        QCOMPARE(answer([&] { box.close(); }), QStringLiteral("No"));
        QCOMPARE(box.InfoLabel->text(), QStringLiteral("Really?"));
    }

    // A title passed to Ask stays for the next Ask that gives none, as ShowMessage's title does.
    void askWithATitleKeepsIt() {
        TForm4b box(nullptr);
        WhenShown(&box, [&] { ClickControl(&box, "NoButtonLabel"); });
        QCOMPARE(box.Ask(QStringLiteral("Delete?"), QStringLiteral("Question")), QStringLiteral("No"));
        WhenShown(&box, [&] { ClickControl(&box, "NoButtonLabel"); });
        box.Ask(QStringLiteral("Again?"));
        QCOMPARE(box.ActionLabel->text(), QStringLiteral("Question"));
    }

    // Hovering a button's label lights that button; moving to the other button lights it and
    // restores the first.
    void movingFromYesToNoMovesTheLight() {
        TForm4b box(nullptr);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        MoveOver(&box, "YesButtonA");
        QVERIFY(box.YesButtonB->isVisible() && box.YesButtonA->isHidden());
        // Saves a picture of the lit Yes button; an empty path means it was not written.
        QVERIFY(!testsupport::SaveScreenshot(&box, "Form4b-yes-lit").isEmpty());
        MoveOver(&box, "NoButtonLabel");
        QVERIFY(box.NoButtonB->isVisible() && box.NoButtonA->isHidden());
        QVERIFY(box.YesButtonA->isVisible() && box.YesButtonB->isHidden());
        // Moving on within the lit button changes nothing.
        MoveOver(&box, "NoButtonB");
        QVERIFY(box.NoButtonB->isVisible());
        box.close();
    }

    // The message labels keep fixed geometry and wrap text, so a long message stays inside the
    // box.
    void messagesWrapInsideTheFixedLabel() {
        TForm4a info(nullptr);
        TForm4b confirm(nullptr);
        const QString longText = QStringLiteral(
            "The recognition server did not answer. Check the connection to the Internet and "
            "try again in a few minutes; if the problem stays, the service may be down for "
            "maintenance, and the message goes on far beyond what the box can hold at once.");
        info.InfoLabel->setText(longText);
        confirm.InfoLabel->setText(longText);
        QCOMPARE(info.InfoLabel->geometry(), QRect(22, 40, 263, 81));
        QCOMPARE(confirm.InfoLabel->geometry(), QRect(12, 32, 273, 69));
        QVERIFY(info.InfoLabel->wordWrap());
        QCOMPARE(info.InfoLabel->alignment(), Qt::AlignCenter);
        QVERIFY(confirm.InfoLabel->wordWrap());
    }

    // Each shoot queues a capture and then an Escape, so the modal call that follows it returns;
    // the order of shoot and then ShowMessage or Ask matters.
    void screenshots() {
        OwnerWindow owner;
        TForm4a info(&owner);
        TForm4b confirm(&owner);
        auto shoot = [](TSkinForm* box, const char* name) {
            WhenShown(box, [box, name] {
                QVERIFY(!testsupport::SaveScreenshot(box, QString::fromLatin1(name)).isEmpty());
                QTest::keyClick(box, Qt::Key_Escape);
            });
        };
        shoot(&info, "Form4a-1-information");
        info.ShowMessage(QStringLiteral("Please choose your photo !"));
        shoot(&info, "Form4a-2-warning");
        info.ShowMessage(QStringLiteral("Error connect to 127.0.0.1"), QStringLiteral("Warning"));
        shoot(&info, "Form4a-3-long-message");
        info.ShowMessage(QStringLiteral(
            "The recognition server did not answer. Check the connection to the Internet and "
            "try again in a few minutes; if the problem stays, the service may be down for "
            "maintenance, and the message goes on far beyond what the box can hold at once."));
        shoot(&info, "Form4a-4-empty-message");
        // An empty message must still show and close normally.
        info.ShowMessage(QString());
        shoot(&confirm, "Form4b-1-question");
        confirm.Ask(QStringLiteral("Do you want to send the result to your phone?"));
        shoot(&confirm, "Form4b-2-long-question");
        confirm.Ask(QStringLiteral(
            "A question long enough to need several lines in the box: do you really want to "
            "leave the program now, while the pictures of the last result are still being "
            "downloaded and shown one after another?"));
    }
};

// Creates the QApplication and runs the slots in order.
QTEST_MAIN(MessageBoxesTest)
#include "message_boxes_qtest.moc"
