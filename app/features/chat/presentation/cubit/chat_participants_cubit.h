#pragma once
// The members and the blocked users of one chat, for the chat settings page, with kick, block and
// unblock.
//
//     ChatParticipantsCubit people(chatId, chatService);
//     co_await people.loadParticipants();
//     std::optional<std::exception_ptr> failure = co_await people.kickParticipant(userId);
//
// Every operation ends with a fresh read of the chat, so the lists are the service's. A lost connection
// during a load keeps the lists shown and ends in `loaded` without an error text; every other failure
// carries the user sentence of ErrorMessages. Operations answer their failure instead of throwing (the
// page words it, and reloads after a 403). States after close() are dropped. UI thread only.

#include <qcoro/qcorotask.h>

#include <QJsonObject>
#include <QList>
#include <QString>
#include <exception>
#include <optional>

#include "features/chat/domain/chat_participant.h"
#include "libs/bloc/cubit.h"

namespace zt {

class ChatService;

enum class ChatParticipantsStatus { initial, loading, loaded, error };

struct ChatParticipantsState {
    ChatParticipantsStatus status = ChatParticipantsStatus::initial;
    QList<ChatParticipant> participants;  // active members
    QList<ChatParticipant> blockedUsers;  // each with role "blocked"
    bool operationInProgress = false;     // a kick, block or unblock runs
    std::optional<QString> errorMessage;  // the last failure's user sentence

    bool operator==(const ChatParticipantsState&) const = default;
};

// The lists of a chat's raw answer: active members with a user id, and the blocked users from
// "blocked_user_details" when it lists any, else from the ids of "blocked_users".
struct ChatPeopleLists {
    QList<ChatParticipant> participants;
    QList<ChatParticipant> blockedUsers;
};
ChatPeopleLists chatPeopleFrom(const QJsonObject& chat);

class ChatParticipantsCubit final : public bloc::Cubit<ChatParticipantsState> {
public:
    ChatParticipantsCubit(QString chatId, ChatService& chats, QList<ChatParticipant> initial = {});

    QCoro::Task<void> loadParticipants();
    // None on success, else the failure (a task cannot carry a bare std::exception_ptr).
    QCoro::Task<std::optional<std::exception_ptr>> kickParticipant(QString userId);
    QCoro::Task<std::optional<std::exception_ptr>> blockParticipant(QString userId);
    QCoro::Task<std::optional<std::exception_ptr>> unblockParticipant(QString userId);

private:
    enum class Action { kick, block, unblock };
    // One read of the chat's lists, numbered in the order the reads started.
    struct Read {
        quint64 number = 0;
        ChatPeopleLists lists;
    };
    QCoro::Task<std::optional<std::exception_ptr>> run(Action action, QString userId);
    QCoro::Task<Read> read();
    // The state now with the read's lists (unless a later read was applied) and no error text.
    ChatParticipantsState withLists(Read read);

    QString chatId_;
    ChatService& chats_;
    quint64 reads_ = 0;
    quint64 applied_ = 0;
};

}  // namespace zt
