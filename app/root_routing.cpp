/*
 * Decides where a notification, a link or a shortcut takes the user, acting on the app through the
 * functions in ports_. Desktop clicks and in-app taps meet in handleNotificationNavigation, while
 * links enter at handleDeepLink, which passes them on to the invite, shortcut or join steps. The
 * flows settle the sign-in state first, then wait for the main screen before switching tabs, and
 * look for the navigator again after waiting. Two pieces of state outlast a call: claim_, which
 * joins overlapping invite claims, and heldForAccount_, which ties a held chat link to an account.
 * Detached coroutines use this object, so it must outlive them.
 */
#include "root_routing.h"

#include <QLoggingCategory>

#include "core/desktop/desktop_integration.h"
#include "core/errors/error_messages.h"
#include "l10n/app_localizations.h"
#include "libs/async/detach.h"
#include "libs/async/single_flight.h"

namespace zt {

Q_LOGGING_CATEGORY(lcRouting, "zt.routing")

namespace {

// Rethrows the stored exception to recover its type, for log lines; a JoinRefusal with status 404
// gives "join refused with 404". The words shown to the user for a failed join come from
// joinFailureText.
QString failureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (const JoinRefusal& refusal) {
        return QStringLiteral("join refused with %1").arg(refusal.status);
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

}  // namespace

// Kept behind a shared pointer so that a waiting claim can hold its own reference to the flight.
struct RootRouting::Claim {
    async::SingleFlight<void> flight;
};

RootRouting::RootRouting(RoutingPorts ports) : ports_(std::move(ports)), claim_(std::make_shared<Claim>()) {}

QCoro::Task<std::shared_ptr<DesktopIntegration>> RootRouting::startDesktop(
    std::shared_ptr<prefs::Preferences> preferences) {
    // The texts go in as the function they are: GCC 12 destroys the captures of a lambda written
    // inside a co_await expression twice, and a lambda copying them was freed under the call.
    std::shared_ptr<DesktopIntegration> integration = co_await DesktopIntegration::start(
        ports_.texts, [this](std::int64_t id) { onDesktopNotificationClicked(id); }, std::move(preferences));
    co_return integration;
}

// A click callback cannot await, so the navigation runs detached. An id without a route, or a
// missing routeFor port, ends with a debug line.
void RootRouting::onDesktopNotificationClicked(std::int64_t id) {
    const std::optional<NotificationNavigation> nav = ports_.routeFor ? ports_.routeFor(id) : std::nullopt;
    if (!nav) {
        qCDebug(lcRouting) << "No navigation for the clicked desktop notification" << id;
        return;
    }
    async::detach(handleNotificationNavigation(*nav), QStringLiteral("DesktopNotification"));
}

// Pops to the first route before waiting, so that pages on top do not cover the tab that is then
// selected. Nothing is switched if the main screen does not come up.
QCoro::Task<void> RootRouting::navigateToFriends(int subTab) {
    if (!ports_.hasNavigator()) {
        co_return;
    }
    ports_.popToFirstRoute();
    const bool mounted = co_await ports_.mainScreen();
    if (mounted) {
        ports_.switchToTab(2, subTab);
    }
}

// A character that cannot be shown gives an informational notice, not an error, since the card may
// be gone by the time the user taps.
QCoro::Task<void> RootRouting::openCharacterCard(QString characterId) {
    const bool mounted = co_await ports_.mainScreen();
    if (!mounted) {
        co_return;
    }
    const bool shown = co_await ports_.showCharacter(characterId);
    if (!shown) {
        ports_.notice(ports_.texts().notificationCharacterGone(), NoticeKind::info);
    }
}

// Saves the message a notification brought along. It needs the id, sender, content and creation
// time together; if one is missing nothing is stored, and a message that already exists is not
// written again.
QCoro::Task<void> RootRouting::storeCarriedMessage(NotificationNavigation nav) {
    if (!nav.messageId || !nav.senderId || !nav.content || !nav.createdAt) {
        co_return;
    }
    const bool exists = co_await ports_.messageExists(*nav.messageId);
    if (!exists) {
        co_await ports_.cacheMessage(nav);
    }
}

// The branches are tried in order and the first matching kind wins, so a navigation with both
// openFriends and isFamily set goes to the friends tab. Kinds that return early never reach the
// chat opening at the end; a join request with another status than the three named does.
QCoro::Task<void> RootRouting::handleNotificationNavigation(NotificationNavigation nav) {
    co_await ports_.signedInOrChecked();
    // Read after the wait above, because before it the sign-in check may still be running.
    const bool signedIn = ports_.auth() == RouteAuth::signedIn;

    if (nav.openFriends) {
        co_await navigateToFriends(nav.friendsTab);
        co_return;
    }
    if (nav.isFamily) {
        if (signedIn) {
            ports_.refreshFamilyRequests();
            // An accepted request opens the character's card, but only if its id came along.
            // Otherwise the request is highlighted, with an empty id when none was given, and
            // sub-tab 1 of the friends tab opens.
            if (nav.familyAccepted && nav.familyCharacterId) {
                co_await openCharacterCard(*nav.familyCharacterId);
            } else {
                if (ports_.familyHighlight) {
                    ports_.familyHighlight(nav.familyRequestId.value_or(QString()));
                }
                co_await navigateToFriends(1);
            }
        }
        co_return;
    }
    if (nav.openCredits) {
        if (signedIn) {
            ports_.refreshCredits();
            const bool mounted = co_await ports_.mainScreen();
            // The navigator may have gone during the wait, so it is looked for again before the
            // page opens.
            if (mounted && ports_.hasNavigator()) {
                ports_.openEarnCredits();
            }
        }
        co_return;
    }
    const QString chatId = nav.chatId;
    if (nav.isSession) {
        const std::optional<QString> userId = ports_.currentUserId();
        // Without a user id or chat id there is nothing to open, and a chat already on screen is
        // left as it is.
        if (userId && !chatId.isEmpty() && !ports_.isViewingChat(chatId)) {
            const bool mounted = co_await ports_.mainScreen();
            if (mounted && ports_.hasNavigator()) {
                co_await ports_.openWorldChat(chatId, *userId);
            }
        }
        co_return;
    }
    if (nav.isInvite) {
        if (ports_.hasNavigator()) {
            ports_.popToFirstRoute();
            const bool mounted = co_await ports_.mainScreen();
            if (mounted) {
                ports_.switchToTab(0, std::nullopt);
            }
        }
        // Stands outside the navigator test, so the chat list refreshes even when no page can be
        // switched.
        ports_.chatRefreshRequested();
        co_return;
    }
    if (nav.isJoinRequest) {
        // These two end with a notice and no navigation: there is no chat to enter.
        // "join_cancelled" reads as the chat being full, "join_rejected" as the request being
        // declined.
        if (nav.joinStatus == QLatin1String("join_rejected") ||
            nav.joinStatus == QLatin1String("join_cancelled")) {
            ports_.chatRefreshRequested();
            const AppLocalizations& texts = ports_.texts();
            ports_.notice(nav.joinStatus == QLatin1String("join_cancelled")
                              ? texts.joinRequestChatFullSnack()
                              : texts.joinRequestDeclinedSnack(),
                          NoticeKind::info);
            co_return;
        }
        if (nav.joinStatus == QLatin1String("join_requested")) {
            ports_.refreshIncomingJoinRequests();
            if (ports_.hasNavigator()) {
                ports_.popToFirstRoute();
                ports_.showChatSection(0);
                const bool mounted = co_await ports_.mainScreen();
                if (mounted) {
                    ports_.switchToTab(0, std::nullopt);
                }
            }
            co_return;
        }
        // Any other status refreshes the chat list and goes on below to open the chat like a
        // message notification.
        ports_.chatRefreshRequested();
    }

    // Placed before the test for the viewed chat, so that the message is also pointed out in a
    // chat that is already open.
    if (nav.showMessage && !chatId.isEmpty() && nav.messageId) {
        ports_.showMessage(chatId, *nav.messageId);
    }
    // The chat is already in front, so the carried message is stored first and the refresh asked
    // for after it, with no new page. This comes before the sign-in test and does not depend on
    // it.
    if (ports_.isViewingChat(chatId)) {
        co_await storeCarriedMessage(nav);
        ports_.requestRefresh();
        co_return;
    }
    if (!signedIn) {
        co_return;
    }
    try {
        // Stored before the chat opens, so the message is already there when the page is built. A
        // failure here or in the look-up below leaves the chat closed and shows the error notice.
        co_await storeCarriedMessage(nav);
        const bool direct = co_await ports_.chatToOpenIsDirect(chatId);
        if (ports_.hasNavigator()) {
            // Section 1 holds direct chats and section 0 the others; it is set before the chat
            // opens on top.
            ports_.showChatSection(direct ? 1 : 0);
            ports_.openChat(chatId, nav.instant);
        }
    } catch (...) {
        qCWarning(lcRouting).noquote()
            << "Error navigating to chat from notification: " << failureText(std::current_exception());
        ports_.notice(ports_.texts().somethingWentWrong(), NoticeKind::error);
    }
}

// Calls that overlap share one run of claimKeptInviteOnce, so a link and a sign-in arriving
// together do not claim the same code twice. The run keeps the fromLink of the call that started
// it.
QCoro::Task<void> RootRouting::claimKeptInvite(bool fromLink) {
    // This local copy lives in the coroutine's frame and keeps the flight alive until the await
    // below ends.
    auto claim = claim_;
    // The port lives in this object, which outlives every claim it starts.
    async::SharedResult<void> running =
        claim->flight.join([this, fromLink] { return claimKeptInviteOnce(fromLink); });
    co_await running;
}

// Collects the outcome in text and refusal, then reports it once the main screen is up. An empty
// refusal means the claim succeeded.
QCoro::Task<void> RootRouting::claimKeptInviteOnce(bool fromLink) {
    if (!ports_.keptInviteCode()) {
        co_return;
    }
    QString text;
    QString refusal;
    try {
        const std::optional<InviteClaim> claim = co_await ports_.claimInvite();
        // An empty claim ends without a notice.
        if (!claim) {
            co_return;
        }
        const AppLocalizations& texts = ports_.texts();
        // Being kept for later is tested first, so it wins even when the inviter's name is known.
        // A claim of 50 credits that is not kept and has an empty name takes the last text, with
        // 50 alone.
        if (claim->keptForLater) {
            text = texts.earnInviteKept(claim->credits);
        } else if (!claim->inviterName.isEmpty()) {
            text = texts.earnClaimSuccess(claim->credits, claim->inviterName);
        } else {
            text = texts.earnClaimSuccessNoName(claim->credits);
        }
    } catch (const InviteRefusal& refused) {
        // The code is kept beside its text because it decides below between silence, a dialog and
        // a notice. Those steps await, which C++ does not allow inside a catch handler.
        refusal = refused.code;
        text = ports_.refusalText(refused.code);
    }
    // After a sign-in a claim that could not reach the service stays quiet; from a link it is shown.
    if (!fromLink && (refusal == QLatin1String("offline") || refusal == QLatin1String("failed"))) {
        co_return;
    }
    const bool mounted = co_await ports_.mainScreen();
    if (!mounted) {
        co_return;
    }
    if (refusal.isEmpty()) {
        // These three refusals get a dialog to be read and dismissed; other codes end as a plain
        // error notice.
        ports_.notice(text, NoticeKind::success);
    } else if (refusal == QLatin1String("account_too_old") || refusal == QLatin1String("already_claimed") ||
               refusal == QLatin1String("not_new_email")) {
        const AppLocalizations& texts = ports_.texts();
        co_await ports_.inviteOnlyNewDialog(texts.inviteOnlyNewTitle(), text, texts.gotIt());
    } else {
        ports_.notice(text, NoticeKind::error);
    }
}

// Picks the user's text by the type of the failure: a JoinRefusal by its status, so 409 says the
// chat is full and 500 gives the general text, and a standard exception by whether it is a network
// error.
QString RootRouting::joinFailureText(const std::exception_ptr& failure) const {
    const AppLocalizations& texts = ports_.texts();
    try {
        std::rethrow_exception(failure);
    } catch (const JoinRefusal& refusal) {
        switch (refusal.status) {
            case 403:
                return texts.inviteChatPrivate();
            case 404:
                return texts.worldChatNotFound();
            case 409:
                return texts.worldChatFull();
            default:
                return texts.somethingWentWrong();
        }
    } catch (const std::exception& error) {
        return ErrorMessages::isNetworkError(error) ? texts.noInternetConnectionPleaseCheck()
                                                    : texts.somethingWentWrong();
    } catch (...) {
        return texts.somethingWentWrong();
    }
}

QCoro::Task<void> RootRouting::joinFromLink(QString chatId) {
    try {
        // A link from outside must not make the user join a chat unseen: show its title and ask.
        const std::optional<QString> title = co_await ports_.chatTitle(chatId);
        // The title is passed on even when it is empty, so the question has to cope with an
        // unnamed chat.
        const bool confirmed = co_await ports_.confirmJoin(title);
        if (!confirmed) {
            qCDebug(lcRouting).noquote() << "Joining by link declined:" << chatId;
            co_return;
        }
        // The join comes before the events and the opening, so a refused join throws past them and
        // the chat is neither announced nor opened.
        co_await ports_.joinChat(chatId);
        ports_.chatJoinedViaLink();
        ports_.chatRefreshRequested();
        if (ports_.hasNavigator()) {
            ports_.openChat(chatId, false);
        }
    } catch (...) {
        // Taken once and passed to both helpers, which rethrow it separately for the log and for
        // the notice.
        const std::exception_ptr failure = std::current_exception();
        qCWarning(lcRouting).noquote() << "Error joining chat from deep link: " << failureText(failure);
        ports_.notice(joinFailureText(failure), NoticeKind::error);
    }
}

// Runs a shortcut for a signed-in user. Otherwise the whole link is held for after the sign-in,
// and nothing is reported as opened.
QCoro::Task<void> RootRouting::openShortcut(ShortcutTarget link, QUrl uri) {
    co_await ports_.signedInOrChecked();
    if (ports_.auth() != RouteAuth::signedIn) {
        ports_.holdUntilSignedIn(uri);
        co_return;
    }
    const bool mounted = co_await ports_.mainScreen();
    if (!mounted || !ports_.hasNavigator()) {
        co_return;
    }
    // Reported once the main screen and navigator are there, but before the target itself is known
    // to open.
    ports_.shortcutOpened(link.target, link.via);
    switch (link.kind) {
        case ShortcutTarget::Kind::openCharacter:
            co_await openCharacterCard(link.id);
            break;
        case ShortcutTarget::Kind::openChat:
            if (ports_.isViewingChat(link.id)) {
                break;
            }
            try {
                const bool direct = co_await ports_.chatToOpenIsDirect(link.id);
                if (ports_.hasNavigator()) {
                    ports_.showChatSection(direct ? 1 : 0);
                    ports_.openChat(link.id, true);
                }
            } catch (...) {
                qCWarning(lcRouting).noquote() << "Shortcut: could not open chat " << link.id << ": "
                                               << failureText(std::current_exception());
                ports_.notice(ports_.texts().somethingWentWrong(), NoticeKind::error);
            }
            break;
        // The sheet comes last, after the pop and the tab switch, because popping afterwards could
        // take it away again.
        case ShortcutTarget::Kind::newMessage:
            ports_.popToFirstRoute();
            ports_.showChatSection(1);
            ports_.switchToTab(0, std::nullopt);
            ports_.showNewMessageSheet();
            break;
        case ShortcutTarget::Kind::openMessages:
            ports_.popToFirstRoute();
            ports_.showChatSection(1);
            ports_.switchToTab(0, std::nullopt);
            break;
        case ShortcutTarget::Kind::openChats:
            ports_.popToFirstRoute();
            ports_.showChatSection(0);
            ports_.switchToTab(0, std::nullopt);
            break;
    }
}

// Sorts a link by kind, and the order matters: share-in links leave first, invites next, then the
// event handler sees what remains, before shortcuts and chats are considered.
QCoro::Task<void> RootRouting::handleDeepLink(QUrl uri) {
    co_await ports_.waitForAuthCheck();
    const ParsedLink link = ports_.parse(uri);
    if (link.kind == ParsedLink::Kind::shareIn) {
        if (ports_.shareInCheck) {
            ports_.shareInCheck(uri);
        }
        co_return;
    }
    if (link.kind == ParsedLink::Kind::invite) {
        // Kept before the sign-in state is looked at, because claimKeptInvite reads the kept code
        // and not the link. While the state is still being checked nothing more happens and the
        // code stays kept.
        co_await ports_.keepInviteCode(link.value);
        switch (ports_.auth()) {
            case RouteAuth::signedIn:
                co_await claimKeptInvite(true);
                break;
            case RouteAuth::signedOut:
                co_await ports_.openInviteSignUp(link.value);
                break;
            case RouteAuth::checking:
                break;
        }
        co_return;
    }
    const bool eventLink = co_await ports_.handleEventLink(uri);
    if (eventLink) {
        co_return;
    }
    if (link.kind == ParsedLink::Kind::shortcut) {
        co_await openShortcut(link.shortcut, uri);
        co_return;
    }
    // Kinds not handled above yield an empty id and end here with a log line.
    const QString chatId = link.kind == ParsedLink::Kind::chat ? link.value : QString();
    if (chatId.isEmpty()) {
        qCInfo(lcRouting).noquote() << "Could not parse chat ID from deep link: " << uri.toString();
        co_return;
    }
    qCDebug(lcRouting).noquote() << "Handling deep link for chat: " << chatId;
    if (ports_.isViewingChat(chatId)) {
        qCDebug(lcRouting).noquote() << "🔗 Already viewing chat " << chatId << ", skipping navigation";
        co_return;
    }
    if (ports_.auth() == RouteAuth::signedIn) {
        const std::optional<QString> userId = ports_.currentUserId();
        if (userId) {
            // A world chat opens directly, without the question joinFromLink asks for other chats.
            const bool world = co_await ports_.isWorldChat(chatId);
            if (world) {
                const bool mounted = co_await ports_.mainScreen();
                if (mounted && ports_.hasNavigator()) {
                    co_await ports_.openWorldChat(chatId, *userId);
                }
                co_return;
            }
        }
        co_await joinFromLink(chatId);
        co_return;
    }
    // Kept for the account that was last signed in here: another account must not land it.
    heldForAccount_ = ports_.lastAccountId ? ports_.lastAccountId() : QString();
    // handleLandedLink later compares the account noted above with the one that signs in. An empty
    // id, when no last account is known, puts no limit on who may open the link.
    ports_.holdUntilSignedIn(uri);
    ports_.notice(ports_.texts().signInToJoinChat(), NoticeKind::plain);
}

// The first flag that is set decides, so the order is the priority; a notification with none of
// them gets the chat icon.
InAppNoticeIcon RootRouting::iconOf(const InAppNotification& n) {
    if (n.isFriend) {
        return InAppNoticeIcon::personAdd;
    }
    if (n.isFamily) {
        return InAppNoticeIcon::family;
    }
    if (n.isInvite) {
        return InAppNoticeIcon::mail;
    }
    if (n.isJoinRequest) {
        return InAppNoticeIcon::approval;
    }
    if (n.isSession) {
        return InAppNoticeIcon::event;
    }
    if (n.isReward) {
        return InAppNoticeIcon::gift;
    }
    if (n.isGameTurn) {
        return InAppNoticeIcon::dice;
    }
    if (n.isReaction) {
        return InAppNoticeIcon::heart;
    }
    return InAppNoticeIcon::chat;
}

// Builds the target of a tap: either a friends sub-tab or a navigation for
// handleNotificationNavigation. If both are empty, the tap does nothing.
RootRouting::InAppTap RootRouting::tapOf(const InAppNotification& n) {
    if (n.isFriend) {
        return {std::nullopt, n.friendsTab};
    }
    NotificationNavigation nav;
    nav.friendsTab = 1;
    if (n.isFamily) {
        nav.isFamily = true;
        nav.familyAccepted = n.familyAccepted;
        nav.familyRequestId = n.familyRequestId;
        nav.familyCharacterId = n.familyCharacterId;
        return {nav, std::nullopt};
    }
    nav.chatId = n.chatId.value_or(QString());
    if (n.isInvite) {
        nav.isInvite = true;
    } else if (n.isJoinRequest) {
        nav.isJoinRequest = true;
        nav.joinStatus = n.joinStatus;
    } else if (n.isSession) {
        nav.isSession = true;
    } else if (n.isReward) {
        nav.openCredits = true;
        // A reward leads to the earn page, so its chat id is dropped.
        nav.chatId.clear();
    } else if (n.isGameTurn) {
        // opens the chat
    } else if (n.isReaction) {
        // Sets the flag that makes handleNotificationNavigation point out the reacted message
        // before it opens the chat.
        nav.showMessage = true;
        nav.messageId = n.messageId;
    } else {
        // A plain message without a chat has nowhere to go, so the notice is shown with no target.
        if (nav.chatId.isEmpty()) {
            return {};
        }
        nav.messageId = n.messageId;
    }
    return {nav, std::nullopt};
}

// Works in two parts: first the refreshes, counters and cache, then the visible notice. A silenced
// or turned-off notification leaves after the first part, so its message is still counted.
QCoro::Task<void> RootRouting::handleInAppNotification(InAppNotification n) {
    const QString chatId = n.chatId.value_or(QString());
    if (n.isJoinRequest && n.joinStatus == QLatin1String("join_requested")) {
        ports_.refreshIncomingJoinRequests();
    }
    if (n.isReward) {
        ports_.refreshRewards();
    }
    // The listed kinds do not stand for a new chat message, so they leave the counters alone.
    if (!n.isInvite && !n.isJoinRequest && !n.isSession && !n.isGameTurn && !n.isReaction &&
        !chatId.isEmpty()) {
        // A missing or unreadable creation time falls back to now, so the chat still gets a time.
        const std::optional<std::int64_t> createdMs = n.createdAt ? epochMsFrom(*n.createdAt) : std::nullopt;
        const QDateTime time =
            createdMs ? QDateTime::fromMSecsSinceEpoch(*createdMs) : QDateTime::currentDateTime();
        // Without a message id there is no way to tell a repeat, so the chat's counter simply goes
        // up.
        if (!n.messageId) {
            ports_.chatMessageCountIncremented(chatId, time);
        } else {
            const bool exists = co_await ports_.messageExists(*n.messageId);
            // A message already stored has been counted before; skipping it keeps a repeated
            // delivery from raising the unread numbers twice.
            if (!exists) {
                const QString sender = n.senderId.value_or(QString());
                ports_.unreadOnNewMessage(chatId, time, sender);
                ports_.placesOnNewMessage(chatId, sender);
                ports_.chatMessageCountIncremented(chatId, time);
                // Caching needs sender, content and time. With one missing the message is still
                // counted, just not stored.
                if (n.senderId && n.content && n.createdAt) {
                    co_await ports_.cacheNotifiedMessage(n);
                    qCInfo(lcRouting).noquote()
                        << "📥 Cached message from push notification: " << *n.messageId;
                }
            }
        }
    }
    const QString title = n.title.value_or(QString()).trimmed();
    const QString body = n.body.value_or(QString()).trimmed();
    if (title.isEmpty() && body.isEmpty()) {
        co_return;
    }
    if (ports_.silenced(n)) {
        co_return;
    }
    const bool isDirect = !chatId.isEmpty() && ports_.isDirectChat(chatId);
    if (ports_.turnedOff(n, isDirect)) {
        co_return;
    }
    InAppNotice notice;
    // The body is preferred as the text, and the title becomes a heading only beside a body. With
    // a title alone, the title is the text and the heading stays empty, so it is not shown twice.
    notice.text = body.isEmpty() ? title : body;
    notice.heading = (!title.isEmpty() && !body.isEmpty()) ? title : QString();
    notice.icon = iconOf(n);
    const InAppTap tap = tapOf(n);
    // The tap may come long after this coroutine has ended, so the target is captured by value.
    notice.onTap = [this, tap] {
        if (tap.friendsTab) {
            async::detach(navigateToFriends(*tap.friendsTab), QStringLiteral("InAppNotice"));
        } else if (tap.navigation) {
            async::detach(handleNotificationNavigation(*tap.navigation), QStringLiteral("InAppNotice"));
        }
    };
    ports_.showInAppNotice(std::move(notice));
}

// Entry for a held link once an account has signed in. A link held for account "a" is dropped when
// "b" signs in, while one with no account noted, or an empty one, goes through.
QCoro::Task<void> RootRouting::handleLandedLink(QUrl uri, QString userId) {
    const std::optional<QString> heldFor = heldForAccount_;
    // Cleared before the link is handled, so the note applies to this link alone and
    // handleDeepLink can set a new one if it has to hold the link again.
    heldForAccount_.reset();
    if (heldFor && !heldFor->isEmpty() && *heldFor != userId) {
        qCInfo(lcRouting) << "A link held for another account was dropped";
        co_return;
    }
    co_await handleDeepLink(uri);
}

}  // namespace zt
