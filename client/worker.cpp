#include "client/worker.h"

#include <chrono>
#include <thread>
#include <utility>

#include "client/recognition_protocol.h"
#include "netutil/helpers.h"
#include "platform/core/file_places.h"

TThPhAss* Worker = nullptr;

namespace {

// How long a post waits at most for the worker to take its command, how
// long the destructor sleeps after posting wcQuit, and the idle worker's
// pause.
constexpr int PostWaitMs = 100;
constexpr int QuitSleepMs = 100;
constexpr int IdleSleepMs = 100;

WorkerSeams Completed(WorkerSeams seams) {
    if (!seams.Probe) seams.Probe = [](TThPhAss& w) { Probe(w); };
    if (!seams.Submit) seams.Submit = [](TThPhAss& w) { Submit(w); };
    if (!seams.Sleep) seams.Sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    return seams;
}

using Clock = std::chrono::steady_clock;

}  // namespace

TThPhAss::TThPhAss(WorkerEventHandler handler) : TThPhAss(std::move(handler), WorkerSeams{}) {}

TThPhAss::TThPhAss(WorkerEventHandler handler, WorkerSeams seams)
    : UserPictureFile(WorkingFile("0.jpg")),
      StarPictureFile1(WorkingFile("1.jpg")),
      StarPictureFile2(WorkingFile("2.jpg")),
      StarPictureFile3(WorkingFile("3.jpg")),
      EventHandler(std::move(handler)),
      seams_(Completed(std::move(seams))) {
    if (!seams_.IdleWait)
        seams_.IdleWait = [this](int ms) { (void)posted_.try_acquire_for(std::chrono::milliseconds(ms)); };
    Start();
}

TThPhAss::~TThPhAss() {
    Command.store(wcQuit, std::memory_order_release);
    posted_.release();
    Sleep(QuitSleepMs);
    Terminate();
    WaitFor();
    delete pending_.exchange(nullptr, std::memory_order_acquire);
}

void TThPhAss::PostProbe() { Post(wcProbe); }

void TThPhAss::Post(std::int32_t command) {
    // A take signalled for an earlier post is stale; the word itself tells
    // whether this one has been taken.
    while (taken_.try_acquire()) {
    }
    Command.store(command, std::memory_order_release);
    posted_.release();
    const auto giveUp = Clock::now() + std::chrono::milliseconds(PostWaitMs);
    while (Command.load(std::memory_order_acquire) == command && Clock::now() < giveUp)
        (void)taken_.try_acquire_until(giveUp);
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
    Post(wcSubmit);
    return SubmissionId;
}

void TThPhAss::AbortExchange() {
    aborted_.store(true, std::memory_order_release);
    Client.Cancel();
}

std::int32_t TThPhAss::TakeCommand() {
    const std::int32_t command = Command.exchange(wcNone, std::memory_order_acq_rel);
    if (command != wcNone) taken_.release();
    return command;
}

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
            seams_.IdleWait(IdleSleepMs);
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
