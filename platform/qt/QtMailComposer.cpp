#include "platform/qt/QtMailComposer.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace tarlo::qt {

namespace {
QString program() { return QStandardPaths::findExecutable(QStringLiteral("xdg-email")); }
}  // namespace

bool QtMailComposer::available() { return !program().isEmpty(); }

bool QtMailComposer::compose(const core::MailDraft &draft) {
    const QString xdgEmail = program();
    if (xdgEmail.isEmpty()) return false;
    QStringList args{QStringLiteral("--utf8")};
    if (!draft.subject.empty()) args << QStringLiteral("--subject") << QString::fromStdString(draft.subject);
    if (!draft.body.empty()) args << QStringLiteral("--body") << QString::fromStdString(draft.body);
    for (const std::string &file : draft.attachments)
        args << QStringLiteral("--attach") << QString::fromStdString(file);
    if (!draft.to.empty()) args << QString::fromStdString(draft.to);
    return QProcess::startDetached(xdgEmail, args);
}

}  // namespace tarlo::qt
