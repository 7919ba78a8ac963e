#include "features/chat/presentation/bloc/chat_characters_bloc.h"

#include <QJsonObject>
#include <QLoggingCategory>
#include <QSet>
#include <exception>
#include <memory>

#include "core/errors/app_exception.h"
#include "core/errors/error_messages.h"
#include "core/models/websocket_response.h"
#include "features/chat/domain/chat_participant.h"
#include "features/chat/domain/content_refusal.h"
#include "features/chat/domain/repositories/character_selection_repository.h"
#include "features/chat/domain/repositories/chat_characters_repository.h"
#include "features/chat/presentation/bloc/chat_room_socket.h"
#include "libs/crash_reporting/crash_reporter.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;
using Status = ChatCharactersStatus;

namespace {

Q_LOGGING_CATEGORY(lcChatCharacters, "zt.chat.state.characters")

const QString kAddFailed = u"Couldn't add the characters. Please try again."_s;
const QString kRemoveFailed = u"Couldn't remove the characters. Please try again."_s;
const QString kUpdateFailed = u"Couldn't update the character. Please try again."_s;
const QString kAiPlayFailed = u"Couldn't change who plays this character. Please try again."_s;
const QString kPromptFailed = u"Couldn't save the instructions. Please try again."_s;
const QString kAiAddFailed = u"Couldn't add the character. Please try again."_s;

bool lists(const QList<ChatCharacter>& characters, const QString& characterId) {
    for (const ChatCharacter& c : characters) {
        if (c.characterId == characterId) {
            return true;
        }
    }
    return false;
}

// The list with one character changed; the others as they are.
QList<ChatCharacter> changed(QList<ChatCharacter> characters, const QString& characterId,
                             const std::function<void(ChatCharacter&)>& change) {
    for (ChatCharacter& c : characters) {
        if (c.characterId == characterId) {
            change(c);
        }
    }
    return characters;
}

}  // namespace

ChatCharactersState ChatCharactersState::copyWith(const Changes& c) const {
    ChatCharactersState next;
    next.status = c.status.value_or(status);
    next.characters = c.characters.value_or(characters);
    next.errorMessage = c.errorMessage;
    next.chatId = c.chatId ? c.chatId : chatId;
    next.speaker = c.speaker.value_or(speaker);
    next.canNarrate = c.canNarrate.value_or(canNarrate);
    next.direct = c.direct.value_or(direct);
    next.recentlyUsedOrder = c.recentlyUsedOrder.value_or(recentlyUsedOrder);
    next.isAddingCharacters = c.isAddingCharacters.value_or(isAddingCharacters);
    next.isRemovingCharacter = c.isRemovingCharacter.value_or(isRemovingCharacter);
    next.isTogglingVisibility = c.isTogglingVisibility.value_or(isTogglingVisibility);
    next.joinRefusal = c.joinRefusal;
    next.aiCharactersFull = c.aiCharactersFull;
    return next;
}

bool ChatCharactersState::hasCharacterOf(const std::optional<QString>& userId) const {
    if (!userId) {
        return false;
    }
    for (const ChatCharacter& c : characters) {
        if (c.ownerId == *userId) {
            return true;
        }
    }
    return false;
}

ChatCharactersBloc::ChatCharactersBloc(ChatCharactersRepository& characters,
                                       CharacterSelectionRepository& selection, ChatRoomSocket& room)
    : Bloc(ChatCharactersState{}), characters_(characters), selection_(selection) {
    setObjectName(u"ChatCharactersBloc"_s);
    on<ChatCharactersLoadRequested>(
        [this](const ChatCharactersLoadRequested& e, Emitter& emit) { return load(e, emit); });
    on<ChatCharactersReloadRequested>(
        [this](const ChatCharactersReloadRequested&, Emitter& emit) { return reload(emit); });
    on<ChatCharactersAdded>(
        [this](const ChatCharactersAdded& e, Emitter& emit) { return addCharacters(e, emit); });
    on<ChatCharactersRemoved>(
        [this](const ChatCharactersRemoved& e, Emitter& emit) { return removeCharacters(e, emit); });
    on<ChatCharacterPublicToggled>(
        [this](const ChatCharacterPublicToggled& e, Emitter& emit) { return togglePublic(e, emit); });
    on<ChatCharacterAiToggled>(
        [this](const ChatCharacterAiToggled& e, Emitter& emit) { return toggleAi(e, emit); });
    on<ChatCharacterAiPromptUpdated>(
        [this](const ChatCharacterAiPromptUpdated& e, Emitter& emit) { return updatePrompt(e, emit); });
    on<AiCharacterAdded>(
        [this](const AiCharacterAdded& e, Emitter& emit) { return addAiCharacter(e, emit); });
    on<ChatSpeakerChanged>(
        [this](const ChatSpeakerChanged& e, Emitter& emit) { changeSpeaker(e.speaker, emit); });
    on<ChatNarrationAllowed>(
        [this](const ChatNarrationAllowed& e, Emitter& emit) { allowNarration(e.allowed, emit); });
    responses_ = QObject::connect(
        &room, &ChatRoomSocket::responses, this, [this](const WebSocketResponsePtr& response) {
            const auto* change = response ? response->as<ChatCharacterChangedResponse>() : nullptr;
            if (!change || !state().chatId || change->chatId != *state().chatId) {
                return;
            }
            // An edit changes a character's own details, not who takes part.
            if (change->changeType == "edited"_L1) {
                return;
            }
            qCDebug(lcChatCharacters).noquote()
                << "[ChatCharactersBloc] Characters changed (" + change->changeType + "), reloading";
            add(ChatCharactersReloadRequested{});
        });
}

ChatCharactersBloc::~ChatCharactersBloc() {
    QObject::disconnect(responses_);
}

void ChatCharactersBloc::close() {
    QObject::disconnect(responses_);
    Bloc::close();
}

// ---- the speaker

void ChatCharactersBloc::speakAs(const Speaker& speaker, Emitter& emit) {
    narratorBarred_ = false;
    QStringList order = state().recentlyUsedOrder;
    if (speaker.characterId) {
        order.removeAll(*speaker.characterId);
        order.prepend(*speaker.characterId);
    }
    emit(state().copyWith({.speaker = speaker, .recentlyUsedOrder = order}));
    if (const std::optional<QString> chatId = state().chatId) {
        selection_.saveSpeaker(*chatId, speaker);
        if (speaker.characterId) {
            selection_.saveRecentOrder(*chatId, order);
        }
    }
}

Speaker ChatCharactersBloc::stillHere(const Speaker& speaker, const QList<ChatCharacter>& characters) const {
    return !speaker.characterId || lists(characters, *speaker.characterId) ? speaker : Speaker::yourself();
}

void ChatCharactersBloc::keepSpeakerHere(Emitter& emit) {
    if (state().direct) {
        return;
    }
    const Speaker here = stillHere(state().speaker, state().characters);
    if (here != state().speaker) {
        qCInfo(lcChatCharacters).noquote()
            << "[ChatCharactersBloc] " + state().speaker.toString() + " left the chat, speaking as the user";
        speakAs(here, emit);
    }
}

Speaker ChatCharactersBloc::unlessBarred(const Speaker& speaker) {
    if (speaker.narrator && !state().canNarrate) {
        narratorBarred_ = true;
        return Speaker::yourself();
    }
    return speaker;
}

void ChatCharactersBloc::changeSpeaker(const Speaker& speaker, Emitter& emit) {
    if (speaker.narrator && !state().canNarrate) {
        qCDebug(lcChatCharacters).noquote() << "[ChatCharactersBloc] Narration is not allowed here; ignored";
        return;
    }
    speakAs(speaker, emit);
}

void ChatCharactersBloc::allowNarration(bool allowed, Emitter& emit) {
    if (allowed == state().canNarrate || (allowed && state().direct)) {
        return;
    }
    Speaker speaker = state().speaker;
    if (!allowed) {
        if (speaker.narrator) {
            narratorBarred_ = true;
            speaker = Speaker::yourself();
        }
    } else {
        if (narratorBarred_ && speaker.isYourself()) {
            speaker = Speaker::narratorSpeaker();
        }
        narratorBarred_ = false;
    }
    // Not remembered: the chat's narration setting decides, not the user.
    emit(state().copyWith({.speaker = speaker, .canNarrate = allowed}));
}

// ---- loading

QCoro::Task<> ChatCharactersBloc::load(ChatCharactersLoadRequested event, Emitter& emit) {
    const QString chatId = event.chatId;
    if (state().status == Status::success && state().chatId == chatId && !state().characters.isEmpty()) {
        co_return;
    }
    if (event.direct && !state().direct) {
        emit(state().copyWith({.canNarrate = false, .direct = true}));
    }
    const Speaker opening = openingSpeaker(selection_, chatId);
    const QStringList order = selection_.loadRecentOrder(chatId);
    qCInfo(lcChatCharacters).noquote() << "[ChatCharactersBloc] 🔄 Loading chat characters for chat " +
                                              chatId + ", opening as " + opening.toString();
    if (state().characters.isEmpty()) {
        const QList<ChatCharacter> cached = co_await characters_.getCachedCharacters(chatId);
        if (emit.isDone()) {
            co_return;
        }
        const Speaker speaker = unlessBarred(opening);
        if (!cached.isEmpty()) {
            emit(state().copyWith({.status = Status::success,
                                   .characters = cached,
                                   .chatId = chatId,
                                   .speaker = speaker,
                                   .recentlyUsedOrder = order}));
        } else {
            emit(state().copyWith({.status = Status::loading,
                                   .chatId = chatId,
                                   .speaker = speaker,
                                   .recentlyUsedOrder = order}));
        }
    } else {
        emit(state().copyWith(
            {.chatId = chatId, .speaker = unlessBarred(opening), .recentlyUsedOrder = order}));
    }

    std::exception_ptr failure;
    QList<ChatCharacter> fresh;
    try {
        fresh = co_await characters_.getChatCharacters(chatId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (emit.isDone()) {
        co_return;
    }
    if (!failure) {
        // Not remembered: a character that left may come back, and the chat should then open as it.
        const Speaker speaker = state().direct ? state().speaker : stillHere(state().speaker, fresh);
        qCInfo(lcChatCharacters).noquote()
            << u"[ChatCharactersBloc] ✅ Loaded %1 characters for chat %2, speaking as %3"_s.arg(fresh.size())
                   .arg(chatId, speaker.toString());
        emit(state().copyWith({.status = Status::success, .characters = fresh, .speaker = speaker}));
        co_return;
    }
    qCWarning(lcChatCharacters).noquote()
        << "[ChatCharactersBloc] ❌ Error loading characters: " + failureText(failure);
    if (!state().characters.isEmpty()) {
        emit(state().copyWith({.status = Status::success}));
        co_return;
    }
    report(failure, u"ChatCharactersLoadRequested"_s, chatId);
    if (ErrorMessages::isNetworkError(failure)) {
        emit(state().copyWith({.status = Status::success, .characters = QList<ChatCharacter>{}}));
    } else {
        emit(state().copyWith({.status = Status::failure, .errorMessage = failureText(failure)}));
    }
}

QCoro::Task<> ChatCharactersBloc::reload(Emitter& emit) {
    const std::optional<QString> chatId = state().chatId;
    if (!chatId) {
        co_return;
    }
    std::optional<QString> failure;
    QList<ChatCharacter> fresh;
    try {
        fresh = co_await characters_.getChatCharacters(*chatId);
    } catch (...) {
        const std::exception& e = caughtException();
        failure = failureText(e);
    }
    if (emit.isDone()) {
        co_return;
    }
    if (failure) {
        qCWarning(lcChatCharacters).noquote() << "[ChatCharactersBloc] ❌ Reload failed: " + *failure;
        emit(state().copyWith({.errorMessage = "Reload failed: " + *failure}));
        co_return;
    }
    emit(state().copyWith({.characters = fresh}));
    keepSpeakerHere(emit);
}

QCoro::Task<std::optional<QList<ChatCharacter>>> ChatCharactersBloc::refetch(QString chatId) {
    try {
        QList<ChatCharacter> fresh = co_await characters_.getChatCharacters(chatId);
        co_return fresh;
    } catch (...) {
        const std::exception& e = caughtException();
        qCWarning(lcChatCharacters).noquote() << "[ChatCharactersBloc] ❌ Refetch failed: " + failureText(e);
    }
    co_return std::nullopt;
}

void ChatCharactersBloc::report(const std::exception_ptr& failure, const QString& event,
                                const std::optional<QString>& chatId) {
    if (!ErrorMessages::shouldReportToSentry(failure)) {
        return;
    }
    crash_reporting::Event report;
    report.level = crash_reporting::Level::error;
    report.exceptions.append(
        {crash_reporting::throwableTypeName(failure), crash_reporting::describeThrowable(failure), {}});
    report.throwable = failure;
    report.tags = {{u"bloc"_s, u"ChatCharactersBloc"_s}, {u"event"_s, event}};
    if (chatId) {
        report.contexts = QJsonObject{{u"chat"_s, QJsonObject{{u"chatId"_s, *chatId}}}};
    }
    crash_reporting::CrashReporter::instance().captureEvent(report);
}

// ---- changes

QCoro::Task<bool> ChatCharactersBloc::saveChange(QString chatId, QString characterId,
                                                 ChatCharacter::Changes change, QString doing) {
    try {
        QCoro::Task<void> saving = characters_.updateCharacter(chatId, characterId, change);
        co_await std::move(saving);
        co_return true;
    } catch (...) {
        const std::exception& e = caughtException();
        qCWarning(lcChatCharacters).noquote()
            << "[ChatCharactersBloc] ❌ Error " + doing + ": " + failureText(e);
    }
    co_return false;
}

QCoro::Task<> ChatCharactersBloc::addCharacters(ChatCharactersAdded event, Emitter& emit) {
    emit(state().copyWith({.isAddingCharacters = true}));
    std::exception_ptr failure;
    QList<ChatCharacter> fresh;
    try {
        co_await characters_.addCharactersToChat(event.chatId, event.characterIds);
        fresh = co_await characters_.getChatCharacters(event.chatId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (emit.isDone()) {
        co_return;
    }
    if (!failure) {
        emit(state().copyWith({.status = Status::success, .characters = fresh, .isAddingCharacters = false}));
        if (event.speakAs && lists(fresh, *event.speakAs)) {
            speakAs(Speaker::character(*event.speakAs), emit);
        }
        co_return;
    }
    qCWarning(lcChatCharacters).noquote()
        << "[ChatCharactersBloc] ❌ Error adding characters: " + failureText(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const ContentRefusalException& refused) {
        emit(state().copyWith(
            {.status = Status::failure,
             .isAddingCharacters = false,
             .joinRefusal = CharacterJoinRefusal{refused.refusal(), int(event.characterIds.size())}}));
    } catch (...) {
        emit(state().copyWith(
            {.status = Status::failure, .errorMessage = kAddFailed, .isAddingCharacters = false}));
    }
}

QCoro::Task<> ChatCharactersBloc::removeCharacters(ChatCharactersRemoved event, Emitter& emit) {
    emit(state().copyWith({.isRemovingCharacter = true}));
    bool removed = false;
    try {
        co_await characters_.removeCharactersFromChat(event.chatId, event.characterIds);
        removed = true;
    } catch (...) {
        qCWarning(lcChatCharacters).noquote()
            << "[ChatCharactersBloc] ❌ Error removing characters: " + caughtFailureText();
    }
    if (emit.isDone()) {
        co_return;
    }
    if (removed) {
        const QSet<QString> gone(event.characterIds.cbegin(), event.characterIds.cend());
        QList<ChatCharacter> rest;
        for (const ChatCharacter& c : state().characters) {
            if (!gone.contains(c.characterId)) {
                rest.append(c);
            }
        }
        emit(state().copyWith({.status = Status::success, .characters = rest, .isRemovingCharacter = false}));
        keepSpeakerHere(emit);
        co_return;
    }
    const std::optional<QList<ChatCharacter>> fetched = co_await refetch(event.chatId);
    if (emit.isDone()) {
        co_return;
    }
    emit(state().copyWith({.status = Status::failure,
                           .characters = fetched,
                           .errorMessage = kRemoveFailed,
                           .isRemovingCharacter = false}));
}

QCoro::Task<> ChatCharactersBloc::togglePublic(ChatCharacterPublicToggled event, Emitter& emit) {
    const bool value = event.isPublic;
    emit(state().copyWith({.isTogglingVisibility = true}));
    emit(state().copyWith({.status = Status::success,
                           .characters = changed(state().characters, event.characterId,
                                                 [value](ChatCharacter& c) { c.isPublic = value; })}));
    const ChatCharacter::Changes change{.isPublic = value};
    QCoro::Task<bool> saving = saveChange(event.chatId, event.characterId, change, u"changing visibility"_s);
    const bool saved = co_await std::move(saving);
    if (emit.isDone()) {
        co_return;
    }
    if (saved) {
        emit(state().copyWith({.isTogglingVisibility = false}));
        co_return;
    }
    std::optional<QList<ChatCharacter>> fetched = co_await refetch(event.chatId);
    if (emit.isDone()) {
        co_return;
    }
    if (!fetched) {
        fetched = changed(state().characters, event.characterId,
                          [value](ChatCharacter& c) { c.isPublic = !value; });
    }
    emit(state().copyWith({.status = Status::failure,
                           .characters = fetched,
                           .errorMessage = kUpdateFailed,
                           .isTogglingVisibility = false}));
}

QCoro::Task<> ChatCharactersBloc::toggleAi(ChatCharacterAiToggled event, Emitter& emit) {
    const bool value = event.isAi;
    emit(state().copyWith({.status = Status::success,
                           .characters = changed(state().characters, event.characterId,
                                                 [value](ChatCharacter& c) { c.isAi = value; })}));
    const ChatCharacter::Changes change{.isAi = value};
    QCoro::Task<bool> saving =
        saveChange(event.chatId, event.characterId, change, u"changing who plays a character"_s);
    const bool saved = co_await std::move(saving);
    if (emit.isDone() || saved) {
        co_return;
    }
    std::optional<QList<ChatCharacter>> fetched = co_await refetch(event.chatId);
    if (emit.isDone()) {
        co_return;
    }
    if (!fetched) {
        fetched =
            changed(state().characters, event.characterId, [value](ChatCharacter& c) { c.isAi = !value; });
    }
    emit(state().copyWith({.status = Status::failure, .characters = fetched, .errorMessage = kAiPlayFailed}));
}

QCoro::Task<> ChatCharactersBloc::updatePrompt(ChatCharacterAiPromptUpdated event, Emitter& emit) {
    // An empty text clears the instructions, here and on the service: keeping the old ones would show
    // (and play) instructions the user just removed.
    const std::optional<QString> prompt =
        event.aiPrompt.isEmpty() ? std::nullopt : std::optional<QString>(event.aiPrompt);
    emit(state().copyWith({.status = Status::success,
                           .characters = changed(state().characters, event.characterId,
                                                 [&prompt](ChatCharacter& c) { c.aiPrompt = prompt; })}));
    const ChatCharacter::Changes change{.aiPrompt = event.aiPrompt};
    QCoro::Task<bool> saving = saveChange(event.chatId, event.characterId, change, u"saving instructions"_s);
    const bool saved = co_await std::move(saving);
    if (emit.isDone() || saved) {
        co_return;
    }
    const std::optional<QList<ChatCharacter>> fetched = co_await refetch(event.chatId);
    if (emit.isDone()) {
        co_return;
    }
    // Without a fresh list the instructions stay as shown.
    emit(state().copyWith({.status = Status::failure, .characters = fetched, .errorMessage = kPromptFailed}));
}

QCoro::Task<> ChatCharactersBloc::addAiCharacter(AiCharacterAdded event, Emitter& emit) {
    std::exception_ptr failure;
    QList<ChatCharacter> fresh;
    try {
        co_await characters_.addAiCharacterToChat(event.chatId, event.characterId, event.aiPrompt);
        fresh = co_await characters_.getChatCharacters(event.chatId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (emit.isDone()) {
        co_return;
    }
    if (!failure) {
        emit(state().copyWith({.status = Status::success, .characters = fresh}));
        co_return;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const ContentRefusalException& refused) {
        qCInfo(lcChatCharacters).noquote()
            << "[ChatCharactersBloc] AI character refused: " + refused.refusal().toString();
        emit(state().copyWith(
            {.status = Status::failure, .joinRefusal = CharacterJoinRefusal{refused.refusal(), 1}}));
    } catch (const AiCharactersFull& full) {
        qCInfo(lcChatCharacters).noquote()
            << "[ChatCharactersBloc] AI character not added: " + full.toString();
        emit(state().copyWith({.status = Status::failure, .aiCharactersFull = true}));
    } catch (...) {
        qCWarning(lcChatCharacters).noquote()
            << "[ChatCharactersBloc] ❌ Error adding an AI character: " + failureText(failure);
        report(failure, u"ChatCharacterAiAdded"_s, std::nullopt);
        emit(state().copyWith({.status = Status::failure, .errorMessage = kAiAddFailed}));
    }
}

// ---- the composer's speaker

QMetaObject::Connection composerSpeaker(ChatCharactersBloc& characters, QObject* context,
                                        std::function<void(const std::optional<QString>&)> onSpeaker) {
    auto last = std::make_shared<std::optional<QString>>(characters.state().speaker.characterId);
    onSpeaker(*last);
    return characters.listen(context, [last, onSpeaker = std::move(onSpeaker)](const ChatCharactersState& s) {
        if (s.speaker.characterId != *last) {
            *last = s.speaker.characterId;
            onSpeaker(*last);
        }
    });
}

}  // namespace zt
