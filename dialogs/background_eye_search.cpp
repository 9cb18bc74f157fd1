#include "dialogs/background_eye_search.h"

#include <QFile>
#include <QMetaObject>

TBackgroundEyeSearch::TBackgroundEyeSearch(Finder finder, QObject* parent)
    : QObject(parent), finder_(std::move(finder)) {}

TBackgroundEyeSearch::~TBackgroundEyeSearch() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        waiting_.clear();
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void TBackgroundEyeSearch::Prepare() {
    std::lock_guard lock(mutex_);
    if (thread_.joinable()) return;  // ready or getting ready
    waiting_.push_back({});
    thread_ = std::thread([this] { Run(); });
}

void TBackgroundEyeSearch::Look(const QString& path, Done done) {
    if (path.isEmpty()) return;
    std::lock_guard lock(mutex_);
    waiting_.clear();
    waiting_.push_back({QFile::encodeName(path).toStdString(), std::move(done)});
    // The thread is made on the first request, not at start-up.
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    wake_.notify_one();
}

void TBackgroundEyeSearch::Run() {
    for (;;) {
        Request request;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
            if (stopping_) return;
            request = std::move(waiting_.front());
            waiting_.pop_front();
        }
        std::optional<TProposedEyes> eyes;
        if (finder_) eyes = finder_(request.Path);
        if (!request.WhenDone) continue;  // only getting ready
        // Delivered on the main thread through this object's event queue:
        // once it is gone, the answer is dropped with it.
        QMetaObject::invokeMethod(
            this, [done = std::move(request.WhenDone), eyes] { if (done) done(eyes); },
            Qt::QueuedConnection);
    }
}
