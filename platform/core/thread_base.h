#pragma once
// A thread class whose body can run calls on the main thread and wait for
// them (Synchronize). The thread that creates the object is its main thread:
// it serves the queued calls, either when the installed wake-up asks it to,
// when it pumps the queue itself, or while it waits for the thread's end.
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

// How the main thread is woken when a thread queues a call: the function
// must arrange for `drain` to run soon on the main thread (the Qt program
// posts it as a queued call). Without one, the main thread serves the queue
// only through ProcessSynchronizeQueue and WaitFor. Install it before any
// thread is started; an empty function removes it.
using MainThreadWakeUp = std::function<void(std::function<void()> drain)>;
void SetMainThreadWakeUp(MainThreadWakeUp wake);

class ThreadBase {
public:
    // The calling thread becomes the main thread of this object.
    ThreadBase();
    // Waits for a thread still running. A derived class whose Execute uses its
    // own members must call WaitFor in its own destructor.
    virtual ~ThreadBase();
    ThreadBase(const ThreadBase&) = delete;
    ThreadBase& operator=(const ThreadBase&) = delete;

    // Starts Execute on a new thread; once only.
    void Start();

    // Asks the body to end; a body may look at Terminated or ignore it.
    void Terminate() { terminated_.store(true, std::memory_order_release); }
    bool Terminated() const { return terminated_.load(std::memory_order_acquire); }
    bool Finished() const;

    // Main thread: blocks until Execute has returned, running the thread's
    // Synchronize calls meanwhile (and nothing else).
    void WaitFor();

    // Main thread: runs every call queued so far; gives how many ran.
    int ProcessSynchronizeQueue();

    // Runs fn on the main thread and returns after it has returned there. An
    // exception thrown by fn comes out here. Called on the main thread itself,
    // fn simply runs.
    void Synchronize(const std::function<void()>& fn);

    // What escaped Execute, if anything.
    std::exception_ptr FatalException() const { return fatal_; }

protected:
    virtual void Execute() = 0;

private:
    struct CallQueue;

    void Run();

    std::shared_ptr<CallQueue> queue_;
    std::thread thread_;
    std::thread::id mainThread_;
    std::atomic<bool> terminated_{false};
    std::exception_ptr fatal_;
};
