#pragma once
// Product events: one static operation per event, called at the moment the thing happens.
//
//     Analytics::chatPinned(chat.isDirect());          // "chat_pinned" {kind: "direct"}
//     Analytics::screen(AppScreen::chat);              // a screen view, then the funnel's chat_opened
//
// Each operation fixes its event's name and the order of its parameter keys (one table in
// analytics_events.cpp), turns its arguments into values by fixed rules (truth values as "yes" and
// "no", a chat's kind as "direct" or "group", optional values left out rather than sent empty),
// cuts texts longer than 100 UTF-16 code units to their first 100 and hands the event to the sink.
// Some events also advance the install funnel (InstallFunnel::reach) after the sink has it.
//
// Fire and forget: no operation waits for the sink, and no failure of the sink or the conversion
// reporter reaches the caller; each is printed as "Analytics: <label> not logged: <error>". The
// desktop build's sink and conversion reporter drop everything (NoopAnalyticsSink,
// NoopAdConversions); tests install their own. UI thread only.

#include <qcoro/qcorotask.h>

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "core/navigation/app_tab.h"

namespace zt {

// The credits types (core/services/credits_service.h): what credits were spent on, where they came from.
enum class CreditItem;
enum class CreditSource;

// A parameter value: text or integer.
using AnalyticsValue = std::variant<QString, qint64>;
// Parameters in the order the event builds them.
using AnalyticsParams = QList<QPair<QString, AnalyticsValue>>;
QJsonObject toJson(const AnalyticsParams& params);

// A settled store transaction as the store reported it.
struct StoreTransaction {
    QString productId;
    QString transactionId;
    QJsonObject raw;
};

class AnalyticsSink {
public:
    virtual ~AnalyticsSink();
    virtual QCoro::Task<void> logEvent(QString name, AnalyticsParams params) = 0;
    virtual QCoro::Task<void> logScreenView(QString screen) = 0;
    virtual QCoro::Task<void> logStoreTransaction(StoreTransaction transaction) = 0;
};

class NoopAnalyticsSink final : public AnalyticsSink {
public:
    QCoro::Task<void> logEvent(QString, AnalyticsParams) override { co_return; }
    QCoro::Task<void> logScreenView(QString) override { co_return; }
    QCoro::Task<void> logStoreTransaction(StoreTransaction) override { co_return; }
};

// Advertising conversions: sign-ups and store purchases.
class AdConversions {
public:
    virtual ~AdConversions();
    virtual QCoro::Task<void> signUp(QString method) = 0;
    virtual QCoro::Task<void> purchase(QString productId, QString currency, double value) = 0;
};

class NoopAdConversions final : public AdConversions {
public:
    QCoro::Task<void> signUp(QString) override { co_return; }
    QCoro::Task<void> purchase(QString, QString, double) override { co_return; }
};

class Analytics {
public:
    // A sink as one function of name and parameters (tests); screen views arrive as the event
    // "screen" with "screen".
    using Sink = std::function<void(const QString& event, const QJsonObject& parameters)>;

    static constexpr int kMaxTextLength = 100;

    Analytics() = delete;

    // ---- Screens, sign-up and purchases ----

    // A screen view, then the funnel: signIn → auth_viewed, signUp → sign_up_viewed,
    // chat → chat_opened, world → world_opened, buyCredits → credits_opened.
    static void screen(AppScreen screen);
    // "sign_up" {method}, the sign-up conversion, then the funnel's email_verified (e-mail only)
    // and account_created.
    static void signUp(const QString& method);
    // The purchase conversion of a confirmed store purchase.
    static void storePurchase(const QString& productId, const QString& currency, double value);
    // Waits at most 3 s for the sink's store-transaction record; never fails.
    static QCoro::Task<void> appStoreTransaction(StoreTransaction transaction);

    // The reason text of a sign-in failure, by the failure's text (first match wins): "account_banned",
    // "exists", "invalid_password", "wrong_password", "no_account", "invalid_input",
    // "too_many_attempts", "network", else "other".
    static QString authFailureReason(const QString& failureText);
    static QString authFailureReason(const std::exception_ptr& failure);

    // ---- Accounts, onboarding and settings ----
    // `method` is the wire name of the sign-in method ("email", "apple", "google", "huawei").

    static void login(const QString& method);
    static void loginFailed(const QString& method, const QString& reason);
    static void signUpSubmitted();
    static void signUpFailed(const QString& reason);
    static void verificationResent();
    static void verificationFailed(const QString& reason);
    static void verifiedByLink();
    static void socialSignInStarted(const QString& method);
    static void socialSignInCancelled(const QString& method);
    static void signedOut();
    static void accountDeleted();
    static void passwordResetRequested();
    static void usernameStepSaved();
    static void usernameStepKept();
    static void termsAccepted(const QString& version, const QString& via);
    // `page`: the 1-based number of the tour page left.
    static void tourSkipped(int page, const QString& via);
    static void tourFinished(const QString& action, const QString& via);
    // "granted" or "denied"; funnel push_allowed or push_denied.
    static void notificationPermission(bool granted);
    static void notificationsPrompt(const QString& prompt, const QString& answer);
    // "notification_setting" {setting, enabled}.
    static void notificationSettingChanged(const QString& setting, bool enabled);
    static void ratingRequested(const QString& trigger);
    // "enabled" is the integer 1 or 0 here.
    static void aiFeaturesChosen(bool enabled, const QString& via);
    // "standard" when no model is picked.
    static void characterModelPicked(const std::optional<QString>& model);
    static void ownModelKeySaved(const QString& provider);

    // ---- Chats, messages and play ----
    // `direct` gives "kind" "direct", else "group".

    // "chat_created" with "discoverable" and "genre" when not empty; funnel first_chat.
    static void chatCreated(bool discoverable, const QString& genre);
    static void invitesSent(int count);
    static void inviteAccepted();  // funnel first_chat
    static void inviteClaimed();
    static void inviteShared();
    static void joinRequestApproved();
    static void chatDuplicated(const QString& via);
    static void characterDuplicated(const QString& via);
    static void chatHoldOption(const QString& option, bool direct);
    static void chatMuted(bool direct, const QString& duration, const QString& via);
    static void chatUnmuted(bool direct, const QString& via);
    static void chatPinned(bool direct);
    static void chatUnpinned(bool direct);
    static void chatArchived();                      // kind always "group"
    static void chatUnarchived(const QString& via);  // kind always "group"
    static void chatJoinedViaLink();                 // funnel first_chat
    static void chatFolderCreated();
    static void chatFolderChatsAdded(int count, const QString& via);
    // "with_chats" "yes" for 1 or more, and "chats".
    static void chatFolderDeleted(int chats);
    static void characterCreated();  // funnel character_created
    static void characterFolderCreated();
    static void characterFolderCharactersAdded(int count, const QString& via);
    static void characterFolderDeleted();
    static void directMessageStarted(const QString& via);  // "dm_started"
    static void mentionSent(int characters, int people);   // keys "people", then "characters"
    // `automatic`: "auto" "yes" for automatic translation, "no" for one on demand.
    static void messagesTranslated(int count, bool automatic, const QString& target);
    // "target" only when given.
    static void translationAutoChanged(bool on, const std::optional<QString>& target = std::nullopt);
    static void threadJoined(bool isNew);
    static void threadMemberAdded();
    static void createFormCopied(const QString& kind);
    static void aiDraft(const QString& kind, const QString& scope, bool free);
    static void questionAsked();
    static void worldChatPreviewed();
    static void worldJoinRequested(bool withMessage);
    static void sessionScheduled();
    static void sessionRsvped();
    static void channelCreated();
    static void channelJoinRequested();
    static void channelJoined();
    static void channelMemberAdded();
    static void channelMemberRemoved();
    static void friendRequestSent();
    static void friendRequestAccepted();
    static void familyLinkRequested();
    static void familyLinkAccepted();
    // "game" always "farkle".
    static void gameStarted(int target, int turnSecs);
    static void gameFinished(const QString& outcome, int players);
    // The notation as typed, trimmed.
    static void diceRolled(const QString& notation);
    static void coinFlipped(const QString& via);
    static void shortcutOpened(const QString& target, const QString& via);
    static void shortcutMessageSent(bool asCharacter, bool direct);

    // ---- Credits and shop ----

    // "spend_virtual_currency": "credits", the credits spent, the wire name of what they bought.
    static void creditsSpent(CreditItem item, qint64 credits);
    // "earn_virtual_currency": "credits", the credits earned, the wire name of their source.
    static void creditsEarned(CreditSource source, qint64 credits);
    static void paywallShown();
    static void shopOpened(const QString& via);
    static void shopItemViewed(const QString& item, const QString& kind);
    static void shopPackViewed(const QString& pack);
    static void shopItemBought(const QString& item, const QString& kind, int credits);
    static void shopPackBought(const QString& pack, int pieces, int credits);
    static void purchaseStarted(const QString& productId);
    static void purchaseFailed(const QString& productId, const QString& reason);
    static void purchaseCancelled(const QString& productId);
    static void socialPostSent(const QString& platform);

    // ---- Destinations ----

    // Replaces the sink; null restores the no-op sink.
    static void useSink(std::shared_ptr<AnalyticsSink> sink);
    // A function sink (see Sink); an empty one restores the no-op sink.
    static void setSink(Sink sink);
    // Replaces the conversion reporter; null restores the no-op one.
    static void useConversions(std::shared_ptr<AdConversions> conversions);
};

}  // namespace zt
