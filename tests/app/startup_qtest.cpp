// The real program started twice under one login: the second start shows
// "Program already running !" and ends with exit code 0, having created no
// window of ours and left the settings store alone. The two starts differ in
// their environment (the first has XDG_RUNTIME_DIR, the second none): the
// guard belongs to the user, not to a session's variables.
//
// How the test closes the second start's message box: the program honours
// the environment variable VELMORA_ACCEPT_GUARD_BOX, with which the box,
// once its own event loop runs, prints its caption, text, icon and the
// top-level windows of the process, then accepts itself. The box is really
// built and run through its loop (no timer, no skipped code path), and the
// test reads what it showed from the process's output.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTest>

#include "app/already_running_box.h"
#include "platform/core/single_instance.h"
#include "support/test_paths.h"

namespace {

// A loopback port that accepts connections and never answers: the running
// instance's start-up probe talks to it and to nothing else.
class SilentServer {
public:
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(fd_, 4) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        port_ = ntohs(a.sin_port);
    }
    ~SilentServer() {
        if (fd_ >= 0) ::close(fd_);
    }
    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Every file below a folder with its bytes: the whole store as it stands.
QMap<QString, QByteArray> Snapshot(const QString& folder) {
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        files[path] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    return files;
}

bool GuardIsFree() {
    InstanceGuard probe;
    const bool free = AcquireInstanceGuard(probe, "Velmora") != InstanceGuardResult::AlreadyRunning;
    ReleaseInstanceGuard(probe);
    return free;
}

void StopProcess(QProcess& p) {
    if (p.state() == QProcess::NotRunning) return;
    p.kill();
    p.waitForFinished(10000);
}

}  // namespace

class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void secondStartShowsTheBoxAndTouchesNothing() {
        testsupport::TempDir appDir, configHome, runtimeDir, cacheHome;
        // A copy in a temporary folder, so the start finds no data of the build.
        const QString program = QString::fromStdString(appDir.file("Velmora"));
        QVERIFY(QFile::copy(QStringLiteral(VELMORA_BIN_DIR "/Velmora"), program));
        QVERIFY(QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner));
        SilentServer server;
        QVERIFY(server.Port() > 0);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(configHome.path()));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtimeDir.path()));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), QString::fromStdString(cacheHome.path()));
        env.insert(QStringLiteral("VELMORA_SERVER_BASE_URL"),
                   QStringLiteral("http://127.0.0.1:%1").arg(server.Port()));
        env.remove(QString::fromLatin1(AcceptGuardBoxVariable));

        // The guard is the user's: wait until no other start of this user
        // (another test run) holds it.
        QTRY_VERIFY_WITH_TIMEOUT(GuardIsFree(), 60000);
        QProcess first;
        first.setProcessEnvironment(env);
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.start(program, {});
        QVERIFY(first.waitForStarted());
        // The store is written after the guard is taken: once it is there,
        // the first instance holds the guard.
        const QString store = QString::fromStdString(configHome.path()) +
                              QStringLiteral("/Quillon/Velmora 3.0/values.conf");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(store), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QString::fromStdString(cacheHome.path()) +
                                             QStringLiteral("/velmora/upload.avi")),
                                 30000);
        const QMap<QString, QByteArray> before = Snapshot(QString::fromStdString(configHome.path()));
        QVERIFY(!before.isEmpty());

        QProcess second;
        env.insert(QString::fromLatin1(AcceptGuardBoxVariable), QStringLiteral("1"));
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        second.setProcessEnvironment(env);
        second.start(program, {});
        QVERIFY(second.waitForStarted());
        const bool ended = second.waitForFinished(60000);
        if (!ended) StopProcess(second);
        QVERIFY2(ended, "the second start did not end once its box was closed");
        const QString out = QString::fromUtf8(second.readAllStandardOutput());

        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY2(out.contains(QStringLiteral("guard-box caption=[Warning] "
                                             "text=[Program already running !] icon=3 "
                                             "windows=[QMessageBox]")),
                 qPrintable(out));
        QCOMPARE(Snapshot(QString::fromStdString(configHome.path())), before);
        QCOMPARE(first.state(), QProcess::Running);
        StopProcess(first);
    }
};

QTEST_MAIN(StartupTest)
#include "startup_qtest.moc"
