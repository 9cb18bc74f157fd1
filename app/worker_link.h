#pragma once
// How the main window reaches the worker thread: started with the window's
// CallBack during creation, asked for the start-up probe, handed each
// request, read for its results, stopped on close. Tests give the window a
// recording link instead of a thread on the network.
#include <functional>
#include <memory>
#include <string>

// The input fields of one request, as the main window hands them over.
struct WorkerRequest {
    std::string PhotoPath;  // file name as the file system spells it
    int Gender = 0;
    int RightEyeX = 0;
    int RightEyeY = 0;
    int LeftEyeX = 0;
    int LeftEyeY = 0;
};

class WorkerLink {
public:
    virtual ~WorkerLink() = default;
    // Starts the network layer and the worker; events reach callBack on the
    // main thread.
    virtual void StartWorker(std::function<void(int)> callBack) = 0;
    virtual void PostProbe() = 0;
    // Writes the worker's input fields; the next PostSubmit takes them.
    virtual void SetRequest(const WorkerRequest& request) = 0;
    // Posts the request; gives its submission number (never 0).
    virtual int PostSubmit() = 0;
    // While an event is delivered: the number of the submission raising it,
    // 0 for the start-up probe.
    virtual int EventSubmissionId() const = 0;
    // Output fields: the names of look-alikes 1 to 3, the last result page.
    virtual std::string StarName(int n) const = 0;
    virtual std::string ResultUrl() const = 0;
    // Ends the worker's exchange in flight at once; it writes and reports
    // nothing more. Called on close, before StopWorker.
    virtual void AbortExchange() = 0;
    // Tells the worker to quit, waits for it, shuts the network layer down.
    virtual void StopWorker() = 0;
};

// The program's worker (client/worker.h).
std::unique_ptr<WorkerLink> MakeProgramWorkerLink();
