/*
 * Turns a chat's raw JSON into two lists of people and keeps them in the cubit's state.
 * loadParticipants() and run(), which the three operations share, both fetch through read() and
 * merge through withLists(), so the read numbers decide which answer wins when they overlap. Both
 * take a life token before their first wait and test it before they touch the cubit again.
 */
#include "features/chat/presentation/cubit/chat_participants_cubit.h"

#include <QJsonArray>
#include <QLoggingCategory>

#include "core/errors/app_exception.h"
#include "core/errors/error_messages.h"
#include "core/services/chat_service.h"

namespace zt {

namespace {
Q_LOGGING_CATEGORY(lcParticipants, "zt.chat.state.participants")

ChatParticipant blockedUser(const QString& userId, const QString& name, std::optional<QString> avatar) {
    ChatParticipant p;
    p.userId = userId;
    // A blank name gives way to the id, so the row has a text to show; a name that is not blank
    // keeps its outer spaces.
    p.username = name.trimmed().isEmpty() ? userId : name;
    p.role = QStringLiteral("blocked");
    p.joinedAt = 0;
    p.profilePicture = std::move(avatar);
    p.isActive = true;
    return p;
}

// Accepts ids sent as text or as numbers: "42" and 42 both give "42". Going through toInteger()
// matters for long ids, since QString::number() on a double would turn 1234567 into "1.23457e+06".
QString idText(const QJsonValue& v) {
    return v.isString()   ? v.toString()
           : v.isDouble() ? QString::number(v.toInteger())
                          : v.toVariant().toString();
}
}  // namespace

ChatPeopleLists chatPeopleFrom(const QJsonObject& chat) {
    ChatPeopleLists lists;
    for (const QJsonValue& v : chat.value(QLatin1String("participants")).toArray()) {
        const QJsonObject row = v.toObject();
        // toObject() gives an empty object for anything that is not one, so `row` can be read
        // before the type test.
        if (!v.isObject() || row.value(QLatin1String("user_id")).isNull() ||
            row.value(QLatin1String("user_id")).isUndefined()) {
            continue;
        }
        // The try sits inside the loop so that a malformed row costs only itself and the rows
        // after it are still read.
        try {
            ChatParticipant p = ChatParticipant::fromJson(row);
            if (p.isActive) {
                lists.participants.append(std::move(p));
            }
        } catch (const std::exception& e) {
            qCWarning(lcParticipants) << "ChatParticipantsCubit: a participant row was skipped:" << e.what();
        }
    }
    const QJsonArray details = chat.value(QLatin1String("blocked_user_details")).toArray();
    // One element is enough to choose the details, even if the loop then skips it for want of an
    // id; "blocked_users" is not consulted in that case. The two sources are never mixed, so
    // nobody is listed twice by appearing in both.
    if (!details.isEmpty()) {
        for (const QJsonValue& v : details) {
            const QJsonObject row = v.toObject();
            const QJsonValue id = row.value(QLatin1String("user_id"));
            if (!v.isObject() || id.isNull() || id.isUndefined()) {
                continue;
            }
            const QJsonValue avatar = row.value(QLatin1String("avatar"));
            lists.blockedUsers.append(
                blockedUser(idText(id), row.value(QLatin1String("username")).toString(),
                            avatar.isString() ? std::optional(avatar.toString()) : std::nullopt));
        }
        return lists;
    }
    // Only ids are known here, so the id doubles as the username. A missing key reads as an empty
    // array and leaves the list empty.
    for (const QJsonValue& id : chat.value(QLatin1String("blocked_users")).toArray()) {
        if (!id.isNull() && !id.isUndefined()) {
            lists.blockedUsers.append(blockedUser(idText(id), idText(id), std::nullopt));
        }
    }
    return lists;
}

// Members passed in are in the state from the start, while the status stays `initial` until a load
// begins.
ChatParticipantsCubit::ChatParticipantsCubit(QString chatId, ChatService& chats,
                                             QList<ChatParticipant> initial)
    : Cubit(ChatParticipantsState{
          ChatParticipantsStatus::initial, std::move(initial), {}, false, std::nullopt}),
      chatId_(std::move(chatId)),
      chats_(chats) {
    setObjectName(QStringLiteral("ChatParticipantsCubit"));
}

QCoro::Task<ChatParticipantsCubit::Read> ChatParticipantsCubit::read() {
    // The number is taken before the request goes out, so it follows the order of starting and not
    // the order of answering. After the wait only locals are used, which is why read() needs no
    // life token.
    const quint64 number = ++reads_;
    QCoro::Task<QJsonObject> reading = chats_.getChat(chatId_);
    const QJsonObject chat = co_await std::move(reading);
    co_return Read{number, chatPeopleFrom(chat)};
}

ChatParticipantsState ChatParticipantsCubit::withLists(Read read) {
    // Merged into the state as it is now: a load and an operation may overlap, and the answer of an
    // older read never replaces the lists of a newer one.
    ChatParticipantsState next = state();
    // If reads 1 and 2 overlap and 2 answers first, applied_ becomes 2; when 1 arrives, 1 > 2
    // fails and the lists of read 2 stay. The caller of read 1 still gets a state to finish with,
    // its error text cleared.
    if (read.number > applied_) {
        applied_ = read.number;
        next.participants = std::move(read.lists.participants);
        next.blockedUsers = std::move(read.lists.blockedUsers);
    }
    next.errorMessage.reset();
    return next;
}

QCoro::Task<void> ChatParticipantsCubit::loadParticipants() {
    auto alive = lifeToken();
    ChatParticipantsState loading = state();
    loading.status = ChatParticipantsStatus::loading;
    loading.errorMessage.reset();
    emit(loading);
    try {
        QCoro::Task<Read> reading = read();
        Read lists = co_await std::move(reading);
        // This test must come before withLists(), which reads the state and changes applied_.
        if (!alive) {
            co_return;
        }
        ChatParticipantsState next = withLists(std::move(lists));
        next.status = ChatParticipantsStatus::loaded;
        emit(std::move(next));
    } catch (...) {
        const std::exception& e = caughtException();
        if (!alive) {
            co_return;
        }
        // Starts from the state as it is now, not from `loading`, so lists that another read
        // delivered during the wait are kept.
        ChatParticipantsState failed = state();
        // This holds for a first load too: without a connection it ends in `loaded` with the
        // members given to the constructor, possibly none.
        if (ErrorMessages::isNetworkError(e)) {
            failed.status = ChatParticipantsStatus::loaded;
            failed.errorMessage.reset();
        } else {
            failed.status = ChatParticipantsStatus::error;
            failed.errorMessage = ErrorMessages::getErrorMessage(failureText(e));
        }
        qCWarning(lcParticipants).noquote()
            << "ChatParticipantsCubit: loading " + chatId_ + " failed: " + failureText(e);
        emit(std::move(failed));
    }
}

QCoro::Task<std::optional<std::exception_ptr>> ChatParticipantsCubit::kickParticipant(QString userId) {
    return run(Action::kick, std::move(userId));
}

QCoro::Task<std::optional<std::exception_ptr>> ChatParticipantsCubit::blockParticipant(QString userId) {
    return run(Action::block, std::move(userId));
}

QCoro::Task<std::optional<std::exception_ptr>> ChatParticipantsCubit::unblockParticipant(QString userId) {
    return run(Action::unblock, std::move(userId));
}

// Runs the change, then rereads the chat, and reports a failure of either step the same way. A
// returned failure therefore does not prove that the change was refused: the reread alone may have
// failed. `status` is left untouched, so a failed kick does not turn a loaded list into an error
// state.
QCoro::Task<std::optional<std::exception_ptr>> ChatParticipantsCubit::run(Action action, QString userId) {
    auto alive = lifeToken();
    ChatParticipantsState busy = state();
    busy.operationInProgress = true;
    busy.errorMessage.reset();
    emit(busy);
    std::exception_ptr failure;
    try {
        QCoro::Task<void> change = action == Action::kick    ? chats_.kickParticipant(chatId_, userId)
                                   : action == Action::block ? chats_.blockParticipant(chatId_, userId)
                                                             : chats_.unblockParticipant(chatId_, userId);
        co_await std::move(change);
        // If the cubit has gone by now the change is still done, so the reread is skipped and the
        // caller gets a success.
        if (alive) {
            QCoro::Task<Read> reading = read();
            Read lists = co_await std::move(reading);
            if (alive) {
                ChatParticipantsState next = withLists(std::move(lists));
                next.operationInProgress = false;
                emit(std::move(next));
            }
        }
    } catch (...) {
        // Kept beyond the handler because the pointer is needed twice below, for the error text
        // and for the answer.
        failure = std::current_exception();
    }
    if (!failure) {
        co_return std::nullopt;
    }
    if (alive) {
        ChatParticipantsState failed = state();
        failed.operationInProgress = false;
        failed.errorMessage = ErrorMessages::getErrorMessage(failureText(failure));
        emit(std::move(failed));
    }
    // Named as the optional: a bare exception_ptr would be taken for the task's own failure.
    co_return std::optional<std::exception_ptr>(failure);
}

}  // namespace zt
