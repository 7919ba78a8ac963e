// The composer's send path: roll and flip commands, the custom-emoji rewrite, the send itself.

#include <QPointer>

#include "core/services/websocket_service.h"
#include "features/chat/presentation/cubit/message_composer_cubit.h"
#include "features/chat/presentation/cubit/typing_indicator_cubit.h"
#include "features/chat/presentation/widgets/dice_compose_seam.h"
#include "features/chat/presentation/widgets/message_input_bar.h"
#include "features/coin/domain/flip_command.h"
#include "features/dice/domain/entities/dice_notation.h"
#include "l10n/app_localizations.h"
#include "libs/async/detach.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

// Carries the composer's text out to the chat, either as a message through the composer cubit or
// as a roll or flip command through the WebSocket service. send() decides between them: commands
// run as detached coroutines and report back to commandSent, while a message is handed over and
// the field cleared at once. A command leaves the text in the field until it is known to have gone
// out. The socket is held weakly by the command functions, and a destroyed socket counts as not
// sent.
ComposerCommands ComposerCommands::over(WebSocketService& socket) {
    const QPointer<WebSocketService> guard(&socket);
    ComposerCommands commands;
    // The guard belongs to the lambda object and is not copied into the coroutine frame, so it is
    // used only before the await; afterwards only locals are touched. The parameters are taken by
    // value for the same reason.
    commands.rollDice = [guard](std::optional<QString> characterId, QString chatId,
                                std::optional<QString> label, std::optional<QString> messageType,
                                QString notation, QString themeId) -> QCoro::Task<bool> {
        if (guard.isNull()) {
            co_return false;
        }
        QCoro::Task<bool> roll =
            guard->rollDice(std::move(characterId), std::move(chatId), std::move(label),
                            std::move(messageType), std::move(notation), std::move(themeId));
        const bool sent = co_await std::move(roll);
        co_return sent;
    };
    commands.flipCoin = [guard](std::optional<QString> characterId, QString chatId,
                                std::optional<QString> label, std::optional<QString> messageType,
                                QString source) -> QCoro::Task<bool> {
        if (guard.isNull()) {
            co_return false;
        }
        QCoro::Task<bool> flip = guard->flipCoin(std::move(characterId), std::move(chatId), std::move(label),
                                                 std::move(messageType), std::move(source));
        const bool sent = co_await std::move(flip);
        co_return sent;
    };
    return commands;
}

// Null in a direct chat, which switches mentions off: mentionsToSend then returns an empty list.
MentionTextEditingController* MessageInputBarState::mentions() const {
    return view_.isDirect ? nullptr : view_.controller;
}

QList<Mention> MessageInputBarState::mentionsToSend() const {
    const MentionTextEditingController* controller = mentions();
    return controller != nullptr ? controller->mentions() : QList<Mention>();
}

// The typing indicator is told about the empty text explicitly, if there is one.
void MessageInputBarState::clearText() {
    view_.controller->clear();
    if (context_.typing != nullptr) {
        context_.typing->onTextChanged(QString());
    }
}

// Whitespace alone is not sent, but attachments without text are. The trimming serves only this
// test; the text goes on with its spaces.
void MessageInputBarState::send() {
    const QString text = view_.controller->text();
    if (text.trimmed().isEmpty() && attachments_.isEmpty()) {
        return;
    }
    // The inline emoji search (emoji part) would hide here.
    emojiQuery_.reset();
    emojiQueryStart_ = -1;
    // Read before the text is cleared further down, since the mentions come from the same
    // controller.
    const QList<Mention> mentions = mentionsToSend();
    dismissedMentionAt_.reset();
    closeMention();

    // With attachments pending a command is sent as plain text with them.
    if (attachments_.isEmpty()) {
        if (isRollCommand(text)) {
            // Returns without clearing anything: the coroutine clears the field itself on success,
            // so an invalid or offline roll leaves the command there to be corrected or repeated.
            async::detach(sendDiceRoll(rollCommandArgs(text)), u"[Composer] roll"_s);
            return;
        }
        if (isFlipCommand(text)) {
            const QString label = rollCommandArgs(text);
            // An empty argument becomes nullopt, so the receiver sees "no label" rather than an
            // empty one.
            async::detach(
                flipCoin(true, label.isEmpty() ? std::nullopt : std::optional<QString>(label), u"command"_s),
                u"[Composer] flip"_s);
            return;
        }
    }

    const QString rewritten = customEmojiCodes_.rewrite(text);
    if (context_.typing != nullptr) {
        context_.typing->onUserStoppedTyping();
    }
    // Has to come before clearText and setAttachments, which empty the state that is being sent.
    context_.composer->send(attachments_, view_.chatId, rewritten, speaker(), mentions);
    clearText();
    setAttachments({});
    if (view_.onSend) {
        view_.onSend();
    }
    Q_EMIT sent();
}

// Checks the arguments first and shows the reason if they are refused; only then are they split
// into notation and label. The roll asks for the field to be cleared, because the command was
// typed there.
QCoro::Task<> MessageInputBarState::sendDiceRoll(QString args) {
    if (const std::optional<QString> error = validateRollInput(args, AppLocalizations::of(this))) {
        showError(*error);
        co_return;
    }
    // GCC 12 destroys temporaries inside a co_await twice: every argument is a named local.
    const std::pair<QString, QString> split = splitRollInput(args);
    std::optional<QString> label;
    if (!split.second.isEmpty()) {
        label = split.second;
    }
    QCoro::Task<> roll = rollDice(true, std::move(label), split.first, QString());
    co_await std::move(roll);
}

// Speaker and arguments are settled before the await, so a change of speaker during the roll does
// not affect it. Without a rollDice command in the context, sent stays false and the user sees the
// offline message.
QCoro::Task<> MessageInputBarState::rollDice(bool clear, std::optional<QString> label, QString notation,
                                             QString themeId) {
    const QPointer<MessageInputBarState> self(this);
    const Speaker who = speaker();
    bool sent = false;
    if (context_.commands.rollDice) {
        std::optional<QString> type = who.wireType();
        QCoro::Task<bool> roll =
            context_.commands.rollDice(who.characterId, view_.chatId, std::move(label), std::move(type),
                                       std::move(notation), std::move(themeId));
        sent = co_await std::move(roll);
    }
    // The composer may have been destroyed while the roll was on its way; commandSent touches the
    // field and the signals, so it must not run then.
    if (self.isNull()) {
        co_return;
    }
    commandSent(sent, clear, &AppLocalizations::diceRollOffline);
}

// The common end of roll and flip. The offline text comes as a pointer to a localization method,
// so it is looked up only on failure. With clear false the typed text survives a successful
// command; the typing stop, the onSend callback and the sent signal follow either way.
void MessageInputBarState::commandSent(bool wentOut, bool clear,
                                       QString (AppLocalizations::*offline)() const) {
    if (!wentOut) {
        showError((AppLocalizations::of(this).*offline)());
        return;
    }
    if (clear) {
        clearText();
    }
    if (context_.typing != nullptr) {
        context_.typing->onUserStoppedTyping();
    }
    if (view_.onSend) {
        view_.onSend();
    }
    Q_EMIT sent();
}

// Follows the same steps as rollDice, with a source instead of notation and theme; send() passes
// "command" for a typed flip.
QCoro::Task<> MessageInputBarState::flipCoin(bool clear, std::optional<QString> label, QString source) {
    const QPointer<MessageInputBarState> self(this);
    const Speaker who = speaker();
    bool sent = false;
    if (context_.commands.flipCoin) {
        std::optional<QString> type = who.wireType();
        QCoro::Task<bool> flip = context_.commands.flipCoin(who.characterId, view_.chatId, std::move(label),
                                                            std::move(type), std::move(source));
        sent = co_await std::move(flip);
    }
    if (self.isNull()) {
        co_return;
    }
    commandSent(sent, clear, &AppLocalizations::coinFlipOffline);
}

}  // namespace zt
