/*
 * Answers whether an account still needs the tour and records its completion, using local flags
 * first and the profile preferences route second. `HttpTourApi` turns a failed request, a status
 * other than 200 or an unreadable body into `TourUnavailable`, the one failure `TourService`
 * handles itself. The done flag settles `isDue` without a read, and the unsaved flag marks a
 * completion the service has yet to accept, which `tell` sends and then clears.
 */
#include "features/onboarding/data/tour_service.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include "core/services/http_service.h"
#include "core/services/preferences_read.h"
#include "libs/prefs/preferences.h"

Q_LOGGING_CATEGORY(lcTour, "zt.tour")

namespace zt {

namespace {

using namespace Qt::Literals::StringLiterals;

const QString kCompletedAt = u"tour_completed_at"_s;

// Passes a 200 answer through and throws for any other status, naming the method and the status,
// such as "PUT 500".
HttpResponse accepted(const QString& method, const HttpResponse& answer) {
    if (answer.statusCode != 200) {
        throw TourUnavailable(method + u' ' + QString::number(answer.statusCode));
    }
    return answer;
}

QString whatOf(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

}  // namespace

TourUnavailable::TourUnavailable(const QString& message)
    : std::runtime_error(QString(u"TourUnavailable("_s + message + u')').toStdString()), message_(message) {}

QString TourUnavailable::text() const {
    return u"TourUnavailable("_s + message_ + u')';
}

HttpTourApi::HttpTourApi(HttpService& http, QString base)
    : http_(&http), url_(std::move(base) + u"/profile/preferences"_s) {}

HttpTourApi::~HttpTourApi() = default;

qint64 HttpTourApi::read(const HttpResponse& answer) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(answer.body.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        throw TourUnavailable(u"unreadable answer: "_s + error.errorString());
    }
    const QJsonObject object = document.object();
    // A body that is valid JSON but not an object, such as a list, fails here just like a missing
    // key.
    if (!document.isObject() || !object.contains(kCompletedAt)) {
        throw TourUnavailable(u"no tour_completed_at in the answer"_s);
    }
    const QJsonValue value = object.value(kCompletedAt);
    if (value.isNull()) {
        return 0;
    }
    if (!value.isDouble()) {
        // Neither a time nor null: the service said something this client cannot read.
        throw TourUnavailable(u"unreadable tour_completed_at"_s);
    }
    const double at = value.toDouble();
    // Beyond what a time can be (or not finite): only whether it is at least 1 matters.
    if (!(at > -9.0e18 && at < 9.0e18)) {
        // Converting such a double to qint64 would be undefined, so 1e300 becomes 1 and -1e300
        // becomes 0. NaN fails both range comparisons and ends as 0 too.
        return at > 0 ? 1 : 0;
    }
    // The cast cuts toward zero: 1.5 gives 1, which counts as completed, and 0.9 gives 0, which
    // does not.
    return static_cast<qint64>(at);
}

QCoro::Task<qint64> HttpTourApi::completedAt() {
    // Local copies let the request lambda capture the client and address by value instead of
    // `this`.
    HttpService* http = http_;
    const QString url = url_;
    HttpResponse answer;
    try {
        // Named first: GCC 12 destroys a temporary of a co_await expression twice.
        QCoro::Task<HttpResponse> reading = PreferencesRead::get(url, [http, url] { return http->get(url); });
        answer = co_await std::move(reading);
    } catch (const std::exception& error) {
        throw TourUnavailable(u"GET: "_s + whatOf(error));
    }
    // Kept outside the try block: its `TourUnavailable` would otherwise be caught above and
    // wrapped in a second "GET: " message.
    co_return read(accepted(u"GET"_s, answer));
}

QCoro::Task<void> HttpTourApi::complete() {
    HttpService* http = http_;
    const QString url = url_;
    const QJsonObject body{{"tour_completed"_L1, true}};
    HttpResponse answer;
    try {
        QCoro::Task<HttpResponse> writing =
            PreferencesRead::write(url, [http, url, body] { return http->put(url, body); });
        answer = co_await std::move(writing);
    } catch (const std::exception& error) {
        throw TourUnavailable(u"PUT: "_s + whatOf(error));
    }
    // The value is dropped; the call matters for throwing when the answer lacks a readable time.
    read(accepted(u"PUT"_s, answer));
}

TourService::TourService(std::unique_ptr<HttpTourApi> api, prefs::Preferences& preferences)
    : api_(std::move(api)), preferences_(preferences) {}

TourService::~TourService() = default;

QCoro::Task<bool> TourService::isDue(QString uid) {
    if (preferences_.getBool(doneKey(uid)).value_or(false)) {
        if (preferences_.getBool(unsavedKey(uid)).value_or(false)) {
            // The retry's outcome doesn't change the result: the tour is not due either way, and a
            // failed retry leaves the unsaved flag for the next check.
            co_await tell(uid);
        }
        co_return false;
    }
    qint64 completedAt = 0;
    try {
        completedAt = co_await api_->completedAt();
    } catch (const TourUnavailable& failure) {
        qCDebug(lcTour).noquote() << u"⚠️ Tour: not shown, the server can't say: "_s + failure.text();
        co_return false;
    }
    if (completedAt < 1) {
        co_return true;
    }
    // Remembers the service's answer, so later checks for this account return before reading the
    // route.
    preferences_.setBool(doneKey(uid), true);
    co_return false;
}

QCoro::Task<void> TourService::complete(QString uid) {
    preferences_.setBool(doneKey(uid), true);
    // Set before the request, so a completion whose delivery fails or never finishes is still
    // marked for another try.
    preferences_.setBool(unsavedKey(uid), true);
    co_await tell(uid);
}

QCoro::Task<void> TourService::tell(QString uid) {
    try {
        co_await api_->complete();
    } catch (const TourUnavailable& failure) {
        qCDebug(lcTour).noquote() << u"⚠️ Tour: done here, the server is told later: "_s + failure.text();
        co_return;
    }
    // Reached only after the service accepted the completion; clearing the flag earlier would lose
    // the retry.
    preferences_.remove(unsavedKey(uid));
}

}  // namespace zt
