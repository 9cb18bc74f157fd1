// The main window's link to the program's one worker thread.
#include "app/worker_link.h"
#include "client/worker.h"

namespace {

class ProgramWorkerLink : public WorkerLink {
public:
    void StartWorker(std::function<void(int)> callBack) override { ::StartWorker(std::move(callBack)); }
    void PostProbe() override {
        if (Worker) Worker->PostProbe();
    }
    void StopWorker() override {
        if (Worker) ::StopWorker();
    }
};

}  // namespace

std::unique_ptr<WorkerLink> MakeProgramWorkerLink() { return std::make_unique<ProgramWorkerLink>(); }
