#pragma once
// What a held message offers: which entries, in which order, which reactions, whether a sender header
// shows, and the edit, delete and block dialogs some entries open. Every opening recomputes all of it
// from the message and the chat's state.
//
//     MessageOptionsFacts facts = ...;                       // the row's values at this moment
//     const QList<MessageOption> list = messageOptionsFor(facts);
//     openMessageOptions(listView, message, env);            // the hold menu over the bubble
//
// Order: Reply, Copy (non-empty text), Translate (when translatable), Info (own confirmed lines),
// Edit (own text without attachments, roll, flip or game), Picture this, Delete (own, asked by me, my
// chat, or the roles allow it over the author), Report and Block User (anyone else's, AI included).
// Nobody signed in can delete nothing. UI thread only.

#include <qcoro/qcorotask.h>

#include <QColor>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include "features/chat/domain/chat_participant.h"
#include "features/chat/domain/message.h"
#include "features/chat/roles/domain/chat_roles.h"

class QWidget;

namespace zt {

class CharacterInfoBloc;
class FriendsService;
class MessageListView;
class MessagesBloc;
class ModerationService;
class TranslationService;

enum class MessageOption { reply, copy, translate, info, edit, pictureThis, remove, report, block };

// What the options depend on, gathered at the moment of the hold.
struct MessageOptionsFacts {
    Message message;
    std::optional<QString> me;
    QString chatOwnerId;
    std::optional<ChatRoles> roles;  // none while the chat's roles are not known
    bool hasInfo = false;            // the list offers the details page for this line
    bool canTranslate = false;
    bool aiFeaturesOn = false;
    bool canPicture = false;  // canPictureMessage and no picture painted for it now
};

// Own, asked for by me, in my chat, or what the roles allow over the author; never without a user id.
bool messageCanDelete(const Message& message, const std::optional<QString>& me, const QString& chatOwnerId,
                      const std::optional<ChatRoles>& roles);
QList<MessageOption> messageOptionsFor(const MessageOptionsFacts& facts);
// How far the status badge reaches below an own bubble without reactions: 18 minus it (2, or 0 for
// jumbo emoji); 18 for everything else.
double messageHoldTrim(const Message& message, bool own);
// Whether the reaction bar shows: a known reader, a confirmed line that is not deleted.
bool messageCanReact(const Message& message, const std::optional<QString>& me);
// The description of the report that follows a block: the text cut to 400 user-perceived characters
// (then "…"), quoted.
QString blockReportDescription(const QString& content);

// What the options of a message reach of the chat screen; unset pieces leave their entries inert.
struct MessageOptionsEnv {
    QString chatId;
    std::optional<QString> me;
    QString chatOwnerId;
    bool isDirect = false;
    std::function<bool()> aiFeaturesOn;
    QMap<QString, ChatParticipant> participants;
    std::optional<QString> myUsername;
    MessagesBloc* messages = nullptr;
    TranslationService* translations = nullptr;
    FriendsService* friends = nullptr;
    ModerationService* moderation = nullptr;
    CharacterInfoBloc* characterInfo = nullptr;
    // The names translation keeps as they are (participants and characters).
    QStringList keepNames;
    std::function<void(const Message&)> onReply;
    std::function<void(const Message&)> onInfo;       // none: no Info entry
    std::function<void(const Message&)> onTranslate;  // opens the translation flow for the line
    std::function<void(QWidget* context, const QString& name, const std::optional<QString>& picture,
                       const QString& userId)>
        showUserProfile;
};

// Opens the hold menu over the message's bubble in `list` (the bubble hides while it is lifted).
QCoro::Task<> openMessageOptions(MessageListView* list, Message message, MessageOptionsEnv env);

// The dialogs of three entries; each does nothing once `context` is gone.
QCoro::Task<> showEditMessageDialog(QWidget* context, Message message, QPointer<MessagesBloc> messages);
QCoro::Task<> showDeleteMessageConfirmation(QWidget* context, Message message,
                                            QPointer<MessagesBloc> messages);
// Blocks the author, then reports the line (a failed report is silent); the name is the participant's
// username, else "this user".
QCoro::Task<> showBlockConfirmation(QWidget* context, Message message, std::optional<QString> participantName,
                                    QPointer<FriendsService> friends, ModerationService* moderation);

}  // namespace zt
