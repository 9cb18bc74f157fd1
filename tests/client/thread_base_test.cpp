// The thread base: calls that a thread hands to the main thread, and waiting
// for a thread's end while its calls keep being served.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/thread_base.h"

namespace {

// A thread whose body is a test's lambda.
class LambdaThread : public ThreadBase {
public:
    // The body gets the thread itself, so it can call Synchronize and Terminated.
    explicit LambdaThread(std::function<void(LambdaThread&)> body) : body_(std::move(body)) {}
    // Waiting here ends the thread before body_ and the test locals it references are destroyed.
    ~LambdaThread() override { WaitFor(); }

protected:
    void Execute() override { body_(*this); }

private:
    std::function<void(LambdaThread&)> body_;
};

// Restores "no wake-up installed" whatever a test does.
struct WakeUpGuard {
    // Installing an empty function counts as removing the wake-up.
    ~WakeUpGuard() { SetMainThreadWakeUp({}); }
};

TEST(ThreadBase, WaitForServesEveryCallOnTheMainThreadInOrder) {
    const auto mainId = std::this_thread::get_id();
    std::vector<std::string> log;  // touched only on the main thread
    std::vector<bool> sawEffectAfterReturn;
    LambdaThread thread([&](LambdaThread& self) {
        for (int i = 0; i < 3; ++i) {
            self.Synchronize([&, i] {
                log.push_back(std::to_string(i) + (std::this_thread::get_id() == mainId ? "main" : "other"));
            });
            // Synchronize returns only after the call has run.
            sawEffectAfterReturn.push_back(log.size() == static_cast<size_t>(i + 1));
        }
    });
    thread.Start();
    // Nothing else serves the queue here, so the three calls run inside WaitFor, on the main
    // thread.
    thread.WaitFor();
    EXPECT_TRUE(thread.Finished());
    EXPECT_EQ(log, (std::vector<std::string>{"0main", "1main", "2main"}));
    EXPECT_EQ(sawEffectAfterReturn, (std::vector<bool>{true, true, true}));
}

TEST(ThreadBase, PumpingTheQueueRunsCallsWhileTheThreadWaits) {
    std::atomic<int> stage{0};
    int ranOnMain = 0;
    LambdaThread thread([&](LambdaThread& self) {
        self.Synchronize([&] { ++ranOnMain; });
        stage = 1;
    });
    thread.Start();
    // Before WaitFor, this loop is the only thing running queued calls. The thread can pass
    // Synchronize only after ProcessSynchronizeQueue has run ++ranOnMain.
    while (stage.load() == 0) {
        thread.ProcessSynchronizeQueue();
        std::this_thread::yield();
    }
    EXPECT_EQ(ranOnMain, 1);
    thread.WaitFor();
}

TEST(ThreadBase, SynchronizeOnTheMainThreadRunsAtOnce) {
    // Never started: Synchronize is called from the main thread itself.
    LambdaThread thread([](LambdaThread&) {});
    bool ran = false;
    thread.Synchronize([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(ThreadBase, ExceptionOfTheCallComesOutInTheCallingThread) {
    std::string caught;
    LambdaThread thread([&](LambdaThread& self) {
        try {
            self.Synchronize([] { throw std::runtime_error("boom"); });
        } catch (const std::runtime_error& e) {
            caught = e.what();
        }
    });
    thread.Start();
    thread.WaitFor();
    EXPECT_EQ(caught, "boom");
    // The exception was caught in the body, so nothing counts as fatal.
    EXPECT_FALSE(thread.FatalException());
}

TEST(ThreadBase, ExceptionEscapingTheBodyIsKeptAndTheWaitEnds) {
    LambdaThread thread([](LambdaThread&) { throw std::logic_error("body"); });
    thread.Start();
    // The wait ends even though the body threw.
    thread.WaitFor();
    ASSERT_TRUE(thread.FatalException());
    EXPECT_THROW(std::rethrow_exception(thread.FatalException()), std::logic_error);
}

TEST(ThreadBase, InstalledWakeUpIsAskedToDrainOnTheMainThread) {
    WakeUpGuard guard;
    std::mutex m;
    std::vector<std::function<void()>> posted;
    // The wake-up receives a drain function that the event loop is expected to run later on the
    // main thread.
    SetMainThreadWakeUp([&](std::function<void()> drain) {
        std::lock_guard<std::mutex> lock(m);
        posted.push_back(std::move(drain));
    });
    std::atomic<bool> done{false};
    int ran = 0;
    LambdaThread thread([&](LambdaThread& self) {
        self.Synchronize([&] { ++ran; });
        done = true;
    });
    thread.Start();
    // The test's "event loop": run whatever the wake-up posted.
    while (!done.load()) {
        std::vector<std::function<void()>> batch;
        {
            std::lock_guard<std::mutex> lock(m);
            // Swapping out the batch lets the drains run without holding m.
            batch.swap(posted);
        }
        for (auto& fn : batch) fn();
        std::this_thread::yield();
    }
    EXPECT_EQ(ran, 1);
    thread.WaitFor();
}

TEST(ThreadBase, WakeUpArrivingAfterTheThreadIsGoneDoesNothing) {
    WakeUpGuard guard;
    std::vector<std::function<void()>> posted;
    std::mutex m;
    SetMainThreadWakeUp([&](std::function<void()> drain) {
        std::lock_guard<std::mutex> lock(m);
        posted.push_back(std::move(drain));
    });
    int ran = 0;
    {
        // WaitFor serves the call before the thread object is freed, yet the wake-up has still
        // posted a drain.
        LambdaThread thread([&](LambdaThread& self) { self.Synchronize([&] { ++ran; }); });
        thread.Start();
        thread.WaitFor();  // serves the call itself
    }
    EXPECT_EQ(ran, 1);
    std::lock_guard<std::mutex> lock(m);
    ASSERT_EQ(posted.size(), 1u);
    // Calling the drain after the thread is gone must neither run the call again nor fail.
    posted[0]();  // a late queued call must not touch the freed thread
    EXPECT_EQ(ran, 1);
}

TEST(ThreadBase, TerminateIsOnlyARequestTheBodyMayRead) {
    // The body ends only once it reads the request, so Finished is false until Terminate.
    LambdaThread thread([](LambdaThread& self) {
        while (!self.Terminated()) std::this_thread::yield();
    });
    thread.Start();
    EXPECT_FALSE(thread.Finished());
    thread.Terminate();
    thread.WaitFor();
    EXPECT_TRUE(thread.Finished());
}

}  // namespace
