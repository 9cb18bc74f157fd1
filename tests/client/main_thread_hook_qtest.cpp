// Worker calls reach the Qt main thread through its event loop alone, once
// the program has installed the wake-up.
#include <QCoreApplication>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <functional>
#include <vector>

#include "client/worker.h"
#include "platform/core/thread_base.h"
#include "platform/ui/qt_main_thread_hook.h"

namespace {

// Runs worker code on a ThreadBase subclass whose Execute calls a stored callback, and checks that
// calls the worker hands to the main thread are delivered by the Qt event loop alone. The wake-up
// hook is installed before each test and removed after it. The first test has the worker
// Synchronize three calls while the main thread waits in QTRY, then checks each call ran on qApp's
// thread. The second test drives a TThPhAss through seams and expects both events in order with no
// manual queue processing.
class LambdaThread : public ThreadBase {
public:
    explicit LambdaThread(std::function<void(LambdaThread&)> body) : body_(std::move(body)) {}
    // Waiting here keeps the thread from outliving body_ and the test's locals that the callback
    // captures by reference.
    ~LambdaThread() override { WaitFor(); }

protected:
    void Execute() override { body_(*this); }

private:
    std::function<void(LambdaThread&)> body_;
};

}  // namespace

class MainThreadHookTest : public QObject {
    Q_OBJECT
private slots:
    void init() { InstallQtMainThreadWakeUp(); }
    void cleanup() { RemoveQtMainThreadWakeUp(); }

    void callsRunFromTheEventLoopOnTheMainThread() {
        std::vector<bool> onMain;  // main thread only
        std::atomic<bool> done{false};
        LambdaThread thread([&](LambdaThread& self) {
            for (int i = 0; i < 3; ++i)
                self.Synchronize([&] { onMain.push_back(QThread::currentThread() == qApp->thread()); });
            done = true;
        });
        thread.Start();
        // QTRY processes Qt events while it polls, and that is the only place the queued
        // Synchronize calls can run.
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), 20000);
        QCOMPARE(onMain, (std::vector<bool>{true, true, true}));
        thread.WaitFor();
    }

    void workerEventsReachTheCallbackWithoutPumping() {
        std::vector<int> events;
        WorkerSeams seams;
        seams.Probe = [](TThPhAss& w) { w.Notify(weProbeOk); };
        seams.Submit = [](TThPhAss& w) { w.Notify(weDone); };
        seams.Sleep = [](int) { QThread::msleep(1); };
        TThPhAss worker([&](int code) { events.push_back(code); }, seams);
        worker.PostProbe();
        QTRY_COMPARE_WITH_TIMEOUT(events.size(), std::size_t(1), 20000);
        worker.PostSubmit();
        QTRY_COMPARE_WITH_TIMEOUT(events.size(), std::size_t(2), 20000);
        QCOMPARE(events, (std::vector<int>{weProbeOk, weDone}));
    }
};

QTEST_MAIN(MainThreadHookTest)
#include "main_thread_hook_qtest.moc"
