#pragma once
// Asks the store's in-app review once, at a good moment, for users who use the app: they wrote in a
// chat on three different days (and three messages in this visit), or they spent half an hour in
// front of the app. Once per device (the device's mark) and once per account (the service's mark in
// the profile preferences, cached on the device), so a second device of an asked account never asks.
//
//     RatingPrompt prompt(preferences, std::make_unique<HttpRatingAskedApi>(http, profileBase));
//     prompt.setCalmMomentHook([] { return calm(); });          // the shell's calm-moment test
//     prompt.setAgeHook([&] { return ages.moment(); });         // runs when no rating was asked
//     navigator->addObserver(prompt.observer());                // back on the main screens
//
// The desktop build makes it inactive (there is no store review here): every entry returns at once,
// no foreground time is counted and nothing is stored or sent; `timeInAppMs` is the stored total.
// Active, it writes the device marks before the review is requested (the platform decides whether
// the dialog really shows), tells the service afterwards and retries an unsaved tell at the next
// sign-in or before a later ask, at most once a minute. Every wait is followed by a check that the
// account is the same and the moment still calm. UI thread only.

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "core/navigation/navigator.h"
#include "core/services/http_response.h"

namespace zt::prefs {
class Preferences;
}
namespace zt::async {
class Clock;
}

namespace zt {

enum class AppLifecycleState;
class HttpService;

enum class RatingTrigger { chat, time };
// "chat" or "time", as the analytics event carries it.
QString ratingTriggerName(RatingTrigger trigger);

// The one failure of the asked mark: the service could not be asked or answered unreadably.
class RatingServerUnavailable : public std::runtime_error {
public:
    explicit RatingServerUnavailable(const QString& message);
    const QString& message() const { return message_; }
    // "RatingServerUnavailable(<message>)"
    QString toString() const;

private:
    QString message_;
};

class RatingAskedApi {
public:
    virtual ~RatingAskedApi();
    // The account's mark; 0 or less: never asked.
    virtual QCoro::Task<qint64> askedAt() = 0;
    // Sets the mark.
    virtual QCoro::Task<void> record() = 0;
};

// GET and PUT of "<profile base>/profile/preferences" through the shared preferences read.
class HttpRatingAskedApi : public RatingAskedApi {
public:
    HttpRatingAskedApi(HttpService& http, QString profileBase);

    QCoro::Task<qint64> askedAt() override;
    QCoro::Task<void> record() override;
    // The integer part of "rating_asked_at"; throws RatingServerUnavailable otherwise.
    static qint64 read(const HttpResponse& response);
    QString address() const;

private:
    HttpService& http_;
    QString base_;
};

// The platform's in-app store review.
class StoreReviewer {
public:
    virtual ~StoreReviewer();
    virtual QCoro::Task<bool> isAvailable() = 0;
    virtual QCoro::Task<void> requestReview() = 0;
};

// This system has no store review: never available.
class NoStoreReviewer final : public StoreReviewer {
public:
    QCoro::Task<bool> isAvailable() override;
    QCoro::Task<void> requestReview() override;
};

// Milliseconds in front of the app across launches: the stored sum of finished stretches plus the
// running one, measured on a monotonic uptime.
class ForegroundTime {
public:
    static inline const QString kKey = QStringLiteral("rating_prompt.foreground_ms");

    ForegroundTime(prefs::Preferences& preferences, std::function<qint64()> uptimeMs);

    // Resumed starts a stretch; any other state ends a running one and adds it to the stored sum.
    void lifecycleChanged(AppLifecycleState state);
    qint64 stretchMs() const;
    qint64 totalMs() const;
    bool running() const { return stretchStart_.has_value(); }

private:
    prefs::Preferences& preferences_;
    std::function<qint64()> uptimeMs_;
    std::optional<qint64> stretchStart_;
};

class RatingPrompt {
public:
    using Test = std::function<bool()>;
    using Action = std::function<QCoro::Task<void>()>;

    static inline const QString kDaysKey = QStringLiteral("rating_prompt.days");
    static inline const QString kAskedAtKey = QStringLiteral("rating_prompt.asked_at");
    static inline const QString kAskedForKey = QStringLiteral("rating_prompt.asked_for");
    static constexpr int kKeptDays = 10;
    static constexpr qint64 kTimeTriggerMs = 1'800'000;
    static constexpr qint64 kSettledMs = 30'000;
    static constexpr qint64 kServerReuseMs = 60'000;

    struct Options {
        // The prompt works at all; false on the desktop.
        bool active = false;
        std::unique_ptr<StoreReviewer> reviewer;  // none: NoStoreReviewer
        async::Clock* clock = nullptr;            // none: the default clock
        // The uptime the foreground time is measured on; empty: the clock's monotonic time.
        std::function<qint64()> uptimeMs;
        qint64 pauseMs = 1000;
    };

    RatingPrompt(prefs::Preferences& preferences, std::unique_ptr<RatingAskedApi> api);
    RatingPrompt(prefs::Preferences& preferences, std::unique_ptr<RatingAskedApi> api, Options options);
    ~RatingPrompt();

    static QString accountAskedKey(const QString& accountId);
    static QString unsavedKey(const QString& accountId);

    // Whether now is a calm moment (the shell's test); none: never.
    void setCalmMomentHook(Test calm) { moment_ = std::move(calm); }
    // What runs when the user is back on the main screens and no rating was asked.
    void setAgeHook(Action otherMoment) { otherMoment_ = std::move(otherMoment); }

    void lifecycleChanged(AppLifecycleState state);
    // Every send of the chat screen: today's date joins the message days.
    QCoro::Task<void> messageSent();
    // The chat screen closed with `sent` messages of this visit; true when the review was requested.
    QCoro::Task<bool> leftChat(int sent);
    QCoro::Task<bool> backOnMainScreens();
    QCoro::Task<void> signedIn(QString accountId);
    void signedOut();

    std::optional<RatingTrigger> due(int sent) const;
    // Total time in front, in ms.
    qint64 timeInAppMs() const;
    // A stretch in front is running and has lasted 30 s.
    bool settledInFront() const;
    bool active() const { return active_; }
    const std::optional<QString>& account() const { return account_; }
    bool asking() const { return asking_; }
    bool telling() const { return telling_; }

    // The navigator observer that calls `backOnMainScreens` when a page is popped back to the first
    // route.
    std::shared_ptr<NavigatorObserver> observer();

private:
    QCoro::Task<bool> ask(int sent);
    QCoro::Task<bool> askSteps(QString account, RatingTrigger trigger);
    QCoro::Task<bool> notAskedOnServer(QString account);
    QCoro::Task<void> tell(QString account);
    void retryTell(const QString& account);
    bool calm() const;
    QString today() const;

    prefs::Preferences& preferences_;
    std::unique_ptr<RatingAskedApi> api_;
    std::unique_ptr<StoreReviewer> reviewer_;
    async::Clock& clock_;
    bool active_;
    ForegroundTime foreground_;
    qint64 pauseMs_;
    Test moment_;
    std::optional<QString> account_;
    bool asking_ = false;
    bool telling_ = false;
    std::optional<qint64> lastServerQuery_;
    bool lastServerAnswer_ = false;
    std::optional<qint64> toldAt_;
    Action otherMoment_;
    std::shared_ptr<NavigatorObserver> observer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zt
