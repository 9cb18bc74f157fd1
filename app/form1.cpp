// The main window's life: creation, first activation, close.
#include "app/form1.h"

#include "app/image_open_dialog.h"
#include "app/worker_link.h"
#include "build_settings.h"
#include "netutil/helpers.h"
#include "platform/core/file_places.h"
#include "platform/ui/avi_player.h"
#include "platform/ui/shell_open.h"
#include "platform/ui/skin_controls.h"
#include "settings/language.h"
#include "settings/main_texts.h"
#include "settings/registry_step.h"

namespace {

QString Text(const TextKey& key) { return QString::fromStdString(LangText(key)); }

void SetToolTip(const SkinButton& b, const QString& tip) {
    b.A->setToolTip(tip);
    b.B->setToolTip(tip);
}

}  // namespace

TForm1::TForm1(const TForm1Setup& setup)
    : TSkinForm(nullptr, QStringLiteral("Form1"), 640, 413) {
    // The caption shows nowhere (no title bar) but names the window to the desktop.
    setWindowTitle(QStringLiteral(" Velmora"));
    setFont(SkinFont(QStringLiteral("MS Sans Serif"), 11));

    if (setup.Worker) {
        worker_ = setup.Worker;
    } else {
        ownedWorker_ = MakeProgramWorkerLink();
        worker_ = ownedWorker_.get();
    }
    if (setup.OpenDialog) {
        ImageOpenDialog = setup.OpenDialog;
    } else {
        ownedOpenDialog_ = std::make_unique<QtFileOpenDialog>();
        ImageOpenDialog = ownedOpenDialog_.get();
    }
    shell_ = setup.Shell ? setup.Shell : &DefaultShellOpener();
    help_ = setup.Help;

    CreateControls();
    WireHandlers();
    FinishSkin();
    setAcceptDrops(true);
    CreateForm(setup);
}

TForm1::~TForm1() {
    // A window destroyed without a close (tests, an aborted start) still
    // ends its worker before the window's CallBack goes away.
    if (workerRunning_) worker_->StopWorker();
}

void TForm1::SetDialogs(const TForm1Dialogs& dialogs) { dialogs_ = dialogs; }

void TForm1::CreateForm(const TForm1Setup& setup) {
    SetRoundedOutline(WndImage->width(), WndImage->height(), 9);

    const RegistryValues values =
        setup.ConfigHome.empty() ? RunRegistryStep(VELMORA_MAKER_SITE_URL)
                                 : RunRegistryStepIn(setup.ConfigHome, VELMORA_MAKER_SITE_URL);
    ShowLastWindow = values.ShowLastWindow;
    Language = values.Language;

    AppDir = setup.AppDir.empty() ? ExecutableFolder() : setup.AppDir;

    // Without a working folder the animation plays from the resource; the
    // request then fails with the usual message when the worker finds no
    // place for its files.
    introFile_ = MakeWorkingFolder() ? EnsureIntroAnimationFile(WorkingFolder()) : IntroFileState::NotWritable;

    OpenLanguageFile(DataFilePath(LanguageFileName(Language)));
    toolkitLanguage_ = std::make_unique<ToolkitLanguage>(QString::fromStdString(LanguageCode(Language)));

    SetStartTexts();

    worker_->StartWorker([this](int event) { CallBack(event); });
    workerRunning_ = true;
    worker_->PostProbe();
}

void TForm1::SetStartTexts() {
    const QString step = Text(main_texts::Step);
    StepLabel1->SetCaption(step + QStringLiteral(" 1"));
    StepLabel2->SetCaption(step + QStringLiteral(" 2"));
    StepLabel3->SetCaption(Text(main_texts::Results));
    PathLabel->setText(Text(main_texts::Choose));
    BrowseLabel->setText(Text(main_texts::Browse));
    RequirementLabel->setText(Text(main_texts::Requirements));
    StartLabel->setText(Text(main_texts::Start));
    TSkinLabel* tabs[9] = {Button1Label, Button2Label, Button3Label, Button4Label, Button5Label,
                           Button6Label, Button7Label, Button8Label, Button9Label};
    for (int i = 0; i < 9; ++i) tabs[i]->setText(Text(main_texts::Link[i]));
    SetToolTip(InfoButton(), Text(main_texts::AboutTip));
    SetToolTip(MinimizeButton(), Text(main_texts::MinimizeTip));
    SetToolTip(CloseButton(), Text(main_texts::CloseTip));
}

std::string TForm1::DataFilePath(const std::string& name) const { return DataFolderFor(AppDir) + "/" + name; }

void TForm1::WireHandlers() {
    WndImage->SetOnMouseMove([this](QPoint) { WndImageMouseMove(); });
    WireSkinButton(InfoButton(), [this] { InfoButtonClick(); }, [this] { InfoButtonMouseMove(); });
    WireSkinButton(MinimizeButton(), [this] { MinimizeButtonClick(); },
                   [this] { MinimizeButtonMouseMove(); });
    WireSkinButton(CloseButton(), [this] { CloseButtonClick(); }, [this] { CloseButtonMouseMove(); });
    WireSkinButton(Browse(), [this] { BrowseClick(); }, [this] { BrowseMouseMove(); });
    WireSkinButton(Requirement(), [this] { RequirementClick(); },
                   [this] { RequirementMouseMove(); });
    for (int n = 1; n <= 9; ++n)
        WireSkinButton(LinkButton(n), [this, n] { ButtonClick(n); }, [this, n] { ButtonMouseMove(n); });
    Logo1->OnClick = [this] { Logo1Click(); };
    Logo2->OnClick = [this] { Logo2Click(); };
    Logo3->OnClick = [this] { Logo3Click(); };
    StartA->OnClick = [this] { StartClick(); };
    StartB->OnClick = [this] { StartClick(); };
    StartLabel->OnClick = [this] { StartClick(); };
    connect(AviTimer1, &QTimer::timeout, this, &TForm1::AviTimer1Event);
    connect(AviTimer2, &QTimer::timeout, this, &TForm1::AviTimer2Event);
}

void TForm1::ActivateForm() {
    // Returning from a dialog, from another application or from the taskbar
    // runs nothing: only the first showing sets the window up.
    if (activated_) return;
    activated_ = true;
    Image1->SetPicture(Smile1->Picture());
    Image2->SetPicture(Smile2->Picture());
    Image3->SetPicture(Smile3->Picture());
    OpenAnimation();
    PhotoReady = false;
}

void TForm1::OpenAnimation() {
    animationFromResource_ = true;
    if (introFile_ != IntroFileState::NotWritable &&
        AviPlayer->openFile(QString::fromStdString(IntroAnimationPath(WorkingFolder())))) {
        animationFromResource_ = false;
        return;
    }
    // A file that could not be written, or one that is no playable movie,
    // is left as it is; the built-in animation plays instead, so a request
    // still sees the intro reach its end.
    AviPlayer->openBytes(IntroAnimationBytes());
}

void TForm1::CloseForm(bool& allow) {
    if (Busy) {
        allow = false;
        return;
    }
    if (workerRunning_) {
        // An exchange abandoned by Stop may wait on the network for tens of
        // seconds; the window must not hang on screen meanwhile.
        worker_->AbortExchange();
        worker_->StopWorker();
        workerRunning_ = false;
    }
    ReleaseLanguageFile();
}
