#pragma once
// The main window: photo choice, Start, the results row, the link bar and the
// three caption buttons on a skinned, borderless 640 x 413 window.
#include <QTimer>
#include <memory>
#include <string>

#include "app/intro_animation_file.h"
#include "app/photo_thumbnails_ahead.h"
#include "app/result_pictures.h"
#include "dialogs/photo_fields.h"
#include "platform/ui/skin_button.h"
#include "platform/ui/skin_form.h"
#include "platform/ui/toolkit_language.h"

class AviPlayer;
class FileOpenDialog;
class HelpViewer;
class QMimeData;
class ShellOpener;
class TForm2a;
class TForm2b;
class TForm3;
class TForm4a;
class TForm4b;
class TSkinLabel;
class TSkinPicture;
class WorkerLink;

// Where the window finds its surroundings. The program leaves everything
// empty; tests inject their own folders and doubles. Pointers are not owned
// and must outlive the window.
struct TForm1Setup {
    std::string AppDir;      // empty: the folder of the running executable
    std::string ConfigHome;  // settings store root; empty: the user's ($XDG_CONFIG_HOME)
    WorkerLink* Worker = nullptr;                // null: the program's worker thread
    FileOpenDialog* OpenDialog = nullptr;        // null: the toolkit's file dialog
    ShellOpener* Shell = nullptr;                // null: the desktop's shell
    HelpViewer* Help = nullptr;                  // null: the program's help window
};

// The dialogs the main window shows; created after it, as its children.
struct TForm1Dialogs {
    TForm2a* Form2a = nullptr;  // photo requirements
    TForm2b* Form2b = nullptr;  // preview and eye marking
    TForm3* Form3 = nullptr;    // About
    TForm4a* Form4a = nullptr;  // information box
    TForm4b* Form4b = nullptr;  // confirmation box
};

class TForm1 : public TSkinForm, public TPhotoFields {
    Q_OBJECT
public:
    explicit TForm1(const TForm1Setup& setup = {});
    ~TForm1() override;

    void SetDialogs(const TForm1Dialogs& dialogs);

    // Values read by the registry step at creation.
    bool ShowLastWindow = true;
    int Language = 1;

    // State flags, main thread only.
    bool PhotoReady = false;       // a photo is chosen and both pupils are marked
    bool Busy = false;             // a request is in progress
    bool ResultsReady = false;     // the running request has its results
    bool CancelRequested = false;  // the running request is abandoned

    // The waiting faces: which boxes still cycle and the face each shows
    // (1 winking, 2 grinning, 3 smiling), and the ticks counted since the
    // results arrived.
    bool Cycling1 = false, Cycling2 = false, Cycling3 = false;
    int Face1 = 1, Face2 = 2, Face3 = 3;
    int RevealTicks = 0;

    // The pause between the 78 steps that unroll the photo's thumbnail at
    // Start; tests shorten it.
    int UnrollPauseMs = 10;

    // How upload.avi was found at creation, and whether the animation plays
    // from that file or, when it could not be written or opened, from the
    // program's own resource.
    IntroFileState IntroFile() const { return introFile_; }
    bool AnimationFromResource() const { return animationFromResource_; }

    // Controls, bottom to top.
    TSkinPicture* WndImage = nullptr;
    TSkinPicture *InfoButtonA = nullptr, *InfoButtonB = nullptr;
    TSkinPicture *MinimizeButtonA = nullptr, *MinimizeButtonB = nullptr;
    TSkinPicture *CloseButtonA = nullptr, *CloseButtonB = nullptr;
    TSkinPicture* Logo1 = nullptr;
    TSkinPicture* Logo2 = nullptr;
    TSkinPicture* Logo3 = nullptr;
    TSkinLabel* StepLabel1 = nullptr;
    TSkinLabel* StepLabel2 = nullptr;
    TSkinLabel* StepLabel3 = nullptr;
    TSkinLabel* PathLabel = nullptr;
    TSkinPicture *BrowseA = nullptr, *BrowseB = nullptr;
    TSkinLabel* BrowseLabel = nullptr;
    TSkinPicture *RequirementA = nullptr, *RequirementB = nullptr;
    TSkinLabel* RequirementLabel = nullptr;
    TSkinPicture* StartB = nullptr;
    TSkinPicture* StartA = nullptr;
    TSkinLabel* StartLabel = nullptr;
    TSkinPicture* Foto1 = nullptr;
    TSkinPicture* Foto2 = nullptr;
    TSkinLabel* Foto2Label = nullptr;
    TSkinPicture* ArrowImage = nullptr;
    TSkinPicture* Image1 = nullptr;
    TSkinPicture* Image2 = nullptr;
    TSkinPicture* Image3 = nullptr;
    TSkinLabel* Label1 = nullptr;
    TSkinLabel* Label2 = nullptr;
    TSkinLabel* Label3 = nullptr;
    TSkinPicture* Smile1 = nullptr;
    TSkinPicture* Smile2 = nullptr;
    TSkinPicture* Smile3 = nullptr;
    TSkinPicture *Button1A = nullptr, *Button1B = nullptr;
    TSkinLabel* Button1Label = nullptr;
    TSkinPicture *Button2A = nullptr, *Button2B = nullptr;
    TSkinLabel* Button2Label = nullptr;
    TSkinPicture *Button3A = nullptr, *Button3B = nullptr;
    TSkinLabel* Button3Label = nullptr;
    TSkinPicture *Button4A = nullptr, *Button4B = nullptr;
    TSkinLabel* Button4Label = nullptr;
    TSkinPicture *Button5A = nullptr, *Button5B = nullptr;
    TSkinLabel* Button5Label = nullptr;
    TSkinPicture *Button6A = nullptr, *Button6B = nullptr;
    TSkinLabel* Button6Label = nullptr;
    TSkinPicture *Button7A = nullptr, *Button7B = nullptr;
    TSkinLabel* Button7Label = nullptr;
    TSkinPicture *Button8A = nullptr, *Button8B = nullptr;
    TSkinLabel* Button8Label = nullptr;
    TSkinPicture *Button9A = nullptr, *Button9B = nullptr;
    TSkinLabel* Button9Label = nullptr;
    QWidget* AviPanel = nullptr;
    ::AviPlayer* AviPlayer = nullptr;  // plays into AviPanel; never visible itself
    FileOpenDialog* ImageOpenDialog = nullptr;
    QTimer* AviTimer1 = nullptr;
    QTimer* AviTimer2 = nullptr;

    // Handlers of the photo choice.
    void BrowseClick();
    void RequirementClick();
    // What Browse does once a file is chosen: the preview, then the marking
    // or the previous complete photo. Also the end of a photo dropped onto
    // the window (one local JPEG file, never while a request runs).
    void ChoosePhoto(const QString& file);

    // The request flow: Start (Stop while a request runs), the intro's timer,
    // the waiting and revealing timer, and the worker's events, delivered on
    // the main thread. Events count only while a request runs (Busy), after
    // its intro, and when they come from the submission posted last.
    void StartClick();
    void AviTimer1Event();
    void AviTimer2Event();
    void CallBack(int event);

    // The link buttons, logos and caption buttons.
    void Logo1Click();
    void Logo2Click();
    void Logo3Click();
    void Button1Click();  // Quick Start Guide: help topic 555
    void Button2Click();  // Star Gallery
    void Button3Click();  // Real Time Results
    void Button4Click();  // Free Games
    void Button5Click();  // Update
    void Button6Click();  // Support
    void Button7Click();  // Help: the help file from its start
    void Button8Click();  // Tell a Friend: the recommendation mail
    void Button9Click();  // Tapcast: the last result to the send-to-phone service
    void InfoButtonClick();
    void MinimizeButtonClick();
    void CloseButtonClick();

    // The submission number of the request posted last; 0 before any.
    int PostedSubmission() const { return postedSubmission_; }

protected:
    bool InDragZone(QPoint client) const override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void ActivateForm() override;
    void CloseForm(bool& allow) override;

private:
    bool AcceptsDrop(const QMimeData* data) const;
    void CreateControls();
    void CreateForm(const TForm1Setup& setup);
    void SetStartTexts();
    void WireHandlers();
    void OpenAnimation();

    // Skin behaviour.
    void HoverSkinButton(const SkinButton& button, bool isMinimize);
    void WndImageMouseMove();
    void InfoButtonMouseMove() { HoverSkinButton(InfoButton(), false); }
    void MinimizeButtonMouseMove() { HoverSkinButton(MinimizeButton(), true); }
    void CloseButtonMouseMove() { HoverSkinButton(CloseButton(), false); }
    void BrowseMouseMove() { HoverSkinButton(Browse(), false); }
    void RequirementMouseMove() { HoverSkinButton(Requirement(), false); }
    void ButtonMouseMove(int n) { HoverSkinButton(LinkButton(n), false); }

    SkinButton InfoButton() const { return {InfoButtonA, InfoButtonB, nullptr}; }
    SkinButton MinimizeButton() const { return {MinimizeButtonA, MinimizeButtonB, nullptr}; }
    SkinButton CloseButton() const { return {CloseButtonA, CloseButtonB, nullptr}; }
    SkinButton Browse() const { return {BrowseA, BrowseB, BrowseLabel}; }
    SkinButton Requirement() const { return {RequirementA, RequirementB, RequirementLabel}; }
    SkinButton LinkButton(int n) const;  // Button1 .. Button9

    // Request flow.
    bool IntroPlaying() const;
    bool IntroOver() const;
    void RestoreIdleDisplay();
    void RevealBox(int n);
    void EndRequest();
    void StepFaces();
    void ShowConnectionError();
    // The starting faces in the three boxes, names cleared.
    void ShowWaitingFaces();
    const QPixmap& WaitingFace(int face) const;

    // Commands.
    void ButtonClick(int n);
    void OpenInShell(const std::string& text);
    void ShowHelp(bool topic);
    HelpViewer& HelpWindow();
    // The help file of the user's language, or the English one when that
    // language has none; empty when neither exists.
    QString HelpFilePath() const;
    // Where the program's own read-only files (language files, help) lie.
    std::string DataFilePath(const std::string& name) const;

    // Photo choice.
    void ClearResultsDisplay();
    void HighlightStep(int step);  // 1, 2 or 3: that heading blue, the others grey
    // The blue Start picture and its caption on top: the button shows blue.
    void BringStartBToFront();

    std::unique_ptr<WorkerLink> ownedWorker_;
    std::unique_ptr<FileOpenDialog> ownedOpenDialog_;
    WorkerLink* worker_ = nullptr;
    ShellOpener* shell_ = nullptr;
    HelpViewer* help_ = nullptr;  // created at first use unless injected
    PhotoThumbnails photoThumbnails_;  // the photo of the running request, decoded once
    PhotoThumbnailsAhead thumbnailsAhead_;  // of the photo chosen last
    int postedSubmission_ = 0;
    TForm1Dialogs dialogs_;
    IntroFileState introFile_ = IntroFileState::NotWritable;
    bool animationFromResource_ = false;
    bool workerRunning_ = false;
    bool activated_ = false;
    // The toolkit's own texts (file chooser, standard buttons) in the
    // user's language; removed from the application with the window.
    std::unique_ptr<ToolkitLanguage> toolkitLanguage_;
};
