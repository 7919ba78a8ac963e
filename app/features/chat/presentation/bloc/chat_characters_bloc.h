#pragma once
// The characters taking part in one chat, and the voice the user speaks with there (the speaker: the user
// out of character, the narrator, or one of the user's characters).
//
//     ChatCharactersBloc characters(chatCharactersRepository, characterSelectionRepository, room);
//     characters.add(ChatCharactersLoadRequested{chatId, /*direct=*/false});
//     characters.add(ChatSpeakerChanged{Speaker::character(id)});       // the speaker picker
//     composerSpeaker(characters, &typing, [&](auto id) { typing.setSpeakingAs(id); });
//
// - Loading shows the cached characters (or `loading`) at once, then the service's list. The speaker opens
//   as the chat's remembered one (when speakers are remembered); in a group chat a remembered character
//   that is no longer listed gives way to the user, in a direct chat it stays.
// - The narrator is only spoken as while `canNarrate`: a narrator that had to give way to the user comes
//   back when narration is allowed again, unless the user chose another speaker in between.
// - Changes are shown first and sent after. A refused visibility or AI-play change shows the service's list
//   again, or the old value when that read fails too; new instructions stay as shown; a removal shows
//   nothing until the service confirmed it.
// - `errorMessage`, `joinRefusal` and `aiCharactersFull` are notices: each lasts for one state.
// - A realtime change of this chat's characters reloads them, except an "edited" one (a character's own
//   details, which the character views refresh themselves).
// Every event runs as it arrives, side by side. Logs only; the texts of the notices are plain English for
// the settings page. UI thread only.

#include <QList>
#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <variant>

#include "features/character/domain/character_join_refusal.h"
#include "features/chat/domain/chat_character.h"
#include "features/chat/domain/speaker.h"
#include "libs/bloc/bloc.h"

namespace zt {

class ChatCharactersRepository;
class CharacterSelectionRepository;
class ChatRoomSocket;

enum class ChatCharactersStatus { initial, loading, success, failure };

struct ChatCharactersState {
    ChatCharactersStatus status = ChatCharactersStatus::initial;
    QList<ChatCharacter> characters;
    std::optional<QString> errorMessage;  // the last failure's user text, for one state
    std::optional<QString> chatId;
    Speaker speaker;  // the user out of character at start
    bool canNarrate = true;
    bool direct = false;
    QStringList recentlyUsedOrder;  // characters the user spoke as, most recent first
    bool isAddingCharacters = false;
    bool isRemovingCharacter = false;
    bool isTogglingVisibility = false;
    std::optional<CharacterJoinRefusal> joinRefusal;  // for one state
    bool aiCharactersFull = false;                    // for one state

    // Every field not given stays, except the three notices, which are cleared unless given.
    struct Changes {
        std::optional<ChatCharactersStatus> status = std::nullopt;
        std::optional<QList<ChatCharacter>> characters = std::nullopt;
        std::optional<QString> errorMessage = std::nullopt;
        std::optional<QString> chatId = std::nullopt;
        std::optional<Speaker> speaker = std::nullopt;
        std::optional<bool> canNarrate = std::nullopt;
        std::optional<bool> direct = std::nullopt;
        std::optional<QStringList> recentlyUsedOrder = std::nullopt;
        std::optional<bool> isAddingCharacters = std::nullopt;
        std::optional<bool> isRemovingCharacter = std::nullopt;
        std::optional<bool> isTogglingVisibility = std::nullopt;
        std::optional<CharacterJoinRefusal> joinRefusal = std::nullopt;
        bool aiCharactersFull = false;
    };
    ChatCharactersState copyWith(const Changes& changes) const;

    // Whether any listed character belongs to the user (false for none).
    bool hasCharacterOf(const std::optional<QString>& userId) const;

    bool operator==(const ChatCharactersState&) const = default;
};

struct ChatCharactersLoadRequested {
    QString chatId;
    bool direct = false;  // the settings pages pass false
};
struct ChatCharactersAdded {
    QString chatId;
    QStringList characterIds;
    std::optional<QString> speakAs = std::nullopt;  // spoken as afterwards when the service added it
};
struct ChatCharactersRemoved {
    QString chatId;
    QStringList characterIds;
};
struct ChatCharacterPublicToggled {
    QString chatId;
    QString characterId;
    bool isPublic = false;
};
struct ChatCharacterAiToggled {
    QString chatId;
    QString characterId;
    bool isAi = false;  // the character is played by the AI
};
struct ChatCharacterAiPromptUpdated {
    QString chatId;
    QString characterId;
    QString aiPrompt;  // empty: the character plays without instructions
};
struct AiCharacterAdded {
    QString chatId;
    QString characterId;
    std::optional<QString> aiPrompt = std::nullopt;
};
struct ChatSpeakerChanged {
    Speaker speaker;
};
struct ChatNarrationAllowed {
    bool allowed = true;
};
struct ChatCharactersReloadRequested {};

using ChatCharactersEvent =
    std::variant<ChatCharactersLoadRequested, ChatCharactersAdded, ChatCharactersRemoved,
                 ChatCharacterPublicToggled, ChatCharacterAiToggled, ChatCharacterAiPromptUpdated,
                 AiCharacterAdded, ChatSpeakerChanged, ChatNarrationAllowed, ChatCharactersReloadRequested>;

class ChatCharactersBloc final : public bloc::Bloc<ChatCharactersEvent, ChatCharactersState> {
public:
    // Listens to the socket's events at once (character changes only).
    ChatCharactersBloc(ChatCharactersRepository& characters, CharacterSelectionRepository& selection,
                       ChatRoomSocket& room);
    ~ChatCharactersBloc() override;

    // Stops listening to the socket, then closes.
    void close() override;

    // Set while a narrator that narration did not allow is replaced by the user.
    bool narratorBarred() const { return narratorBarred_; }

private:
    QCoro::Task<> load(ChatCharactersLoadRequested event, Emitter& emit);
    QCoro::Task<> reload(Emitter& emit);
    QCoro::Task<> addCharacters(ChatCharactersAdded event, Emitter& emit);
    QCoro::Task<> removeCharacters(ChatCharactersRemoved event, Emitter& emit);
    QCoro::Task<> togglePublic(ChatCharacterPublicToggled event, Emitter& emit);
    QCoro::Task<> toggleAi(ChatCharacterAiToggled event, Emitter& emit);
    QCoro::Task<> updatePrompt(ChatCharacterAiPromptUpdated event, Emitter& emit);
    QCoro::Task<> addAiCharacter(AiCharacterAdded event, Emitter& emit);
    void changeSpeaker(const Speaker& speaker, Emitter& emit);
    void allowNarration(bool allowed, Emitter& emit);

    // Publishes the speaker (and, for a character, the new recent order) and remembers both.
    void speakAs(const Speaker& speaker, Emitter& emit);
    // A character that is no longer listed gives way to the user.
    Speaker stillHere(const Speaker& speaker, const QList<ChatCharacter>& characters) const;
    // In a group chat, follows the still-here rule against the listed characters.
    void keepSpeakerHere(Emitter& emit);
    // A narrator while narration is not allowed gives way to the user (and is remembered as barred).
    Speaker unlessBarred(const Speaker& speaker);
    // The service's list, or none when that read fails too.
    QCoro::Task<std::optional<QList<ChatCharacter>>> refetch(QString chatId);
    // Saves one change of a character; false (logged as the error `doing`) when it failed.
    QCoro::Task<bool> saveChange(QString chatId, QString characterId, ChatCharacter::Changes change,
                                 QString doing);
    void report(const std::exception_ptr& failure, const QString& event,
                const std::optional<QString>& chatId);

    ChatCharactersRepository& characters_;
    CharacterSelectionRepository& selection_;
    QMetaObject::Connection responses_;
    bool narratorBarred_ = false;
};

// The character the composer speaks as, for the typing signal: at once the holder's current speaker's
// character (none for the user or the narrator), then the same after each of its states, repeats dropped.
// Disconnecting the returned connection (or destroying `context`) stops it.
QMetaObject::Connection composerSpeaker(ChatCharactersBloc& characters, QObject* context,
                                        std::function<void(const std::optional<QString>&)> onSpeaker);

}  // namespace zt
