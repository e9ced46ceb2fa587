#include "kit/qt/session.h"

#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <memory>

#include "kit/qt/qt_dialogs.h"
#include "platform/interrupt.h"
#include "platform/paths.h"

namespace DuiLib {

namespace {

// The socket and lock live in the user's runtime folder (private to the
// user) when there is one, else in the temporary folder with the user id in
// the name.
QString InstancePath(const std::string& name) {
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return runtime + "/" + QString::fromStdString(name);
    return QString::fromStdString(platform::TempDirectory() + name + "-" +
                                  std::to_string(::getuid()));
}

struct Claim {
    std::unique_ptr<QLockFile> lock;
    std::unique_ptr<QLocalServer> server;
};

bool SendTo(const QString& path, unsigned message) {
    // The first instance may still be between taking its lock and listening.
    for (int attempt = 0; attempt < 20; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(path);
        if (socket.waitForConnected(250)) {
            QByteArray text = QByteArray::number(message) + "\n";
            socket.write(text);
            bool sent = socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            return sent;
        }
        QThread::msleep(100);
    }
    return false;
}

}  // namespace

InstanceClaim ClaimSingleInstance(const std::string& name, unsigned message,
                                  std::function<void(unsigned)> onMessage) {
    static Claim claim;
    QString path = InstancePath(name);
    auto lock = std::make_unique<QLockFile>(path + ".lock");
    // A lock whose process is gone is stale at once; a live holder never is.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        if (lock->error() != QLockFile::LockFailedError) return InstanceClaim::kUnavailable;
        return SendTo(path, message) ? InstanceClaim::kOtherRunning : InstanceClaim::kUnavailable;
    }
    QLocalServer::removeServer(path);  // a socket file left by a killed instance
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) return InstanceClaim::kUnavailable;
    QLocalServer* raw = server.get();
    QObject::connect(raw, &QLocalServer::newConnection, raw, [raw, onMessage] {
        while (QLocalSocket* socket = raw->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, onMessage] {
                while (socket->canReadLine()) {
                    bool ok = false;
                    unsigned value = socket->readLine().trimmed().toUInt(&ok);
                    if (ok && onMessage) onMessage(value);
                }
            });
        }
    });
    claim.lock = std::move(lock);
    claim.server = std::move(server);
    return InstanceClaim::kFirst;
}

bool OnTerminationSignal(std::atomic<int32_t>* cancelFlag, std::function<void()> onSignal) {
    int fd = platform::TerminationSignalDescriptor(cancelFlag);
    if (fd < 0) return false;
    static QSocketNotifier* notifier = nullptr;
    delete notifier;
    notifier = new QSocketNotifier(fd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [fd, onSignal] {
        platform::DrainTerminationSignals(fd);
        // A message box or file dialog waiting for an answer is answered
        // with its cancel, so its nested loop ends before the program does.
        RejectOpenDialogs();
        if (onSignal) onSignal();
    });
    return true;
}

}  // namespace DuiLib
