/*
 * Sends the app's usage events to one replaceable sink, sign-up and purchase conversions to
 * another, and marks install funnel steps along the way. Most methods hand their values to
 * record(), which pairs them with the keys of the event's table row, passes them to event() and
 * then reaches the row's funnel step. event() shortens long texts and goes through guard(), which
 * starts the sink's coroutine and leaves watch() to log a failure, so callers neither wait nor see
 * errors. appStoreTransaction() is the exception: its caller awaits it, for a limited time. Both
 * destinations start as sinks that do nothing and are swapped by the use... and set... methods at
 * the end.
 */
#include "core/analytics/analytics.h"

#include <QLoggingCategory>
#include <initializer_list>

#include "core/analytics/analytics_events.h"
#include "core/analytics/install_funnel.h"
#include "core/errors/app_exception.h"
#include "core/services/credits_service.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/async/shared_result.h"
#include "libs/async/timeout.h"

namespace zt {

Q_LOGGING_CATEGORY(lcAnalytics, "zt.analytics")

AnalyticsSink::~AnalyticsSink() = default;
AdConversions::~AdConversions() = default;

// A key that occurs twice keeps its last value, as insert() replaces the earlier one.
QJsonObject toJson(const AnalyticsParams& params) {
    QJsonObject json;
    for (const auto& [key, value] : params) {
        if (std::holds_alternative<QString>(value)) {
            json.insert(key, std::get<QString>(value));
        } else {
            // Whatever is not a QString is read as qint64, so a further type in the variant needs
            // its own branch here, or std::get throws.
            json.insert(key, std::get<qint64>(value));
        }
    }
    return json;
}

namespace {

// A sink of one function (tests): events as they are, screen views as the event "screen".
class FunctionSink final : public AnalyticsSink {
public:
    // Expects a callable function; setSink() sees to that by not building this class for an empty
    // one.
    explicit FunctionSink(Analytics::Sink sink) : sink_(std::move(sink)) {}

    QCoro::Task<void> logEvent(QString name, AnalyticsParams params) override {
        // A QCoro task runs at once up to its first suspension, and there is none here, so the
        // function has been called by the time logEvent() returns.
        sink_(name, toJson(params));
        co_return;
    }
    QCoro::Task<void> logScreenView(QString screen) override {
        sink_(QStringLiteral("screen"), QJsonObject{{QStringLiteral("screen"), screen}});
        co_return;
    }
    // Store transactions do not reach the function at all, so a test using setSink() will not see
    // them.
    QCoro::Task<void> logStoreTransaction(StoreTransaction) override { co_return; }

private:
    Analytics::Sink sink_;
};

// Returns a reference so that useSink() can assign through it. The pointer is never null, because
// useSink() puts in a sink that does nothing instead, and callers use it without a check. The
// local static is built at first use, whatever the order of other global objects.
std::shared_ptr<AnalyticsSink>& sink() {
    static std::shared_ptr<AnalyticsSink> current = std::make_shared<NoopAnalyticsSink>();
    return current;
}

// Kept apart from sink(), so replacing one destination leaves the other as it was. It is never
// null either, through the same fallback in useConversions().
std::shared_ptr<AdConversions>& conversions() {
    static std::shared_ptr<AdConversions> current = std::make_shared<NoopAdConversions>();
    return current;
}

void notLogged(const QString& label, const std::exception_ptr& failure) {
    qCInfo(lcAnalytics).noquote() << QStringLiteral("Analytics: ") + label + QStringLiteral(" not logged: ") +
                                         failureText(failure);
}

// Label and task are taken by value, so they live in this coroutine's frame until the operation
// ends, long after guard() has returned.
QCoro::Task<void> watch(QString label, QCoro::Task<void> operation) {
    try {
        co_await operation;
    } catch (...) {
        notLogged(label, std::current_exception());
    }
}

// Starts the operation at once and watches it: a failure thrown at once and one reported later
// are swallowed alike. The caller never waits.
template <typename Operation>
void guard(const QString& label, Operation&& operation) {
    try {
        // The operation is called before guard() returns, which is why callers may pass lambdas
        // that capture their locals by reference. The lambdas themselves are not coroutines; what
        // must outlast the call is handed on as arguments.
        QCoro::Task<void> started = std::forward<Operation>(operation)();
        async::detach(watch(label, std::move(started)), QStringLiteral("Analytics"));
    } catch (...) {
        // Reached when the call throws before there is a task to watch; later failures end up in
        // watch().
        notLogged(label, std::current_exception());
    }
}

// Takes the parameters by value, so shortening changes only this copy. A text of exactly
// kMaxTextLength is left whole and a longer one is cut to that length; numbers, keys and the event
// name are not touched.
void event(const QString& name, AnalyticsParams params) {
    for (auto& [key, value] : params) {
        if (auto* text = std::get_if<QString>(&value); text && text->size() > Analytics::kMaxTextLength) {
            *text = text->left(Analytics::kMaxTextLength);
        }
    }
    std::shared_ptr<AnalyticsSink> target = sink();
    guard(name, [&] { return target->logEvent(name, std::move(params)); });
}

using Value = std::optional<AnalyticsValue>;

// An empty text is still a value and is sent as such; use unlessEmpty() where an empty one should
// be left out.
Value text(const QString& value) {
    return AnalyticsValue(value);
}
Value number(qint64 value) {
    return AnalyticsValue(value);
}
// Flags go out as words, not as 0 and 1. aiFeaturesChosen() is the exception and sends a number.
Value yesNo(bool value) {
    return AnalyticsValue(value ? QStringLiteral("yes") : QStringLiteral("no"));
}
Value kindOf(bool direct) {
    return AnalyticsValue(direct ? QStringLiteral("direct") : QStringLiteral("group"));
}
Value unlessEmpty(const QString& value) {
    return value.isEmpty() ? Value() : text(value);
}
// Leaves out only a missing value. An optional that holds an empty text is still sent, unlike with
// unlessEmpty().
Value optionalText(const std::optional<QString>& value) {
    return value ? text(*value) : Value();
}

// The event of the table with its values in key order (absent values are left out), then its
// funnel step.
void record(AnalyticsEvent which, std::initializer_list<Value> values) {
    // Values are matched to keys by position alone, so the order in each caller's list must be the
    // order in the table row. Nothing checks this: two swapped texts would be sent under each
    // other's keys.
    const AnalyticsEventRow& row = rowOf(which);
    AnalyticsParams params;
    size_t index = 0;
    for (const Value& value : values) {
        const char* key = index < row.keys.size() ? row.keys[index] : nullptr;
        // Moves on for absent values too, so the ones after them keep their own keys. With keys a,
        // b, c and values 1, absent, 3 the event carries a=1 and c=3. A value past the last key,
        // or at a null key, is dropped.
        ++index;
        if (key && value) {
            params.append({QString::fromLatin1(key), *value});
        }
    }
    event(QString::fromLatin1(row.name), std::move(params));
    // Reached whether or not the sink could log the event, since event() does not report failures.
    if (row.step) {
        InstallFunnel::reach(*row.step);
    }
}

}  // namespace

// ---- Screens, sign-up and purchases ----

void Analytics::screen(AppScreen screen) {
    const QString name = screenName(screen);
    std::shared_ptr<AnalyticsSink> target = sink();
    // Screen views go straight to the sink, without the table and without shortening of long
    // names.
    guard(QStringLiteral("screen ") + name, [&] { return target->logScreenView(name); });
    // Five screens count as funnel steps; the rest only log their view. A new screen falls to the
    // default, so one that should count needs its own case.
    switch (screen) {
        case AppScreen::signIn:
            InstallFunnel::reach(InstallStep::authViewed);
            break;
        case AppScreen::signUp:
            InstallFunnel::reach(InstallStep::signUpViewed);
            break;
        case AppScreen::chat:
            InstallFunnel::reach(InstallStep::chatOpened);
            break;
        case AppScreen::world:
            InstallFunnel::reach(InstallStep::worldOpened);
            break;
        case AppScreen::buyCredits:
            InstallFunnel::reach(InstallStep::creditsOpened);
            break;
        default:
            break;
    }
}

// Feeds three places: the event table, the ad conversions and the install funnel. The conversion
// is guarded on its own, so its failure stops neither the event nor the funnel steps.
void Analytics::signUp(const QString& method) {
    record(AnalyticsEvent::signUp, {text(method)});
    std::shared_ptr<AdConversions> target = conversions();
    guard(QStringLiteral("sign-up conversion"), [&] { return target->signUp(method); });
    // The match is exact and case-sensitive. "email" reaches emailVerified and then
    // accountCreated; another method reaches accountCreated alone, in addition to any step of the
    // table row.
    if (method == QLatin1String("email")) {
        InstallFunnel::reach(InstallStep::emailVerified);
    }
    InstallFunnel::reach(InstallStep::accountCreated);
}

void Analytics::notificationPermission(bool granted) {
    record(AnalyticsEvent::notificationPermission,
           {text(granted ? QStringLiteral("granted") : QStringLiteral("denied"))});
    // A refusal is a funnel step of its own, so both answers move the funnel and only a user who
    // was never asked leaves no mark.
    InstallFunnel::reach(granted ? InstallStep::pushAllowed : InstallStep::pushDenied);
}

// Reports only to the conversions; no table event and no funnel step come from here. Checks on
// amount and currency are left to the receiver: AdMeasurement::purchase() ignores a value of 0 or
// less.
void Analytics::storePurchase(const QString& productId, const QString& currency, double value) {
    std::shared_ptr<AdConversions> target = conversions();
    guard(QStringLiteral("purchase conversion"),
          [&] { return target->purchase(productId, currency, value); });
}

// Unlike the other methods this one is awaited, so a slow sink holds its caller up, but for 3
// seconds at most. It still does not fail: errors and the timeout end in the log.
QCoro::Task<void> Analytics::appStoreTransaction(StoreTransaction transaction) {
    constexpr qint64 limitMs = 3'000;
    // The copy lives in the coroutine frame and keeps this sink alive through the wait, even if
    // useSink() puts in another one meanwhile.
    std::shared_ptr<AnalyticsSink> target = sink();
    try {
        async::SharedResult<void> pending =
            async::shared(target->logStoreTransaction(std::move(transaction)));
        const bool inTime = co_await async::waitAtMost(async::defaultClock(), limitMs, pending);
        if (!inTime) {
            // Thrown only to reach the catch below, so that a timeout is logged in the same way as
            // a failure of the sink.
            throw Exception(QStringLiteral("TimeoutException after 3 s"));
        }
    } catch (...) {
        qCInfo(lcAnalytics).noquote() << QStringLiteral("Analytics: App Store transaction not logged: ") +
                                             failureText(std::current_exception());
    }
}

// Looks for known markers anywhere in the failure text, case-sensitively, and the first group that
// matches wins. The results are short fixed words, so the raw text with its details does not go
// into the event.
QString Analytics::authFailureReason(const QString& text) {
    const auto has = [&text](std::initializer_list<const char*> markers) {
        for (const char* marker : markers) {
            if (text.contains(QLatin1String(marker))) {
                return true;
            }
        }
        return false;
    };
    // Tested first because a ban may come wrapped in another error: a text with both this marker
    // and "NotAuthorizedException" gives "account_banned", not "wrong_password".
    if (has({"ZANTU_ACCOUNT_BANNED:"})) {
        return QStringLiteral("account_banned");
    }
    if (has({"UsernameExistsException", "AliasExistsException"})) {
        return QStringLiteral("exists");
    }
    if (has({"InvalidPasswordException"})) {
        return QStringLiteral("invalid_password");
    }
    if (has({"NotAuthorizedException"})) {
        return QStringLiteral("wrong_password");
    }
    if (has({"UserNotFoundException"})) {
        return QStringLiteral("no_account");
    }
    if (has({"InvalidParameterException"})) {
        return QStringLiteral("invalid_input");
    }
    // Three different limits share one reason, so the event does not tell which of them was hit.
    if (has({"LimitExceededException", "TooManyRequestsException", "TooManyFailedAttemptsException"})) {
        return QStringLiteral("too_many_attempts");
    }
    if (has({"NetworkException", "SocketException", "TimeoutException"})) {
        return QStringLiteral("network");
    }
    // Also the answer for an empty text, so callers always get a reason they can send.
    return QStringLiteral("other");
}

// Works on the text failureText() gives, so a change in that wording can change the reason found.
QString Analytics::authFailureReason(const std::exception_ptr& failure) {
    return authFailureReason(failureText(failure));
}

// ---- The events of the table ----

void Analytics::accountDeleted() {
    record(AnalyticsEvent::accountDeleted, {});
}

void Analytics::aiDraft(const QString& kind, const QString& scope, bool free) {
    record(AnalyticsEvent::aiDraft, {text(kind), text(scope), yesNo(free)});
}

void Analytics::aiFeaturesChosen(bool enabled, const QString& via) {
    // Sent as the number 1 or 0, not through yesNo(). Changing it would mix two types under one
    // key.
    record(AnalyticsEvent::aiFeaturesChosen, {number(enabled ? 1 : 0), text(via)});
}

void Analytics::channelCreated() {
    record(AnalyticsEvent::channelCreated, {});
}

void Analytics::channelJoinRequested() {
    record(AnalyticsEvent::channelJoinRequested, {});
}

void Analytics::channelJoined() {
    record(AnalyticsEvent::channelJoined, {});
}

void Analytics::channelMemberAdded() {
    record(AnalyticsEvent::channelMemberAdded, {});
}

void Analytics::channelMemberRemoved() {
    record(AnalyticsEvent::channelMemberRemoved, {});
}

void Analytics::characterCreated() {
    record(AnalyticsEvent::characterCreated, {});
}

void Analytics::characterDuplicated(const QString& via) {
    record(AnalyticsEvent::characterDuplicated, {text(via)});
}

void Analytics::characterFolderCharactersAdded(int count, const QString& via) {
    record(AnalyticsEvent::characterFolderCharactersAdded, {number(count), text(via)});
}

void Analytics::characterFolderCreated() {
    record(AnalyticsEvent::characterFolderCreated, {});
}

void Analytics::characterFolderDeleted() {
    record(AnalyticsEvent::characterFolderDeleted, {});
}

// No model and an empty model name both count as "standard", so the event always carries a model.
void Analytics::characterModelPicked(const std::optional<QString>& model) {
    record(AnalyticsEvent::characterModelPicked,
           {text(model && !model->isEmpty() ? *model : QStringLiteral("standard"))});
}

void Analytics::chatArchived() {
    // The kind is fixed text, as this method takes no flag for direct chats; chatUnarchived() does
    // the same.
    record(AnalyticsEvent::chatArchived, {text(QStringLiteral("group"))});
}

void Analytics::chatCreated(bool discoverable, const QString& genre) {
    // An empty genre is left out instead of being sent as an empty text. It is the last value, so
    // the key before it is not affected.
    record(AnalyticsEvent::chatCreated, {yesNo(discoverable), unlessEmpty(genre)});
}

void Analytics::chatDuplicated(const QString& via) {
    record(AnalyticsEvent::chatDuplicated, {text(via)});
}

void Analytics::chatFolderChatsAdded(int count, const QString& via) {
    record(AnalyticsEvent::chatFolderChatsAdded, {number(count), text(via)});
}

void Analytics::chatFolderCreated() {
    record(AnalyticsEvent::chatFolderCreated, {});
}

void Analytics::chatFolderDeleted(int chats) {
    // The flag is derived from the count: 0 chats gives "no" and 0, 3 chats gives "yes" and 3.
    record(AnalyticsEvent::chatFolderDeleted, {yesNo(chats >= 1), number(chats)});
}

void Analytics::chatHoldOption(const QString& option, bool direct) {
    record(AnalyticsEvent::chatHoldOption, {text(option), kindOf(direct)});
}

void Analytics::chatJoinedViaLink() {
    record(AnalyticsEvent::chatJoinedViaLink, {});
}

void Analytics::chatMuted(bool direct, const QString& duration, const QString& via) {
    // The duration goes first although it is the second parameter; the table's key order decides,
    // not the signature.
    record(AnalyticsEvent::chatMuted, {text(duration), kindOf(direct), text(via)});
}

void Analytics::chatPinned(bool direct) {
    record(AnalyticsEvent::chatPinned, {kindOf(direct)});
}

void Analytics::chatUnarchived(const QString& via) {
    record(AnalyticsEvent::chatUnarchived, {text(QStringLiteral("group")), text(via)});
}

void Analytics::chatUnmuted(bool direct, const QString& via) {
    record(AnalyticsEvent::chatUnmuted, {kindOf(direct), text(via)});
}

void Analytics::chatUnpinned(bool direct) {
    record(AnalyticsEvent::chatUnpinned, {kindOf(direct)});
}

void Analytics::coinFlipped(const QString& via) {
    record(AnalyticsEvent::coinFlipped, {text(via)});
}

void Analytics::createFormCopied(const QString& kind) {
    record(AnalyticsEvent::createFormCopied, {text(kind)});
}

void Analytics::creditsEarned(CreditSource source, qint64 credits) {
    // The amount is the second value, after a fixed text. creditsSpent() builds its list the same
    // way, with the item in place of the source.
    record(AnalyticsEvent::creditsEarned,
           {text(QStringLiteral("credits")), number(credits), text(creditSourceWireName(source))});
}

void Analytics::diceRolled(const QString& notation) {
    // Outer blanks are removed so that " 2d6 " and "2d6" count as the same notation. Blanks inside
    // the text stay.
    record(AnalyticsEvent::diceRolled, {text(notation.trimmed())});
}

void Analytics::directMessageStarted(const QString& via) {
    record(AnalyticsEvent::directMessageStarted, {text(via)});
}

void Analytics::familyLinkAccepted() {
    record(AnalyticsEvent::familyLinkAccepted, {});
}

void Analytics::familyLinkRequested() {
    record(AnalyticsEvent::familyLinkRequested, {});
}

void Analytics::friendRequestAccepted() {
    record(AnalyticsEvent::friendRequestAccepted, {});
}

void Analytics::friendRequestSent() {
    record(AnalyticsEvent::friendRequestSent, {});
}

void Analytics::gameFinished(const QString& outcome, int players) {
    // The game name is fixed here and in gameStarted(); another game would need it as a parameter
    // in both, or its events would be counted under this one.
    record(AnalyticsEvent::gameFinished, {text(QStringLiteral("farkle")), text(outcome), number(players)});
}

void Analytics::gameStarted(int target, int turnSecs) {
    record(AnalyticsEvent::gameStarted, {text(QStringLiteral("farkle")), number(target), number(turnSecs)});
}

void Analytics::inviteAccepted() {
    record(AnalyticsEvent::inviteAccepted, {});
}

void Analytics::inviteClaimed() {
    record(AnalyticsEvent::inviteClaimed, {});
}

void Analytics::inviteShared() {
    record(AnalyticsEvent::inviteShared, {});
}

void Analytics::invitesSent(int count) {
    record(AnalyticsEvent::invitesSent, {number(count)});
}

void Analytics::joinRequestApproved() {
    record(AnalyticsEvent::joinRequestApproved, {});
}

void Analytics::login(const QString& method) {
    record(AnalyticsEvent::login, {text(method)});
}

void Analytics::loginFailed(const QString& method, const QString& reason) {
    record(AnalyticsEvent::loginFailed, {text(method), text(reason)});
}

void Analytics::mentionSent(int characters, int people) {
    // The two counts change places: people are sent first, characters second. mentionSent(1, 2)
    // sends 2 and then 1, and as both are int a mix-up would compile without a word.
    record(AnalyticsEvent::mentionSent, {number(people), number(characters)});
}

void Analytics::messagesTranslated(int count, bool automatic, const QString& target) {
    record(AnalyticsEvent::messagesTranslated, {number(count), yesNo(automatic), text(target)});
}

void Analytics::notificationSettingChanged(const QString& setting, bool enabled) {
    record(AnalyticsEvent::notificationSettingChanged, {text(setting), yesNo(enabled)});
}

void Analytics::notificationsPrompt(const QString& prompt, const QString& answer) {
    record(AnalyticsEvent::notificationsPrompt, {text(prompt), text(answer)});
}

void Analytics::ownModelKeySaved(const QString& provider) {
    record(AnalyticsEvent::ownModelKeySaved, {text(provider)});
}

void Analytics::passwordResetRequested() {
    record(AnalyticsEvent::passwordResetRequested, {});
}

void Analytics::paywallShown() {
    record(AnalyticsEvent::paywallShown, {});
}

void Analytics::purchaseCancelled(const QString& productId) {
    record(AnalyticsEvent::purchaseCancelled, {text(productId)});
}

void Analytics::purchaseFailed(const QString& productId, const QString& reason) {
    record(AnalyticsEvent::purchaseFailed, {text(productId), text(reason)});
}

void Analytics::purchaseStarted(const QString& productId) {
    record(AnalyticsEvent::purchaseStarted, {text(productId)});
}

void Analytics::questionAsked() {
    record(AnalyticsEvent::questionAsked, {});
}

void Analytics::ratingRequested(const QString& trigger) {
    record(AnalyticsEvent::ratingRequested, {text(trigger)});
}

void Analytics::sessionRsvped() {
    record(AnalyticsEvent::sessionRsvped, {});
}

void Analytics::sessionScheduled() {
    record(AnalyticsEvent::sessionScheduled, {});
}

void Analytics::shopItemBought(const QString& item, const QString& kind, int credits) {
    record(AnalyticsEvent::shopItemBought, {text(item), text(kind), number(credits)});
}

void Analytics::shopItemViewed(const QString& item, const QString& kind) {
    record(AnalyticsEvent::shopItemViewed, {text(item), text(kind)});
}

void Analytics::shopOpened(const QString& via) {
    record(AnalyticsEvent::shopOpened, {text(via)});
}

void Analytics::shopPackBought(const QString& pack, int pieces, int credits) {
    record(AnalyticsEvent::shopPackBought, {text(pack), number(pieces), number(credits)});
}

void Analytics::shopPackViewed(const QString& pack) {
    record(AnalyticsEvent::shopPackViewed, {text(pack)});
}

void Analytics::shortcutMessageSent(bool asCharacter, bool direct) {
    // Here the direct flag is sent as yes or no, not as "direct" or "group" as in the chat events
    // that use kindOf().
    record(AnalyticsEvent::shortcutMessageSent, {yesNo(asCharacter), yesNo(direct)});
}

void Analytics::shortcutOpened(const QString& target, const QString& via) {
    record(AnalyticsEvent::shortcutOpened, {text(target), text(via)});
}

void Analytics::signUpFailed(const QString& reason) {
    record(AnalyticsEvent::signUpFailed, {text(reason)});
}

void Analytics::signUpSubmitted() {
    record(AnalyticsEvent::signUpSubmitted, {});
}

void Analytics::signedOut() {
    record(AnalyticsEvent::signedOut, {});
}

void Analytics::socialPostSent(const QString& platform) {
    record(AnalyticsEvent::socialPostSent, {text(platform)});
}

void Analytics::socialSignInCancelled(const QString& method) {
    record(AnalyticsEvent::socialSignInCancelled, {text(method)});
}

void Analytics::socialSignInStarted(const QString& method) {
    record(AnalyticsEvent::socialSignInStarted, {text(method)});
}

void Analytics::termsAccepted(const QString& version, const QString& via) {
    record(AnalyticsEvent::termsAccepted, {text(version), text(via)});
}

void Analytics::threadJoined(bool isNew) {
    record(AnalyticsEvent::threadJoined, {yesNo(isNew)});
}

void Analytics::threadMemberAdded() {
    record(AnalyticsEvent::threadMemberAdded, {});
}

void Analytics::tourFinished(const QString& action, const QString& via) {
    record(AnalyticsEvent::tourFinished, {text(action), text(via)});
}

void Analytics::tourSkipped(int page, const QString& via) {
    record(AnalyticsEvent::tourSkipped, {number(page), text(via)});
}

void Analytics::translationAutoChanged(bool on, const std::optional<QString>& target) {
    // The target is left out when there is none, so an event without it means no language was
    // given.
    record(AnalyticsEvent::translationAutoChanged, {yesNo(on), optionalText(target)});
}

void Analytics::usernameStepKept() {
    record(AnalyticsEvent::usernameStepKept, {});
}

void Analytics::usernameStepSaved() {
    record(AnalyticsEvent::usernameStepSaved, {});
}

void Analytics::verificationFailed(const QString& reason) {
    record(AnalyticsEvent::verificationFailed, {text(reason)});
}

void Analytics::verificationResent() {
    record(AnalyticsEvent::verificationResent, {});
}

void Analytics::verifiedByLink() {
    record(AnalyticsEvent::verifiedByLink, {});
}

void Analytics::worldChatPreviewed() {
    record(AnalyticsEvent::worldChatPreviewed, {});
}

void Analytics::worldJoinRequested(bool withMessage) {
    record(AnalyticsEvent::worldJoinRequested, {yesNo(withMessage)});
}

void Analytics::creditsSpent(CreditItem item, qint64 credits) {
    record(AnalyticsEvent::creditsSpent,
           {text(QStringLiteral("credits")), number(credits), text(creditItemWireName(item))});
}

// ---- Destinations ----

void Analytics::useSink(std::shared_ptr<AnalyticsSink> replacement) {
    // A null replacement brings back the sink that does nothing, which keeps sink() free of null.
    // The change counts for events logged from now on; those already started stay with the sink
    // they were given to.
    sink() = replacement ? std::move(replacement) : std::make_shared<NoopAnalyticsSink>();
}

void Analytics::setSink(Sink replacement) {
    // An empty function becomes null and so turns logging off. Wrapped in a FunctionSink it would
    // throw std::bad_function_call at each event instead.
    useSink(replacement ? std::make_shared<FunctionSink>(std::move(replacement)) : nullptr);
}

void Analytics::useConversions(std::shared_ptr<AdConversions> replacement) {
    // Ownership is shared, so the caller may keep its own pointer, for instance to go on calling
    // refresh() on an AdMeasurement installed here. Null stops the conversions.
    conversions() = replacement ? std::move(replacement) : std::make_shared<NoopAdConversions>();
}

}  // namespace zt
