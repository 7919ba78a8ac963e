#pragma once
// The sheet a tap on an event line opens: the line's sentence and when it happened, then the people
// it names (the reader as "You", with the time of their own line in a run) and the characters of its
// event (marked "AI Character" where the event says so). A tap on a person or a character closes the
// sheet first and then acts on the screen it was opened from.
//
//     ChatLineDetailsSources sources{participant, characterName, openPerson, openCharacter};
//     showChatLineDetails(chatScreen, me, line.message, line.run, sources);
//
// Keys: "chat-line-details", "chat-line-details-sentence", "chat-line-details-when",
// "chat-line-person-" + user id, "chat-line-character-" + character id. UI thread only.

#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "features/chat/domain/chat_participant.h"
#include "features/chat/domain/message.h"

class QWidget;

namespace zt {

struct ChatLineDetailsSources {
    // A participant of the open conversation, read when the sheet is built.
    std::function<std::optional<ChatParticipant>(const QString& userId)> participant;
    std::function<std::optional<QString>(const QString& characterId)> characterName;
    // The character's avatar image when it is loaded (none: its initial).
    std::function<std::optional<QString>(const QString& characterId)> characterAvatarImageId;
    // After the sheet closed: a person (their shown name and picture) or a character was chosen.
    std::function<void(const QString& userId, const QString& name, const std::optional<QString>& picture)>
        openPerson;
    std::function<void(const QString& characterId)> openCharacter;
};

// The sheet's content (its own widget, for the sheet and for tests); `close` is called before a
// tile acts.
QWidget* buildChatLineDetails(const std::optional<QString>& me, const Message& message,
                              const std::optional<QList<Message>>& run, const ChatLineDetailsSources& sources,
                              std::function<void(QWidget* sheet)> close, QWidget* parent = nullptr);

void showChatLineDetails(QWidget* context, const std::optional<QString>& me, const Message& message,
                         const std::optional<QList<Message>>& run, ChatLineDetailsSources sources);

}  // namespace zt
