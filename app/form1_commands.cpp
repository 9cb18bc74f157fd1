// The fifteen one-click commands: the logos and link buttons (web pages, the
// help file, the recommendation mail, the send-to-phone link), About,
// minimise and close. Refused commands do nothing and say nothing.
#include <QFileInfo>

#include "app/form1.h"
#include "app/help_file.h"
#include "app/help_window.h"
#include "app/link_texts.h"
#include "app/worker_link.h"
#include "build_settings.h"
#include "client/server_base_url.h"
#include "dialogs/form3.h"
#include "dialogs/form4a.h"
#include "netutil/helpers.h"
#include "platform/core/file_places.h"
#include "platform/ui/shell_open.h"
#include "settings/language.h"
#include "settings/main_texts.h"

namespace {

// Both addresses are fixed at build time; the link commands append page paths from link_texts to
// them.
const std::string kMakerSiteUrl = VELMORA_MAKER_SITE_URL;
const std::string kPhoneServiceUrl = VELMORA_PHONE_SERVICE_URL;

QString Text(const TextKey& key) { return QString::fromStdString(LangText(key)); }

}  // namespace

void TForm1::Logo1Click() { OpenInShell(kMakerSiteUrl + link_texts::VelmoraPage); }
// Logo2, Button2 and Button3 open pages on the address returned by ServerBaseUrl rather than on
// the maker's site.
void TForm1::Logo2Click() { OpenInShell(ServerBaseUrl()); }
void TForm1::Logo3Click() { OpenInShell(kMakerSiteUrl); }

void TForm1::Button1Click() { ShowHelp(true); }
void TForm1::Button2Click() { OpenInShell(ServerBaseUrl() + link_texts::StarGalleryPage); }
void TForm1::Button3Click() { OpenInShell(ServerBaseUrl() + link_texts::RealTimeResultsPage); }
void TForm1::Button4Click() { OpenInShell(kMakerSiteUrl); }
void TForm1::Button5Click() { OpenInShell(kMakerSiteUrl + link_texts::VelmoraPage); }
void TForm1::Button6Click() { OpenInShell(kMakerSiteUrl + link_texts::SupportPage); }
void TForm1::Button7Click() { ShowHelp(false); }

void TForm1::Button8Click() {
    // The mail's body and first three messages come from the loaded language's texts, and the
    // fourth message embeds the maker's host from the build.
    OpenInShell(link_texts::RecommendationMail(
        LangText(main_texts::LetterBody), LangText(main_texts::Message1), LangText(main_texts::Message2),
        LangText(main_texts::Message3), main_texts::Message4Text(main_texts::BuildMakerHost())));
}

void TForm1::Button9Click() {
    // Only a finished result can be sent, and never while a request runs.
    if (Busy || !ResultsReady) return;
    // The link hands the worker's ResultUrl to the phone service, so it names the result of the
    // last request that finished.
    OpenInShell(link_texts::SendToPhoneUrl(kPhoneServiceUrl, worker_->ResultUrl()));
}

void TForm1::ButtonClick(int n) {
    switch (n) {
    case 1: Button1Click(); break;
    case 2: Button2Click(); break;
    case 3: Button3Click(); break;
    case 4: Button4Click(); break;
    case 5: Button5Click(); break;
    case 6: Button6Click(); break;
    case 7: Button7Click(); break;
    case 8: Button8Click(); break;
    // Every number outside 1 to 8 falls to Button9, matching LinkButton's default.
    default: Button9Click(); break;
    }
}

void TForm1::InfoButtonClick() {
    // Until SetDialogs supplies Form3, the About button does nothing.
    if (dialogs_.Form3) dialogs_.Form3->ShowModal();
}

// The request, if one runs, goes on.
void TForm1::MinimizeButtonClick() { showMinimized(); }

// CloseForm refuses while a request runs.
void TForm1::CloseButtonClick() { close(); }

void TForm1::OpenInShell(const std::string& text) { shell_->Open(QString::fromStdString(text)); }

QString TForm1::HelpFilePath() const {
    // The language's own help file is tried first, then HelpFileName. For example, if the first is
    // missing but the second exists, the second path is returned.
    for (const std::string& name : {HelpFileNameFor(LanguageCode(Language)), std::string(HelpFileName)}) {
        const QString path = QString::fromStdString(DataFilePath(name));
        if (QFileInfo(path).isFile()) return path;
    }
    return QString();
}

void TForm1::ShowHelp(bool topic) {
    // Help is refused while a request runs. A missing file is reported through Form4a when that
    // dialog exists, and otherwise nothing is shown.
    if (Busy) return;
    const QString file = HelpFilePath();
    if (file.isEmpty()) {
        if (dialogs_.Form4a) dialogs_.Form4a->ShowMessage(Text(main_texts::HelpNotFound), Text(main_texts::Warning));
        return;
    }
    // A true topic opens the Quick Start context of the file (Button1); false opens its contents
    // (Button7).
    if (topic)
        HelpWindow().ShowTopic(file, QuickStartContext);
    else
        HelpWindow().ShowContents(file);
}

HelpViewer& TForm1::HelpWindow() {
    // The viewer is made on first use and kept in help_, so later calls reuse it; an injected
    // viewer is used as given.
    if (!help_) help_ = new THelpWindow(this);
    return *help_;
}
