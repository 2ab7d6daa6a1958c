#pragma once
// One Tarlo per user on a computer. The first start holds a lock file and listens on a local
// socket, both named for the user and the program in the user's private folder; a later start
// asks the first to show and raise its window through the socket, then ends.

#include <memory>

#include <QLockFile>
#include <QObject>
#include <QString>

class QLocalServer;

namespace tarlo::shell {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `folder`: the user's private folder; `program`: the program's name ("Tarlo").
    SingleInstance(const QString &folder, const QString &program, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the first: it keeps the lock until it ends and listens for
    // later starts. False when another process holds the lock.
    bool claim();
    // For a later start: asks the first to show itself; true when the request was delivered.
    // A first instance not yet listening gets nothing, and this start ends all the same.
    bool askFirstToShow(int timeoutMs = 3000);

    QString lockPath() const;
    QString socketPath() const;

signals:
    void showRequested();

private:
    QString base_;
    QLockFile lock_;
    std::unique_ptr<QLocalServer> server_;
};

}  // namespace tarlo::shell
