#pragma once
// The worker thread: all network work of the program runs here.
//
// API summary (main thread unless marked otherwise)
//   StartWorker(callback)  starts the one worker; `Worker` points to it.
//                          callback(int event) runs on the main thread, one
//                          event at a time, while the worker waits for it.
//   Worker->PostProbe()    posts wcProbe; returns once the worker has taken
//                          it, after 100 ms at most.
//   Worker->PhotoPath, Gender, RightEyeX, RightEyeY, LeftEyeX, LeftEyeY
//                          write these, then:
//   Worker->PostSubmit()   posts wcSubmit with a copy of those fields taken
//                          now; gives the new submission number, also kept in
//                          Worker->SubmissionId; returns once the worker has
//                          taken it, after 100 ms at most.
//   Worker->AbortExchange()  ends the operation in flight at once: its
//                          network waits return, and it writes no file and
//                          raises no event from then on. For closing only.
//   StopWorker()           posts wcQuit, waits for the running operation to
//                          end (its events still reach the callback), frees
//                          the worker and sets `Worker` to nullptr.
//   In the callback:
//     Worker->EventCode          the event being delivered (WorkerEvent)
//     Worker->EventSubmissionId  number of the submission raising it; 0 for
//                                the start-up probe. Act only on events whose
//                                number equals the last PostSubmit's.
//     Worker->StarName1..3       set before weStar1..3
//     Worker->ResultUrl          set before weUploaded
//   The output fields are written on the main thread just before the event
//   that announces them, so reading them on the main thread is always safe.
//   Each submission starts by emptying the three star names, so a name the
//   page did not give reads empty.
//   Working files in the user's working folder (file_places.h): result.htm,
//   0.jpg, 1.jpg, 2.jpg, 3.jpg. Each submission starts by removing them; a
//   failed upload leaves none, and a folder that cannot be made fails it.
#include <atomic>
#include <cstdint>
#include <semaphore>
#include <functional>
#include <string>

#include "client/http_cli.h"
#include "platform/core/thread_base.h"

enum WorkerCommand : std::int32_t {
    wcNone = 0,
    wcQuit = 1,
    wcProbe = 2,
    wcSubmit = 3,
};

enum WorkerEvent : std::int32_t {
    weProbeOk = 1,
    weFailed = 2,
    weUploaded = 5,
    weUserPicture = 10,
    weStar1 = 11,
    weStar2 = 12,
    weStar3 = 13,
    weUserPictureSaved = 20,
    weStar1Saved = 21,
    weStar2Saved = 22,
    weStar3Saved = 23,
    weDone = 30,
};

using WorkerEventHandler = std::function<void(int)>;

// The input fields of one submission, copied when it is posted.
struct SubmitRequest {
    std::string PhotoPath;
    std::int32_t Gender = 0;
    std::int32_t RightEyeX = 0;
    std::int32_t RightEyeY = 0;
    std::int32_t LeftEyeX = 0;
    std::int32_t LeftEyeY = 0;
    int Id = 0;  // submission number
};

class TThPhAss;

// What the worker runs and how it sleeps; tests replace them.
struct WorkerSeams {
    std::function<void(TThPhAss&)> Probe;   // default: the recognition protocol's Probe
    std::function<void(TThPhAss&)> Submit;  // default: the recognition protocol's Submit
    std::function<void(int ms)> Sleep;      // default: sleeps the calling thread
    // The idle worker's pause between two looks at the command word; the
    // default ends early when a command is posted.
    std::function<void(int ms)> IdleWait;
};

class TThPhAss : public ThreadBase {
public:
    // Starts the thread at once. The picture paths are formed from the working folder now.
    explicit TThPhAss(WorkerEventHandler handler);
    TThPhAss(WorkerEventHandler handler, WorkerSeams seams);
    // Posts wcQuit (replacing a command not yet taken), sleeps 100 ms, then
    // waits for the thread while serving its events.
    ~TThPhAss() override;

    THttpCli Client;  // worker thread only
    // Input fields: main thread only; PostSubmit copies them.
    std::int32_t RightEyeX = 0;
    std::int32_t RightEyeY = 0;
    std::int32_t LeftEyeX = 0;
    std::int32_t LeftEyeY = 0;
    // Output fields: written on the main thread right before their event.
    std::string StarName1;
    std::string StarName2;
    std::string StarName3;
    std::string UserPictureFile;   // WorkingFile("0.jpg")
    std::string StarPictureFile1;  // WorkingFile("1.jpg")
    std::string StarPictureFile2;  // WorkingFile("2.jpg")
    std::string StarPictureFile3;  // WorkingFile("3.jpg")
    std::string ResultUrl;
    std::string PhotoPath;
    std::int32_t Gender = 0;
    WorkerEventHandler EventHandler;
    std::int32_t EventCode = 0;            // the event being delivered
    std::atomic<std::int32_t> Command{wcNone};

    int SubmissionId = 0;       // main thread: number of the last submission posted
    int EventSubmissionId = 0;  // number of the submission raising the current event
    SubmitRequest Request;      // worker thread: the submission being run

    void PostProbe();
    int PostSubmit();
    // Main thread: the operation in flight, and any later one, ends at its
    // next step without writing a file or raising an event; its network
    // waits return at once.
    void AbortExchange();
    // Worker thread: whether AbortExchange was called.
    bool ExchangeAborted() const { return aborted_.load(std::memory_order_acquire); }
    // The posted command, leaving wcNone in its place (one atomic exchange).
    std::int32_t TakeCommand();

    // Worker thread: runs `publish` (the output fields of this event) and then
    // the handler on the main thread; returns when both have returned there.
    void Notify(std::int32_t code, const std::function<void()>& publish = {});
    // Main thread: calls EventHandler with EventCode.
    void DoNotify();

    void Sleep(int ms) const { seams_.Sleep(ms); }

protected:
    void Execute() override;

private:
    SubmitRequest* TakePendingSubmission();
    // Stores the command and wakes an idle worker; then waits until the
    // worker has taken it, PostWaitMs at most, so that the next post cannot
    // replace it.
    void Post(std::int32_t command);

    WorkerSeams seams_;
    // The copy made by the last PostSubmit, until the worker takes it.
    std::atomic<SubmitRequest*> pending_{nullptr};
    std::atomic<bool> aborted_{false};
    std::counting_semaphore<> posted_{0};  // a command waits in the word
    std::counting_semaphore<> taken_{0};  // the worker took a command
    int runningId_ = 0;  // worker thread: submission number of the operation running
};

// The program's one worker, between StartWorker and StopWorker.
extern TThPhAss* Worker;

void StartWorker(WorkerEventHandler handler);
void StopWorker();
