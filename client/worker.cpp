#include "client/worker.h"

#include <chrono>
#include <thread>
#include <utility>

#include "client/recognition_protocol.h"
#include "netutil/helpers.h"
#include "platform/core/file_places.h"

TThPhAss* Worker = nullptr;

namespace {

// How long the main thread sleeps after posting, and the worker when idle.
constexpr int PostSleepMs = 100;
constexpr int IdleSleepMs = 100;

WorkerSeams Completed(WorkerSeams seams) {
    if (!seams.Probe) seams.Probe = [](TThPhAss& w) { Probe(w); };
    if (!seams.Submit) seams.Submit = [](TThPhAss& w) { Submit(w); };
    if (!seams.Sleep) seams.Sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    return seams;
}

}  // namespace

TThPhAss::TThPhAss(WorkerEventHandler handler) : TThPhAss(std::move(handler), WorkerSeams{}) {}

TThPhAss::TThPhAss(WorkerEventHandler handler, WorkerSeams seams)
    : UserPictureFile(WorkingFile("0.jpg")),
      StarPictureFile1(WorkingFile("1.jpg")),
      StarPictureFile2(WorkingFile("2.jpg")),
      StarPictureFile3(WorkingFile("3.jpg")),
      EventHandler(std::move(handler)),
      seams_(Completed(std::move(seams))) {
    Start();
}

TThPhAss::~TThPhAss() {
    Command.store(wcQuit, std::memory_order_release);
    Sleep(PostSleepMs);
    Terminate();
    WaitFor();
    delete pending_.exchange(nullptr, std::memory_order_acquire);
}

void TThPhAss::PostProbe() {
    Command.store(wcProbe, std::memory_order_release);
    Sleep(PostSleepMs);
}

int TThPhAss::PostSubmit() {
    auto* request = new SubmitRequest;
    request->PhotoPath = PhotoPath;
    request->Gender = Gender;
    request->RightEyeX = RightEyeX;
    request->RightEyeY = RightEyeY;
    request->LeftEyeX = LeftEyeX;
    request->LeftEyeY = LeftEyeY;
    request->Id = ++SubmissionId;
    // A submission not yet taken is replaced, as its command word is.
    delete pending_.exchange(request, std::memory_order_acq_rel);
    Command.store(wcSubmit, std::memory_order_release);
    Sleep(PostSleepMs);
    return SubmissionId;
}

void TThPhAss::AbortExchange() {
    aborted_.store(true, std::memory_order_release);
    Client.Cancel();
}

std::int32_t TThPhAss::TakeCommand() { return Command.exchange(wcNone, std::memory_order_acq_rel); }

SubmitRequest* TThPhAss::TakePendingSubmission() { return pending_.exchange(nullptr, std::memory_order_acq_rel); }

void TThPhAss::Notify(std::int32_t code, const std::function<void()>& publish) {
    if (ExchangeAborted()) return;
    const int submission = runningId_;
    Synchronize([&] {
        EventCode = code;
        EventSubmissionId = submission;
        if (publish) publish();
        DoNotify();
    });
}

void TThPhAss::DoNotify() {
    if (EventHandler) EventHandler(EventCode);
}

void TThPhAss::Execute() {
    for (;;) {
        const std::int32_t command = TakeCommand();
        if (command == wcQuit) break;
        switch (command) {
        case wcNone:
            Sleep(IdleSleepMs);
            break;
        case wcProbe:
            runningId_ = 0;
            seams_.Probe(*this);
            break;
        case wcSubmit:
            // The word may outlive its submission when a later post replaced
            // the copy first: then there is nothing left to run.
            if (SubmitRequest* request = TakePendingSubmission()) {
                Request = std::move(*request);
                delete request;
                runningId_ = Request.Id;
                // Names of an earlier page must never pass for this one's.
                Synchronize([this] {
                    StarName1.clear();
                    StarName2.clear();
                    StarName3.clear();
                });
                seams_.Submit(*this);
            }
            break;
        default:
            break;  // an unknown command is taken and ignored
        }
        std::this_thread::yield();
    }
}

void StartWorker(WorkerEventHandler handler) {
    StartupSockets();
    Worker = new TThPhAss(std::move(handler));
}

void StopWorker() {
    delete Worker;
    Worker = nullptr;
    CleanupSockets();
}
