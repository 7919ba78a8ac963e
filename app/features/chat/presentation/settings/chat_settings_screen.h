#pragma once
// The chat settings page of one chat (a group chat, a channel or a thread): the pinned header, the
// media row and the groups about, members, channels and threads, appearance, rules, World, just for
// you, characters and the danger zone, each shown according to the viewer's rights and the service's
// feature switches.
//
//     std::optional<Chat> changed = co_await openChatSettings(this, chat, characters, info, sources);
//     if (changed) chats.add(ChatUpdated{*changed, chat});
//
// The page always closes with the chat as it last knew it (`currentChat`), whichever way it is left:
// its back button, Escape, the mouse's back button or a pop from elsewhere. The two character holders
// belong to the opener; the page reads them and never closes them. It holds the participants of the
// chat (shown from the cache at once, then fresh), reloads them on the chat's participant events and,
// for a channel, keeps its main chat's facts fresh the same way. UI thread only.

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QList>
#include <QMetaObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "core/models/websocket_response.h"
#include "features/character/domain/character.h"
#include "features/chat/domain/channels.h"
#include "features/chat/domain/chat.h"
#include "features/chat/domain/content_refusal.h"
#include "features/chat/domain/message.h"
#include "features/chat/roles/domain/chat_roles.h"
#include "features/chat_list/presentation/chat_list_context.h"

namespace zt::async {
class Clock;
}

namespace zt {

class AuthBloc;
struct BackdropServices;
class GalleryPicker;
class CharacterInfoBloc;
class ChatActivityService;
class CreditsService;
class FriendsService;
class ChatCharactersBloc;
class ChatParticipantsCubit;
class ChatRolesScope;
class ChatRolesStore;
class ChatRepository;
class IncomingJoinRequestsService;
class MediaService;
class TranslationService;

// What the page reads of the application; the composition root fills it. Unset services leave their
// rows out (mute, translation, join requests).
struct ChatSettingsSources {
    // The chat list's services and flows (duplicate, leave or delete, mute), the chat repository and
    // service, the socket, the chat themes and the signed-in user's id.
    ChatListContext list;
    TranslationService* translations = nullptr;
    IncomingJoinRequestsService* joins = nullptr;
    // Heard for redraws when the signed-in user changes; the id itself comes from `list.userId`.
    AuthBloc* auth = nullptr;
    // Null: the app's roles store.
    ChatRolesStore* roles = nullptr;
    std::function<bool()> aiFeaturesOn;
    // Where character portraits come from (none: initials).
    MediaService* media = nullptr;
    // The members group: people the viewer blocked, when members last wrote, the seats' balance.
    FriendsService* friends = nullptr;
    ChatActivityService* activity = nullptr;
    CreditsService* credits = nullptr;

    // The media history of the chat; the message to show in the chat, if any.
    std::function<QCoro::Task<std::optional<Message>>(QWidget* context, QString chatId)> openMediaHistory;
    // The media history card with its counts and thumbnails (none: a plain row to openMediaHistory).
    std::function<QWidget*(QWidget* parent, QString chatId, std::function<void(const Message&)> showInChat)>
        mediaHistoryRow;
    // The questions page for the chat (default: the AI questions screen).
    std::function<void(QWidget* context, const QString& chatId, const QString& title)> openAiQa;
    // The dialog of a refused character join (default: the World's).
    std::function<QCoro::Task<>(QWidget* context, ContentRefusal refusal, bool creator, bool several)>
        showCharacterRefusal;
    // Lets the user pick their characters for the chat, given every chat character's id: the whole
    // chosen set (other people's ids come back as they were), none when left without confirming.
    std::function<QCoro::Task<std::optional<QStringList>>(QWidget* context, QStringList selected)>
        pickCharacters;
    // The AI age gate (default: ensureAiBirthdate) and the add-AI-character page (default: its own).
    std::function<QCoro::Task<bool>(QWidget* context)> aiBirthdate;
    std::function<QCoro::Task<std::optional<QPair<QString, std::optional<QString>>>>(QWidget* context,
                                                                                     QStringList existing)>
        pickAiCharacter;
    // A character's profile card with the chat actions (default: CharacterProfileDialog).
    std::function<void(QWidget* context, const Character& character, bool isAi,
                       std::function<void()> onSettings, std::function<void()> onRemove)>
        showCharacterCard;

    // The appearance group: where pictures are picked (null: the desktop's) and the backdrops offered
    // (null: the catalogue and shop of the service locator).
    GalleryPicker* picker = nullptr;
    std::shared_ptr<BackdropServices> backdrops;

    async::Clock* clock = nullptr;  // default: the default clock
};

enum class MoreAction { edit, duplicate, ask };

// The page's rights rule: nobody without an id; the creator always; else, with the roles switch on,
// what the roles grant (none while unknown, none in a direct chat).
bool chatSettingsMay(const Chat& chat, const QString& userId, RolePermission permission, bool rolesOn,
                     const std::optional<ChatRoles>& roles);
// Whether the viewer may act on the characters of `ownerId`: never on their own or the creator's, nor
// in a direct chat; the creator on everyone else's; else what the roles' ranks allow.
bool chatSettingsMayOn(const Chat& chat, const QString& userId, const QString& ownerId, bool rolesOn,
                       const std::optional<ChatRoles>& roles);
// The more menu's entries, in order: edit (who may edit the chat's info), duplicate (the creator of a
// chat that is not direct), ask (while AI features are on).
QList<MoreAction> chatSettingsMoreActions(const Chat& chat, const QString& userId, bool mayEdit, bool aiOn);

class ChatSettingsContent;

class ChatSettingsScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxWidth = 720;
    static constexpr int kFrameRate = 30;

    ChatSettingsScreen(Chat chat, ChatCharactersBloc& characters, CharacterInfoBloc* characterInfo,
                       ChatSettingsSources sources, bool fromMainSettings = false,
                       std::function<void(const Message&)> onShowInChat = {}, QWidget* parent = nullptr);
    ~ChatSettingsScreen() override;

    // The chat as the page knows it now: what it closes with.
    const Chat& currentChat() const;
    ChatSettingsContent* content() const { return content_; }
    QWidget* moreButton() const { return more_; }

    // Closes the page with the current chat.
    void close();

private:
    void refreshMoreButton();

    ChatRolesScope* rolesScope_ = nullptr;
    ChatSettingsContent* content_ = nullptr;
    QWidget* more_ = nullptr;
};

// Fetches the chat and, while `context` is shown, pushes its conversation over the current page; a
// failure shows "Something went wrong. Please try again.".
QCoro::Task<> openChatOver(QWidget* context, QString chatId, ChatRepository* repository);

// Pushes the page over `context`'s navigator and answers the chat it closed with (none without a
// navigator). The page carries the chat's theme when opened from inside the chat.
QCoro::Task<std::optional<Chat>> openChatSettings(QWidget* context, Chat chat, ChatCharactersBloc* characters,
                                                  CharacterInfoBloc* characterInfo,
                                                  ChatSettingsSources sources, bool fromMainSettings = false,
                                                  std::function<void(const Message&)> onShowInChat = {});

}  // namespace zt
