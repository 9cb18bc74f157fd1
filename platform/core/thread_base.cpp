#include "platform/core/thread_base.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

namespace {

// The wake-up is installed once by the program before its first thread runs;
// the mutex only keeps a late change from tearing a concurrent read.
std::mutex wakeMutex;
MainThreadWakeUp wakeUp;

MainThreadWakeUp CurrentWakeUp() {
    std::lock_guard<std::mutex> lock(wakeMutex);
    return wakeUp;
}

}  // namespace

void SetMainThreadWakeUp(MainThreadWakeUp wake) {
    std::lock_guard<std::mutex> lock(wakeMutex);
    wakeUp = std::move(wake);
}

struct ThreadBase::CallQueue {
    struct Call {
        const std::function<void()>* fn = nullptr;
        bool done = false;
        std::exception_ptr error;
    };

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Call*> calls;
    bool finished = false;

    // Runs the queued calls one by one, each outside the lock so that a call
    // may itself block (a modal dialog) or queue more work.
    int Drain() {
        int ran = 0;
        for (;;) {
            Call* call = nullptr;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (calls.empty()) return ran;
                call = calls.front();
                calls.pop_front();
            }
            std::exception_ptr error;
            try {
                (*call->fn)();
            } catch (...) {
                error = std::current_exception();
            }
            {
                std::lock_guard<std::mutex> lock(mutex);
                call->error = std::move(error);
                call->done = true;
            }
            changed.notify_all();
            ++ran;
        }
    }
};

ThreadBase::ThreadBase() : queue_(std::make_shared<CallQueue>()), mainThread_(std::this_thread::get_id()) {}

ThreadBase::~ThreadBase() {
    if (thread_.joinable()) WaitFor();
}

void ThreadBase::Start() {
    if (thread_.joinable()) return;
    thread_ = std::thread([this] { Run(); });
}

void ThreadBase::Run() {
    try {
        Execute();
    } catch (...) {
        fatal_ = std::current_exception();
    }
    {
        std::lock_guard<std::mutex> lock(queue_->mutex);
        queue_->finished = true;
    }
    queue_->changed.notify_all();
}

bool ThreadBase::Finished() const {
    std::lock_guard<std::mutex> lock(queue_->mutex);
    return queue_->finished;
}

void ThreadBase::WaitFor() {
    if (!thread_.joinable()) return;
    if (std::this_thread::get_id() == thread_.get_id()) return;  // the body cannot wait for itself
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(queue_->mutex);
            queue_->changed.wait(lock, [&] { return queue_->finished || !queue_->calls.empty(); });
            if (queue_->finished && queue_->calls.empty()) break;
        }
        queue_->Drain();
    }
    thread_.join();
}

int ThreadBase::ProcessSynchronizeQueue() { return queue_->Drain(); }

void ThreadBase::Synchronize(const std::function<void()>& fn) {
    if (std::this_thread::get_id() == mainThread_) {
        fn();
        return;
    }
    CallQueue::Call call;
    call.fn = &fn;
    {
        std::lock_guard<std::mutex> lock(queue_->mutex);
        queue_->calls.push_back(&call);
    }
    queue_->changed.notify_all();
    if (MainThreadWakeUp wake = CurrentWakeUp()) {
        // The queue may be gone when a late wake-up arrives: then there is
        // nothing left to run.
        std::weak_ptr<CallQueue> weak = queue_;
        wake([weak] {
            if (auto queue = weak.lock()) queue->Drain();
        });
    }
    std::unique_lock<std::mutex> lock(queue_->mutex);
    queue_->changed.wait(lock, [&] { return call.done; });
    if (call.error) std::rethrow_exception(call.error);
}
