#pragma once
// The eye search on a thread of its own: one request at a time, the newest
// waiting request replaces an older one that has not begun. The finder
// function runs on that thread (and may load what it needs on its first
// call there, so neither start-up nor the preview's showing waits for it).
#include <QObject>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "dialogs/eye_search.h"

class TBackgroundEyeSearch : public QObject, public TEyeSearch {
    Q_OBJECT
public:
    // Gives the pupils of the photo at a path (in the file system's encoding);
    // an empty path only asks it to load what it needs.
    using Finder = std::function<std::optional<TProposedEyes>(const std::string& path)>;

    explicit TBackgroundEyeSearch(Finder finder, QObject* parent = nullptr);
    // Waits for a search in progress to end; answers not yet delivered are dropped.
    ~TBackgroundEyeSearch() override;

    void Prepare() override;
    void Look(const QString& path, Done done) override;

private:
    struct Request {
        std::string Path;
        Done WhenDone;
    };
    void Run();

    Finder finder_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Request> waiting_;  // at most one
    bool stopping_ = false;
    std::thread thread_;
};
