// Every dialog shows the same texts with no language file as with the
// shipped English.ini: the built-in defaults and the English file are one text.
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <map>
#include <memory>

#include "dialog_test_support.h"
#include "dialogs/form2a.h"
#include "dialogs/form2b.h"
#include "dialogs/form3.h"
#include "dialogs/form4a.h"
#include "dialogs/form4b.h"
#include "settings/language.h"

using namespace dialogtest;

namespace {

const std::string kEnglishIni = std::string(VELMORA_BIN_DIR) + "/../generated/lang/English.ini";

// Every text a dialog shows once created and shown: its labels and the
// gender list, by control name.
std::map<QString, QString> ShownTexts(QWidget& form) {
    std::map<QString, QString> texts;
    for (QLabel* label : form.findChildren<QLabel*>())
        if (!label->objectName().isEmpty()) texts[form.objectName() + "." + label->objectName()] = label->text();
    for (QComboBox* box : form.findChildren<QComboBox*>())
        for (int i = 0; i < box->count(); ++i)
            texts[form.objectName() + "." + box->objectName() + QString::number(i)] = box->itemText(i);
    return texts;
}

std::map<QString, QString> AllDialogTexts() {
    TPhotoFields fields;
    std::vector<std::unique_ptr<TSkinForm>> forms;
    forms.push_back(std::make_unique<TForm2a>(nullptr));
    forms.push_back(std::make_unique<TForm2b>(nullptr, fields));
    forms.push_back(std::make_unique<TForm3>(nullptr));
    forms.push_back(std::make_unique<TForm4a>(nullptr));
    forms.push_back(std::make_unique<TForm4b>(nullptr));
    std::map<QString, QString> texts;
    for (auto& form : forms) {
        form->show();  // the preview reads its state texts when shown
        texts.merge(ShownTexts(*form));
        form->hide();
    }
    return texts;
}

}  // namespace

class BuiltinTextsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { UseProgramFonts(); }

    void defaultsAreTheEnglishFile() {
        ReleaseLanguageFile();
        const std::map<QString, QString> builtIn = AllDialogTexts();
        OpenLanguageFile(kEnglishIni);
        const std::map<QString, QString> english = AllDialogTexts();
        ReleaseLanguageFile();
        QVERIFY(builtIn.size() > 20);
        QCOMPARE(builtIn.size(), english.size());
        for (const auto& [control, text] : builtIn) {
            QVERIFY2(english.count(control), qPrintable(control));
            QVERIFY2(english.at(control) == text,
                     qPrintable(control + ": built in [" + text + "], English.ini [" + english.at(control) + "]"));
        }
        QCOMPARE(builtIn.at("Form3.LicenseLabel"), QStringLiteral("Freeware"));
    }
};

QTEST_MAIN(BuiltinTextsTest)
#include "builtin_texts_qtest.moc"
