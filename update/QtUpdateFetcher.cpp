/*
 * Performs one HTTPS GET and returns only when it has finished, by running a local event loop
 * around Qt's asynchronous reply. Two timeouts and a size check can abort the reply, and an abort
 * also ends the loop through finished. The outcome is then sorted into Ok, NotFound, NoConnection
 * or Failed.
 */
#include "update/QtUpdateFetcher.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

namespace tarlo::update {

FetchResult QtUpdateFetcher::fetch(const std::string &address) {
    FetchResult result;
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https")) {
        result.kind = FetchResult::Kind::Failed;
        result.error = "not an https address";
        return result;
    }
    QNetworkAccessManager manager;
    if (!proxy_.server.empty()) {
        const QString server = QString::fromStdString(proxy_.server);
        // Splits at the last colon: "proxy.example:3128" gives port 3128, and a server without a
        // colon gets 8080.
        const qsizetype colon = server.lastIndexOf(':');
        QNetworkProxy proxy(QNetworkProxy::HttpProxy, colon > 0 ? server.left(colon) : server,
                            colon > 0 ? quint16(server.mid(colon + 1).toUInt()) : quint16(8080),
                            QString::fromStdString(proxy_.userId), QString::fromStdString(proxy_.password));
        manager.setProxy(proxy);
    } else {
        // This switch is application-wide, so it affects other network managers of the process
        // too.
        QNetworkProxyFactory::setUseSystemConfiguration(true);
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(3);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Tarlo update check"));
    // This limit concerns a stalled transfer; one that keeps trickling data is ended by the
    // deadline timer below.
    request.setTransferTimeout(timeoutMs_);
    if (!extraCas_.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(extraCas_);
        request.setSslConfiguration(tls);
    }

    QNetworkReply *reply = manager.get(request);
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    bool tooLarge = false;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&](qint64 received, qint64) {
        // Exactly 65536 bytes pass; 65537 abort.
        if (received > kMaxManifestBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    // With the default of 20000 ms this fires after 21000 ms, however much data is still arriving.
    deadline.start(timeoutMs_ + 1000);
    // If finished was already emitted, its quit is spent and the loop would never end, hence the
    // check. Clicks and keys are held back while waiting; timers and network events run.
    if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const auto error = reply->error();
    // Filled for every outcome, Ok included, so callers must judge by kind.
    result.error = reply->errorString().toStdString();
    // Must come first: the abort for size reports OperationCanceledError, which would otherwise
    // count as NoConnection below.
    if (tooLarge) {
        result.kind = FetchResult::Kind::Failed;
    } else if (error == QNetworkReply::NoError && status == 200) {
        result.kind = FetchResult::Kind::Ok;
        result.body = reply->readAll().left(kMaxManifestBytes).toStdString();
    } else if (status == 404 || error == QNetworkReply::ContentNotFoundError) {
        result.kind = FetchResult::Kind::NotFound;
    } else if (error == QNetworkReply::ConnectionRefusedError || error == QNetworkReply::HostNotFoundError ||
               error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError ||
               error == QNetworkReply::TemporaryNetworkFailureError ||
               error == QNetworkReply::NetworkSessionFailedError || error == QNetworkReply::UnknownNetworkError) {
        result.kind = FetchResult::Kind::NoConnection;
    } else {
        result.kind = FetchResult::Kind::Failed;
    }
    reply->deleteLater();
    return result;
}

}  // namespace tarlo::update
