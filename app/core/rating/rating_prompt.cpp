/*
 * Decides when to request a store review and keeps the marks that prevent a second request.
 * Lifecycle changes and sent messages feed the stored time and day counts. Leaving a chat or
 * popping back to the first route waits briefly, then enters ask(), which checks due() and calm()
 * locally before askSteps() consults the service and the reviewer. tell() reports the request
 * afterwards, driven by a stored unsaved flag per account. Coroutines that use members after a
 * wait copy alive_ first and test it on waking. Without a prior signedIn(), ask() returns false.
 */
#include "core/rating/rating_prompt.h"

#include <QDate>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <cmath>
#include <limits>

#include "core/analytics/analytics.h"
#include "core/connection/app_returns.h"
#include "core/errors/app_exception.h"
#include "core/navigation/route.h"
#include "core/services/http_service.h"
#include "core/services/preferences_read.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/async/sleep.h"
#include "libs/prefs/keys.h"
#include "libs/prefs/preferences.h"

namespace zt {

Q_LOGGING_CATEGORY(lcRating, "zt.rating")

QString ratingTriggerName(RatingTrigger trigger) {
    return trigger == RatingTrigger::chat ? QStringLiteral("chat") : QStringLiteral("time");
}

RatingServerUnavailable::RatingServerUnavailable(const QString& message)
    : std::runtime_error(QStringLiteral("RatingServerUnavailable(%1)").arg(message).toStdString()),
      message_(message) {}

QString RatingServerUnavailable::toString() const {
    return QStringLiteral("RatingServerUnavailable(") + message_ + QLatin1Char(')');
}

RatingAskedApi::~RatingAskedApi() = default;
StoreReviewer::~StoreReviewer() = default;

// With this default reviewer askSteps() stops before it writes the device's marks, so the device
// does not count as asked.
QCoro::Task<bool> NoStoreReviewer::isAvailable() {
    co_return false;
}

QCoro::Task<void> NoStoreReviewer::requestReview() {
    co_return;
}

// ---- HttpRatingAskedApi ----

namespace {

// Runs the request: exactly 200 gives the answer; anything else is the one failure.
QCoro::Task<HttpResponse> call(QCoro::Task<HttpResponse> request, QString verb) {
    HttpResponse response;
    try {
        // Transport errors are turned into RatingServerUnavailable because notAskedOnServer() and
        // tell() catch that type alone.
        response = co_await std::move(request);
    } catch (const std::exception& e) {
        throw RatingServerUnavailable(verb + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
    if (response.statusCode != 200) {
        throw RatingServerUnavailable(verb + QLatin1Char(' ') + QString::number(response.statusCode));
    }
    co_return response;
}

}  // namespace

HttpRatingAskedApi::HttpRatingAskedApi(HttpService& http, QString profileBase)
    : http_(http), base_(std::move(profileBase)) {}

QString HttpRatingAskedApi::address() const {
    return base_ + QStringLiteral("/profile/preferences");
}

qint64 HttpRatingAskedApi::read(const HttpResponse& response) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(response.body.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        throw RatingServerUnavailable(QStringLiteral("unreadable answer: ") + error.errorString());
    }
    const QJsonValue at = document.object().value(QStringLiteral("rating_asked_at"));
    // A body that is an array gives an empty object above, so the value is undefined and fails
    // here too. A text such as "5" is refused, not converted.
    if (!document.isObject() || !at.isDouble() || !std::isfinite(at.toDouble())) {
        throw RatingServerUnavailable(QStringLiteral("no rating_asked_at in the answer"));
    }
    // Drops the fraction toward zero: 0.9 becomes 0, which callers read as never asked, and 1.9
    // becomes 1, which counts as asked.
    const double value = std::trunc(at.toDouble());
    // A number beyond 64 bits cannot be a time of ours; it reads as a mark far in the future.
    if (value >= 9.2e18) {
        return std::numeric_limits<qint64>::max();
    }
    // The bounds lie just inside the 64-bit range (about 9.22e18), because casting a double
    // outside that range to qint64 is undefined behaviour.
    if (value <= -9.2e18) {
        return std::numeric_limits<qint64>::min();
    }
    return qint64(value);
}

QCoro::Task<qint64> HttpRatingAskedApi::askedAt() {
    // The lambda captures a plain pointer and a copy of the address instead of this, so the
    // request does not depend on this object's fields once it is started.
    HttpService* http = &http_;
    const QString url = address();
    QCoro::Task<HttpResponse> shared = PreferencesRead::get(url, [http, url] { return http->get(url); });
    QCoro::Task<HttpResponse> answered = call(std::move(shared), QStringLiteral("GET"));
    const HttpResponse response = co_await std::move(answered);
    co_return read(response);
}

QCoro::Task<void> HttpRatingAskedApi::record() {
    HttpService* http = &http_;
    const QString url = address();
    QCoro::Task<HttpResponse> write = PreferencesRead::write(url, [http, url] {
        return http->put(url, QJsonObject{{QStringLiteral("rating_asked"), true}});
    });
    QCoro::Task<HttpResponse> answered = call(std::move(write), QStringLiteral("PUT"));
    const HttpResponse response = co_await std::move(answered);
    // The value is not needed, but reading it makes a 200 answer without a numeric mark throw, so
    // tell() keeps the unsaved flag and the report is retried.
    const qint64 at = read(response);
    Q_UNUSED(at);
}

// ---- ForegroundTime ----

ForegroundTime::ForegroundTime(prefs::Preferences& preferences, std::function<qint64()> uptimeMs)
    : preferences_(preferences), uptimeMs_(std::move(uptimeMs)) {}

void ForegroundTime::lifecycleChanged(AppLifecycleState state) {
    if (state == AppLifecycleState::resumed) {
        // A repeated resumed keeps the first start; restarting here would lose the time already
        // spent in the running stretch.
        if (!stretchStart_) {
            stretchStart_ = uptimeMs_();
        }
        return;
    }
    if (!stretchStart_) {
        return;
    }
    // The stretch is measured before the start is cleared, and clearing it means a second
    // non-resumed state adds nothing.
    const qint64 stretch = uptimeMs_() - *stretchStart_;
    stretchStart_.reset();
    if (stretch > 0) {
        preferences_.setInt(kKey, preferences_.getInt(kKey).value_or(0) + stretch);
    }
}

qint64 ForegroundTime::stretchMs() const {
    return stretchStart_ ? uptimeMs_() - *stretchStart_ : 0;
}

// Includes the running stretch, so a trigger can fall due without leaving the app: 1,700,000 ms
// stored plus 100,000 ms running reaches the 1,800,000 ms limit.
qint64 ForegroundTime::totalMs() const {
    return preferences_.getInt(kKey).value_or(0) + stretchMs();
}

// ---- RatingPrompt ----

namespace {

// Tells the prompt when a full page was popped back to the first route of its navigator.
class RatingMoments final : public NavigatorObserver {
public:
    explicit RatingMoments(RatingPrompt& prompt) : prompt_(prompt) {}

    void didPop(Route* route, Route* previous) override {
        // Popping a route of another kind than page does not count as coming back.
        if (!route || !previous || route->kind() != Route::Kind::page) {
            return;
        }
        Navigator* navigator = previous->navigator();
        // Only the bottom route of the stack counts; a pop from the third page to the second is
        // ignored.
        if (!navigator || navigator->routes().isEmpty() || navigator->routes().first() != previous) {
            return;
        }
        // The lambda captures nothing and takes the prompt as a parameter: parameters are copied
        // into the coroutine's frame, while captures would vanish with the temporary lambda at the
        // first wait.
        async::detach(
            [](RatingPrompt* prompt) -> QCoro::Task<void> {
                const bool asked = co_await prompt->backOnMainScreens();
                Q_UNUSED(asked);
            }(&prompt_),
            QStringLiteral("RatingPrompt"));
    }

private:
    RatingPrompt& prompt_;
};

}  // namespace

RatingPrompt::RatingPrompt(prefs::Preferences& preferences, std::unique_ptr<RatingAskedApi> api)
    : RatingPrompt(preferences, std::move(api), Options{}) {}

RatingPrompt::RatingPrompt(prefs::Preferences& preferences, std::unique_ptr<RatingAskedApi> api,
                           Options options)
    : preferences_(preferences),
      api_(std::move(api)),
      reviewer_(options.reviewer ? std::move(options.reviewer) : std::make_unique<NoStoreReviewer>()),
      clock_(options.clock ? *options.clock : async::defaultClock()),
      active_(options.active),
      foreground_(preferences, options.uptimeMs ? options.uptimeMs : std::function<qint64()>([this] {
                      // Reads clock_ when called, through this, so the fallback follows the clock
                      // chosen above.
                      return clock_.monotonicMs();
                  })),
      pauseMs_(options.pauseMs) {}

// Waiting coroutines hold their own copy of this shared flag, so they can still read it after the
// prompt is gone and leave without touching its members.
RatingPrompt::~RatingPrompt() {
    *alive_ = false;
}

QString RatingPrompt::accountAskedKey(const QString& accountId) {
    return prefs::key(u"rating_prompt.account_asked.", accountId);
}

QString RatingPrompt::unsavedKey(const QString& accountId) {
    return prefs::key(u"rating_prompt.unsaved.", accountId);
}

// Made on first use and then kept, so repeated calls hand out the same observer.
std::shared_ptr<NavigatorObserver> RatingPrompt::observer() {
    if (!observer_) {
        observer_ = std::make_shared<RatingMoments>(*this);
    }
    return observer_;
}

void RatingPrompt::lifecycleChanged(AppLifecycleState state) {
    if (active_) {
        foreground_.lifecycleChanged(state);
    }
}

QString RatingPrompt::today() const {
    return clock_.now().date().toString(QStringLiteral("yyyy-MM-dd"));
}

QCoro::Task<void> RatingPrompt::messageSent() {
    if (!active_) {
        co_return;
    }
    QStringList days = preferences_.getStringList(kDaysKey).value_or(QStringList());
    const QString day = today();
    // Each date is stored once, so the list's size counts different days and not messages.
    if (days.contains(day)) {
        co_return;
    }
    days.append(day);
    // Drops the oldest dates first: with ten stored, an eleventh day pushes out the first.
    while (days.size() > kKeptDays) {
        days.removeFirst();
    }
    preferences_.setStringList(kDaysKey, days);
}

// Checks the device's mark, then the account's cached mark, then the triggers, with chat winning
// when both hold. Three messages with only two stored days fall through to the time test, and
// backOnMainScreens() passes 0, so only time can trigger there.
std::optional<RatingTrigger> RatingPrompt::due(int sent) const {
    if (!active_ || preferences_.getInt(kAskedAtKey).has_value()) {
        return std::nullopt;
    }
    if (account_ && preferences_.getBool(accountAskedKey(*account_)).value_or(false)) {
        return std::nullopt;
    }
    if (sent >= 3 && preferences_.getStringList(kDaysKey).value_or(QStringList()).size() >= 3) {
        return RatingTrigger::chat;
    }
    if (foreground_.totalMs() >= kTimeTriggerMs) {
        return RatingTrigger::time;
    }
    return std::nullopt;
}

qint64 RatingPrompt::timeInAppMs() const {
    return foreground_.totalMs();
}

// Measures the current stretch, not the total: a user who has just returned to the app must stay
// 30 seconds again.
bool RatingPrompt::settledInFront() const {
    return foreground_.running() && foreground_.stretchMs() >= kSettledMs;
}

// The hook runs last, and an unset hook means not calm, so nothing is asked before the shell has
// installed it.
bool RatingPrompt::calm() const {
    return settledInFront() && moment_ && moment_();
}

QCoro::Task<bool> RatingPrompt::leftChat(int sent) {
    if (!active_) {
        co_return false;
    }
    // Copied before the wait, since alive_ itself is a member and cannot be read once the prompt
    // is destroyed.
    const std::shared_ptr<bool> alive = alive_;
    co_await async::sleep(clock_, pauseMs_);
    if (!*alive) {
        co_return false;
    }
    co_return co_await ask(sent);
}

QCoro::Task<bool> RatingPrompt::backOnMainScreens() {
    if (!active_) {
        co_return false;
    }
    const std::shared_ptr<bool> alive = alive_;
    co_await async::sleep(clock_, 1000);
    if (!*alive) {
        co_return false;
    }
    const bool asked = co_await ask(0);
    if (!*alive) {
        co_return asked;
    }
    if (!asked && otherMoment_) {
        // A local copy keeps the running action alive even if setAgeHook() replaces the member
        // during the wait.
        Action other = otherMoment_;
        co_await other();
    }
    co_return asked;
}

QCoro::Task<bool> RatingPrompt::ask(int sent) {
    if (!account_ || asking_) {
        co_return false;
    }
    // A copy, because account_ may change or be cleared during the waits below; later steps
    // compare the two.
    const QString account = *account_;
    // Must come before due(): a device that has asked gets no trigger any more, so a retry placed
    // after that test would not be reached.
    if (preferences_.getBool(unsavedKey(account)).value_or(false)) {
        retryTell(account);
    }
    const std::optional<RatingTrigger> trigger = due(sent);
    if (!trigger || !calm()) {
        co_return false;
    }
    // Set before the first wait, so a second moment arriving meanwhile is turned away at the top.
    asking_ = true;
    const std::shared_ptr<bool> alive = alive_;
    bool asked = false;
    try {
        asked = co_await askSteps(account, *trigger);
    } catch (...) {
        // A failure counts as not asked for the caller, so backOnMainScreens() goes on to its
        // other action. If requestReview() itself throws, the marks are already written and the
        // device still does not ask again.
        qCInfo(lcRating).noquote() << QStringLiteral("ℹ️ Store rating prompt unavailable: ") +
                                          caughtFailureText();
        asked = false;
    }
    if (*alive) {
        asking_ = false;
    }
    co_return asked;
}

QCoro::Task<bool> RatingPrompt::askSteps(QString account, RatingTrigger trigger) {
    const std::shared_ptr<bool> alive = alive_;
    // alive is tested first, so the members after it are not read once the prompt is gone. It is
    // called after each wait that precedes the marks, as the user may have switched account or
    // moved on.
    const auto stillHere = [this, alive, &account] { return *alive && account_ == account && calm(); };
    const bool notAsked = co_await notAskedOnServer(account);
    if (!notAsked || !stillHere()) {
        co_return false;
    }
    const bool available = co_await reviewer_->isAvailable();
    if (!available || !stillHere()) {
        co_return false;
    }
    // The device's marks first: the platform alone decides whether the dialog really shows, and a
    // device that asked once never asks again.
    preferences_.setInt(kAskedAtKey, clock_.nowMs());
    preferences_.setString(kAskedForKey, account);
    // Stored before the review is requested, so if the app ends before the service is told, the
    // next sign-in of this account finds the flag and reports the ask.
    preferences_.setBool(unsavedKey(account), true);
    co_await reviewer_->requestReview();
    Analytics::ratingRequested(ratingTriggerName(trigger));
    // The account may have changed during the review; tell() checks that itself and leaves the
    // flag stored for the account's next sign-in.
    if (*alive) {
        async::detach(tell(account), QStringLiteral("RatingPrompt"));
    }
    co_return true;
}

QCoro::Task<bool> RatingPrompt::notAskedOnServer(QString account) {
    const qint64 now = clock_.monotonicMs();
    // Reuses an answer for under a minute: after a query at 100,000 ms, one at 159,999 takes the
    // stored answer and one at 160,000 asks the service again.
    if (lastServerQuery_ && now - *lastServerQuery_ < kServerReuseMs) {
        co_return lastServerAnswer_;
    }
    lastServerQuery_ = now;
    // Assumes "do not ask" until the service says otherwise, so a failed query also holds off asks
    // for the rest of the minute.
    lastServerAnswer_ = false;
    const std::shared_ptr<bool> alive = alive_;
    qint64 at = 0;
    try {
        at = co_await api_->askedAt();
    } catch (const RatingServerUnavailable& e) {
        qCWarning(lcRating).noquote()
            << QStringLiteral("⚠️ Rating: not asked, the server can't say: ") + e.toString();
        co_return false;
    }
    // An answer for an earlier account is dropped here, or it would become the cached answer of
    // the account now signed in.
    if (!*alive || account_ != account) {
        co_return false;
    }
    if (at < 1) {
        lastServerAnswer_ = true;
        co_return true;
    }
    // Asked elsewhere.
    preferences_.setBool(accountAskedKey(account), true);
    co_return false;
}

QCoro::Task<void> RatingPrompt::tell(QString account) {
    // One report at a time, for the current account, and only while its unsaved flag is set;
    // calling this with nothing pending does nothing.
    if (telling_ || account_ != account || !preferences_.getBool(unsavedKey(account)).value_or(false)) {
        co_return;
    }
    telling_ = true;
    // Notes the start of the attempt, successful or not, which retryTell() uses to space out
    // retries.
    toldAt_ = clock_.monotonicMs();
    const std::shared_ptr<bool> alive = alive_;
    try {
        co_await api_->record();
        // The flag is removed only after record() succeeded; on failure it stays and drives the
        // next try. No account check is needed, since both keys carry the account's id.
        if (*alive) {
            preferences_.remove(unsavedKey(account));
            preferences_.setBool(accountAskedKey(account), true);
        }
    } catch (const RatingServerUnavailable& e) {
        qCWarning(lcRating).noquote()
            << QStringLiteral("⚠️ Rating: asked here, the server is told later: ") + e.toString();
    }
    if (*alive) {
        telling_ = false;
    }
}

void RatingPrompt::retryTell(const QString& account) {
    // Limits retries to one a minute. signedIn() clears toldAt_, so a new sign-in does not inherit
    // the delay.
    if (toldAt_ && clock_.monotonicMs() - *toldAt_ < kServerReuseMs) {
        return;
    }
    async::detach(tell(account), QStringLiteral("RatingPrompt"));
}

QCoro::Task<void> RatingPrompt::signedIn(QString accountId) {
    account_ = accountId;
    // The cached answer and the retry time belong to the previous account and must not carry over.
    lastServerQuery_.reset();
    lastServerAnswer_ = false;
    toldAt_.reset();
    if (!active_) {
        co_return;
    }
    if (preferences_.getInt(kAskedAtKey).has_value() && !preferences_.getString(kAskedForKey).has_value()) {
        // The device asked before asks were tied to accounts: the first account carries that ask.
        preferences_.setString(kAskedForKey, accountId);
        // With the account now stored, the condition above fails for later accounts, so only one
        // of them inherits the ask. The flag makes tell() below report it.
        preferences_.setBool(unsavedKey(accountId), true);
    }
    co_await tell(accountId);
}

// Clearing the account also stops an ask that is still waiting before its marks, through the
// account comparison. Stored marks and unsaved flags stay for the next sign-in.
void RatingPrompt::signedOut() {
    account_.reset();
    lastServerQuery_.reset();
    lastServerAnswer_ = false;
    toldAt_.reset();
}

}  // namespace zt
