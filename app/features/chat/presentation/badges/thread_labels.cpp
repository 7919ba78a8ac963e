/*
 * Decides whether a chat is shown as a thread and builds its texts. threadTitleFor() and
 * threadSubtitle() consult seenAsThread() and return nullopt on a no, while threadName(),
 * threadTitle() and threadPeople() format whatever chat they get and leave that check to the
 * caller. Nothing is cached here, so callers have to ask again when the switch, the user or the
 * chat list changes.
 */
#include "features/chat/presentation/badges/thread_labels.h"

#include <QStringList>

#include "features/chat/domain/feature_switches.h"
#include "features/chat/presentation/bloc/chats_bloc.h"
#include "features/chat/presentation/channels/channel_actions.h"
#include "l10n/app_localizations.h"

namespace zt {

namespace {

bool signedIn(const std::optional<QString>& userId) {
    return userId.has_value() && !userId->isEmpty();
}

}  // namespace

bool seenAsThread(const Chat& chat, const std::optional<QString>& userId, const QList<Chat>& listedChats) {
    // signedIn() has to pass before *userId is read below, since reading an empty optional is
    // undefined behaviour.
    if (!ThreadsSwitch::on().value() || !chat.startedFrom || !signedIn(userId)) {
        return false;
    }
    if (chat.createdBy == *userId) {
        return true;
    }
    const QString& parent = chat.startedFrom->chatId;
    // The chat counts itself when it is listed: t1 and t2 from one parent give 2 and true, t1
    // alone gives 1 and false. A listed parent settles it wherever it stands, so the order of the
    // list does not matter.
    int threads = 0;
    for (const Chat& listed : listedChats) {
        if (listed.id == parent) {
            return true;
        }
        if (listed.startedFrom && listed.startedFrom->chatId == parent) {
            ++threads;
        }
    }
    return threads >= 2;
}

bool ownsThread(const Chat& chat, const std::optional<QString>& userId) {
    return ThreadsSwitch::on().value() && chat.startedFrom && signedIn(userId) && chat.createdBy == *userId;
}

QString threadName(const Chat& chat, const AppLocalizations& texts) {
    if (chat.startedFrom && chat.startedFrom->name) {
        // A name made only of spaces counts as no name and falls through to the number.
        const QString own = chat.startedFrom->name->trimmed();
        if (!own.isEmpty()) {
            return own;
        }
    }
    const int position = chat.startedFrom ? chat.startedFrom->position.value_or(1) : 1;
    return texts.threadNumber(position);
}

QString threadTitle(const Chat& chat, const AppLocalizations& texts) {
    return chat.title + QStringLiteral(" · ") + threadName(chat, texts);
}

std::optional<QString> threadTitleFor(const Chat& chat, const std::optional<QString>& userId,
                                      const QList<Chat>& listedChats, const AppLocalizations& texts) {
    if (!seenAsThread(chat, userId, listedChats)) {
        return std::nullopt;
    }
    return threadTitle(chat, texts);
}

QString threadPeople(const Chat& chat, const std::optional<QString>& userId, const AppLocalizations& texts) {
    if (!chat.startedFrom) {
        return texts.threadJustYou();
    }
    QStringList names;
    // Without a user the empty id is passed on, rather than reading an empty optional.
    for (const ChatMember& member : chat.startedFrom->othersFor(userId.value_or(QString()))) {
        names.append(member.name);
    }
    return names.isEmpty() ? texts.threadJustYou() : names.join(QStringLiteral(", "));
}

std::optional<QString> threadSubtitle(const Chat& chat, const std::optional<QString>& userId,
                                      const QList<Chat>& listedChats, const AppLocalizations& texts) {
    if (!seenAsThread(chat, userId, listedChats)) {
        return std::nullopt;
    }
    return threadPeople(chat, userId, texts);
}

QList<Chat> listedChats(const ChatsBloc* chats) {
    return chats ? chats->state().chats.values() : QList<Chat>{};
}

QList<Chat> listedChats(const QWidget* context) {
    // A null chat list becomes an empty list in the overload above, and then only a chat's creator
    // sees it as a thread.
    return listedChats(ChannelChatList::of(context));
}

}  // namespace zt
