#pragma once
// The push path: the records the root reads (a notice received in front, and where a tap leads, in
// desktop_notifier.h) and the push service, switched off in the desktop build.

#include <qcoro/qcorotask.h>

#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "core/desktop/desktop_notifier.h"
#include "core/notifications/notification_settings.h"
#include "core/services/push_route.h"
#include "libs/async/shared_result.h"

namespace zt::prefs {
class Preferences;
}
namespace zt::async {
class Clock;
}

namespace zt {

// A notification that arrived while the application is in front (built from a push).
struct InAppNotification {
    std::optional<QString> chatId;
    std::optional<QString> messageId;
    std::optional<QString> title;
    std::optional<QString> body;
    std::optional<QString> senderId;
    std::optional<QString> content;
    std::optional<QString> messageType;  // wire text
    // As received: epoch seconds or milliseconds (see epochMsFrom).
    std::optional<std::int64_t> createdAt;
    std::optional<QString> characterId;
    bool isFriend = false;
    bool isInvite = false;
    bool isJoinRequest = false;
    bool isSession = false;
    bool isReward = false;
    bool isGameTurn = false;
    bool isReaction = false;
    QString joinStatus;  // empty: none
    int friendsTab = 1;  // 1 requests, 0 friends
    bool isFamily = false;
    bool familyAccepted = false;
    std::optional<QString> familyRequestId;
    std::optional<QString> familyCharacterId;
    bool isMention = false;

    // The switch that governs this notice; none for a notice that is not about a chat and of no kind.
    std::optional<NotificationSwitch> settingFor(bool isDirect) const;
    // Whether the user switched this kind off.
    bool turnedOffBy(const std::function<bool(NotificationSwitch)>& isOn, bool isDirect) const;
    // Whether the chat's mute holds it back: plain messages and reactions only (never a mention).
    bool silencedBy(const std::function<bool(const QString& chatId)>& isMuted) const;

    friend bool operator==(const InAppNotification&, const InAppNotification&) = default;
};

// A creation time as pushes and frames carry it, in epoch milliseconds: a value up to
// 10,000,000,000 reads as seconds and is multiplied by 1000, a larger one is already milliseconds.
// None when the multiplication would not fit 64 bits.
std::optional<std::int64_t> epochMsFrom(std::int64_t value);

class HttpService;

// ---- The push service ----

// The client side of push messaging in the mobile builds, and what the desktop keeps of it.
//
// Built with `enabled` false on the desktop: initialize, resumed, permissionAnswered, registerDevice
// and unregisterDevice complete at once, nothing listens to a messaging client, and no in-app notice,
// navigation or family signal is produced. What stays: the four streams (signals), notifyFriendEvent,
// processPendingInitialMessage (nothing pending) and refreshLocale (no registered user).
//
// The mobile path (when enabled) turns pushes received in front into InAppNotification, taps into
// NotificationNavigation, skips a push handled before (64 keys remembered per label), keeps a rich-push
// tap that arrives before anybody listens, and registers the device for the signed-in user with the
// notifications interface ("<base>/devices") through a token source of the platform's messaging
// client (none on the desktop). Registration: up to 4 attempts 2, 4 and 8 s apart for transient
// answers (5xx, 408, 429, a failed request), none after other 4xx; an unregistration in between makes
// a running registration give up (and delete its own row when its POST already went through). The
// token itself is never logged or reported, only its length.
//
// UI thread only. The service lives for the process; its coroutines may outlive it only when they
// are between attempts (they check a lifetime token after every wait).
class PushTokenSource {
public:
    enum class Authorization { authorized, provisional, denied, notDetermined };
    virtual ~PushTokenSource() = default;
    // Whether the Push Kit client is used instead of Firebase.
    virtual bool usesPushKit() const = 0;
    virtual QCoro::Task<Authorization> authorization() = 0;
    // The device token; none when the client has none (its failure kept as `lastError`).
    virtual QCoro::Task<std::optional<QString>> token() = 0;
    virtual QCoro::Task<void> deleteToken() = 0;
    // "code - message" of the last failed token request, when it failed.
    virtual std::optional<QString> lastError() const = 0;
};

class NotificationPermissions;

class PushNotificationService : public QObject {
    Q_OBJECT
public:
    static constexpr int kHandledKeys = 64;
    static constexpr int kAttempts = 4;
    static constexpr qint64 kFirstRetryMs = 2'000;

    // What a report carries (crash reporting, or a recorder in tests).
    struct Report {
        QString message;  // for an exception report, the thrown object's text
        QString level;    // "warning", "error", "exception"
        // What was thrown, for an exception report: it goes out as an exception event (its type,
        // text and a stack when the reporter attaches them), not as a message.
        std::exception_ptr thrown;
        QMap<QString, QString> tags;
        QJsonObject contexts;
    };

    struct Options {
        bool enabled = false;
        prefs::Preferences* preferences = nullptr;
        async::Clock* clock = nullptr;      // default clock when none
        PushTokenSource* tokens = nullptr;  // none on the desktop
        QString base;                       // NOTIFICATIONS_API_URL
        std::function<bool(const QString& chatId)> isViewingChat;
        std::function<QString()> locale;    // the language code pushes are written in
        std::function<bool()> minimalPush;  // an app lock is protecting
        std::function<NotificationPermissions*()> permissions;
        std::function<void(const Report&)> report;  // crash reporting when none
        QString platform = QStringLiteral("windows");
    };

    // The desktop's: push switched off.
    explicit PushNotificationService(HttpService& http, QObject* parent = nullptr);
    PushNotificationService(HttpService& http, Options options, QObject* parent = nullptr);
    ~PushNotificationService() override;

    bool enabled() const { return options_.enabled; }

    QCoro::Task<void> initialize();
    QCoro::Task<void> resumed(QString userId);
    QCoro::Task<void> permissionAnswered(QString userId, bool granted);
    // Handles a tap that arrived before anybody listened, once.
    void processPendingInitialMessage();
    void notifyFriendEvent() { Q_EMIT friendEvent(); }

    QCoro::Task<void> registerDevice(QString userId);
    QCoro::Task<void> unregisterDevice();
    QCoro::Task<void> refreshLocale();

    // The mobile path's handlers (what the messaging client feeds; tests call them directly).
    void handleForeground(const PushMessage& message);
    void handleTap(const PushMessage& message);
    void handleRichPushTap(const QJsonObject& tap);
    void tokenRefreshed(const QString& token);

    // The already-handled keys, oldest first.
    const QStringList& handled() const { return handled_; }
    int generation() const { return generation_; }
    bool registered() const { return registered_; }
    const std::optional<QString>& registeredUserId() const { return registeredUserId_; }

    // The lower-case hex of the token's Jenkins one-at-a-time hash over its UTF-16 units, kept to
    // 30 bits (0 becomes 1): the device id older builds registered under.
    static QString legacyDeviceId(const QString& token);

Q_SIGNALS:
    void navigation(const zt::NotificationNavigation& navigation);
    void inAppNotification(const zt::InAppNotification& notification);
    void friendEvent();
    void familyEvent();

private:
    enum class Outcome { success, transient, permanent };
    bool alreadyHandled(const QString& label, const PushMessage& message);
    void reportPermission(bool granted);
    void startListening();
    QCoro::Task<void> registerNow(QString userId);
    QCoro::Task<Outcome> post(QByteArray text, int attempt, int tokenLength);
    QCoro::Task<std::optional<QString>> fetchToken(QString userId);
    QCoro::Task<void> deleteRow();
    QCoro::Task<void> legacyCleanup(QString token);
    bool upToDate(const QString& userId) const;
    void send(const Report& report);

    HttpService& http_;
    Options options_;
    std::optional<QString> token_;
    std::optional<QString> registeredUserId_;
    bool registered_ = false;
    std::optional<bool> registeredMinimalPush_;
    std::optional<QString> registeredLocale_;
    std::shared_ptr<async::SharedResult<void>> registering_;
    int generation_ = 0;
    bool missingTokenReported_ = false;
    std::optional<QString> pendingUserId_;
    bool listening_ = false;
    std::optional<PushMessage> pendingTap_;
    QStringList handled_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zt
