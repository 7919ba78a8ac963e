/*
 * Holds an account's on/off choices, turns them to and from JSON, fetches and saves them over
 * HTTP, and keeps the shown value and the device cache in step with the answers. Reads and writes
 * pass through one queue, so they run in turn. Coroutines note the user and a shared alive flag
 * before they wait and test them after, because sign-out, an account change or destruction can
 * come in between. A change shows at once and raises pendingWrites_, which tells arriving answers
 * whether they are already outdated. Failed requests and unreadable answers surface as
 * NotificationSettingsUnavailable, which sync swallows and set passes on.
 */
#include "core/notifications/notification_settings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLoggingCategory>
#include <cmath>

#include "core/services/http_response.h"
#include "core/services/http_service.h"
#include "core/storage/account_prefs.h"
#include "features/chat/domain/json_values.h"
#include "libs/prefs/keys.h"
#include "libs/prefs/preferences.h"

namespace zt {

Q_LOGGING_CATEGORY(lcNotificationSettings, "zt.notifications.settings")

namespace {

struct SwitchName {
    NotificationSwitch value;
    const char* wire;
};

// Rows stand in enum order because wireName indexes this table with the enum's number: friends is
// 7, so row 7, counted from 0, has to be the friends row. The same order shows in
// allNotificationSwitches and in the off list built by fromJson.
constexpr SwitchName kNames[] = {
    {NotificationSwitch::groupMessages, "group_messages"},
    {NotificationSwitch::directMessages, "direct_messages"},
    {NotificationSwitch::mentions, "mentions"},
    {NotificationSwitch::chatInvites, "chat_invites"},
    {NotificationSwitch::joinRequests, "join_requests"},
    {NotificationSwitch::joinAnswers, "join_answers"},
    {NotificationSwitch::sessionReminders, "session_reminders"},
    {NotificationSwitch::friends, "friends"},
    {NotificationSwitch::family, "family"},
    {NotificationSwitch::rewards, "rewards"},
    {NotificationSwitch::games, "games"},
    {NotificationSwitch::reactions, "reactions"},
    {NotificationSwitch::previews, "previews"},
    {NotificationSwitch::pictures, "pictures"},
    {NotificationSwitch::quickReply, "quick_reply"},
};
// Checks the number of rows only; two swapped rows would still compile and give wrong wire names.
static_assert(std::size(kNames) == kNotificationSwitchCount);

// Absent and null both give 0, the value of a default-constructed choice. The exception becomes
// NotificationSettingsUnavailable in readAnswer, and in restore a logged warning with everything
// on.
qint64 updatedAtOf(const QJsonValue& value) {
    if (value.isUndefined() || value.isNull()) {
        return 0;
    }
    // Whole and within 64 bits, read exactly (also above 2^53); anything else fails the answer.
    const std::optional<qint64> n = wire::wholeNumber(value);
    if (!n) {
        throw std::invalid_argument("updated_at is not a whole 64-bit number");
    }
    return *n;
}

QString failureOf(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

}  // namespace

const QList<NotificationSwitch>& allNotificationSwitches() {
    static const QList<NotificationSwitch> all = [] {
        QList<NotificationSwitch> values;
        for (const SwitchName& name : kNames) {
            values.append(name.value);
        }
        return values;
    }();
    return all;
}

// The value must be a declared member of the enum, since it is used as an index as it is.
QString wireName(NotificationSwitch value) {
    return QString::fromLatin1(kNames[static_cast<int>(value)].wire);
}

// The match is exact and case-sensitive. A name without a row gives nullopt, which fromCacheJson
// uses to drop entries it does not know.
std::optional<NotificationSwitch> notificationSwitchFromWire(const QString& name) {
    for (const SwitchName& entry : kNames) {
        if (name == QLatin1String(entry.wire)) {
            return entry.value;
        }
    }
    return std::nullopt;
}

NotificationSettingsUnavailable::NotificationSettingsUnavailable(const QString& reason)
    : std::runtime_error(QStringLiteral("NotificationSettingsUnavailable(%1)").arg(reason).toStdString()),
      reason_(reason) {}

QString NotificationSettingsUnavailable::toString() const {
    return QStringLiteral("NotificationSettingsUnavailable(%1)").arg(reason_);
}

// ---- NotificationSwitches ----

NotificationSwitches::NotificationSwitches(QList<NotificationSwitch> off, qint64 updatedAt)
    : updatedAt_(updatedAt) {
    // Of repeated entries the first is kept, and with it the order. Equality relies on this: it
    // compares sizes and then looks up members in one direction only, which is wrong for lists
    // with duplicates.
    for (NotificationSwitch value : off) {
        if (!off_.contains(value)) {
            off_.append(value);
        }
    }
}

NotificationSwitches NotificationSwitches::withSwitch(NotificationSwitch value, bool on) const {
    NotificationSwitches copy = *this;
    if (on) {
        copy.off_.removeAll(value);
    } else if (!copy.off_.contains(value)) {
        copy.off_.append(value);
    }
    return copy;
}

NotificationSwitches NotificationSwitches::fromJson(const QJsonObject& json) {
    QList<NotificationSwitch> off;
    for (const SwitchName& name : kNames) {
        const QJsonValue member = json.value(QLatin1String(name.wire));
        // Only a JSON false turns a switch off. Null, the string "false" and a missing member
        // leave it on, so a kind the service does not mention still notifies.
        if (member.isBool() && !member.toBool()) {
            off.append(name.value);
        }
    }
    return NotificationSwitches(std::move(off), updatedAtOf(json.value(QStringLiteral("updated_at"))));
}

NotificationSwitches NotificationSwitches::fromCacheJson(const QJsonObject& json) {
    const QJsonValue offValue = json.value(QStringLiteral("off"));
    if (!offValue.isUndefined() && !offValue.isArray()) {
        throw std::invalid_argument("off is not an array");
    }
    const QJsonValue updated = json.value(QStringLiteral("updated_at"));
    // Stricter than the service's form: JSON null is neither undefined nor a number, so it throws
    // here while fromJson reads it as 0. A fraction passes this test and fails afterwards in
    // updatedAtOf.
    if (!updated.isUndefined() && !updated.isDouble()) {
        throw std::invalid_argument("updated_at is not a number");
    }
    QList<NotificationSwitch> off;
    // An absent "off" converts to an empty array, so a cache without it means everything on.
    for (const QJsonValue& entry : offValue.toArray()) {
        if (const std::optional<NotificationSwitch> value = notificationSwitchFromWire(entry.toString());
            entry.isString() && value) {
            off.append(*value);
        }
    }
    return NotificationSwitches(std::move(off), updatedAtOf(updated));
}

QJsonObject NotificationSwitches::toCacheJson() const {
    QJsonArray off;
    for (NotificationSwitch value : off_) {
        off.append(wireName(value));
    }
    return {{QStringLiteral("off"), off}, {QStringLiteral("updated_at"), updatedAt_}};
}

QString NotificationSwitches::toString() const {
    QStringList names;
    for (NotificationSwitch value : off_) {
        names.append(wireName(value));
    }
    return QStringLiteral("NotificationSwitches(off: [%1])").arg(names.join(QStringLiteral(", ")));
}

bool operator==(const NotificationSwitches& a, const NotificationSwitches& b) {
    if (a.updatedAt_ != b.updatedAt_ || a.off_.size() != b.off_.size()) {
        return false;
    }
    // With equal sizes and no duplicates, looking up one side is enough: [friends, games] and
    // [games, friends] are equal, while [friends] and [games] fail at the first lookup.
    for (NotificationSwitch value : a.off_) {
        if (!b.off_.contains(value)) {
            return false;
        }
    }
    return true;
}

std::size_t qHash(const NotificationSwitches& value, std::size_t seed) {
    // One bit per switch makes the order irrelevant, as equality demands: friends (7) and games
    // (10) give 128 + 1024 = 1152 whichever was turned off first.
    std::size_t bits = 0;
    for (NotificationSwitch off : value.off()) {
        bits |= std::size_t(1) << static_cast<int>(off);
    }
    return ::qHash(bits, seed) ^ ::qHash(value.updatedAt(), seed);
}

// ---- HttpNotificationSettingsApi ----

namespace {

NotificationSwitches readAnswer(const char* method, const HttpResponse& response) {
    const QString verb = QString::fromLatin1(method);
    // The status is judged before the body, so an error page is reported as "GET 500" and not as a
    // parse failure.
    if (response.statusCode != 200) {
        throw NotificationSettingsUnavailable(verb + QLatin1Char(' ') + QString::number(response.statusCode));
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(response.body.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        const QString why = parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                         : QStringLiteral("not an object");
        throw NotificationSettingsUnavailable(verb + QStringLiteral(": unreadable answer: ") + why);
    }
    try {
        // A bad "updated_at" leaves fromJson as std::invalid_argument; it is converted here so
        // that callers have one exception type to catch.
        return NotificationSwitches::fromJson(document.object());
    } catch (const std::invalid_argument& error) {
        throw NotificationSettingsUnavailable(verb + QStringLiteral(": unreadable answer: ") +
                                              failureOf(error));
    }
}

}  // namespace

HttpNotificationSettingsApi::HttpNotificationSettingsApi(HttpService& http, QString profileBase)
    : http_(http), base_(std::move(profileBase)) {}

QCoro::Task<NotificationSwitches> HttpNotificationSettingsApi::fetch() {
    HttpResponse response;
    // Only the request stands inside the try. readAnswer throws the finished exception, and
    // catching that here as well would wrap "GET 500" in a second "GET: " reason.
    try {
        response = co_await http_.get(base_ + QStringLiteral("/profile/notifications"));
    } catch (const std::exception& error) {
        throw NotificationSettingsUnavailable(QStringLiteral("GET: ") + failureOf(error));
    }
    co_return readAnswer("GET", response);
}

QCoro::Task<NotificationSwitches> HttpNotificationSettingsApi::save(
    std::map<NotificationSwitch, bool> changes) {
    // The body names just the switches in the map, so one change to friends is sent as {"friends":
    // false} without the state of the others.
    QJsonObject body;
    for (const auto& [value, on] : changes) {
        body.insert(wireName(value), on);
    }
    HttpResponse response;
    try {
        response = co_await http_.put(base_ + QStringLiteral("/profile/notifications"), body);
    } catch (const std::exception& error) {
        throw NotificationSettingsUnavailable(QStringLiteral("PUT: ") + failureOf(error));
    }
    co_return readAnswer("PUT", response);
}

// ---- NotificationSettingsService ----

NotificationSettingsService::NotificationSettingsService(std::unique_ptr<NotificationSettingsApi> api,
                                                         prefs::Preferences& preferences, QObject* parent)
    : QObject(parent), api_(std::move(api)), preferences_(preferences) {
    // A later load for this same user finds user_ already set, skips restore and only syncs.
    if (const std::optional<QString> last = AccountPrefs::signedIn(preferences_)) {
        restore(*last);
    }
}

// Suspended coroutines own a share of this flag, so they can read it after the object is gone and
// return before they touch a member.
NotificationSettingsService::~NotificationSettingsService() {
    *alive_ = false;
}

QString NotificationSettingsService::cacheKey(const QString& userId) {
    return prefs::key(u"notification_settings.", userId);
}

void NotificationSettingsService::restore(const QString& userId) {
    // Set before setSwitches emits, so a slot that asks for currentUser sees the account the value
    // belongs to.
    user_ = userId;
    unavailable_.setValue(false);
    // Everything on is the result for a user without a cache; the previous account's choice must
    // not carry over.
    NotificationSwitches value;
    if (const std::optional<QString> text = preferences_.getString(cacheKey(userId))) {
        try {
            QJsonParseError parseError;
            const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &parseError);
            if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
                throw std::invalid_argument(parseError.error != QJsonParseError::NoError
                                                ? parseError.errorString().toStdString()
                                                : std::string("not an object"));
            }
            value = NotificationSwitches::fromCacheJson(document.object());
        } catch (const std::exception& error) {
            qCWarning(lcNotificationSettings).noquote()
                << QStringLiteral("⚠️ Notification settings: unreadable cache: ") + failureOf(error);
            value = NotificationSwitches();
        }
    }
    setSwitches(value);
}

void NotificationSettingsService::setSwitches(const NotificationSwitches& value) {
    // The comparison includes updatedAt, so the same switches with a different time are stored and
    // signalled too.
    if (switches_ == value) {
        return;
    }
    // Stored before the signal, so slots that call isOn read the new state.
    switches_ = value;
    Q_EMIT switchesChanged(switches_);
}

void NotificationSettingsService::writeCache() {
    // Without a user there is no key to write under, so a call after reset leaves the stored
    // copies alone.
    if (!user_) {
        return;
    }
    preferences_.setString(
        cacheKey(*user_),
        QString::fromUtf8(QJsonDocument(switches_.toCacheJson()).toJson(QJsonDocument::Compact)));
}

QCoro::Task<void> NotificationSettingsService::load(QString userId) {
    // For the user who is already current the shown value stays, because changes still on their
    // way may not be in the cache and restoring it would hide them.
    if (user_ != userId) {
        restore(userId);
    }
    co_await sync();
}

QCoro::Task<void> NotificationSettingsService::sync() {
    std::shared_ptr<bool> alive = alive_;
    try {
        QCoro::Task<void> queued = queue_.run([this] { return syncNow(); });
        co_await queued;
    } catch (const NotificationSettingsUnavailable& error) {
        // Logged by syncNow; callers never wait on the service being reachable.
        Q_UNUSED(error);
    }
    Q_UNUSED(alive);
}

QCoro::Task<void> NotificationSettingsService::syncNow() {
    // Noted when the queue starts this read, not when sync was called, so the answer is compared
    // with the user who was current at the request.
    const std::optional<QString> noted = user_;
    if (!noted) {
        co_return;
    }
    std::shared_ptr<bool> alive = alive_;
    try {
        NotificationSwitches answer = co_await api_->fetch();
        // The flag is tested first: when it is false, user_ no longer exists.
        if (!*alive || user_ != noted) {
            co_return;
        }
        // Cleared even when the value is dropped below, since a readable answer shows that the
        // service can be reached.
        unavailable_.setValue(false);
        // A change on its way wins over what was read.
        if (pendingWrites_ > 0) {
            co_return;
        }
        setSwitches(answer);
        writeCache();
    } catch (const NotificationSettingsUnavailable& error) {
        if (*alive && user_ == noted) {
            unavailable_.setValue(true);
        }
        qCWarning(lcNotificationSettings).noquote()
            << QStringLiteral("⚠️ Notification settings: sync skipped: ") + error.reason();
        throw;
    }
}

QCoro::Task<void> NotificationSettingsService::set(NotificationSwitch value, bool on) {
    const std::optional<QString> noted = user_;
    if (!noted) {
        throw NotificationSettingsUnavailable(QStringLiteral("signed out"));
    }
    // Compares with the shown state, which includes unconfirmed changes, so asking for the same
    // state twice sends one request.
    if (isOn(value) == on) {
        co_return;
    }
    // Shown and counted before anything is queued: a read already under way then finds
    // pendingWrites_ above 0 and leaves the new state alone.
    setSwitches(switches_.withSwitch(value, on));
    ++pendingWrites_;
    std::shared_ptr<bool> alive = alive_;
    try {
        // Named first: GCC 12 destroys a temporary with captures inside co_await twice.
        auto start = [this, noted, value, on] { return saveNow(noted, value, on); };
        QCoro::Task<void> queued = queue_.run(start);
        co_await queued;
    } catch (const NotificationSettingsUnavailable& error) {
        qCWarning(lcNotificationSettings).noquote()
            << QStringLiteral("⚠️ Notification settings: not saved: ") + error.reason();
        if (*alive) {
            writeDone();
            // Only the requested state is taken back: a later change that already flipped it stays.
            if (user_ == noted && isOn(value) == on) {
                // Flips this one switch in the current value instead of putting back an earlier
                // copy, so changes made to other switches meanwhile survive.
                setSwitches(switches_.withSwitch(value, !on));
            }
        }
        throw;
    } catch (...) {
        // The count has to come down here too; if it stayed above 0, later reads would go on being
        // discarded.
        if (*alive) {
            writeDone();
        }
        throw;
    }
}

QCoro::Task<void> NotificationSettingsService::saveNow(std::optional<QString> noted, NotificationSwitch value,
                                                       bool on) {
    std::shared_ptr<bool> alive = alive_;
    std::map<NotificationSwitch, bool> change;
    change.emplace(value, on);
    NotificationSwitches answer = co_await api_->save(std::move(change));
    if (!*alive) {
        co_return;
    }
    if (user_ == noted) {
        unavailable_.setValue(false);
        // Another change follows: its answer will hold the whole truth.
        if (pendingWrites_ == 1) {
            setSwitches(answer);
        }
    }
    writeCache();
    // Comes after the test for 1 above, which needs this change still counted. When save throws,
    // this line is not reached and set counts down instead.
    writeDone();
}

void NotificationSettingsService::writeDone() {
    // A reset in between already forgot the changes on their way.
    if (pendingWrites_ > 0) {
        --pendingWrites_;
    }
}

void NotificationSettingsService::reset() {
    // Cleared first, so calls still running find a different user from the one they noted and drop
    // their answers.
    user_.reset();
    pendingWrites_ = 0;
    unavailable_.setValue(false);
    setSwitches(NotificationSwitches());
}

}  // namespace zt
