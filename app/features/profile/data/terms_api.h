#pragma once
// The terms endpoint of the profile interface (PROFILE_API_URL "/profile/terms"): which version of
// the terms the signed-in user still has to agree to, and recording an agreement.
//
//   GET  → {"required": bool, "version": text, "accepted": text?}
//   POST {"version"} → the status after the agreement; 409 when that version is no longer offered.
//
// Failures are typed: TermsVersionRefused for a 409, TermsUnavailable for everything else (another
// status, a transport failure, an answer that is not a terms answer). UI thread only.

#include <qcoro/qcorotask.h>

#include <QJsonObject>
#include <QString>
#include <exception>
#include <optional>

#include "core/services/http_response.h"

namespace zt {

class HttpService;

struct TermsStatus {
    std::optional<QString> version;   // to agree to; only a non-empty text
    std::optional<QString> accepted;  // last agreed to; only a non-empty text
    bool required = false;            // "required" true and "version" a text

    // Throws TermsUnavailable("not a terms answer") unless "required" is a boolean, and
    // TermsUnavailable when it asks for agreement without a non-empty "version".
    static TermsStatus fromJson(const QJsonObject& json);

    bool operator==(const TermsStatus&) const = default;
};

class TermsUnavailable : public std::exception {
public:
    explicit TermsUnavailable(QString message);
    const QString& message() const { return message_; }
    // "TermsUnavailable(<message>)".
    const char* what() const noexcept override { return text_.constData(); }

private:
    QString message_;
    QByteArray text_;
};

class TermsVersionRefused : public std::exception {
public:
    const char* what() const noexcept override { return "TermsVersionRefused"; }
};

class TermsApi {
public:
    virtual ~TermsApi() = default;
    virtual QCoro::Task<TermsStatus> status() = 0;
    virtual QCoro::Task<TermsStatus> accept(QString version) = 0;
};

class HttpTermsApi final : public TermsApi {
public:
    // `profileBase` is the profile interface's base (ProfileService::baseUrl).
    HttpTermsApi(HttpService& http, QString profileBase);

    QCoro::Task<TermsStatus> status() override;
    QCoro::Task<TermsStatus> accept(QString version) override;

private:
    QCoro::Task<HttpResponse> call(QCoro::Task<HttpResponse> request, QString method);
    static TermsStatus read(const HttpResponse& response);

    HttpService& http_;
    QString url_;
};

}  // namespace zt
