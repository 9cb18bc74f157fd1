// The worker's command word, its event delivery to the main thread and its
// end, with the network operations replaced by scripted ones.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/worker.h"
#include "netutil/helpers.h"
#include "support/env_guard.h"
#include "support/test_paths.h"

namespace {

// A door the scripted operations wait at until the test opens it.
class Gate {
public:
    void Open() {
        std::lock_guard<std::mutex> lock(m_);
        open_ = true;
        cv_.notify_all();
    }
    void Wait() {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait(lock, [&] { return open_; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
};

struct Delivered {
    int code;
    int submission;
    bool onMainThread;
    std::string starName1;
};

// What a scripted Submit saw when it started.
struct Seen {
    std::string photoPath;
    int gender, rightX, rightY, leftX, leftY, id;
};

class WorkerTest : public ::testing::Test {
protected:
    ~WorkerTest() override { worker_.reset(); }

    // Creates the worker with scripted operations; the callback records
    // every event.
    void Create(std::function<void(TThPhAss&)> probe, std::function<void(TThPhAss&)> submit) {
        WorkerSeams seams;
        seams.Probe = std::move(probe);
        seams.Submit = std::move(submit);
        seams.Sleep = [this](int ms) {
            if (std::this_thread::get_id() == mainThread_) {
                mainSleeps_ += ms;
            } else if (mainSleeps_.load() > 0) {
                ++workerSleepsAfterMainSlept_;
            } else {
                ++workerSleeps_;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(idleMs_));
        };
        seams.IdleWait = seams.Sleep;
        // Events come only after a post, so raw_ is set by then; it stays
        // valid while the worker is being freed, unlike worker_.
        worker_ = std::make_unique<TThPhAss>(
            [this](int code) {
                events_.push_back(
                    {code, raw_->EventSubmissionId, std::this_thread::get_id() == mainThread_, raw_->StarName1});
            },
            seams);
        raw_ = worker_.get();
    }

    // Serves the worker's events on this thread until pred holds.
    template <class Pred>
    void PumpUntil(Pred pred) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!pred()) {
            ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "the worker never got there";
            worker_->ProcessSynchronizeQueue();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    void SetFields(const std::string& path, int gender, int rx, int ry, int lx, int ly) {
        worker_->PhotoPath = path;
        worker_->Gender = gender;
        worker_->RightEyeX = rx;
        worker_->RightEyeY = ry;
        worker_->LeftEyeX = lx;
        worker_->LeftEyeY = ly;
    }

    static Seen Record(const TThPhAss& w) {
        const SubmitRequest& r = w.Request;
        return {r.PhotoPath, r.Gender, r.RightEyeX, r.RightEyeY, r.LeftEyeX, r.LeftEyeY, r.Id};
    }

    testsupport::TempDir dir_;
    testsupport::ScopedEnv cacheEnv_{"XDG_CACHE_HOME", dir_.path()};
    std::thread::id mainThread_ = std::this_thread::get_id();
    std::unique_ptr<TThPhAss> worker_;
    TThPhAss* raw_ = nullptr;
    std::vector<Delivered> events_;  // main thread only
    std::atomic<int> mainSleeps_{0};
    std::atomic<int> workerSleeps_{0};
    std::atomic<int> workerSleepsAfterMainSlept_{0};
    int idleMs_ = 1;  // how long each scripted sleep lasts
};

TEST_F(WorkerTest, UnknownCommandsAreTakenAndIgnored) {
    std::atomic<int> probes{0}, submits{0};
    Create([&](TThPhAss& w) { ++probes; w.Notify(weProbeOk); }, [&](TThPhAss&) { ++submits; });
    for (int command : {7, -1, 4, 0x7FFFFFFF}) {
        worker_->Command.store(command);
        PumpUntil([&] { return worker_->Command.load() == wcNone; });
    }
    EXPECT_EQ(probes.load(), 0);
    EXPECT_EQ(submits.load(), 0);
    EXPECT_TRUE(events_.empty());

    // Still polling: the next real command runs.
    worker_->PostProbe();
    PumpUntil([&] { return !events_.empty(); });
    EXPECT_EQ(probes.load(), 1);
    EXPECT_EQ(events_[0].code, weProbeOk);
    EXPECT_EQ(events_[0].submission, 0);
    EXPECT_TRUE(events_[0].onMainThread);
}

TEST_F(WorkerTest, SubmitPostedTwiceBeforeItIsTakenRunsOnceWithTheLaterFields) {
    Gate probeMayEnd;
    std::atomic<bool> probing{false};
    std::vector<Seen> seen;
    Create([&](TThPhAss&) { probing = true; probeMayEnd.Wait(); },
           [&](TThPhAss& w) { seen.push_back(Record(w)); w.Notify(weDone); });
    worker_->PostProbe();
    PumpUntil([&] { return probing.load(); });  // the worker is busy now

    SetFields("/photos/a.jpg", 0, 1, 2, 3, 4);
    EXPECT_EQ(worker_->PostSubmit(), 1);
    SetFields("/photos/b.jpg", 1, 5, 6, 7, 8);
    EXPECT_EQ(worker_->PostSubmit(), 2);
    probeMayEnd.Open();
    PumpUntil([&] { return events_.size() == 1; });
    worker_.reset();  // the worker ends after whatever it still had to do

    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].photoPath, "/photos/b.jpg");
    EXPECT_EQ(seen[0].gender, 1);
    EXPECT_EQ(seen[0].rightX, 5);
    EXPECT_EQ(seen[0].rightY, 6);
    EXPECT_EQ(seen[0].leftX, 7);
    EXPECT_EQ(seen[0].leftY, 8);
    EXPECT_EQ(seen[0].id, 2);
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(events_[0].submission, 2);
}

TEST_F(WorkerTest, SubmitPostedDuringASubmissionRunsAgainWithTheFieldsAsTheyThenStand) {
    Gate firstMayEnd;
    std::vector<Seen> seen;  // written by the worker, read after it has ended
    std::atomic<int> started{0};
    Create([](TThPhAss&) {},
           [&](TThPhAss& w) {
               seen.push_back(Record(w));
               if (++started == 1) firstMayEnd.Wait();
               w.Notify(weDone);
           });
    SetFields("/first.jpg", 0, 10, 11, 12, 13);
    worker_->PostSubmit();
    PumpUntil([&] { return started.load() == 1; });
    SetFields("/second.jpg", 1, -20, 21, 22, 23);
    worker_->PostSubmit();
    firstMayEnd.Open();
    PumpUntil([&] { return events_.size() == 2; });
    worker_.reset();

    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].photoPath, "/first.jpg");
    EXPECT_EQ(seen[0].id, 1);
    EXPECT_EQ(seen[1].photoPath, "/second.jpg");
    EXPECT_EQ(seen[1].rightX, -20);
    EXPECT_EQ(seen[1].id, 2);
    EXPECT_EQ(events_[0].submission, 1);
    EXPECT_EQ(events_[1].submission, 2);
}

TEST_F(WorkerTest, FreeingAnIdleWorkerTakesAtMostOneMorePass) {
    Create([](TThPhAss&) {}, [](TThPhAss&) {});
    PumpUntil([&] { return workerSleeps_.load() >= 2; });  // idle and polling
    worker_.reset();
    EXPECT_EQ(mainSleeps_.load(), 100);  // the destructor's one sleep
    EXPECT_LE(workerSleepsAfterMainSlept_.load(), 1);
}

TEST_F(WorkerTest, FreeingDuringASubmissionWaitsForItAndDeliversItsEvents) {
    Create([](TThPhAss&) {},
           [&](TThPhAss& w) {
               w.Notify(weUploaded);
               // Go on only once the main thread has begun to free the worker.
               while (w.Command.load() != wcQuit) std::this_thread::yield();
               w.Notify(weStar1, [&] { w.StarName1 = "Late Star"; });
               w.Notify(weDone);
           });
    worker_->PostSubmit();
    PumpUntil([&] { return events_.size() == 1; });
    worker_.reset();

    ASSERT_EQ(events_.size(), 3u);
    EXPECT_EQ(events_[0].code, weUploaded);
    EXPECT_EQ(events_[1].code, weStar1);
    EXPECT_EQ(events_[1].starName1, "Late Star");  // written before its event
    EXPECT_EQ(events_[2].code, weDone);
    for (const Delivered& e : events_) {
        EXPECT_TRUE(e.onMainThread);
        EXPECT_EQ(e.submission, 1);
    }
}

TEST_F(WorkerTest, EverySubmissionStartsWithThreeEmptyStarNames) {
    Create([](TThPhAss&) {},
           [](TThPhAss& w) {
               w.Notify(weStar2, [&] { w.StarName2 = "Two"; });
               w.Notify(weDone);
           });
    worker_->StarName1 = "old one";
    worker_->StarName2 = "old two";
    worker_->StarName3 = "old three";
    worker_->PostSubmit();
    PumpUntil([&] { return events_.size() == 2; });
    EXPECT_EQ(events_[0].starName1, "");  // already empty at the first event
    EXPECT_EQ(worker_->StarName1, "");
    EXPECT_EQ(worker_->StarName2, "Two");
    EXPECT_EQ(worker_->StarName3, "");
}

TEST_F(WorkerTest, EachPostIsTakenBeforeTheNextOneEvenFromAWorkerThatLooksSeldom) {
    // The worker looks at the word only every 30 ms here: a post that
    // returned before the take would let the next post replace its command.
    idleMs_ = 30;
    std::atomic<int> probes{0};
    std::vector<Seen> seen;
    Create([&](TThPhAss&) { ++probes; }, [&](TThPhAss& w) { seen.push_back(Record(w)); w.Notify(weDone); });
    PumpUntil([&] { return workerSleeps_.load() >= 1; });
    worker_->PostProbe();
    SetFields("/a.jpg", 0, 1, 2, 3, 4);
    worker_->PostSubmit();
    SetFields("/b.jpg", 1, 5, 6, 7, 8);
    worker_->PostSubmit();
    PumpUntil([&] { return events_.size() == 2; });
    worker_.reset();

    EXPECT_EQ(probes.load(), 1);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].photoPath, "/a.jpg");
    EXPECT_EQ(seen[1].photoPath, "/b.jpg");
}

TEST_F(WorkerTest, FreeingReplacesACommandNotYetTakenByQuit) {
    // A submission posted while the probe still runs waits in the word; the
    // end of the program must not start it.
    std::atomic<bool> probing{false};
    std::atomic<int> submits{0};
    Create(
        [&](TThPhAss& w) {
            probing = true;
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            while (w.Command.load() != wcQuit && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        },
        [&](TThPhAss& w) {
            ++submits;
            w.Notify(weDone);
        });
    worker_->PostProbe();
    PumpUntil([&] { return probing.load(); });
    worker_->PostSubmit();
    ASSERT_EQ(worker_->Command.load(), wcSubmit) << "the busy worker has not taken it";
    worker_.reset();
    EXPECT_EQ(submits.load(), 0);
    EXPECT_TRUE(events_.empty());
}

TEST_F(WorkerTest, PicturePathsComeFromTheWorkingFolderAtCreation) {
    Create([](TThPhAss&) {}, [](TThPhAss&) {});
    const std::string created = dir_.path() + "/velmora";
    testsupport::ScopedEnv later("XDG_CACHE_HOME", "/elsewhere");
    EXPECT_EQ(worker_->UserPictureFile, created + "/0.jpg");
    EXPECT_EQ(worker_->StarPictureFile1, created + "/1.jpg");
    EXPECT_EQ(worker_->StarPictureFile2, created + "/2.jpg");
    EXPECT_EQ(worker_->StarPictureFile3, created + "/3.jpg");
}

}  // namespace
