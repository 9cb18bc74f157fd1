#include "app/photo_thumbnails_ahead.h"

#include <QFile>
#include <sys/stat.h>

PhotoThumbnailsAhead::~PhotoThumbnailsAhead() { Drop(); }

PhotoThumbnailsAhead::FileStamp PhotoThumbnailsAhead::StampOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
    FileStamp s;
    s.Exists = true;
    s.Device = st.st_dev;
    s.Inode = st.st_ino;
    s.Size = st.st_size;
    s.ModifiedNs = static_cast<long long>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    s.ChangedNs = static_cast<long long>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
    return s;
}

void PhotoThumbnailsAhead::Drop() {
    // A decode still running is waited for: it holds nothing of ours, but
    // the process must not end under it.
    if (job_.valid()) job_.wait();
    job_ = {};
    ready_.reset();
    path_.clear();
}

void PhotoThumbnailsAhead::Prepare(const QString& path) {
    Drop();
    // Stamped before the decode starts, so a change during it counts too.
    stamp_ = StampOf(path);
    if (!stamp_.Exists) return;
    path_ = path;
    job_ = std::async(std::launch::async, [path] { return DecodePhotoThumbnails(path); });
}

PhotoThumbnails PhotoThumbnailsAhead::Take(const QString& path) {
    if (path == path_ && !path_.isEmpty()) {
        if (job_.valid()) ready_ = job_.get();
        if (ready_ && StampOf(path) == stamp_) return ToPixmaps(*ready_);
    }
    // Nothing prepared for this file as it now stands: decode it now, and
    // keep the result for a later Start with the same photo.
    Drop();
    stamp_ = StampOf(path);
    path_ = path;
    ready_ = DecodePhotoThumbnails(path);
    return ToPixmaps(*ready_);
}
