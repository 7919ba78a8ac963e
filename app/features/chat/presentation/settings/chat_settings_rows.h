#pragma once
// The rows and small views of the chat settings page: the switch rows of the Rules and Just-for-you
// groups, and the counts and badges that sit beside section titles.
//
//     auto* narrator = new NarratorForEveryoneRow(chat, repository, [this](const Chat& c) { take(c); });
//     auto* mute = new ChatMuteSwitchRow(chat, mutes, [=](bool on) { ... muteChatAsked / unmuteChat ... });
//
// A row that saves shows the value being saved at once and cannot be used meanwhile; when the save
// fails it falls back to the chat's value. An answer that arrives after the row left the page is
// dropped without a message or a callback. Views that follow a holder or a service rebuild only when
// what they show changes. UI thread only.

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/widgets/glyphs.h"
#include "features/chat/domain/chat.h"

class QLabel;
class QHBoxLayout;

namespace zt {

class ChatMuteService;
class ChatParticipantsCubit;
class ChatRepository;
class ChatService;
class ChatsBloc;
class IncomingJoinRequestsService;
class TranslationService;
class ZtSwitch;

// A settings switch row: an icon, the title with a subtitle under it, and the switch at the end.
// `onChanged` hears the user's changes only.
class SettingsSwitchRow : public QWidget {
    Q_OBJECT

public:
    SettingsSwitchRow(Glyph icon, const QString& key, QWidget* parent = nullptr);

    void setIcon(Glyph icon);
    void setTitle(const QString& title);
    // None hides the subtitle.
    void setSubtitle(const std::optional<QString>& subtitle);
    void setValue(bool on);
    void setUsable(bool usable);

    ZtSwitch* toggle() const { return toggle_; }
    QLabel* title() const { return title_; }
    QLabel* subtitle() const { return subtitle_; }

    std::function<void(bool)> onChanged;

private:
    GlyphIcon* icon_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    ZtSwitch* toggle_ = nullptr;
};

// "Everyone can narrate" (the chat's creator only): saves {"narrator_for_everyone": v} in the chat's
// settings and reports the chat the service returns.
class NarratorForEveryoneRow : public QWidget {
    Q_OBJECT

public:
    NarratorForEveryoneRow(Chat chat, ChatRepository* repository, std::function<void(const Chat&)> onChanged,
                           QWidget* parent = nullptr);

    void setChat(const Chat& chat);
    const std::optional<bool>& pending() const { return pending_; }
    SettingsSwitchRow* row() const { return row_; }

    QCoro::Task<> change(bool value);

private:
    void show();

    Chat chat_;
    ChatRepository* repository_;
    std::function<void(const Chat&)> onChanged_;
    std::optional<bool> pending_;
    SettingsSwitchRow* row_ = nullptr;
};

// The 18+ switch of a channel: its own flag, locked on while the main chat is 18+. Saves through the
// main chat's channel route and reports the channel with the new flags.
class ChannelNsfwRow : public QWidget {
    Q_OBJECT

public:
    ChannelNsfwRow(Chat chat, std::optional<bool> mainMature, ChatService* service, ChatsBloc* chats,
                   std::function<void(const Chat&)> onChanged, QWidget* parent = nullptr);

    void setChat(const Chat& chat, std::optional<bool> mainMature);
    // The channel's own flag.
    bool own() const;
    // The main chat's flag: given, else derived (an 18+ chat without its own flag is 18+ through its
    // main chat), else false.
    bool mainMature() const;
    const std::optional<bool>& pending() const { return pending_; }
    QWidget* shownSwitch() const { return switch_; }

    QCoro::Task<> change(bool value);

private:
    void show();

    Chat chat_;
    std::optional<bool> mainMatureGiven_;
    ChatService* service_;
    QPointer<ChatsBloc> chats_;
    std::function<void(const Chat&)> onChanged_;
    std::optional<bool> pending_;
    QHBoxLayout* box_ = nullptr;
    QWidget* switch_ = nullptr;
};

// "Mute notifications": follows the mute service's muted ids; while muted the muted-until line.
// Turning it on or off runs `onToggle` (the duration sheet or the unmute); the row itself changes
// only when the muted ids change.
class ChatMuteSwitchRow : public QWidget {
    Q_OBJECT

public:
    ChatMuteSwitchRow(Chat chat, ChatMuteService& mutes, std::function<void(bool mute)> onToggle,
                      std::function<QDateTime()> now = {}, QWidget* parent = nullptr);

    void setChat(const Chat& chat);
    SettingsSwitchRow* row() const { return row_; }

private:
    void follow();

    Chat chat_;
    QPointer<ChatMuteService> mutes_;
    std::function<void(bool)> onToggle_;
    std::function<QDateTime()> now_;
    SettingsSwitchRow* row_ = nullptr;
};

// "Translate new messages": follows the chat's automatic translation; a change asks through
// `setChatTranslation` (consent, then the language).
class TranslateNewMessagesRow : public QWidget {
    Q_OBJECT

public:
    TranslateNewMessagesRow(QString chatId, TranslationService& translations, QString userId,
                            QWidget* parent = nullptr);
    SettingsSwitchRow* row() const { return row_; }

private:
    void follow();

    QString chatId_;
    QPointer<TranslationService> translations_;
    QString userId_;
    SettingsSwitchRow* row_ = nullptr;
};

// The number of participants as a small muted label; nothing for an empty list.
class ChatParticipantsCount : public QWidget {
    Q_OBJECT

public:
    explicit ChatParticipantsCount(ChatParticipantsCubit& participants, QWidget* parent = nullptr);
    // How many times the label was rebuilt (it rebuilds only when the count changes).
    int builds() const { return builds_; }
    QLabel* label() const { return label_; }

private:
    void follow(int count);
    QLabel* label_ = nullptr;
    int count_ = -1;
    int builds_ = 0;
};

// The people line under a channel's participants title: "n people", or "n of m people in this
// chat" once the main chat's count is known (m never below n).
QString channelPeopleLineText(const class AppLocalizations& texts, int count, int mainCount);

class ChannelPeopleLine : public QWidget {
    Q_OBJECT

public:
    ChannelPeopleLine(ChatParticipantsCubit& participants, int mainCount, QWidget* parent = nullptr);
    void setMainCount(int mainCount);
    int builds() const { return builds_; }
    QLabel* label() const { return label_; }

private:
    void follow(int count, int mainCount);
    QLabel* label_ = nullptr;
    int count_ = -1;
    int mainCount_ = 0;
    int builds_ = 0;
};

// The number of pending join requests of a chat in a badge; nothing at 0.
class PendingCountBadge : public QWidget {
    Q_OBJECT

public:
    PendingCountBadge(QString chatId, IncomingJoinRequestsService& joins, QWidget* parent = nullptr);
    int count() const { return count_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();
    QString chatId_;
    QPointer<IncomingJoinRequestsService> joins_;
    int count_ = 0;
};

// An 8 px notice dot labelled "New" while any of the ids is unseen; nothing for no ids or without a
// wired discovery service.
class NewDotBadge : public QWidget {
    Q_OBJECT

public:
    explicit NewDotBadge(QStringList ids, QWidget* parent = nullptr);
    bool shows() const { return shows_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();
    QStringList ids_;
    bool shows_ = false;
};

}  // namespace zt
