/*
 * Carries out what a user can do with a World chat listing: ask to join, withdraw the request,
 * block the owner, report, answer a session invitation, or open the chat by its id. The actions
 * that call the World service await it through refusalOf or outcomeOf, which turn its refusals
 * into values, and then choose a message and a result by the kind of refusal. Widgets may vanish
 * during each wait, so they are held in a QPointer and checked again before use.
 * WorldActionServices carries the services and callbacks, and its joinRequests holds the marks of
 * requested chats that several actions read or update.
 */
#include "features/world/presentation/world_chat_actions.h"

#include <QLabel>
#include <QPushButton>

#include "core/content_filter/content_filter_service.h"
#include "core/desktop/session_reminders.h"
#include "core/navigation/navigator.h"
#include "core/navigation/overlays.h"
#include "core/services/current_chat_service.h"
#include "core/services/moderation_service.h"
#include "core/theme/theme_scope.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/theme_follow.h"
#include "features/chat/data/repositories/chat_repository.h"
#include "features/chat/presentation/pane/chat_pane_controller.h"
#include "features/chat/presentation/widgets/report_dialog.h"
#include "features/friends/data/friends_service.h"
#include "features/world/presentation/world_sheet_parts.h"
#include "features/world/world_services.h"
#include "l10n/app_localizations.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// The World service's own refusal of `call`, or none when it went through. Other failures are not
// caught: they reach the action's caller.
template <typename T>
QCoro::Task<std::optional<WorldException>> refusalOf(QCoro::Task<T> call) {
    // Returning the refusal as a value lets callers handle it outside the catch block, where
    // co_await would not be allowed.
    std::optional<WorldException> refused;
    try {
        co_await std::move(call);
    } catch (const WorldException& e) {
        // Copied, because the caught object does not outlive the handler.
        refused = e;
    }
    co_return refused;
}

// What a World call that answers came to: the answer, or the service's refusal as with refusalOf.
template <typename T>
struct WorldOutcome {
    // After outcomeOf returns, exactly one of the two is set, so a caller that finds no refusal
    // may dereference the answer.
    std::optional<T> answer;
    std::optional<WorldException> refused;
};

// Same scheme as refusalOf for calls whose answer is needed. An exception of another type leaves
// through the co_await and no outcome is returned.
template <typename T>
QCoro::Task<WorldOutcome<T>> outcomeOf(QCoro::Task<T> call) {
    WorldOutcome<T> outcome;
    try {
        T answer = co_await std::move(call);
        outcome.answer = std::move(answer);
    } catch (const WorldException& e) {
        outcome.refused = e;
    }
    co_return outcome;
}

}  // namespace

// Collects the services from the locator. The lambdas for reminders and membership look theirs up
// at each call, while the plain pointers are fixed when this runs.
WorldActionServices WorldActionServices::fromLocator() {
    WorldActionServices services;
    services.world = locator::find<WorldService>();
    services.joinRequests = locator::find<JoinRequestsCubit>();
    services.friends = locator::find<FriendsService>();
    services.moderation = locator::find<ModerationService>();
    services.filter = locator::find<ContentFilterService>();
    services.refreshReminders = [] {
        // Without a reminders service the refresh does nothing; otherwise it runs detached, and
        // the action does not wait for it.
        if (SessionReminders* reminders = locator::find<SessionReminders>()) {
            async::detach(reminders->refresh(), u"WorldActions"_s);
        }
    };
    services.chatAsMember = [](QString chatId, QString userId) -> QCoro::Task<std::optional<Chat>> {
        ChatRepository* repository = locator::find<ChatRepository>();
        // A missing repository reads the same as a chat that could not be fetched, so
        // openWorldChat goes on to the detail sheet.
        if (!repository) {
            co_return std::nullopt;
        }
        QCoro::Task<std::optional<Chat>> fetched = repository->getChatAsMember(chatId, userId);
        std::optional<Chat> chat = co_await std::move(fetched);
        co_return chat;
    };
    services.isViewingChat = [](const QString& chatId) {
        return CurrentChatService::instance().isViewingChat(chatId);
    };
    services.openChatFrom = [](Navigator* navigator, const Chat& chat, std::function<void()> onOpened) {
        // The qualification is needed: inside this class the bare name would find the member
        // openChatFrom instead of the free function.
        zt::openChatFrom(navigator, chat, onOpened);
    };
    // A local copy of the pointer, so that the lambda does not depend on the services object being
    // built here.
    ContentFilterService* filter = services.filter;
    services.showJoinSheet = [filter](QWidget* context, DiscoverChat chat, JoinRequestSheet::OnSend onSend) {
        return JoinRequestSheet::show(context, std::move(chat), std::move(onSend), filter);
    };
    services.showDetail = [](QWidget* context, ChatDetailRequest request) {
        return ChatDetailSheet::show(context, std::move(request));
    };
    return services;
}

// The result is true when there is nothing left to ask for, and otherwise whatever the join sheet
// reports. The sheet does not call the service itself; it gets sendJoinRequest wrapped as its send
// function.
QCoro::Task<bool> WorldChatActions::requestToJoin(QWidget* context, DiscoverChat listing,
                                                  WorldActionServices services,
                                                  std::function<void()> onGone) {
    // The user's own chat and one already marked as requested skip the sheet. Without joinRequests
    // only the first test applies.
    if (listing.isOwn ||
        (services.joinRequests && services.joinRequests->state().requestedChatIds.contains(listing.chatId))) {
        co_return true;
    }
    if (!services.showJoinSheet) {
        co_return false;
    }
    QPointer<QWidget> guard(context);
    // Everything is captured by value because the sheet calls this later, possibly more than once;
    // the guard shows by then whether the original widget still exists.
    JoinRequestSheet::OnSend send = [guard, listing, services, onGone](QString message) {
        return sendJoinRequest(guard, listing, std::move(message), services, onGone);
    };
    QCoro::Task<bool> shown = services.showJoinSheet(context, listing, std::move(send));
    const bool finished = co_await std::move(shown);
    co_return finished;
}

// Sends one request and tells the sheet how it went. False is returned for an offline device, a
// rate limit and the unspecific failures; success and the refusals that settle the matter, such as
// a full chat, return true. services.world must be set.
QCoro::Task<bool> WorldChatActions::sendJoinRequest(QPointer<QWidget> context, DiscoverChat listing,
                                                    QString message, WorldActionServices services,
                                                    std::function<void()> onGone) {
    QCoro::Task<std::optional<WorldException>> sending =
        refusalOf(services.world->requestToJoin(listing.chatId, message));
    const std::optional<WorldException> refused = co_await std::move(sending);
    if (!refused) {
        // The mark is set before the widget is checked, so other views learn of the request even
        // when this one has closed.
        if (services.joinRequests) {
            services.joinRequests->markRequested(listing.chatId);
        }
        if (worldMounted(context)) {
            showTopSuccessSnackBar(context, AppLocalizations::of(context).worldRequestSent());
        }
        co_return true;
    }
    // With no widget left there is nowhere to show the refusal, so the attempt counts as finished.
    if (!worldMounted(context)) {
        co_return true;
    }
    const AppLocalizations& texts = AppLocalizations::of(context);
    switch (refused->kind()) {
        case WorldErrorKind::offline:
            showTopErrorSnackBar(context, texts.noInternetConnectionPleaseCheck());
            co_return false;
        case WorldErrorKind::chatFull:
            showTopErrorSnackBar(context, texts.worldChatFull());
            // The listing can no longer be joined, so the caller gets the chance to remove it. The
            // same happens for a chat that is not found.
            if (onGone) {
                onGone();
            }
            co_return true;
        case WorldErrorKind::rateLimited:
            showTopErrorSnackBar(context, texts.worldRateLimited());
            co_return false;
        case WorldErrorKind::notFound:
            showTopErrorSnackBar(context, texts.worldChatNotFound());
            if (onGone) {
                onGone();
            }
            co_return true;
        case WorldErrorKind::alreadyRequested:
            // The service already holds a request that the local marks may lack, so they are
            // brought in line with it.
            if (services.joinRequests) {
                services.joinRequests->markRequested(listing.chatId);
            }
            showTopInfoSnackBar(context, texts.worldRequested());
            co_return true;
        case WorldErrorKind::alreadyMember:
            showTopInfoSnackBar(context, texts.worldAlreadyMember());
            co_return true;
        // These kinds have no message of their own and share the general one after the switch.
        case WorldErrorKind::generic:
        case WorldErrorKind::mature:
        case WorldErrorKind::insufficientCredits:
        case WorldErrorKind::conflict:
            break;
    }
    showTopErrorSnackBar(context, texts.worldRequestFailed());
    co_return false;
}

// Withdraws a pending request and clears its mark on success. services.world must be set, while
// joinRequests may be null.
QCoro::Task<void> WorldChatActions::cancelRequest(QWidget* context, DiscoverChat listing,
                                                  WorldActionServices services) {
    QPointer<QWidget> guard(context);
    QCoro::Task<std::optional<WorldException>> withdrawing =
        refusalOf(services.world->cancelJoinRequest(listing.chatId));
    const std::optional<WorldException> refused = co_await std::move(withdrawing);
    if (!refused) {
        // Cleared whether or not the widget is still there, as the marks are shared beyond it.
        if (services.joinRequests) {
            services.joinRequests->markCancelled(listing.chatId);
        }
        if (worldMounted(guard)) {
            showTopInfoSnackBar(guard, AppLocalizations::of(guard).worldRequestCancelled());
        }
        co_return;
    }
    if (!worldMounted(guard)) {
        co_return;
    }
    if (refused->kind() == WorldErrorKind::notFound) {
        // The request is gone already: the mark goes without a word.
        if (services.joinRequests) {
            services.joinRequests->markCancelled(listing.chatId);
        }
        co_return;
    }
    // The remaining refusals leave the mark as it is, so the listing keeps counting as requested
    // and the user can try again.
    showTopErrorSnackBar(guard, AppLocalizations::of(guard).worldRequestFailed());
}

// Starts the confirmation without waiting for it, so plain callbacks can call this. The widget is
// wrapped in a QPointer at once, because the dialog may stay open longer than the widget lives.
void WorldChatActions::blockOwner(QWidget* context, DiscoverChat listing, WorldActionServices services,
                                  std::function<void()> onBlocked) {
    async::detach(blockOwnerConfirmed(QPointer<QWidget>(context), std::move(listing), std::move(services),
                                      std::move(onBlocked)),
                  u"WorldActions"_s);
}

QCoro::Task<void> WorldChatActions::blockOwnerConfirmed(QPointer<QWidget> context, DiscoverChat listing,
                                                        WorldActionServices services,
                                                        std::function<void()> onBlocked) {
    if (!context) {
        co_return;
    }
    const AppLocalizations& texts = AppLocalizations::of(context);
    // The strings are read before the dialog is built, so the builder holds copies and needs
    // neither the context nor its localizations.
    const QString title = texts.blockUser();
    const QString body = texts.blockUserConfirmation(listing.ownerUsername);
    const QString cancel = texts.cancel();
    const QString block = texts.block();
    async::SharedResult<QVariant> answer = showAppDialog(
        context,
        [=] {
            auto* dialog = new AppAlertDialog;
            dialog->setObjectName(u"world-block-dialog"_s);
            dialog->titleLabel()->setTextFormat(Qt::PlainText);
            dialog->setTitle(title);
            auto* text = new QLabel(body);
            // The body contains the owner's user name; as plain text, any markup in that name is
            // shown literally.
            text->setTextFormat(Qt::PlainText);
            text->setWordWrap(true);
            dialog->setContent(text);
            // Both buttons answer through the route's result: false here, true for the confirming
            // button. The code after the dialog reads only that value.
            dialog->addAction(cancel, AppAlertDialog::Action::text, [dialog] { closeRoute(dialog, false); });
            QPushButton* yes = dialog->addAction(block, AppAlertDialog::Action::filled,
                                                 [dialog] { closeRoute(dialog, true); });
            yes->setObjectName(u"world-block-confirm"_s);
            setThemedStyleSheet(yes, [yes](const ZtTokens& t) {
                // The label colour is the scheme's onTertiary if a theme is found and the colour
                // is valid, and otherwise the onSecondary token.
                const auto theme = ThemeScope::of(yes);
                const QColor onWarning = theme && theme->scheme.onTertiary.isValid()
                                             ? theme->scheme.onTertiary
                                             : t.colors.onSecondary;
                return u"QPushButton { background: %1; color: %2; border: none; border-radius: 20px;"
                       " padding: 8px 20px; }"_s.arg(t.colors.warning.name(), onWarning.name());
            });
            return dialog;
        },
        true, u"world-block-dialog"_s);
    const QVariant chosen = co_await answer;
    // An empty QVariant converts to false, so a dialog that ends without a choice counts as
    // cancelled.
    if (!chosen.toBool()) {
        co_return;
    }
    // Becomes true only after blockUser has finished without an exception. A missing friends
    // service and a failure of whatever type both leave it false and lead to the same error
    // message.
    bool blocked = false;
    try {
        if (services.friends) {
            QCoro::Task<void> done = services.friends->blockUser(listing.ownerUserId);
            co_await std::move(done);
            blocked = true;
        }
    } catch (...) {
    }
    if (!worldMounted(context)) {
        co_return;
    }
    if (!blocked) {
        showTopErrorSnackBar(context, AppLocalizations::of(context).blockFailed());
        co_return;
    }
    // Reached only after a successful block with the widget still mounted, and run before the
    // confirmation is shown.
    if (onBlocked) {
        onBlocked();
    }
    showTopSnackBar(context, AppLocalizations::of(context).userBlocked(listing.ownerUsername));
}

// Hands the listing to the report dialog. The reported item is the chat itself, so contentId and
// chatId carry the same id, and the owner is named as the reported user.
void WorldChatActions::report(QWidget* context, DiscoverChat listing, WorldActionServices services) {
    ReportDialog::Fields fields;
    fields.contentType = u"chat"_s;
    fields.contentId = listing.chatId;
    fields.chatId = listing.chatId;
    fields.reportedUserId = listing.ownerUserId;
    fields.reportedUsername = listing.ownerUsername;
    showReportDialog(context, fields, services.moderation);
}

// Flips the user's answer to a session and returns the listing with the service's new state, or
// none when the service refused. The listing passed in is a copy, so the caller has to replace its
// own with the result.
QCoro::Task<std::optional<DiscoverChat>> WorldChatActions::toggleRsvp(QWidget* context, DiscoverChat listing,
                                                                      WorldActionServices services,
                                                                      std::function<void()> onGone) {
    QPointer<QWidget> guard(context);
    // The opposite of the current state is requested: a listing with going false sends true.
    const bool going = !listing.going;
    QCoro::Task<WorldOutcome<SessionRsvp>> sending = outcomeOf(services.world->rsvp(listing.chatId, going));
    const WorldOutcome<SessionRsvp> sent = co_await std::move(sending);
    const std::optional<WorldException>& refused = sent.refused;
    if (!refused) {
        // There was no refusal, so outcomeOf has set the answer. The message below follows what
        // was asked for, while the returned listing takes its state and count from this answer.
        const SessionRsvp& answer = *sent.answer;
        if (worldMounted(guard)) {
            const AppLocalizations& texts = AppLocalizations::of(guard);
            if (going) {
                showTopSuccessSnackBar(guard, texts.sessionRsvpDone());
            } else {
                showTopInfoSnackBar(guard, texts.sessionRsvpUndone());
            }
        }
        // Done even when the widget is gone, because the reminders depend on the answer and not on
        // the view.
        if (services.refreshReminders) {
            services.refreshReminders();
        }
        co_return listing.withRsvp(answer.going, answer.sessionRsvps);
    }
    if (!worldMounted(guard)) {
        co_return std::nullopt;
    }
    const AppLocalizations& texts = AppLocalizations::of(guard);
    switch (refused->kind()) {
        case WorldErrorKind::offline:
            showTopErrorSnackBar(guard, texts.noInternetConnectionPleaseCheck());
            break;
        case WorldErrorKind::rateLimited:
            showTopErrorSnackBar(guard, texts.worldRateLimited());
            break;
        case WorldErrorKind::notFound:
            // A session that is not found is also reported through onGone, so the caller can drop
            // it; the other refusals leave the listing in place.
            showTopErrorSnackBar(guard, texts.sessionGone());
            if (onGone) {
                onGone();
            }
            break;
        case WorldErrorKind::conflict:
            showTopErrorSnackBar(guard, texts.sessionStarted());
            break;
        default:
            showTopErrorSnackBar(guard, texts.somethingWentWrong());
    }
    co_return std::nullopt;
}

// Convenience form that takes its services from the locator and waits for the full version to
// finish.
QCoro::Task<void> openWorldChat(Navigator* navigator, QString chatId, std::function<void()> onOpened,
                                QString userId) {
    co_await openWorldChat(navigator, std::move(chatId), std::move(onOpened), std::move(userId),
                           WorldActionServices::fromLocator());
}

// Loads the chat's card and then takes one of two paths: a member goes straight into the chat,
// everyone else sees the detail sheet. A member whose chat cannot be fetched also gets the sheet.
// onOpened is handed on only when the chat itself is opened.
QCoro::Task<void> openWorldChat(Navigator* navigator, QString chatId, std::function<void()> onOpened,
                                QString userId, WorldActionServices services) {
    if (!navigator || !services.world) {
        co_return;
    }
    // A chat that is already on screen needs no second route, and the service is not asked at all.
    if (services.isViewingChat && services.isViewingChat(chatId)) {
        co_return;
    }
    // Each wait below may outlast the navigator, so the guard is tested again before it is used.
    QPointer<Navigator> guard(navigator);
    QCoro::Task<WorldOutcome<DiscoverChat>> loading = outcomeOf(services.world->getWorldCard(chatId));
    const WorldOutcome<DiscoverChat> card = co_await std::move(loading);
    const std::optional<WorldException>& refused = card.refused;
    const std::optional<DiscoverChat>& listing = card.answer;
    if (refused) {
        if (!guard) {
            co_return;
        }
        const AppLocalizations& texts = AppLocalizations::of(guard);
        switch (refused->kind()) {
            case WorldErrorKind::notFound:
                showTopErrorSnackBar(guard, texts.worldChatNotFound());
                break;
            case WorldErrorKind::mature:
                showTopErrorSnackBar(guard, texts.worldChatForAdults());
                break;
            case WorldErrorKind::offline:
                showTopErrorSnackBar(guard, texts.noInternetConnectionPleaseCheck());
                break;
            case WorldErrorKind::rateLimited:
                showTopErrorSnackBar(guard, texts.worldRateLimited());
                break;
            default:
                showTopErrorSnackBar(guard, texts.somethingWentWrong());
        }
        co_return;
    }
    if (listing->isMember && services.chatAsMember) {
        QCoro::Task<std::optional<Chat>> fetched = services.chatAsMember(chatId, userId);
        const std::optional<Chat> chat = co_await std::move(fetched);
        // A fetched chat ends the function even if the navigator has gone meanwhile; only an empty
        // result falls through to the detail sheet.
        if (chat) {
            if (guard && services.openChatFrom) {
                services.openChatFrom(guard, *chat, onOpened);
            }
            co_return;
        }
    }
    if (!guard) {
        co_return;
    }
    if (services.joinRequests) {
        QCoro::Task<void> loaded = services.joinRequests->ensureLoaded();
        // The marks have to be loaded before the request is filled in, or a chat asked for earlier
        // could appear as not requested.
        co_await std::move(loaded);
    }
    if (!guard || !services.showDetail) {
        co_return;
    }
    // The navigator itself serves as the widget for the sheet's actions, so their messages do not
    // depend on the sheet staying open.
    QPointer<QWidget> context(guard.data());
    // A copy for the callbacks, which must not refer to the card in this coroutine's frame.
    const DiscoverChat chat = *listing;
    ChatDetailRequest request;
    request.chat = chat;
    // Users cannot block themselves, so the option is off for their own chat.
    request.canBlock = !chat.isOwn;
    request.requested =
        services.joinRequests && services.joinRequests->state().requestedChatIds.contains(chat.chatId);
    // The callbacks hold the guarded widget and copies of the listing and services. No onBlocked
    // or onGone is passed from here, so those actions end with their own messages.
    request.onBlock = [context, chat, services] { WorldChatActions::blockOwner(context, chat, services); };
    request.onCancelRequest = [context, chat, services] {
        async::detach(WorldChatActions::cancelRequest(context, chat, services), u"WorldLinks"_s);
    };
    // Returns the task instead of detaching it, so the sheet can wait for the result, unlike the
    // cancel callback above.
    request.onRequestToJoin = [context, chat, services]() {
        return WorldChatActions::requestToJoin(context, chat, services);
    };
    request.onReport = [context, chat, services] { WorldChatActions::report(context, chat, services); };
    QCoro::Task<void> shown = services.showDetail(guard, std::move(request));
    co_await std::move(shown);
}

}  // namespace zt
