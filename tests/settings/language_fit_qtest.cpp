// Every translated text must fit the control that shows it, measured with the
// faces the windows use (Arial and "MS Sans Serif" both resolve to Liberation
// Sans, which has Arial's metrics).
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QTest>

#include "settings/ini_file.h"

namespace {

// Each language here is paired with every slot below.
const char* const Languages[] = {"English", "German", "French", "Italian", "Spanish"};

// The shipped files as the build produced them (host names filled in).
std::string LanguagePath(const char* language) {
    // The generated files are read so that the filled-in host names are measured at their real
    // length.
    return std::string(VELMORA_BIN_DIR) + "/../generated/lang/" + language + ".ini";
}

// Describes one place on screen where a text is shown. It holds the INI key, the fixed text the
// window adds around the value, the font used to draw it, and the room it has in pixels.
struct Slot {
    const char* control;
    const char* section;
    const char* key;
    const char* prefix;  // text the window puts before the value
    const char* suffix;  // and after it
    const char* family;
    // The size is set in pixels, not points, so the measurement does not depend on the screen's
    // DPI.
    int pixelSize;
    bool bold;
    // This width must hold the whole string, prefix and suffix included.
    int width;
    int height;  // 0: one line that must not be cut; else word-wrapped into this height
};

// Rows with height 0 must fit on one line; the others wrap. For example, each link label wraps
// into 60 x 22 px. The four requirement hints carry a leading blank prefix that is measured along
// with them.
const Slot Slots[] = {
    // Main window.
    {"StepLabel2", "General", "Step", "", " 2", "Arial", 13, true, 150, 0},
    {"StepLabel3", "General", "Results", "", "", "Arial", 13, true, 250, 0},
    {"PathLabel", "General", "Choose", "", "", "MS Sans Serif", 11, false, 130, 0},
    {"BrowseLabel", "General", "Browse", "", "", "Arial", 11, true, 100, 0},
    {"RequirementLabel", "Requirements", "Requirements", "", "", "Arial", 11, true, 174, 0},
    {"StartLabel", "General", "Start", "", "", "Arial", 16, true, 112, 0},
    {"StartLabel (Stop)", "General", "Stop", "", "", "Arial", 16, true, 112, 0},
    {"Foto2Label", "General", "YourPhoto", "", "", "Arial", 13, true, 80, 0},
    {"Button1Label", "Link", "Link1", "", "", "Arial", 9, true, 60, 22},
    {"Button2Label", "Link", "Link2", "", "", "Arial", 9, true, 60, 22},
    {"Button3Label", "Link", "Link3", "", "", "Arial", 9, true, 60, 22},
    {"Button4Label", "Link", "Link4", "", "", "Arial", 9, true, 60, 22},
    {"Button5Label", "Link", "Link5", "", "", "Arial", 9, true, 60, 22},
    {"Button6Label", "Link", "Link6", "", "", "Arial", 9, true, 60, 22},
    {"Button7Label", "Link", "Link7", "", "", "Arial", 9, true, 60, 22},
    {"Button8Label", "Link", "Link8", "", "", "Arial", 9, true, 60, 22},
    {"Button9Label", "Link", "Link9", "", "", "Arial", 9, true, 60, 22},
    // Information and confirmation boxes.
    {"Form4a.ActionLabel", "Message", "Information", "", "", "Arial", 16, true, 260, 0},
    {"Form4a.ActionLabel (Warning)", "Message", "Warning", "", "", "Arial", 16, true, 260, 0},
    {"Form4b.ActionLabel", "Message", "Confirmation", "", "", "Arial", 16, true, 270, 0},
    {"Form4a.InfoLabel (PleaseChoose)", "General", "PleaseChoose", "", "", "Arial", 13, true, 263, 81},
    {"Form4a.InfoLabel (Error)", "General", "Error", "", "", "Arial", 13, true, 263, 81},
    {"Form4a.InfoLabel (HelpNotFound)", "Message", "HelpNotFound", "", "", "Arial", 13, true, 263, 81},
    {"Form4a.InfoLabel (BadPhoto)", "Preview", "BadPhoto", "", "", "Arial", 13, true, 263, 81},
    {"Form4a.Button1Label", "Button", "Ok", "", "", "MS Sans Serif", 11, true, 80, 0},
    {"Form4b.YesButtonLabel", "Button", "Yes", "", "", "MS Sans Serif", 11, true, 80, 0},
    {"Form4b.NoButtonLabel", "Button", "No", "", "", "MS Sans Serif", 11, true, 80, 0},
    // Preview dialog.
    {"Form2b.TopLabel", "Preview", "Preview", "", "", "Arial", 16, true, 400, 0},
    {"Form2b.GenderLabel", "Preview", "Gender", "", "", "Arial", 13, true, 229, 0},
    // The drop-down list is 101 px wide; its arrow and frame take about 21.
    {"Form2b.GenderBox (Male)", "Preview", "Male", "", "", "Arial", 13, true, 80, 0},
    {"Form2b.GenderBox (Female)", "Preview", "Female", "", "", "Arial", 13, true, 80, 0},
    {"Form2b.InfoLabel (RightEye)", "Preview", "RightEye", "", "", "Arial", 13, true, 400, 0},
    {"Form2b.InfoLabel (LeftEye)", "Preview", "LeftEye", "", "", "Arial", 13, true, 400, 0},
    {"Form2b.InfoLabel (Ready)", "Preview", "Ready", "", "", "Arial", 13, true, 400, 35},
    {"Form2b.InfoLabel (Found)", "Preview", "Found", "", "", "Arial", 13, true, 400, 35},
    {"Form2b.Button1Label (Cancel)", "Button", "Cancel", "", "", "Arial", 13, true, 80, 0},
    {"Form2b.Button1Label (Ok)", "Button", "Ok", "", "", "Arial", 13, true, 80, 0},
    // Requirements dialog.
    {"Form2a.TopLabel", "Requirements", "Requirements", "", "", "Arial", 16, true, 320, 0},
    {"Form2a.Label1", "Requirements", "Hint1", " ", "", "Arial", 11, false, 320, 48},
    {"Form2a.Label2", "Requirements", "Hint2", " ", "", "Arial", 11, false, 320, 48},
    {"Form2a.Label3", "Requirements", "Hint3", " ", "", "Arial", 11, false, 320, 72},
    {"Form2a.Label4", "Requirements", "Hint4", " ", "", "Arial", 11, false, 320, 72},
    {"Form2a.Button1Label", "Button", "Close", "", "", "MS Sans Serif", 11, true, 80, 0},
    // About dialog.
    {"Form3.TopLabel", "About", "About", "", "", "Arial", 16, true, 200, 0},
    {"Form3.VersionLabel", "About", "Version", "", " 3.0", "Arial", 11, false, 79, 0},
    {"Form3.LicenseLabel", "About", "License", "", "", "Arial", 11, false, 145, 0},
    {"Form3.InternetLabel1", "About", "Internet", "", "", "Arial", 11, false, 70, 0},
    {"Form3.MailLabel1", "About", "E-mail", "", "", "Arial", 11, false, 70, 0},
};

}  // namespace

// A Qt Test object: each private slot is a test function, and a slot with a _data twin runs once
// for each row of that table.
class LanguageFitTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The second family name used in the slots is mapped to the face that the first must also
        // resolve to. This is done once, before any font below is built.
        QFont::insertSubstitution("MS Sans Serif", "Liberation Sans");
        QFont arial("Arial");
        arial.setPixelSize(13);
        // QFontInfo reports the face actually chosen, which may differ from the family requested.
        const QString face = QFontInfo(arial).family();
        // Measurements against other metrics would prove nothing, so the whole case is skipped
        // rather than failed.
        if (face != "Liberation Sans" && face != "Arial")
            QSKIP(qPrintable("no face with Arial's metrics installed (got " + face + ")"));
    }

    // Adds one row per language and slot, such as "German StepLabel2". The slot index is stored
    // instead of the struct because a column type must be known to Qt's meta-type system.
    void textFitsItsControl_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("slot");
        for (const char* language : Languages)
            for (int i = 0; i < int(std::size(Slots)); ++i)
                QTest::addRow("%s %s", language, Slots[i].control) << QString(language) << i;
    }

    void textFitsItsControl() {
        QFETCH(QString, language);
        QFETCH(int, slot);
        const Slot& s = Slots[slot];
        // toUtf8 turns the language back into the char base name that LanguagePath expects.
        const IniFile file = OpenIniFile(LanguagePath(language.toUtf8().constData()));
        // The sentinel is compared by value, so a missing key fails with its section and key named
        // and is never measured.
        const std::string missing = "\x01missing";
        const std::string value = ReadString(file, s.section, s.key, missing);
        QVERIFY2(value != missing, qPrintable(QString("%1/%2 is missing").arg(s.section, s.key)));
        // The value is decoded from the file as UTF-8. In Form3.VersionLabel, for example, the
        // translated Version is measured with " 3.0" appended.
        const QString text = QString(s.prefix) + QString::fromUtf8(value.c_str()) + s.suffix;

        QFont font(s.family);
        font.setPixelSize(s.pixelSize);
        font.setBold(s.bold);
        const QFontMetrics fm(font);
        // For height 0, the text is one unbroken line, so its full horizontal advance must not
        // exceed the width.
        if (s.height == 0) {
            const int w = fm.horizontalAdvance(text);
            QVERIFY2(w <= s.width, qPrintable(QString("\"%1\" is %2 px wide, room for %3").arg(text).arg(w).arg(s.width)));
        } else {
            // The text is laid out at the slot width inside a very tall rectangle, so height never
            // limits it, and then both dimensions are checked. A single word wider than the slot
            // makes the width too large.
            const QRect r = fm.boundingRect(QRect(0, 0, s.width, 10000), Qt::TextWordWrap | Qt::AlignHCenter, text);
            QVERIFY2(r.width() <= s.width && r.height() <= s.height,
                     qPrintable(QString("\"%1\" needs %2 x %3 px, room for %4 x %5")
                                    .arg(text)
                                    .arg(r.width())
                                    .arg(r.height())
                                    .arg(s.width)
                                    .arg(s.height)));
        }
    }
};

// Generates main() for this object; the moc include supplies the Q_OBJECT code for a class defined
// inside a .cpp file.
QTEST_MAIN(LanguageFitTest)
#include "language_fit_qtest.moc"
