#pragma once
// Whether the first-run tour is still due for an account, and the memory that it was taken. The
// memory is kept twice: on the service (the preference "tour_completed_at" of the profile
// interface, so another device or a reinstall does not show it again) and on this device (two
// per-account flags, so the service is asked only until its answer is known and a completion whose
// delivery failed is delivered later).
//
//     TourService tours(std::make_unique<HttpTourApi>(http, profileBase), preferences);
//     if (co_await tours.isDue(uid)) { ...show the tour...; co_await tours.complete(uid); }
//
// Contract:
// - `isDue` and `complete` never fail with TourUnavailable: a service that cannot say makes the tour
//   not due this time (nothing stored, asked again next time); a completion it did not accept stays
//   marked unsaved and is told again by the next `isDue`. Other failures reach the caller.
// - `complete` writes the local done flag before it asks the service, so the tour never shows twice
//   on this device, whatever the network does.
// - Reads and writes of the preferences route go through PreferencesRead (shared for 10 s).
// - UI thread only.

#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <stdexcept>

namespace zt::prefs {
class Preferences;
}

namespace zt {

class HttpService;
struct HttpResponse;

// The preferences route could not tell (sending failed, a status other than 200, an answer that is
// not JSON or lacks a readable "tour_completed_at").
class TourUnavailable : public std::runtime_error {
public:
    explicit TourUnavailable(const QString& message);
    const QString& message() const { return message_; }
    // "TourUnavailable(" + message + ")"
    QString text() const;

private:
    QString message_;
};

class HttpTourApi {
public:
    // `base`: the profile interface's base address.
    HttpTourApi(HttpService& http, QString base);
    virtual ~HttpTourApi();

    // The account's "tour_completed_at" (0 when null).
    virtual QCoro::Task<qint64> completedAt();
    // Stores {"tour_completed": true}; an answer without "tour_completed_at" counts as not accepted.
    virtual QCoro::Task<void> complete();

    // "tour_completed_at" of a 200 answer: a number (a fraction is cut), or null (0). A value of any
    // other type, like a missing key, is unreadable.
    static qint64 read(const HttpResponse& answer);

protected:
    // For stand-ins that answer without a service.
    HttpTourApi() = default;

private:
    HttpService* http_ = nullptr;
    QString url_;
};

class TourService {
public:
    TourService(std::unique_ptr<HttpTourApi> api, prefs::Preferences& preferences);
    ~TourService();

    static QString doneKey(const QString& uid) { return QStringLiteral("tour_done.") + uid; }
    static QString unsavedKey(const QString& uid) { return QStringLiteral("tour_unsaved.") + uid; }

    QCoro::Task<bool> isDue(QString uid);
    QCoro::Task<void> complete(QString uid);

private:
    QCoro::Task<void> tell(QString uid);

    std::unique_ptr<HttpTourApi> api_;
    prefs::Preferences& preferences_;
};

}  // namespace zt
