/*
 * Talks to the terms endpoint and turns its answers into a status or a typed exception. Both
 * `status` and `accept` start a request, pass it through `call`, which sorts out transport
 * failures and status codes, and then through `read`, which parses the body and leaves the field
 * rules to `TermsStatus::fromJson`. No state is kept between calls beyond the address and the HTTP
 * client, which is held by reference and must outlive this object.
 */
#include "features/profile/data/terms_api.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include "core/services/http_service.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// A missing key, a value of another type and an empty text all come out as nothing, so callers
// have one case to handle.
std::optional<QString> nonEmptyText(const QJsonObject& json, const char* key) {
    const QJsonValue value = json.value(QLatin1String(key));
    if (!value.isString() || value.toString().isEmpty()) {
        return std::nullopt;
    }
    return value.toString();
}

}  // namespace

// `text_` is built from `message_`, which works because `message_` is declared first in the class.
// The bytes are stored since `what()` hands out a pointer into them.
TermsUnavailable::TermsUnavailable(QString message)
    : message_(std::move(message)), text_((u"TermsUnavailable("_s + message_ + QLatin1Char(')')).toUtf8()) {}

TermsStatus TermsStatus::fromJson(const QJsonObject& json) {
    const QJsonValue required = json.value(QLatin1String("required"));
    if (!required.isBool()) {
        throw TermsUnavailable(u"not a terms answer"_s);
    }
    TermsStatus status;
    // Asking for agreement without naming a version would raise a sheet that agreeing can never
    // clear: such an answer is as unreadable as one without "required".
    if (required.toBool() && !nonEmptyText(json, "version")) {
        throw TermsUnavailable(u"required without a version"_s);
    }
    status.version = nonEmptyText(json, "version");
    status.accepted = nonEmptyText(json, "accepted");
    status.required = required.toBool() && json.value(QLatin1String("version")).isString();
    return status;
}

HttpTermsApi::HttpTermsApi(HttpService& http, QString profileBase)
    : http_(http), url_(std::move(profileBase) + u"/profile/terms"_s) {}

QCoro::Task<HttpResponse> HttpTermsApi::call(QCoro::Task<HttpResponse> request, QString method) {
    HttpResponse response;
    try {
        // A failed request throws at this wait, so the wait has to sit inside the try for the
        // failure to become a `TermsUnavailable`.
        response = co_await std::move(request);
    } catch (const std::exception& e) {
        throw TermsUnavailable(method + u": "_s + QString::fromUtf8(e.what()));
    }
    // Must come before the general check below, which would otherwise report a 409 as an ordinary
    // failure and keep the gate from asking for the current version.
    if (response.statusCode == 409) {
        throw TermsVersionRefused();
    }
    if (response.statusCode != 200) {
        throw TermsUnavailable(method + QLatin1Char(' ') + QString::number(response.statusCode));
    }
    co_return response;
}

TermsStatus HttpTermsApi::read(const HttpResponse& response) {
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(response.body.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        throw TermsUnavailable(u"unreadable answer: "_s + error.errorString());
    }
    if (!json.isObject()) {
        throw TermsUnavailable(u"not a terms answer"_s);
    }
    return TermsStatus::fromJson(json.object());
}

QCoro::Task<TermsStatus> HttpTermsApi::status() {
    const HttpResponse response = co_await call(http_.get(url_), u"GET"_s);
    co_return read(response);
}

QCoro::Task<TermsStatus> HttpTermsApi::accept(QString version) {
    const QJsonObject body{{u"version"_s, version}};
    const HttpResponse response = co_await call(http_.post(url_, body), u"POST"_s);
    co_return read(response);
}

}  // namespace zt
