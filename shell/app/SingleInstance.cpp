#include "shell/app/SingleInstance.h"

#include <pwd.h>
#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>

namespace tarlo::shell {

namespace {

constexpr QByteArrayView kShowRequest = "show\n";

QString userName() {
    if (const passwd *pw = ::getpwuid(::geteuid())) return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(::geteuid());
}

}  // namespace

SingleInstance::SingleInstance(const QString &folder, const QString &program, QObject *parent)
    : QObject(parent), base_(folder + u'/' + program + u'-' + userName()), lock_(base_ + QStringLiteral(".lock")) {
    // The holder keeps the lock for its whole life; a crashed holder's lock is stale at once.
    lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::lockPath() const { return base_ + QStringLiteral(".lock"); }
QString SingleInstance::socketPath() const { return base_ + QStringLiteral(".socket"); }

bool SingleInstance::claim() {
    if (!lock_.tryLock(0)) return false;
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left by a crashed first instance would refuse the name.
    QLocalServer::removeServer(socketPath());
    if (!server_->listen(socketPath())) return true;  // still the only instance; later starts just cannot reach it
    connect(server_.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *client = server_->nextPendingConnection()) {
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            connect(client, &QLocalSocket::readyRead, this, [this, client] {
                while (client->canReadLine())
                    if (client->readLine() == kShowRequest) emit showRequested();
            });
        }
    });
    return true;
}

bool SingleInstance::askFirstToShow(int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(timeoutMs)) return false;
    socket.write(kShowRequest.data(), kShowRequest.size());
    const bool written = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
    return written;
}

}  // namespace tarlo::shell
