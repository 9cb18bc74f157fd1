#pragma once
// The thumbnails of the chosen photo, decoded on a thread of their own right
// after the choice, while the user marks the eyes; Start takes them ready.
// A photo that was changed, replaced or deleted since is decoded again when
// taken, as if nothing had been prepared.
#include <QString>
#include <future>
#include <optional>

#include "app/result_pictures.h"

class PhotoThumbnailsAhead {
public:
    PhotoThumbnailsAhead() = default;
    PhotoThumbnailsAhead(const PhotoThumbnailsAhead&) = delete;
    PhotoThumbnailsAhead& operator=(const PhotoThumbnailsAhead&) = delete;
    ~PhotoThumbnailsAhead();

    // Starts decoding the photo; what was prepared for another is dropped.
    void Prepare(const QString& path);
    // The photo's thumbnails: the prepared ones (waiting for them if need
    // be) while the file is the one they were decoded from, else a decode
    // now, which is kept for the next Start in turn.
    PhotoThumbnails Take(const QString& path);

    // What identifies the file's contents without reading them.
    struct FileStamp {
        bool Exists = false;
        unsigned long long Device = 0, Inode = 0;
        long long Size = 0;
        long long ModifiedNs = 0, ChangedNs = 0;
        bool operator==(const FileStamp&) const = default;
    };
    static FileStamp StampOf(const QString& path);

private:
    void Drop();

    QString path_;
    FileStamp stamp_;
    std::future<PhotoThumbnailImages> job_;
    std::optional<PhotoThumbnailImages> ready_;
};
