// The main window's link to the program's one worker thread.
#include "app/worker_link.h"
#include "client/worker.h"

namespace {

// Forwards the WorkerLink calls to the global Worker. Every call but StartWorker checks Worker
// first: with none, setters and posts do nothing, PostSubmit and EventSubmissionId give 0, and the
// texts are empty.
class ProgramWorkerLink : public WorkerLink {
public:
    // The :: prefix calls the free StartWorker, not this override, which would call itself.
    void StartWorker(std::function<void(int)> callBack) override { ::StartWorker(std::move(callBack)); }
    void PostProbe() override {
        if (Worker) Worker->PostProbe();
    }
    void SetRequest(const WorkerRequest& r) override {
        if (!Worker) return;
        Worker->RightEyeX = r.RightEyeX;
        Worker->RightEyeY = r.RightEyeY;
        Worker->LeftEyeX = r.LeftEyeX;
        Worker->LeftEyeY = r.LeftEyeY;
        Worker->PhotoPath = r.PhotoPath;
        Worker->Gender = r.Gender;
    }
    int PostSubmit() override { return Worker ? Worker->PostSubmit() : 0; }
    int EventSubmissionId() const override { return Worker ? Worker->EventSubmissionId : 0; }
    std::string StarName(int n) const override {
        if (!Worker) return {};
        // Look-alikes are numbered 1 to 3; any other n gives an empty name.
        switch (n) {
        case 1: return Worker->StarName1;
        case 2: return Worker->StarName2;
        case 3: return Worker->StarName3;
        default: return {};
        }
    }
    std::string ResultUrl() const override { return Worker ? Worker->ResultUrl : std::string(); }
    void AbortExchange() override {
        if (Worker) Worker->AbortExchange();
    }
    void StopWorker() override {
        // The free StopWorker is called only while a Worker exists.
        if (Worker) ::StopWorker();
    }
};

}  // namespace

std::unique_ptr<WorkerLink> MakeProgramWorkerLink() { return std::make_unique<ProgramWorkerLink>(); }
