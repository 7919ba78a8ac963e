#pragma once
// How envelopes leave the process. The client hands each envelope to one transport; tests give
// it a recording fake or point the HTTP transport at a loopback server.

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QNetworkAccessManager>
#include <memory>

#include "libs/crash_reporting/dsn.h"

namespace zt::crash_reporting {

struct SendResult {
    enum class Outcome {
        delivered,  // the ingest service took it (2xx)
        rejected,   // the service refused it for good (4xx but 429): sending it again is useless
        retry,      // no answer, 429 or 5xx: worth sending again later
    };
    Outcome outcome = Outcome::retry;
    int status = 0;  // the HTTP status, 0 when no answer arrived

    bool operator==(const SendResult&) const = default;
};

class Transport {
public:
    virtual ~Transport() = default;
    // Sends one envelope; never throws.
    virtual QCoro::Task<SendResult> send(QByteArray envelope) = 0;
};

// Posts envelopes to the DSN's envelope address with the auth header.
class HttpTransport final : public Transport {
public:
    explicit HttpTransport(Dsn dsn, int timeoutMs = 15000);
    ~HttpTransport() override;

    QCoro::Task<SendResult> send(QByteArray envelope) override;

private:
    Dsn dsn_;
    int timeoutMs_;
    std::unique_ptr<QNetworkAccessManager> network_;
};

}  // namespace zt::crash_reporting
