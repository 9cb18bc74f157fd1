// The program in each of its five languages, with the shipped language and
// help files: every caption inside the visible face of its button, the help
// and the toolkit's own file chooser in the user's language, and screenshots
// of every window a user meets (build/screenshots/lang-<code>-*.png).
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTextBrowser>
#include <QTreeView>

#include "app_fixture.h"
#include "app/help_file.h"
#include "app/help_window.h"
#include "settings/language.h"
#include "settings/main_texts.h"
#include "support_qt/screenshot.h"

using apptest::MainWindowFixture;

namespace {

struct LanguageRow {
    int setting;
    const char* file;
};
const LanguageRow kLanguages[] = {
    {1, "English"}, {2, "German"}, {3, "French"}, {4, "Italian"}, {5, "Spanish"},
};

// A caption may come no closer than this to the frame or ring around a face.
constexpr int kFaceMargin = 2;

std::string ShippedLanguageFile(const std::string& name) {
    return std::string(VELMORA_BIN_DIR) + "/../generated/lang/" + name + ".ini";
}
std::string ShippedHelpFile(const std::string& name) {
    return std::string(VELMORA_SOURCE_DIR) + "/app/help/" + name;
}

// The program as installed: all five language files and every help file
// beside it, the language chosen in the store.
void PrepareInstalledProgram(MainWindowFixture& fx, int language, bool withTranslatedHelp = true) {
    for (const LanguageRow& row : kLanguages)
        QVERIFY(testsupport::WriteFileBytes(fx.AppFolder.file(std::string(row.file) + ".ini"),
                                            testsupport::ReadFileBytes(ShippedLanguageFile(row.file))));
    for (const LanguageRow& row : kLanguages) {
        const std::string name = HelpFileNameFor(LanguageCode(row.setting));
        if (name != HelpFileName && !withTranslatedHelp) continue;
        QVERIFY(testsupport::WriteFileBytes(fx.AppFolder.file(name), testsupport::ReadFileBytes(ShippedHelpFile(name))));
    }
    apptest::WriteStoreLanguage(fx.ConfigHome.path(), language);
}

bool IsFace(QRgb pixel) {
    // Faces are white to light blue-grey; frames, rings and the see-through
    // surroundings are not.
    return qAlpha(pixel) == 255 && std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)}) >= 200;
}

// The caption is whole, and every row of its ink (as the label paints it) must lie inside the
// face of the picture under it, kFaceMargin px clear of its edge. The face is
// measured on the picture, row by row, outward from its middle. Empty when
// the caption fits; otherwise what crosses where.
QString InkOutsideFace(const QLabel* label, const TSkinPicture* picture) {
    // A caption the label cannot hold is cut at its edges, never painted
    // over them: whole lines (two at most on a tab) inside the label first.
    const QRect room = label->contentsRect();
    const int flags = int(label->alignment()) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
    const QRect needed = label->fontMetrics().boundingRect(room, flags, label->text());
    if (!room.contains(needed))
        return QStringLiteral("needs %1 x %2 px, the label holds %3 x %4")
            .arg(needed.width()).arg(needed.height()).arg(room.width()).arg(room.height());
    QImage ink(label->size(), QImage::Format_ARGB32_Premultiplied);
    ink.fill(Qt::transparent);
    const_cast<QLabel*>(label)->render(&ink, QPoint(), QRegion(), QWidget::DrawChildren);
    const QImage face = picture->Picture().toImage().convertToFormat(QImage::Format_ARGB32);
    const QPoint offset = label->pos() - picture->pos();
    bool anyInk = false;
    for (int y = 0; y < ink.height(); ++y) {
        int first = -1, last = -1;
        for (int x = 0; x < ink.width(); ++x) {
            if (qAlpha(ink.pixel(x, y)) < 64) continue;
            if (first < 0) first = x;
            last = x;
        }
        if (first < 0) continue;
        anyInk = true;
        const int row = y + offset.y();
        const int middle = face.width() / 2;
        if (row < 0 || row >= face.height() || !IsFace(face.pixel(middle, row)))
            return QStringLiteral("ink on row %1, outside the face").arg(row);
        int left = middle, right = middle;
        while (left > 0 && IsFace(face.pixel(left - 1, row))) --left;
        while (right + 1 < face.width() && IsFace(face.pixel(right + 1, row))) ++right;
        const int inkLeft = first + offset.x(), inkRight = last + offset.x();
        if (inkLeft < left + kFaceMargin || inkRight > right - kFaceMargin)
            return QStringLiteral("row %1: ink %2..%3, face %4..%5").arg(row).arg(inkLeft).arg(inkRight).arg(left).arg(right);
    }
    return anyInk ? QString() : QStringLiteral("no ink at all");
}

struct CaptionOnButton {
    QString name;
    QLabel* label;
    TSkinPicture* a;
    TSkinPicture* b;
    QString text;  // empty: as the window set it
};

std::vector<CaptionOnButton> EveryCaption(VelmoraWindows& w) {
    TForm1& f = *w.Form1;
    const QString start = QString::fromStdString(LangText(main_texts::Start));
    const QString stop = QString::fromStdString(LangText(main_texts::Stop));
    std::vector<CaptionOnButton> all = {
        {"Start", f.StartLabel, f.StartA, f.StartB, start},
        {"Stop", f.StartLabel, f.StartA, f.StartB, stop},
        {"Browse", f.BrowseLabel, f.BrowseA, f.BrowseB, {}},
        {"Requirement", f.RequirementLabel, f.RequirementA, f.RequirementB, {}},
        {"Form2a.Close", w.Form2a->Button1Label, w.Form2a->Button1A, w.Form2a->Button1B, {}},
        {"Form2b.Cancel", w.Form2b->Button1Label, w.Form2b->Button1A, w.Form2b->Button1B,
         QString::fromStdString(LangText("Button", "Cancel", "Cancel"))},
        {"Form2b.Ok", w.Form2b->Button1Label, w.Form2b->Button1A, w.Form2b->Button1B,
         QString::fromStdString(LangText("Button", "Ok", "Ok"))},
        {"Form3.Close", w.Form3->Button1Label, w.Form3->Button1A, w.Form3->Button1B, {}},
        {"Form4a.Ok", w.Form4a->Button1Label, w.Form4a->CloseButtonA, w.Form4a->CloseButtonB, {}},
        {"Form4b.Yes", w.Form4b->YesButtonLabel, w.Form4b->YesButtonA, w.Form4b->YesButtonB, {}},
        {"Form4b.No", w.Form4b->NoButtonLabel, w.Form4b->NoButtonA, w.Form4b->NoButtonB, {}},
    };
    for (int n = 1; n <= 9; ++n) {
        const QString tab = QStringLiteral("Button%1").arg(n);
        all.push_back({tab, f.findChild<QLabel*>(tab + QStringLiteral("Label")),
                       f.findChild<TSkinPicture*>(tab + QLatin1Char('A')),
                       f.findChild<TSkinPicture*>(tab + QLatin1Char('B')), {}});
    }
    return all;
}

// The file chooser's list: every shown column at least as wide as its
// heading and its widest cell, and all of them inside the visible list.
QString ColumnsCut(QFileDialog& dialog) {
    auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!list) return QStringLiteral("no file list");
    QHeaderView* header = list->header();
    const QFontMetrics cells(list->font());
    const QFontMetrics headings(header->font());
    const QAbstractItemModel* model = list->model();
    const QModelIndex root = list->rootIndex();
    int total = 0;
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c)) continue;
        int need = headings.horizontalAdvance(model->headerData(c, Qt::Horizontal).toString());
        for (int r = 0; r < model->rowCount(root); ++r) {
            int cell = cells.horizontalAdvance(model->index(r, c, root).data().toString());
            if (c == 0) cell += list->iconSize().width() + list->indentation();
            need = std::max(need, cell);
        }
        if (header->sectionSize(c) < need)
            return QStringLiteral("column %1 is %2 px, needs %3").arg(c).arg(header->sectionSize(c)).arg(need);
        total += header->sectionSize(c);
    }
    if (total > list->viewport()->width())
        return QStringLiteral("columns take %1 px, the list shows %2").arg(total).arg(list->viewport()->width());
    return QString();
}

// The places beside the list show their names whole.
QString PlacesCut(QFileDialog& dialog) {
    auto* places = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
    if (!places) return QStringLiteral("no places list");
    for (int r = 0; r < places->model()->rowCount(); ++r) {
        const QModelIndex place = places->model()->index(r, 0);
        const QRect shown = places->visualRect(place);
        const int need = places->iconSize().width() + places->fontMetrics().horizontalAdvance(place.data().toString());
        if (need > places->viewport()->width() || shown.right() > places->viewport()->width())
            return QStringLiteral("\"%1\" needs %2 px, the places list shows %3")
                .arg(place.data().toString()).arg(need).arg(places->viewport()->width());
    }
    return QString();
}

QString Code(int language) { return QString::fromStdString(LanguageCode(language)); }

}  // namespace

class LanguagesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { InstallFontSubstitutions(); }

    void everyCaptionLiesInsideItsButtonsFace_data() {
        QTest::addColumn<int>("language");
        for (const LanguageRow& row : kLanguages) QTest::newRow(row.file) << row.setting;
    }
    void everyCaptionLiesInsideItsButtonsFace() {
        QFETCH(int, language);
        MainWindowFixture fx;
        PrepareInstalledProgram(fx, language);
        fx.Create();
        QStringList crossing;
        for (const CaptionOnButton& c : EveryCaption(fx.Windows)) {
            QVERIFY2(c.label && c.a && c.b, qPrintable(c.name));
            if (!c.text.isEmpty()) c.label->setText(c.text);
            for (const TSkinPicture* picture : {c.a, c.b}) {
                const QString fault = InkOutsideFace(c.label, picture);
                if (!fault.isEmpty())
                    crossing << QStringLiteral("%1 \"%2\" on %3: %4")
                                    .arg(c.name, c.label->text(), picture->objectName(), fault);
            }
        }
        QVERIFY2(crossing.isEmpty(), qPrintable(crossing.join(QStringLiteral("\n"))));
    }

    // A caption wider than the face is caught, on the ring and on the frame.
    void aCaptionOverTheRingOrFrameIsCaught() {
        MainWindowFixture fx;
        fx.Create();
        TForm1& f = fx.Form();
        f.StartLabel->setText(QStringLiteral("Démarrer"));
        QVERIFY(!InkOutsideFace(f.StartLabel, f.StartB).isEmpty());
        f.Button3Label->setText(QStringLiteral("Sternengalerien"));
        QVERIFY(!InkOutsideFace(f.Button3Label, f.Button3A).isEmpty());
        f.Button3Label->setText(QStringLiteral("Star Gallery"));
        QCOMPARE(InkOutsideFace(f.Button3Label, f.Button3A), QString());
    }

    void tooltipsComeFromTheLanguageFile() {
        MainWindowFixture fx;
        PrepareInstalledProgram(fx, 2);
        fx.Create();
        TForm1& f = fx.Form();
        QCOMPARE(f.InfoButtonA->toolTip(), QString::fromUtf8("Über Velmora"));
        QCOMPARE(f.MinimizeButtonB->toolTip(), QStringLiteral("Minimieren"));
        QCOMPARE(f.CloseButtonA->toolTip(), QString::fromUtf8("Schließen"));
    }

    void helpFileFollowsTheLanguage_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("translationPresent");
        QTest::addColumn<QString>("shown");
        QTest::newRow("English") << 1 << true << "Velmora.hlp";
        QTest::newRow("German") << 2 << true << "Velmora.de.hlp";
        QTest::newRow("Spanish") << 5 << true << "Velmora.es.hlp";
        QTest::newRow("Italian without its file: English") << 4 << false << "Velmora.hlp";
        QTest::newRow("out of range: English") << 9 << true << "Velmora.hlp";
    }
    void helpFileFollowsTheLanguage() {
        QFETCH(int, language);
        QFETCH(bool, translationPresent);
        QFETCH(QString, shown);
        MainWindowFixture fx;
        PrepareInstalledProgram(fx, language, translationPresent);
        fx.Create();
        fx.Form().Button1Click();
        fx.Form().Button7Click();
        const QString file = QString::fromStdString(fx.AppFolder.file(shown.toStdString()));
        QCOMPARE(fx.Help.Shown, QStringList({QStringLiteral("topic 555 ") + file, QStringLiteral("contents ") + file}));
    }

    // Screenshots of what a user of each language meets, with the checks
    // that need the live windows: the help and the file chooser speak the
    // language, the file type line shows its description once and the file
    // list its columns whole.
    void everyWindowInTheLanguage_data() { everyCaptionLiesInsideItsButtonsFace_data(); }
    void everyWindowInTheLanguage() {
        QFETCH(int, language);
        const QString prefix = QStringLiteral("lang-") + Code(language) + QLatin1Char('-');
        MainWindowFixture fx;
        fx.RealHelp = true;
        PrepareInstalledProgram(fx, language);
        fx.Create();
        QVERIFY(fx.Show());
        TForm1& f = fx.Form();
        apptest::HoldRequestTimers(f);
        QVERIFY(!testsupport::SaveScreenshot(&f, prefix + QStringLiteral("main-idle")).isEmpty());

        // The preview, one eye marked.
        const std::string photo = fx.AppFolder.file("me.jpg");
        QVERIFY(apptest::WritePortraitJpeg(photo, 320, 240));
        TForm2b* preview = fx.Windows.Form2b;
        QString previewShot;
        apptest::WhenShown marking(preview, [&] {
            QTest::mouseClick(preview->PaintBox, Qt::LeftButton, {},
                              QPoint(preview->PhotoLeft() + 131, preview->PhotoTop() + 107));
            previewShot = testsupport::SaveScreenshot(preview, prefix + QStringLiteral("preview"));
            QTest::mouseClick(preview->PaintBox, Qt::LeftButton, {},
                              QPoint(preview->PhotoLeft() + 189, preview->PhotoTop() + 107));
            apptest::ClickControl(preview->Button1Label);
        });
        fx.OpenDialog.Answers.push_back(QString::fromStdString(photo));
        apptest::ClickControl(f.BrowseLabel);
        QVERIFY(marking.Ran());
        QVERIFY(!previewShot.isEmpty());
        QVERIFY(f.PhotoReady);

        // Busy: the intro over, the faces waiting, the caption reading Stop.
        f.StartClick();
        apptest::EndIntro(f);
        apptest::TickWaiting(f);
        QVERIFY(f.Busy);
        QCOMPARE(f.StartLabel->text(), QString::fromStdString(LangText(main_texts::Stop)));
        QVERIFY(!testsupport::SaveScreenshot(&f, prefix + QStringLiteral("main-busy")).isEmpty());
        f.StartClick();  // Stop
        QVERIFY(!f.Busy);

        // The help window at the Quick Start Guide, in the language.
        f.Button1Click();
        auto* help = f.findChild<THelpWindow*>(QStringLiteral("HelpWindow"));
        QVERIFY(help && help->isVisible());
        QCOMPARE(help->ShownContext(), QuickStartContext);
        const QString guide = QString::fromStdString(LangText(main_texts::Link[0])).trimmed();
        QVERIFY2(help->HelpText->toPlainText().startsWith(guide), qPrintable(help->HelpText->toPlainText().left(80)));
        const QString allTopics = QString::fromStdString(LangText(main_texts::HelpAllTopics));
        QVERIFY(help->HelpText->toPlainText().contains(allTopics));
        QCOMPARE(help->windowTitle(), QString::fromStdString(LangText(main_texts::HelpTitle)));
        QVERIFY(!testsupport::SaveScreenshot(help, prefix + QStringLiteral("help")).isEmpty());
        help->close();

        // The toolkit's own file chooser, on a folder with a few photos.
        testsupport::TempDir photos;
        QDir(QString::fromStdString(photos.path())).mkdir(QStringLiteral("Holidays"));
        for (const char* name : {"portrait.jpg", "Passport photo.JPEG", "notes.txt"})
            QVERIFY(testsupport::WriteFileBytes(photos.file(name), "x"));
        ImageFileDialog chooser(&f);
        chooser.setDirectory(QString::fromStdString(photos.path()));
        chooser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chooser));
        auto* list = chooser.findChild<QTreeView*>(QStringLiteral("treeView"));
        QVERIFY(list);
        QTRY_COMPARE(list->model()->rowCount(list->rootIndex()), 3);  // the text file is filtered out
        QVERIFY(!testsupport::SaveScreenshot(&chooser, prefix + QStringLiteral("file-chooser")).isEmpty());
        QCOMPARE(ColumnsCut(chooser), QString());
        QCOMPARE(PlacesCut(chooser), QString());
        const QModelIndexList folder =
            list->model()->match(list->model()->index(0, 0, list->rootIndex()), Qt::DisplayRole, QStringLiteral("Holidays"));
        QCOMPARE(folder.size(), 1);
        if (language != 1) QVERIFY(folder[0].siblingAtColumn(2).data().toString().compare(QStringLiteral("Folder"), Qt::CaseInsensitive));
        auto* types = chooser.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        QVERIFY(types);
        QCOMPARE(types->currentText(), QString::fromLatin1(ImageFilterDescription));
        auto* lookIn = chooser.findChild<QLabel*>(QStringLiteral("lookInLabel"));
        auto* buttons = chooser.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QVERIFY(lookIn && buttons && buttons->button(QDialogButtonBox::Cancel));
        const bool english = language == 1;
        QCOMPARE(lookIn->text() == QStringLiteral("Look in:"), english);
        QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text() == QStringLiteral("Cancel"), english);
        chooser.close();
    }
};

QTEST_MAIN(LanguagesTest)
#include "languages_qtest.moc"
