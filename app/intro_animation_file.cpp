#include "app/intro_animation_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

namespace {

// Creates the file only if it does not exist yet and writes all bytes; a
// partly written file is removed, so the next start tries again instead of
// keeping a broken animation for good.
IntroFileState WriteNewFile(const std::string& path, const QByteArray& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return errno == EEXIST ? IntroFileState::Existing : IntroFileState::NotWritable;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    const bool ok = ::close(fd) == 0 && done == bytes.size();
    if (!ok) ::unlink(path.c_str());
    return ok ? IntroFileState::Written : IntroFileState::NotWritable;
}

}  // namespace

std::string IntroAnimationPath(const std::string& folder) {
    return folder + "/" + IntroAnimationFileName;
}

QByteArray IntroAnimationBytes() {
    QFile resource(QString::fromLatin1(IntroAnimationResource));
    if (!resource.open(QIODevice::ReadOnly)) return {};
    return resource.readAll();
}

IntroFileState EnsureIntroAnimationFile(const std::string& folder) {
    const std::string path = IntroAnimationPath(folder);
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) return IntroFileState::Existing;
    const QByteArray bytes = IntroAnimationBytes();
    if (bytes.isEmpty()) return IntroFileState::NotWritable;
    return WriteNewFile(path, bytes);
}
