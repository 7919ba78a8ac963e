// The chat screen's realtime subscriptions: settings updates, refused narrator lines, participant
// changes and the AI's typing, completion and errors. Every handler checks first that the frame is
// about this chat; none needs more than the screen itself.

#include "core/ai_features/ai_services.h"
#include "core/models/websocket_response.h"
#include "core/services/current_chat_service.h"
#include "core/services/outbox_service.h"
#include "core/services/websocket_service.h"
#include "core/utils/bool_notifier.h"
#include "core/utils/top_snackbar.h"
#include "features/chat/data/repositories/chat_repository.h"
#include "features/chat/presentation/ai_reply/ai_reply_failure.h"
#include "features/chat/presentation/bloc/chats_bloc.h"
#include "features/chat/presentation/motion/chat_motion.h"
#include "features/chat/presentation/pane/chat_pane_controller.h"
#include "features/chat/presentation/screens/chat_detail_screen.h"
#include "features/chat/presentation/widgets/content_refusal_dialog.h"
#include "features/chat/presentation/widgets/message_input_bar.h"
#include "features/shop/presentation/insufficient_credits_dialog.h"
#include "l10n/app_localizations.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"

namespace zt {

// Feeds the socket's frames into the screen: subscribe connects them to handleResponse, which
// picks one handler by the frame's type, and the handlers change currentChat_, the pending reply
// flag, the motion or the route. Without a socket nothing is connected, yet handleResponse still
// works when called directly. A failed AI reply takes two paths: onAiError ends the wait and
// speaks of balance and key problems, while the separate failure watch offers to ask for the reply
// again.
void ChatDetailScreen::subscribe() {
    if (!sources_.socket) {
        return;
    }
    subscriptions_.append(
        connect(sources_.socket, &WebSocketService::responses, this,
                [this](const WebSocketResponsePtr& response) { handleResponse(response); }));
    // The watch's callback and the retry inside it can each run after the screen is gone, so each
    // checks the guarded pointer for itself.
    const QPointer<ChatDetailScreen> self(this);
    aiReplyFailures_ = std::make_unique<AiReplyFailureWatch>(
        currentChat_.id, *sources_.socket,
        [self](const AiErrorResponse& error) {
            if (!self) {
                return;
            }
            showAiReplyCouldNotAnswer(self, error.heldBack(), [self] {
                if (self) {
                    self->triggerAiResponse(self->aiCharacterId_);
                }
            });
        },
        clock_);
}

void ChatDetailScreen::handleResponse(const WebSocketResponsePtr& response) {
    if (!response) {
        return;
    }
    // The chain stops at the first type that fits, so a frame reaches at most one handler. The
    // last two branches compare no chat id here: an AI error names no chat, and onError makes its
    // own comparison in each of its cases.
    if (const auto* update = response->as<ChatSettingsUpdatedResponse>()) {
        if (update->chatId == currentChat_.id) {
            onSettingsUpdated(*update);
        }
    } else if (const auto* change = response->as<ChatParticipantChangedResponse>()) {
        if (change->chatId == currentChat_.id) {
            onParticipantChanged(*change);
        }
    } else if (const auto* typing = response->as<AiTypingResponse>()) {
        if (typing->chatId == currentChat_.id) {
            onAiTyping(*typing);
        }
    } else if (const auto* complete = response->as<AiResponseCompleteResponse>()) {
        if (complete->chatId == currentChat_.id) {
            onAiComplete(*complete);
        }
    } else if (const auto* aiError = response->as<AiErrorResponse>()) {
        onAiError(*aiError);
    } else if (const auto* error = response->as<ErrorResponse>()) {
        onError(*error);
    }
}

void ChatDetailScreen::onSettingsUpdated(const ChatSettingsUpdatedResponse& update) {
    // Starts from a copy of the present chat and overwrites just the fields the frame carries: an
    // update with a description alone keeps the old title. updateChat then gets the finished chat
    // once, not one change per field.
    Chat chat = currentChat_;
    if (update.title) {
        chat.title = *update.title;
    }
    if (update.description) {
        chat.description = update.description;
    }
    if (update.background) {
        chat.background = update.background;
    }
    if (update.thumbnail) {
        chat.thumbnail = update.thumbnail;
    }
    if (update.backgroundImages) {
        chat.backgroundImages = *update.backgroundImages;
    }
    if (update.selectedBackgroundIndex) {
        chat.selectedBackgroundIndex = int(*update.selectedBackgroundIndex);
    }
    if (update.backgroundOpacity) {
        chat.backgroundOpacity = *update.backgroundOpacity;
    }
    updateChat(chat);
}

void ChatDetailScreen::onParticipantChanged(const ChatParticipantChangedResponse& change) {
    // Tested before the target user, because a deleted chat is gone for everybody, whoever the
    // frame names.
    if (change.changeType == QLatin1String("chat_deleted")) {
        leaveGoneChat();
        return;
    }
    const QString me = userId();
    // The empty check comes first: with no user id, a frame whose target is empty too would
    // otherwise count as being about this user.
    if (me.isEmpty() || change.targetUserId != me) {
        return;
    }
    const AppLocalizations& texts = AppLocalizations::of(this);
    if (change.changeType == QLatin1String("blocked")) {
        showTopErrorSnackBar(this, texts.youHaveBeenBlocked());
    } else if (change.changeType == QLatin1String("kicked")) {
        showTopErrorSnackBar(this, texts.youHaveBeenKicked());
    } else {
        // Other kinds of change leave here, so the screen closes just for a block or a kick.
        return;
    }
    closeScreen();
}

void ChatDetailScreen::onError(const ErrorResponse& error) {
    // An edit of a line already sent that moderation refused: the line keeps its old text, so the
    // user hears why their change did not land.
    if (!error.tempMessageId && error.messageId && error.chatId == currentChat_.id) {
        // A refusal for another reason falls through, but the narrator case below needs a
        // temporary id, which this branch has ruled out, so such a frame shows nothing.
        if (const std::optional<ContentRefusal> refusal = error.refusal();
            refusal && refusal->reason == RefusalReason::notAllowedAnywhere) {
            async::detach(showContentRefusalDialog(this, *refusal, RefusalSubject::message, true),
                          QStringLiteral("ChatEditRefusal"));
            return;
        }
    }
    // This case goes by the temporary id: the outbox entry tells which chat the refused line was
    // written in. An id the outbox doesn't know, or one from another chat, is ignored.
    if (error.code == QLatin1String("narrator_owner_only") && error.tempMessageId && sources_.outbox) {
        const std::optional<OutboxEntry> entry = sources_.outbox->byId(*error.tempMessageId);
        if (!entry || entry->chatId != currentChat_.id) {
            return;
        }
        showTopErrorSnackBar(this, AppLocalizations::of(this).narratorOwnerOnly());
        if (sources_.chatRepository) {
            async::detach(rereadAfterNarratorRefusal(), QStringLiteral("ChatNarratorRefusal"));
        }
    }
}

QCoro::Task<> ChatDetailScreen::rereadAfterNarratorRefusal() {
    const QPointer<ChatDetailScreen> self(this);
    // Copied before the wait, so that nothing is read through the screen until self has been
    // checked.
    ChatRepository* repository = sources_.chatRepository;
    ChatsBloc* chats = sources_.chats;
    const QString chatId = currentChat_.id;
    try {
        const Chat fetched = co_await repository->getChat(chatId);
        if (!self) {
            co_return;
        }
        // Just the narrator setting is taken from the answer. The rest of currentChat_ stays,
        // since settings frames may have changed it during the wait; the chats bloc gets the whole
        // fetched chat.
        Chat chat = currentChat_;
        chat.narratorForEveryone = fetched.narratorForEveryone;
        currentChat_ = chat;
        if (composer_) {
            composer_->setMayNarrate(currentChat_.mayNarrate(userId()));
        }
        if (chats) {
            chats->add(ChatUpdated{fetched});
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << "Reading the chat after a refused Narrator line: " << e.what();
    } catch (...) {
        qWarning().noquote() << "Reading the chat after a refused Narrator line: unknown error";
    }
}

void ChatDetailScreen::onAiTyping(const AiTypingResponse& typing) {
    // The wait follows each typing frame, but the motion needs to know who is typing, so a frame
    // without a character id changes the wait alone.
    aiReplyPending_->setValue(typing.isTyping);
    if (typing.characterId) {
        motion_->setAiTyping(*typing.characterId, typing.isTyping);
    }
}

void ChatDetailScreen::onAiComplete(const AiResponseCompleteResponse& complete) {
    setAiPending(false);
    // A reply that used no credits leaves the balance as it was, so there is nothing to refresh.
    if (complete.creditsUsed > 0 && sources_.refreshCredits) {
        sources_.refreshCredits();
    }
}

void ChatDetailScreen::onAiError(const AiErrorResponse& error) {
    // Every open chat clears its own wait; only the chat on top speaks, since the error names no chat.
    setAiPending(false);
    if (!CurrentChatService::instance().isViewingChat(currentChat_.id) || !isOnTop()) {
        return;
    }
    // A short balance matters just for replies paid with credits. An error on the user's own key
    // gets the key's text instead, and an error that is neither shows nothing here.
    if (!error.ownKey && isShortBalance(error.error)) {
        // Without a price source the dialog is given a price of 0.
        const qint64 price = sources_.replyPrice ? sources_.replyPrice() : 0;
        async::detach(showInsufficientCreditsDialog(this, price), QStringLiteral("ChatShortBalance"));
    } else if (error.ownKey) {
        showTopErrorSnackBar(this, sources_.ownKeyProblemText
                                       ? sources_.ownKeyProblemText(*error.ownKey)
                                       : ownKeyProblemText(AppLocalizations::of(this), *error.ownKey));
    }
}

}  // namespace zt
