#pragma once
// Fetches the update manifest with QNetworkAccessManager: HTTPS only, no redirect to a less safe
// address, a small body and a bounded wait.

#include <QList>
#include <QNetworkProxy>
#include <QSslCertificate>

#include "update/UpdateCheck.h"

namespace tarlo::update {

// Proxy values the user typed: kept in memory while the program runs, never stored.
struct ProxySettings {
    std::string server;  // "host:port"; empty: the desktop's settings
    std::string userId;
    std::string password;
};

class QtUpdateFetcher : public UpdateFetcher {
public:
    // `timeoutMs` bounds the whole fetch.
    explicit QtUpdateFetcher(int timeoutMs = 20000) : timeoutMs_(timeoutMs) {}

    FetchResult fetch(const std::string &url) override;

    void setProxy(const ProxySettings &proxy) { proxy_ = proxy; }
    const ProxySettings &proxy() const { return proxy_; }
    // Certificates trusted besides the system's (a test server's own).
    void addCaCertificates(const QList<QSslCertificate> &certificates) { extraCas_ += certificates; }

    static constexpr qint64 kMaxManifestBytes = 64 * 1024;

private:
    int timeoutMs_;
    ProxySettings proxy_;
    QList<QSslCertificate> extraCas_;
};

}  // namespace tarlo::update
