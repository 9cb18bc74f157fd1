#pragma once
// How the main window reaches the worker thread: started with the window's
// CallBack during creation, asked for the start-up probe, stopped on close.
// Tests give the window a recording link instead of a thread on the network.
#include <functional>
#include <memory>

class WorkerLink {
public:
    virtual ~WorkerLink() = default;
    // Starts the network layer and the worker; events reach callBack on the
    // main thread.
    virtual void StartWorker(std::function<void(int)> callBack) = 0;
    virtual void PostProbe() = 0;
    // Tells the worker to quit, waits for it, shuts the network layer down.
    virtual void StopWorker() = 0;
};

// The program's worker (client/worker.h).
std::unique_ptr<WorkerLink> MakeProgramWorkerLink();
