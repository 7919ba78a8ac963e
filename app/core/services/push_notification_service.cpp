/*
 * Registers this device's push token with the server for the signed-in user, and turns arriving
 * pushes and taps into in-app notices and navigation signals. Registration runs from
 * registerDevice through registerNow, which fetches a token, posts it with retries and stores what
 * was registered; upToDate compares against that to skip repeats. Signing out raises generation_,
 * by which a registration still under way notices that its result is no longer wanted. Longer
 * coroutines keep a copy of alive_ to learn after a wait whether the object still exists. Pushes
 * take a separate path: duplicates are filtered, PushRoute classifies the data, and a signal
 * carries the outcome.
 */
#include "core/services/push_notification_service.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QMetaMethod>

#include "core/analytics/analytics.h"
#include "core/errors/error_messages.h"
#include "core/models/ordered_json.h"
#include "core/notifications/notification_services.h"
#include "core/services/http_response.h"
#include "core/services/http_service.h"
#include "core/services/install_id.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/async/sleep.h"
#include "libs/crash_reporting/crash_reporter.h"
#include "libs/prefs/preferences.h"

namespace zt {

Q_LOGGING_CATEGORY(lcPush, "zt.notifications.push")

namespace {

// User of the last registration that succeeded, kept across runs. unregisterDevice removes it, and
// its presence alone is enough to make a sign-out delete the server row.
constexpr char kRegisteredUserKey[] = "push_registered_user_id";
// Base URL and user for whom the current token was fetched, joined by a bar. Unlike the key above
// it outlives a sign-out, so the next account can tell that the token is not its own.
constexpr char kTokenOwnerKey[] = "push_token_owner";
constexpr char kLegacyCleanedKey[] = "push_legacy_device_id_cleaned";
constexpr char kPermissionReportedKey[] = "push_permission_reported";

QString dataText(const QJsonObject& data) {
    return QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact));
}

// An exception_ptr gives no direct access to its content, so it is rethrown here to read the text.
// The pointer must not be null.
QString failureOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

bool worthReporting(const std::exception_ptr& failure) {
    return ErrorMessages::shouldReportToSentry(failure);
}

// Which Friends tab a friend push opens: the requests for a request, the friends for an acceptance.
int friendsTabFor(PushKind kind) {
    return kind == PushKind::friendRequest ? 1 : 0;
}

// A family request reads the same on the notice shown in front and on the tap that opens it.
template <typename Target>
void copyFamilyRequest(const PushRoute& route, Target& target) {
    target.isFamily = true;
    target.familyAccepted = route.kind == PushKind::familyRequestAccepted;
    target.familyRequestId = route.familyRequestId;
    target.familyCharacterId = route.familyCharacterId;
}

}  // namespace

PushNotificationService::PushNotificationService(HttpService& http, QObject* parent)
    : PushNotificationService(http, Options{}, parent) {}

PushNotificationService::PushNotificationService(HttpService& http, Options options, QObject* parent)
    : QObject(parent), http_(http), options_(std::move(options)) {
    if (!options_.clock) {
        options_.clock = &async::defaultClock();
    }
}

// Suspended coroutines own copies of the shared pointer, so the flag outlasts the object and they
// can read it after a wait before touching a member.
PushNotificationService::~PushNotificationService() {
    *alive_ = false;
}

// A report hook in the options takes the place of the crash reporter altogether. Without it, a
// report with a thrown exception passes on just that and the tags; its message, level and contexts
// are not used.
void PushNotificationService::send(const Report& report) {
    if (options_.report) {
        options_.report(report);
        return;
    }
    crash_reporting::CrashReporter& reporter = crash_reporting::CrashReporter::instance();
    if (report.thrown) {
        reporter.captureException(report.thrown, report.tags);
        return;
    }
    crash_reporting::Event event;
    event.message = report.message;
    event.level = report.level == QLatin1String("error") ? crash_reporting::Level::error
                                                         : crash_reporting::Level::warning;
    event.tags = report.tags;
    event.contexts = report.contexts;
    reporter.captureEvent(event);
}

// ---- Start, resume, permission ----

QCoro::Task<void> PushNotificationService::initialize() {
    if (!options_.enabled) {
        co_return;
    }
    NotificationPermissions* permissions = options_.permissions ? options_.permissions() : nullptr;
    // No permission object, or a status that throws, leaves this empty; the askable test then
    // fails and the token source decides.
    std::optional<NotificationPermission> permission;
    if (permissions) {
        try {
            permission = co_await permissions->status();
        } catch (const std::exception& error) {
            qCInfo(lcPush).noquote() << "PushNotificationService: permission unknown:" << error.what();
        }
    }
    // A user who has not been asked has not refused: returning here keeps a false from reaching
    // reportPermission.
    if (permission == NotificationPermission::askable) {
        qCInfo(lcPush) << "PushNotificationService: Notifications not asked yet";
        co_return;
    }
    try {
        const PushTokenSource::Authorization status = options_.tokens
                                                          ? co_await options_.tokens->authorization()
                                                          : PushTokenSource::Authorization::denied;
        qCInfo(lcPush) << "PushNotificationService: Permission status:" << int(status);
        const bool granted = status == PushTokenSource::Authorization::authorized ||
                             status == PushTokenSource::Authorization::provisional;
        reportPermission(granted);
        if (granted) {
            startListening();
        } else {
            qCInfo(lcPush) << "PushNotificationService: Notifications not authorized";
        }
    } catch (const std::exception& error) {
        qCWarning(lcPush).noquote() << "PushNotificationService: Failed to initialize:" << error.what();
    }
}

// Picks up a permission granted in the meantime and registers the user. Unlike initialize it
// reports only a grant; a refusal ends the call with nothing recorded. userId is taken by value
// because it is used after a suspension, when the caller's string may be gone.
QCoro::Task<void> PushNotificationService::resumed(QString userId) {
    if (!options_.enabled || userId.isEmpty() || !options_.tokens) {
        co_return;
    }
    std::shared_ptr<bool> alive = alive_;
    try {
        const PushTokenSource::Authorization status = co_await options_.tokens->authorization();
        if (!*alive || (status != PushTokenSource::Authorization::authorized &&
                        status != PushTokenSource::Authorization::provisional)) {
            co_return;
        }
        reportPermission(true);
        startListening();
        co_await registerDevice(userId);
    } catch (const std::exception& error) {
        qCWarning(lcPush).noquote() << "PushNotificationService: resume check failed:" << error.what();
    }
}

QCoro::Task<void> PushNotificationService::permissionAnswered(QString userId, bool granted) {
    if (!options_.enabled) {
        co_return;
    }
    reportPermission(granted);
    if (granted) {
        co_await resumed(userId);
    }
}

void PushNotificationService::reportPermission(bool granted) {
    if (!options_.preferences) {
        return;
    }
    const QString key = QString::fromLatin1(kPermissionReportedKey);
    // The stored value is optional, and an unset one equals neither answer. Unset then true sends
    // an event, true again sends none, a later false sends one more.
    if (options_.preferences->getBool(key) == granted) {
        return;
    }
    options_.preferences->setBool(key, granted);
    Analytics::notificationPermission(granted);
}

void PushNotificationService::startListening() {
    // What the messaging client delivers is fed to the handlers by its platform glue; the desktop has
    // none. Listening starts once per run.
    listening_ = true;
}

// ---- Pushes and taps ----

bool PushNotificationService::alreadyHandled(const QString& label, const PushMessage& message) {
    // The message id identifies a push; without one, the sent time and the data stand in. Sent at
    // 5 with empty data gives 5:{} and with no time null:{}, so two pushes without id or time and
    // with equal data count as one.
    const QString id = message.messageId ? *message.messageId
                                         : (message.sentTimeMs ? QString::number(*message.sentTimeMs)
                                                               : QStringLiteral("null")) +
                                               QLatin1Char(':') + dataText(message.data);
    // The label keeps the two handlers apart: fg:m1 and tap:m1 are different keys, so a push shown
    // in front can still be tapped.
    const QString key = label + QLatin1Char(':') + id;
    if (handled_.contains(key)) {
        return true;
    }
    handled_.append(key);
    // Only the newest kHandledKeys keys are remembered; a push whose key was dropped would be
    // handled again.
    while (handled_.size() > kHandledKeys) {
        handled_.removeFirst();
    }
    return false;
}

void PushNotificationService::handleForeground(const PushMessage& message) {
    if (!options_.enabled) {
        return;
    }
    qCInfo(lcPush).noquote() << "PushNotificationService: Foreground message received:"
                             << message.messageId.value_or(QStringLiteral("null"));
    if (alreadyHandled(QStringLiteral("fg"), message)) {
        return;
    }
    // An empty title in the notification part counts as missing and the data is tried instead; the
    // body follows the same rule. The chosen title also goes into PushRoute::of.
    const std::optional<QString> title = message.title && !message.title->isEmpty()
                                             ? message.title
                                             : pushText(message.data, QStringLiteral("title"));
    const std::optional<QString> body = message.body && !message.body->isEmpty()
                                            ? message.body
                                            : pushText(message.data, QStringLiteral("body"));
    const PushRoute route = PushRoute::of(message.data, title);
    // False without a chat id or without the callback, so a true result also means the id can be
    // dereferenced, as the log line for a suppressed chat message does.
    const auto viewing = [this](const std::optional<QString>& chatId) {
        return chatId && options_.isViewingChat && options_.isViewingChat(*chatId);
    };
    InAppNotification n;
    n.title = title;
    n.body = body;
    // A notice about a chat other than a message needs that chat, and is not shown over it.
    const auto forOtherChat = [&]() {
        if (!route.chatId || viewing(route.chatId)) {
            return false;
        }
        n.chatId = route.chatId;
        return true;
    };
    switch (route.kind) {
        case PushKind::chatMessage:
            if (viewing(route.chatId)) {
                qCInfo(lcPush).noquote()
                    << "PushNotificationService: Suppressing notification - user is viewing chat"
                    << *route.chatId;
                return;
            }
            n.chatId = route.chatId;
            n.messageId = route.messageId;
            n.senderId = route.senderId;
            n.content = route.content;
            n.messageType = route.messageType;
            n.createdAt = route.createdAt;
            n.characterId = route.characterId;
            n.isMention = route.isMention;
            break;
        case PushKind::chatInvite:
            n.chatId = route.chatId;
            n.isInvite = true;
            break;
        case PushKind::chatJoinRequest:
            n.chatId = route.chatId;
            n.isJoinRequest = true;
            n.joinStatus = route.joinStatus.value_or(QString());
            break;
        case PushKind::friendRequest:
        case PushKind::friendAccepted:
            // handleTap emits this as well, so a push that is shown in front and then tapped
            // signals the friend change twice.
            Q_EMIT friendEvent();
            n.isFriend = true;
            n.friendsTab = friendsTabFor(route.kind);
            break;
        case PushKind::familyRequestReceived:
        case PushKind::familyRequestAccepted:
            Q_EMIT familyEvent();
            copyFamilyRequest(route, n);
            break;
        case PushKind::sessionReminder:
            if (!forOtherChat()) {
                return;
            }
            n.isSession = true;
            break;
        case PushKind::creditsReward:
            n.isReward = true;
            break;
        case PushKind::gameTurn:
            if (!forOtherChat()) {
                return;
            }
            n.isGameTurn = true;
            break;
        case PushKind::reaction:
            if (!forOtherChat()) {
                return;
            }
            n.messageId = route.messageId;
            n.senderId = route.senderId;
            n.isReaction = true;
            break;
        case PushKind::unknown:
            // A push of unknown kind can still be shown as plain text; with neither title nor body
            // there is nothing to show.
            if (title.value_or(QString()).isEmpty() && body.value_or(QString()).isEmpty()) {
                return;
            }
            break;
    }
    Q_EMIT inAppNotification(n);
}

// Turns a tap into a navigation signal. The tap counts as handled before its route is examined, so
// a repeat is ignored even when the first led nowhere.
void PushNotificationService::handleTap(const PushMessage& message) {
    if (!options_.enabled || alreadyHandled(QStringLiteral("tap"), message)) {
        return;
    }
    const PushRoute route = PushRoute::of(message.data, message.title);
    NotificationNavigation nav;
    // For kinds that have nowhere to go without a chat; the callers return on false, so no
    // navigation is emitted. A chat message does not use it and navigates with an empty chat id
    // instead.
    const auto needsChat = [&]() {
        if (route.chatId) {
            nav.chatId = *route.chatId;
            return true;
        }
        qCInfo(lcPush).noquote() << "PushNotificationService: Nothing to route for" << dataText(message.data);
        return false;
    };
    switch (route.kind) {
        case PushKind::chatMessage:
            nav.chatId = route.chatId.value_or(QString());
            nav.messageId = route.messageId;
            nav.senderId = route.senderId;
            nav.content = route.content;
            nav.messageType = route.messageType;
            nav.createdAt = route.createdAt ? epochMsFrom(*route.createdAt) : std::nullopt;
            nav.characterId = route.characterId;
            nav.instant = true;
            break;
        case PushKind::chatInvite:
            if (!needsChat()) {
                return;
            }
            nav.isInvite = true;
            break;
        case PushKind::chatJoinRequest:
            if (!needsChat()) {
                return;
            }
            nav.isJoinRequest = true;
            nav.joinStatus = route.joinStatus.value_or(QString());
            nav.instant = true;
            break;
        case PushKind::friendRequest:
        case PushKind::friendAccepted:
            Q_EMIT friendEvent();
            nav.openFriends = true;
            nav.friendsTab = friendsTabFor(route.kind);
            break;
        case PushKind::familyRequestReceived:
        case PushKind::familyRequestAccepted:
            Q_EMIT familyEvent();
            copyFamilyRequest(route, nav);
            break;
        case PushKind::sessionReminder:
            if (!needsChat()) {
                return;
            }
            nav.isSession = true;
            break;
        case PushKind::creditsReward:
            nav.openCredits = true;
            break;
        case PushKind::gameTurn:
            if (!needsChat()) {
                return;
            }
            nav.instant = true;
            break;
        case PushKind::reaction:
            if (!needsChat()) {
                return;
            }
            nav.messageId = route.messageId;
            nav.showMessage = true;
            nav.instant = true;
            break;
        case PushKind::unknown:
            qCInfo(lcPush).noquote() << "PushNotificationService: Nothing to route for"
                                     << dataText(message.data);
            return;
    }
    Q_EMIT navigation(nav);
}

void PushNotificationService::handleRichPushTap(const QJsonObject& tap) {
    if (!options_.enabled) {
        return;
    }
    QJsonObject data;
    for (auto it = tap.begin(); it != tap.end(); ++it) {
        // Values are flattened to text first, so the handlers see one shape for every field; a
        // value that pushText gives no text for becomes an empty string, not a missing key.
        data.insert(it.key(), pushText(tap, it.key()).value_or(QString()));
    }
    PushMessage message;
    message.messageId = pushText(data, QStringLiteral("message_id"));
    message.data = data;
    message.hasNotification = true;
    message.title = pushText(data, QStringLiteral("title"));
    message.body = pushText(data, QStringLiteral("body"));
    qCInfo(lcPush).noquote() << "PushNotificationService: Rich push tapped:" << dataText(data);
    // With no slot on navigation the signal would be lost, so the tap waits for
    // processPendingInitialMessage. It is not marked as handled yet, since handleTap does that.
    if (isSignalConnected(QMetaMethod::fromSignal(&PushNotificationService::navigation))) {
        handleTap(message);
    } else {
        pendingTap_ = message;  // one slot: the later tap wins
    }
}

void PushNotificationService::processPendingInitialMessage() {
    if (!pendingTap_) {
        return;
    }
    qCInfo(lcPush) << "PushNotificationService: Processing pending initial message";
    // The slot is emptied before the tap is handled, so a receiver of the signal that calls back
    // in here finds nothing to repeat.
    const PushMessage tap = *pendingTap_;
    pendingTap_.reset();
    handleTap(tap);
}

// ---- Device registration ----

QString PushNotificationService::legacyDeviceId(const QString& token) {
    // Shift-and-add hash over the UTF-16 units, in unsigned 32-bit arithmetic that wraps. The
    // steps must stay exactly as they are, since legacyCleanup uses the result to address a row on
    // the server. For the token "a" the hash ends at ca2e9442, the mask keeps the low 30 bits, and
    // the id is a2e9442. An empty token gives 0, which becomes 1.
    quint32 hash = 0;
    for (const QChar unit : token) {
        hash += unit.unicode();
        hash += hash << 10;
        hash ^= hash >> 6;
    }
    hash += hash << 3;
    hash ^= hash >> 11;
    hash += hash << 15;
    hash &= 0x3FFFFFFFu;
    if (hash == 0) {
        hash = 1;
    }
    return QString::number(hash, 16);
}

// Locale and minimal-push setting are part of the registration, so a change in either makes it
// stale. The token is not compared; tokenRefreshed clears registered_ for that.
bool PushNotificationService::upToDate(const QString& userId) const {
    const QString locale = options_.locale ? options_.locale() : QString();
    const bool minimal = options_.minimalPush && options_.minimalPush();
    return registered_ && registeredUserId_ == userId && registeredLocale_ == locale &&
           registeredMinimalPush_ == minimal;
}

QCoro::Task<void> PushNotificationService::registerDevice(QString userId) {
    if (!options_.enabled) {
        co_return;
    }
    if (upToDate(userId)) {
        qCInfo(lcPush).noquote() << "PushNotificationService: Already registered for user" << userId;
        co_return;
    }
    std::shared_ptr<bool> alive = alive_;
    // A caller that finds a registration running waits for it and then checks again, as it may
    // have been for another user or locale. If the result still does not match, the caller starts
    // its own.
    if (registering_) {
        const std::shared_ptr<async::SharedResult<void>> running = registering_;
        try {
            co_await *running;
        } catch (...) {
            // That registration's failure belongs to its own caller.
        }
        if (!*alive || upToDate(userId)) {
            co_return;
        }
    }
    auto result = std::make_shared<async::SharedResult<void>>(async::shared(registerNow(userId)));
    registering_ = result;
    // The failure is held back until registering_ is cleared; thrown at once, it would leave a
    // finished registration for later callers to wait on.
    std::exception_ptr failure;
    try {
        co_await *result;
    } catch (...) {
        failure = std::current_exception();
    }
    // Another registration may have taken the member meanwhile; only the one that is still current
    // clears it.
    if (*alive && registering_ == result) {
        registering_.reset();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// Returns the token for this user, replacing one that was fetched for another user or base.
// registerNow has already checked that the token source and the preferences exist.
QCoro::Task<std::optional<QString>> PushNotificationService::fetchToken(QString userId) {
    prefs::Preferences& preferences = *options_.preferences;
    const QString owner = options_.base + QLatin1Char('|') + userId;
    const std::optional<QString> storedOwner = preferences.getString(QString::fromLatin1(kTokenOwnerKey));
    const std::optional<QString> lastUser = preferences.getString(QString::fromLatin1(kRegisteredUserKey));
    // With a stored owner, the owner decides; without one, the last registered user does; with
    // neither, the token is kept. Example: with base B, a stored B|u1 keeps the token for u1 and
    // replaces it for u2.
    const bool replace = storedOwner ? *storedOwner != owner : (lastUser && *lastUser != userId);
    if (replace) {
        bool deleted = true;
        try {
            co_await options_.tokens->deleteToken();
        } catch (const std::exception& error) {
            deleted = false;
            crash_reporting::Breadcrumb crumb;
            crumb.category = QStringLiteral("push");
            crumb.message = QStringLiteral("FCM deleteToken failed: ") + QString::fromUtf8(error.what());
            crash_reporting::CrashReporter::instance().addBreadcrumb(crumb);
        }
        token_.reset();
        qCInfo(lcPush) << "PushNotificationService: Replaced the token of another account or environment";
        // After a failed delete the token is used anyway, but the new owner is not written, so a
        // stored owner that differs makes the next registration try the delete again.
        if (!deleted) {
            std::optional<QString> fresh = co_await options_.tokens->token();
            co_return fresh;
        }
    }
    if (storedOwner != owner) {
        preferences.setString(QString::fromLatin1(kTokenOwnerKey), owner);
    }
    std::optional<QString> fetched = co_await options_.tokens->token();
    co_return fetched;
}

// Does the whole registration for one user: authorization, token, install id, then up to kAttempts
// posts. Failures to get a token or to reach the server are logged or reported here and not passed
// on, so a normal end does not prove success; registered_ tells that.
QCoro::Task<void> PushNotificationService::registerNow(QString userId) {
    // Remembered before the first wait; unregisterDevice raises the member, and a difference later
    // means the user signed out meanwhile.
    const int generation = generation_;
    std::shared_ptr<bool> alive = alive_;
    PushTokenSource* tokens = options_.tokens;
    if (!tokens || !options_.preferences) {
        co_return;
    }
    try {
        const PushTokenSource::Authorization status = co_await tokens->authorization();
        if (status == PushTokenSource::Authorization::denied ||
            status == PushTokenSource::Authorization::notDetermined) {
            qCInfo(lcPush) << "PushNotificationService: Notifications" << int(status) << ", not registering";
            co_return;
        }
    } catch (const std::exception&) {
        // An unknown authorization does not stop the registration.
    }
    if (!*alive) {
        co_return;
    }
    const auto tags = [this](QMap<QString, QString> more) {
        more.insert(QStringLiteral("service"), QStringLiteral("PushNotificationService"));
        more.insert(QStringLiteral("method"), QStringLiteral("registerDevice"));
        more.insert(QStringLiteral("platform"), options_.platform);
        return more;
    };
    try {
        const std::optional<QString> token = co_await fetchToken(userId);
        if (!*alive) {
            co_return;
        }
        if (!token) {
            qCInfo(lcPush) << "PushNotificationService: Failed to get FCM token";
            // One report per object, so a device that yields no token does not send another at
            // each attempt to register.
            if (!missingTokenReported_) {
                missingTokenReported_ = true;
                Report report;
                report.level = QStringLiteral("warning");
                const bool pushKit = tokens->usesPushKit();
                report.message = pushKit ? QStringLiteral("Push registration aborted: no Push Kit token")
                                         : QStringLiteral("Push registration aborted: no FCM token");
                report.tags = tags(
                    pushKit ? QMap<QString, QString>{{QStringLiteral("push_service"), QStringLiteral("hms")}}
                            : QMap<QString, QString>{});
                if (const std::optional<QString> error = tokens->lastError()) {
                    report.contexts.insert(
                        pushKit ? QStringLiteral("hms_get_token") : QStringLiteral("fcm_get_token"),
                        QJsonObject{{QStringLiteral("message"), *error}});
                }
                send(report);
            }
            co_return;
        }
        // Checked before anything is stored, or a token fetched across a sign-out would bring the
        // former user back into registeredUserId_.
        if (generation != generation_) {
            co_return;
        }
        token_ = token;
        // Set before the server has accepted, with registered_ still unchanged, so a locale or
        // token refresh after a failed registration knows whom to try again for.
        registeredUserId_ = userId;
        qCInfo(lcPush) << "PushNotificationService: Registering the device token";
        const QString deviceId = co_await installId(*options_.preferences);
        if (!*alive) {
            co_return;
        }
        // Read once, then both sent and, on success, stored. If the locale turns from en to de
        // during the post, registeredLocale_ stays en and the next registerDevice sends again.
        const QString locale = options_.locale ? options_.locale() : QString();
        const bool minimal = options_.minimalPush && options_.minimalPush();
        // The service's logs read the keys in this order, which a JSON object would sort.
        OrderedJsonObject body;
        body.insert(QStringLiteral("token"), *token);
        body.insert(QStringLiteral("platform"), QStringLiteral("android"));
        body.insert(QStringLiteral("device_id"), deviceId);
        body.insert(QStringLiteral("locale"), locale);
        body.insert(QStringLiteral("minimal_push"), minimal);
        if (tokens->usesPushKit()) {
            body.insert(QStringLiteral("push_service"), QStringLiteral("hms"));
        }
        const QByteArray text = body.toJson();
        for (int attempt = 1; attempt <= kAttempts; ++attempt) {
            const Outcome outcome = co_await post(text, attempt, int(token->size()));
            if (!*alive) {
                co_return;
            }
            if (outcome == Outcome::success) {
                if (generation != generation_) {
                    // Signed out meanwhile: the row just made must not stay.
                    co_await deleteRow();
                    co_return;
                }
                registered_ = true;
                registeredLocale_ = locale;
                registeredMinimalPush_ = minimal;
                options_.preferences->setString(QString::fromLatin1(kRegisteredUserKey), userId);
                // The old row goes only after the new one is accepted, so the device is not left
                // without a row in between.
                co_await legacyCleanup(*token);
                co_return;
            }
            // post has already reported this refusal, so the closing report below is skipped.
            if (outcome == Outcome::permanent) {
                co_return;
            }
            if (attempt < kAttempts) {
                // The delay doubles: attempt 1 shifts by 0, attempt 2 by 1 and attempt 3 by 2,
                // giving 1, 2 and 4 times kFirstRetryMs. No wait follows the last attempt.
                co_await async::sleep(*options_.clock, kFirstRetryMs << (attempt - 1));
                if (!*alive || generation != generation_) {
                    co_return;
                }
            }
        }
        Report report;
        report.level = QStringLiteral("error");
        report.message = QStringLiteral("Push device registration failed after 4 attempts");
        report.tags = tags({});
        send(report);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        qCWarning(lcPush).noquote() << "PushNotificationService: Error registering device:"
                                    << failureOf(failure);
        if (*alive && worthReporting(failure)) {
            Report report;
            report.level = QStringLiteral("exception");
            report.message = failureOf(failure);
            report.thrown = failure;
            report.tags = tags({});
            send(report);
        }
    }
}

// Sends one attempt and sorts the result for the loop in registerNow. It reports failures itself,
// with the attempt number as a tag; a thrown one is reported only if worthReporting agrees, and
// counts as transient whatever its cause.
QCoro::Task<PushNotificationService::Outcome> PushNotificationService::post(QByteArray text, int attempt,
                                                                            int tokenLength) {
    const auto tags = [this, attempt](QMap<QString, QString> more) {
        more.insert(QStringLiteral("service"), QStringLiteral("PushNotificationService"));
        more.insert(QStringLiteral("method"), QStringLiteral("registerDevice"));
        more.insert(QStringLiteral("platform"), options_.platform);
        more.insert(QStringLiteral("attempt"), QString::number(attempt));
        return more;
    };
    HttpResponse response;
    try {
        const QString url = options_.base + QStringLiteral("/devices");
        response = co_await http_.postJsonText(url, text);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        qCWarning(lcPush).noquote() << "PushNotificationService: Error registering device:"
                                    << failureOf(failure);
        if (worthReporting(failure)) {
            Report report;
            report.level = QStringLiteral("exception");
            report.message = failureOf(failure);
            report.thrown = failure;
            report.tags = tags({});
            send(report);
        }
        co_return Outcome::transient;
    }
    if (response.statusCode == 200 || response.statusCode == 201) {
        qCInfo(lcPush) << "PushNotificationService: Device registered successfully";
        co_return Outcome::success;
    }
    const int status = response.statusCode;
    // A 4xx means that the same request would be refused again, except 408 (timeout) and 429 (too
    // many requests). So 400 and 404 end the registration, while 429 and 503 are tried again.
    const bool permanent = status >= 400 && status <= 499 && status != 408 && status != 429;
    qCWarning(lcPush).noquote() << "PushNotificationService: Failed to register device:" << status << "-"
                                << response.body;
    Report report;
    report.level = permanent ? QStringLiteral("error") : QStringLiteral("warning");
    report.message = QStringLiteral("Push device registration failed: ") + QString::number(status);
    report.tags = tags({{QStringLiteral("status_code"), QString::number(status)}});
    report.contexts.insert(QStringLiteral("push_registration"),
                           QJsonObject{{QStringLiteral("response_body"), response.body},
                                       {QStringLiteral("token_length"), tokenLength}});
    send(report);
    co_return permanent ? Outcome::permanent : Outcome::transient;
}

// Deletes the row under the install id, the same id that registerNow sends as device_id. Failures
// are logged and possibly reported but not passed on, so both callers go on either way.
QCoro::Task<void> PushNotificationService::deleteRow() {
    std::shared_ptr<bool> alive = alive_;
    const auto tags = [this](QMap<QString, QString> more) {
        more.insert(QStringLiteral("service"), QStringLiteral("PushNotificationService"));
        more.insert(QStringLiteral("method"), QStringLiteral("unregisterDevice"));
        more.insert(QStringLiteral("platform"), options_.platform);
        return more;
    };
    try {
        const QString deviceId = co_await installId(*options_.preferences);
        const QString url = options_.base + QStringLiteral("/devices/") + HttpService::pathSegment(deviceId);
        const HttpResponse response = co_await http_.del(url);
        if (!*alive) {
            co_return;
        }
        const int status = response.statusCode;
        // 404 counts as done: the row is already gone.
        if (status == 200 || status == 204 || status == 404) {
            qCInfo(lcPush) << "PushNotificationService: Device unregistered successfully";
            co_return;
        }
        qCWarning(lcPush) << "PushNotificationService: Failed to unregister device:" << status;
        Report report;
        report.level = QStringLiteral("warning");
        report.message = QStringLiteral("Push device unregistration failed: ") + QString::number(status);
        report.tags = tags({{QStringLiteral("status_code"), QString::number(status)}});
        send(report);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        qCWarning(lcPush).noquote() << "PushNotificationService: Error unregistering device:"
                                    << failureOf(failure);
        if (*alive && worthReporting(failure)) {
            Report report;
            report.level = QStringLiteral("exception");
            report.message = failureOf(failure);
            report.thrown = failure;
            report.tags = tags({});
            send(report);
        }
    }
}

// Removes the row named by the id derived from the token. It runs after a successful registration,
// and the stored flag keeps later registrations from repeating it.
QCoro::Task<void> PushNotificationService::legacyCleanup(QString token) {
    prefs::Preferences& preferences = *options_.preferences;
    if (preferences.getBool(QString::fromLatin1(kLegacyCleanedKey)).value_or(false)) {
        co_return;
    }
    const QString legacy = legacyDeviceId(token);
    try {
        const QString url = options_.base + QStringLiteral("/devices/") + legacy;
        const HttpResponse response = co_await http_.del(url);
        Q_UNUSED(response);
        qCInfo(lcPush).noquote() << "PushNotificationService: Retired legacy device_id" << legacy;
    } catch (const std::exception& error) {
        qCInfo(lcPush).noquote() << "PushNotificationService: Legacy device_id cleanup failed:"
                                 << error.what();
    }
    // Set after a failed delete too, and whatever the status was, so the cleanup gets a single try
    // and does not add a request to each registration.
    preferences.setBool(QString::fromLatin1(kLegacyCleanedKey), true);
}

QCoro::Task<void> PushNotificationService::unregisterDevice() {
    if (!options_.enabled) {
        co_return;
    }
    // Raised before the first wait, so a registration in progress sees the sign-out when it
    // resumes and either stops or deletes the row it has just made.
    ++generation_;
    pendingUserId_.reset();
    const bool stored =
        options_.preferences && options_.preferences->contains(QString::fromLatin1(kRegisteredUserKey));
    // Any one trace is enough to go on: this run's registration, one still under way, or a user id
    // left in the preferences by an earlier run.
    if (!registered_ && !registeredUserId_ && !registering_ && !stored) {
        qCInfo(lcPush) << "PushNotificationService: Not registered, skipping unregister";
        co_return;
    }
    std::shared_ptr<bool> alive = alive_;
    co_await deleteRow();
    if (!*alive) {
        co_return;
    }
    // Cleared whether or not the server accepted the delete, since deleteRow keeps its failures to
    // itself.
    registered_ = false;
    token_.reset();
    registeredUserId_.reset();
    registeredLocale_.reset();
    registeredMinimalPush_.reset();
    if (options_.preferences) {
        // The token owner key stays: the same user signing in again keeps the token, another user
        // makes fetchToken replace it.
        options_.preferences->remove(QString::fromLatin1(kRegisteredUserKey));
    }
}

// Leaves the decision to registerDevice, which sends nothing if the locale is still the registered
// one. Without a known user there is nothing to update.
QCoro::Task<void> PushNotificationService::refreshLocale() {
    if (registeredUserId_) {
        const QString user = *registeredUserId_;
        co_await registerDevice(user);
    }
}

void PushNotificationService::tokenRefreshed(const QString& token) {
    if (!options_.enabled) {
        return;
    }
    qCInfo(lcPush) << "PushNotificationService: The token was refreshed";
    const std::optional<QString> user = registeredUserId_ ? registeredUserId_ : pendingUserId_;
    if (user && token_ != token) {
        pendingUserId_.reset();
        // upToDate does not look at the token, so without this the new one would be taken for
        // already registered.
        registered_ = false;
        async::detach(registerDevice(*user), QStringLiteral("PushRegistration"));
    }
}

}  // namespace zt
