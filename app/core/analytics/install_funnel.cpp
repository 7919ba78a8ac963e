/*
 * Records install milestones and posts them one by one to a statistics endpoint. `start` decides
 * whether this install takes part and puts the one funnel of the process into `slot()`; until then
 * `reach` and `resumed` do nothing. Both calls write through `note` into the preferences and then
 * call `send`, whose drain works from the stored queue, not from memory. Unsent steps therefore
 * survive a restart, and the stored list of done steps keeps a step from being queued twice.
 */
#include "core/analytics/install_funnel.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QUrl>
#include <array>

#include "core/app_update/plain_http.h"
#include "core/errors/app_exception.h"
#include "libs/async/clock.h"
#include "libs/prefs/preferences.h"

namespace zt {

Q_LOGGING_CATEGORY(lcInstallFunnel, "zt.analytics.funnel")

namespace {

std::unique_ptr<InstallFunnel>& slot() {
    static std::unique_ptr<InstallFunnel> funnel;
    return funnel;
}

void print(const QString& text) {
    qCInfo(lcInstallFunnel).noquote() << QStringLiteral("InstallFunnel: ") + text;
}

// A JSON string literal of the text ("…" with JSON escapes).
QByteArray jsonText(const QString& text) {
    // QJsonDocument takes an array or object at the top, not a bare string, so the text is wrapped
    // and the two brackets are cut off: `ab` gives the six bytes `["ab"]`, and mid(1, 4) leaves
    // `"ab"`.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

constexpr qsizetype kDayLength = 10;  // yyyy-MM-dd

}  // namespace

QString wireName(InstallStep step) {
    // Indexed by the enum value, so the order must match InstallStep: chatOpened is 9 and finds
    // "chat_opened". The names are also stored in the done list; after a rename, an install could
    // note the same step again.
    static const std::array<const char*, 17> names = {
        "app_opened",        "auth_viewed",    "sign_up_viewed",  "sign_up_submitted", "social_started",
        "signed_in",         "email_verified", "account_created", "first_chat",        "chat_opened",
        "character_created", "world_opened",   "credits_opened",  "push_allowed",      "push_denied",
        "returned_day1",     "returned_week2",
    };
    return QString::fromLatin1(names[static_cast<size_t>(step)]);
}

// Preferences and clock are held by reference and must outlive the funnel.
InstallFunnel::InstallFunnel(QString appVersion, QUrl endpoint, QString platform,
                             prefs::Preferences& preferences, Options options)
    : appVersion_(std::move(appVersion)),
      endpoint_(std::move(endpoint)),
      platform_(std::move(platform)),
      preferences_(preferences),
      http_(options.http ? std::move(options.http) : std::make_shared<NetworkPlainHttp>()),
      clock_(options.clock ? *options.clock : async::defaultClock()) {}

InstallFunnel::~InstallFunnel() = default;

QCoro::Task<void> InstallFunnel::start(QString appVersion, std::optional<QString> endpoint, bool freshInstall,
                                       QString platform, prefs::Preferences& preferences, Options options) {
    const QString address = endpoint.value_or(QString()).trimmed();
    const QUrl url(address, QUrl::StrictMode);
    // An address without a scheme, such as "stats.example/f", is refused too. Nothing has been
    // stored by then, so taking part stays undecided.
    if (address.isEmpty() || !url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) {
        co_return;
    }
    std::unique_ptr<InstallFunnel> funnel(
        new InstallFunnel(std::move(appVersion), url, std::move(platform), preferences, std::move(options)));
    // Decided once: as soon as either key exists, later runs ignore `freshInstall`. The day comes
    // from the funnel's own clock, the same one that later counts the days.
    if (!preferences.contains(kDayKey) && !preferences.contains(kOffKey)) {
        if (freshInstall) {
            preferences.setString(kDayKey, funnel->clock_.nowUtc().date().toString(Qt::ISODate));
        } else {
            // An install that ran before the funnel, or whose first run had no endpoint.
            preferences.setBool(kOffKey, true);
        }
    }
    if (preferences.getBool(kOffKey).value_or(false)) {
        co_return;
    }
    slot() = std::move(funnel);
    InstallFunnel* running = slot().get();
    // Both notes come before the one send, so "app_opened" is queued ahead of a return step. The
    // send is not awaited: `start` finishes without waiting for the endpoint.
    running->note(InstallStep::appOpened);
    running->reachReturnSteps();
    running->send();
}

InstallFunnel* InstallFunnel::running() {
    return slot().get();
}

void InstallFunnel::stop() {
    slot().reset();
}

void InstallFunnel::reach(InstallStep step) {
    if (InstallFunnel* funnel = running()) {
        funnel->note(step);
        funnel->send();
    }
}

void InstallFunnel::resumed() {
    if (InstallFunnel* funnel = running()) {
        funnel->reachReturnSteps();
        funnel->send();
    }
}

std::optional<qint64> InstallFunnel::daysSinceInstall() const {
    const std::optional<QString> day = preferences_.getString(kDayKey);
    // Only a bare ten-character date counts; anything else is treated as no install day, and then
    // `note` records nothing.
    if (!day || day->size() != kDayLength) {
        return std::nullopt;
    }
    const QDate installed = QDate::fromString(*day, Qt::ISODate);
    if (!installed.isValid()) {
        return std::nullopt;
    }
    // Counts calendar dates, not spans of 24 hours: installed at 23:30 UTC, the install is at day
    // 1 half an hour later. A clock set back gives a negative number.
    return installed.daysTo(clock_.nowUtc().date());
}

void InstallFunnel::note(InstallStep step) {
    const QString name = wireName(step);
    try {
        const std::optional<qint64> days = daysSinceInstall();
        // Day 44 still passes, day 45 does not.
        if (!days || *days >= kDays) {
            return;
        }
        QStringList done = preferences_.getStringList(kDoneKey).value_or(QStringList());
        if (done.contains(name)) {
            return;
        }
        // Done is saved before the queue, so a failure between the two writes loses the step
        // instead of queueing it twice.
        done.append(name);
        preferences_.setStringList(kDoneKey, done);
        QStringList queue = preferences_.getStringList(kQueueKey).value_or(QStringList());
        queue.append(name);
        preferences_.setStringList(kQueueKey, queue);
    } catch (...) {
        print(name + QStringLiteral(" not noted: ") + failureText(std::current_exception()));
    }
}

void InstallFunnel::reachReturnSteps() {
    const std::optional<qint64> days = daysSinceInstall();
    if (!days) {
        return;
    }
    // Day 1 must match exactly: an install next opened on day 2 never gets this step. The second
    // step has a window of days 7 to 13, and `note` drops the repeats within it.
    if (*days == 1) {
        note(InstallStep::returnedDay1);
    }
    if (*days >= 7 && *days <= 13) {
        note(InstallStep::returnedWeek2);
    }
}

async::SharedResult<void> InstallFunnel::send() {
    return drain_.join([this] { return drain(); });
}

QByteArray InstallFunnel::recordOf(const QString& step) const {
    const std::optional<QString> day = preferences_.getString(kDayKey);
    // Put together by hand to keep this field order; QJsonObject would sort the keys.
    return "{\"step\":" + jsonText(step) + ",\"install_day\":" + (day ? jsonText(*day) : QByteArray("null")) +
           ",\"platform\":" + jsonText(platform_) + ",\"app_version\":" + jsonText(appVersion_) + '}';
}

QCoro::Task<void> InstallFunnel::drain() {
    // The funnel is never destroyed during a run (tests stop it only when it is idle).
    for (;;) {
        const QStringList queue = preferences_.getStringList(kQueueKey).value_or(QStringList());
        if (queue.isEmpty()) {
            co_return;
        }
        const QString step = queue.first();
        // The record is built when it is sent, so a step queued before an update carries the app
        // version that sends it.
        PlainRequest request{"POST", endpoint_, {{"content-type", "application/json"}}, recordOf(step)};
        int status = 0;
        try {
            const PlainReply reply = co_await sendWithin(*http_, clock_, kSendLimitMs, std::move(request));
            status = reply.status;
        } catch (...) {
            print(step + QStringLiteral(" not sent: ") + failureText(std::current_exception()));
            co_return;
        }
        // Leaving the loop, not skipping the step, keeps the order and avoids posting the same
        // step again at once.
        if (status == 404 || status == 429 || status >= 500) {
            co_return;
        }
        // Read again because `note` may have appended during the await; saving the earlier copy
        // would lose that step. With "signed_in" added while "app_opened" was on its way, `rest`
        // becomes just "signed_in".
        QStringList rest = preferences_.getStringList(kQueueKey).value_or(QStringList());
        rest.removeAll(step);
        preferences_.setStringList(kQueueKey, rest);
    }
}

}  // namespace zt
