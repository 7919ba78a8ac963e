#pragma once
// Which kinds of notification reach the user: fifteen switches, each on unless the user turned it
// off, kept per account on the service and copied on the device so that the choice is known at once
// at start-up and while the service cannot be reached.
//
//     NotificationSettingsService& settings = ...;
//     if (settings.isOn(NotificationSwitch::groupMessages)) notify(...);   // synchronous
//     co_await settings.set(NotificationSwitch::friends, false);          // optimistic; reverted on failure
//
// The service talks to "<profile base>/profile/notifications" one call at a time (a failed call
// never blocks the next). A read that answers while a change is on its way is dropped; the answer to
// a change is applied only when no other change follows it; answers that arrive after the account
// changed are dropped. UI thread only.

#include <qcoro/qcorotask.h>

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

#include "core/utils/bool_notifier.h"
#include "libs/async/serial_queue.h"

namespace zt::prefs {
class Preferences;
}

namespace zt {

class HttpService;

enum class NotificationSwitch {
    groupMessages,
    directMessages,
    mentions,
    chatInvites,
    joinRequests,
    joinAnswers,
    sessionReminders,
    friends,
    family,
    rewards,
    games,
    reactions,
    previews,
    pictures,
    quickReply,
};

inline constexpr int kNotificationSwitchCount = 15;

// Every switch, in catalogue order.
const QList<NotificationSwitch>& allNotificationSwitches();
// "group_messages", "direct_messages", ... as the service names them.
QString wireName(NotificationSwitch value);
std::optional<NotificationSwitch> notificationSwitchFromWire(const QString& name);

// The one failure of the settings: the service could not be asked or answered unreadably.
class NotificationSettingsUnavailable : public std::runtime_error {
public:
    explicit NotificationSettingsUnavailable(const QString& reason);
    const QString& reason() const { return reason_; }
    // "NotificationSettingsUnavailable(<reason>)"
    QString toString() const;

private:
    QString reason_;
};

// A user's choice: the switches turned off (in the order they were turned off) and the service's
// "updated_at" as last received. Empty: everything on.
class NotificationSwitches {
public:
    NotificationSwitches() = default;
    NotificationSwitches(QList<NotificationSwitch> off, qint64 updatedAt);

    const QList<NotificationSwitch>& off() const { return off_; }
    qint64 updatedAt() const { return updatedAt_; }

    bool isOn(NotificationSwitch value) const { return !off_.contains(value); }
    // A copy with the switch on or off; `updatedAt` unchanged.
    NotificationSwitches withSwitch(NotificationSwitch value, bool on) const;

    // The service's form: a switch is off exactly when its member is JSON false; "updated_at" a
    // number (fraction cut), absent or null 0. Any other "updated_at" throws std::invalid_argument.
    static NotificationSwitches fromJson(const QJsonObject& json);
    // The device cache {"off": [wire names], "updated_at": n}: unknown or non-text entries skipped;
    // "off" not an array or "updated_at" not a number throws std::invalid_argument.
    static NotificationSwitches fromCacheJson(const QJsonObject& json);
    QJsonObject toCacheJson() const;

    // "NotificationSwitches(off: [mentions, friends])"
    QString toString() const;

    // Equal: the same switches off (in any order) and the same `updatedAt`.
    friend bool operator==(const NotificationSwitches& a, const NotificationSwitches& b);

private:
    QList<NotificationSwitch> off_;
    qint64 updatedAt_ = 0;
};

// Order-independent over the off switches, combined with `updatedAt`.
std::size_t qHash(const NotificationSwitches& value, std::size_t seed = 0);

class NotificationSettingsApi {
public:
    virtual ~NotificationSettingsApi() = default;
    // GET "<base>/profile/notifications".
    virtual QCoro::Task<NotificationSwitches> fetch() = 0;
    // PUT "<base>/profile/notifications" with {wire name: on} for each entry.
    virtual QCoro::Task<NotificationSwitches> save(std::map<NotificationSwitch, bool> changes) = 0;
};

// Every failure is NotificationSettingsUnavailable: "GET: <failure>" when the request failed,
// "GET 500" for another status than 200, "GET: unreadable answer: <why>" for a body that is not a
// JSON object of the service's form (PUT alike).
class HttpNotificationSettingsApi : public NotificationSettingsApi {
public:
    HttpNotificationSettingsApi(HttpService& http, QString profileBase);

    QCoro::Task<NotificationSwitches> fetch() override;
    QCoro::Task<NotificationSwitches> save(std::map<NotificationSwitch, bool> changes) override;

private:
    HttpService& http_;
    QString base_;
};

class NotificationSettingsService : public QObject {
    Q_OBJECT
public:
    // Restores the cache of the last signed-in account ("cached_user_id") at once.
    NotificationSettingsService(std::unique_ptr<NotificationSettingsApi> api, prefs::Preferences& preferences,
                                QObject* parent = nullptr);
    ~NotificationSettingsService() override;

    // "notification_settings." + the user id (escaped into one key).
    static QString cacheKey(const QString& userId);

    // Restores the user's cache when another user was current, then syncs.
    QCoro::Task<void> load(QString userId);
    // Reads the service's value. Failures are logged and raise `unavailable`, never thrown.
    QCoro::Task<void> sync();
    // Turns a switch on or off: shown at once, sent in turn, reverted when not saved (only while the
    // switch still shows the requested state). Throws NotificationSettingsUnavailable ("signed out"
    // without a user).
    QCoro::Task<void> set(NotificationSwitch value, bool on);
    bool isOn(NotificationSwitch value) const { return switches_.isOn(value); }
    // Sign-out: forgets the user; every switch reads on. The device cache stays.
    void reset();

    const NotificationSwitches& switches() const { return switches_; }
    // True while the last read for the current user failed.
    BoolNotifier& unavailable() { return unavailable_; }
    int pendingWrites() const { return pendingWrites_; }
    const std::optional<QString>& currentUser() const { return user_; }

Q_SIGNALS:
    // The value changed (never emitted for an equal value).
    void switchesChanged(const NotificationSwitches& switches);

private:
    void restore(const QString& userId);
    void setSwitches(const NotificationSwitches& value);
    void writeCache();
    void writeDone();
    QCoro::Task<void> syncNow();
    QCoro::Task<void> saveNow(std::optional<QString> user, NotificationSwitch value, bool on);

    std::unique_ptr<NotificationSettingsApi> api_;
    prefs::Preferences& preferences_;
    NotificationSwitches switches_;
    BoolNotifier unavailable_;
    std::optional<QString> user_;
    int pendingWrites_ = 0;
    async::SerialQueue queue_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zt
