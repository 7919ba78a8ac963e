#pragma once
// The content of the chat settings page: its copy of the chat, the participants holder, the realtime
// subscriptions, the facts of a channel's main chat, the open flags of the collapsible sections and
// the column of groups. Built by ChatSettingsScreen; see chat_settings_screen.h for the contract.
//
// The column is redrawn whenever the chat, the signed-in user, the roles, the channels switch, the AI
// switch or the characters holder's state change. Rows that keep something between redraws (the
// story being edited, a switch being saved, a section's animation) are kept and given the new chat;
// the others are made again. UI thread only.

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "core/widgets/glyphs.h"
#include "features/chat/domain/chat_character.h"
#include "features/chat/domain/chat_member.h"
#include "features/chat/presentation/settings/chat_settings_screen.h"

class QScrollArea;
class QVBoxLayout;

namespace zt {

class BackgroundStorySection;
class ChatInfoHeader;
class CollapsibleSection;
class ProcessingOverlay;
class SettingsGroup;
struct ChatCharactersState;

class ChatSettingsContent : public QWidget {
    Q_OBJECT

public:
    ChatSettingsContent(Chat chat, ChatCharactersBloc& characters, CharacterInfoBloc* characterInfo,
                        ChatSettingsSources sources, bool fromMainSettings,
                        std::function<void(const Message&)> onShowInChat, QWidget* parent);
    ~ChatSettingsContent() override;

    const Chat& currentChat() const { return currentChat_; }
    // The signed-in user's id; empty when nobody is.
    QString userId() const;
    bool may(RolePermission permission) const;
    bool mayOn(const QString& ownerId) const;
    QList<MoreAction> moreActions() const;

    ChatParticipantsCubit& participants() const { return *participants_; }
    int mainPeopleCount() const { return mainPeopleCount_; }
    const std::optional<bool>& mainMature() const { return mainMature_; }
    const std::optional<QString>& mainNameplate() const { return mainNameplate_; }
    const std::optional<ChannelBackgrounds>& mainBackgrounds() const { return mainBackgrounds_; }
    bool joinRequestsExpanded() const { return joinRequestsExpanded_; }
    // How many realtime subscriptions are open (one for the chat, a second for a channel's main chat).
    int subscriptionCount() const;
    ChatInfoHeader* header() const { return header_; }
    QWidget* column() const { return column_; }

    // A section saved a change: the chat becomes the page's and the whole page is redrawn.
    void takeChat(const Chat& chat);
    // Fetches the chat again; failures leave it as it was.
    QCoro::Task<> refreshChat();
    QCoro::Task<> showEditChatSheet();
    void selectMore(MoreAction action);
    // Reloads the main chat's facts for a channel.
    QCoro::Task<> loadMainPeople();
    // The names and pictures of the chat's people, for the owner headers of the characters.
    QCoro::Task<> loadOwnerNames();
    const QHash<QString, QString>& ownerNames() const { return ownerNames_; }
    const QHash<QString, std::optional<QString>>& ownerPictures() const { return ownerPictures_; }
    int membersRefresh() const { return refreshCounter_; }
    bool participantsExpanded() const { return participantsExpanded_; }
    bool blockedExpanded() const { return blockedExpanded_; }

    // The characters section's actions (chat_settings_characters.cpp).
    bool aiCharactersHere() const;
    void openCharacter(const ChatCharacter& chatCharacter, const std::optional<Character>& character);
    QCoro::Task<> showCharacterSheet(ChatCharacter chatCharacter);
    QCoro::Task<> removeCharacter(ChatCharacter chatCharacter);
    QCoro::Task<> addCharacter();
    QCoro::Task<> addAiCharacter();

    // Tells the screen to redraw its app bar (the more menu follows the chat and the rights).
    std::function<void()> onRebuilt;
    // Closes the page with the current chat.
    std::function<void()> close;

private:
    struct Kept;

    void startUp();
    void subscribe();
    void onResponse(const WebSocketResponsePtr& response);
    void onCharactersState(const ChatCharactersState& state);
    void rebuild();
    void scheduleRebuild();
    QString mainChatId() const;

    QList<QWidget*> aboutRows(const QString& me);
    QList<QWidget*> rulesRows(const QString& me);
    QList<QWidget*> worldRows(const QString& me);
    QList<QWidget*> justForYouRows();
    QList<QWidget*> dangerRows(const QString& me);
    QWidget* mediaRow();
    // The characters section (chat_settings_characters.cpp).
    QWidget* charactersBlock();
    // The members group (chat_settings_members.cpp).
    QList<QWidget*> membersRows(const QString& me);
    QWidget* rolesRow(const QString& me);
    // The appearance group (chat_settings_appearance.cpp).
    QList<QWidget*> appearanceRows(const QString& me);
    QWidget* channelBackgroundsRow(const QString& me);
    QCoro::Task<> updateSelectedBackground(int index);
    void onApproved();
    void onBlocked();
    // The channels and threads groups (chat_settings_channels.cpp).
    QList<QWidget*> channelsRows(const QString& me);
    QList<QWidget*> threadsRows(const QString& me);
    void refreshPlaces();
    int participantCount() const;
    QList<ChatMember> activeMembers() const;
    bool chatListReachable() const;
    CollapsibleSection* collapsible(const QString& key, Glyph icon, const QString& title, bool* flag,
                                    const std::function<QWidget*()>& body);
    template <typename W>
    W* kept(const QString& key, const std::function<W*()>& make);

    Chat currentChat_;
    QPointer<ChatCharactersBloc> characters_;
    QPointer<CharacterInfoBloc> characterInfo_;
    ChatSettingsSources sources_;
    bool fromMainSettings_;
    std::function<void(const Message&)> onShowInChat_;
    async::Clock* clock_;

    std::unique_ptr<ChatParticipantsCubit> participants_;
    QMetaObject::Connection participantsSubscription_;
    QMetaObject::Connection mainSubscription_;
    int mainPeopleCount_ = 0;
    std::optional<bool> mainMature_;
    std::optional<QString> mainNameplate_;
    std::optional<ChannelBackgrounds> mainBackgrounds_;

    bool aboutExpanded_ = false;
    bool channelBackgroundsExpanded_ = false;
    bool nameplateExpanded_ = false;
    bool participantsExpanded_ = false;
    bool channelsExpanded_ = false;
    bool threadsExpanded_ = false;
    bool invitationsExpanded_ = false;
    bool joinRequestsExpanded_ = false;
    bool blockedExpanded_ = false;
    bool worldExpanded_ = false;
    bool themeExpanded_ = false;
    int refreshCounter_ = 0;
    QHash<QString, QString> ownerNames_;
    QHash<QString, std::optional<QString>> ownerPictures_;

    ChatInfoHeader* header_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* column_ = nullptr;
    QVBoxLayout* columnLayout_ = nullptr;
    QWidget* spinner_ = nullptr;
    QPointer<ProcessingOverlay> overlay_;
    QHash<QString, SettingsGroup*> groups_;
    QHash<QString, QPointer<QWidget>> kept_;
    QList<QString> usedKeys_;
    bool rebuildQueued_ = false;
};

// Used by the page's group sources (members, characters) as well.
template <typename W>
W* ChatSettingsContent::kept(const QString& key, const std::function<W*()>& make) {
    usedKeys_.append(key);
    if (QWidget* existing = kept_.value(key)) {
        if (W* typed = qobject_cast<W*>(existing)) {
            return typed;
        }
    }
    W* made = make();
    kept_.insert(key, made);
    return made;
}

}  // namespace zt
