// The channels and threads groups of the chat settings page: the channels of a main chat (while the
// channels switch is on, for a chat that has channels or whose creator looks) and, for the creator,
// the threads started from the chat as the chat list holds them.

#include <QLabel>

#include "core/theme/zt_tokens.h"
#include "features/chat/domain/chat_channels.h"
#include "features/chat/presentation/bloc/chats_bloc.h"
#include "features/chat/presentation/channels/channel_labels.h"
#include "features/chat/presentation/channels/channel_settings_links.h"
#include "features/chat/presentation/channels/channels_settings_section.h"
#include "features/chat/presentation/cubit/chat_participants_cubit.h"
#include "features/chat/presentation/settings/chat_settings_content.h"
#include "features/chat/presentation/settings/chat_settings_parts.h"
#include "features/chat/presentation/settings/chat_threads_section.h"
#include "features/chat/roles/presentation/roles_ui.h"
#include "l10n/app_localizations.h"
#include "libs/async/detach.h"

namespace zt {

namespace {

// The small count after a section's title at 60 % of the ink colour; hidden without a number.
void showCount(CollapsibleSection* section, const QString& key, std::optional<int> count) {
    // The key doubles as the label's object name, by which later calls find the label again and
    // change only its text and visibility. A count of 0 is still a number and shows "0"; only an
    // absent count hides the label.
    auto* label = section->header()->findChild<QLabel*>(key);
    if (!label) {
        QColor ink = zt(section).colors.ink;
        ink.setAlphaF(0.6);
        label = plainLabel(QString(), 13, QFont::Medium, ink, nullptr);
        label->setObjectName(key);
        section->setTrailing(label);
    }
    label->setText(count ? QString::number(*count) : QString());
    label->setVisible(count.has_value());
}

}  // namespace

// Counts every participant in the state, inactive ones too, unlike activeMembers().
int ChatSettingsContent::participantCount() const {
    return static_cast<int>(participants_->state().participants.size());
}

// Keeps the order of the participants state and drops those who are not active.
QList<ChatMember> ChatSettingsContent::activeMembers() const {
    QList<ChatMember> members;
    for (const ChatParticipant& p : participants_->state().participants) {
        if (p.isActive) {
            members.append({p.userId, p.username, p.profilePicture});
        }
    }
    return members;
}

// Either source is enough. threadsRows asks this before it reads the listed chats.
bool ChatSettingsContent::chatListReachable() const {
    return sources_.list.chats || sources_.list.listed;
}

// Sets the rows of both groups anew for the same user id. The groups "channels" and "threads" must
// already be in groups_, because the looked-up pointers are used without a null test.
void ChatSettingsContent::refreshPlaces() {
    const QString me = userId();
    SettingsGroup* channels = groups_.value(QStringLiteral("channels"));
    channels->setRows(channelsRows(me));
    if (channels->hasRows()) {
        // Having a row is not enough for the group to show: its body may have nothing to display.
        // Both casts give null for a missing or different widget, and then the group is hidden as
        // well.
        auto* section = qobject_cast<CollapsibleSection*>(channels->rows().constFirst().data());
        auto* body = section ? qobject_cast<ChannelsSettingsSection*>(section->body()) : nullptr;
        channels->setVisible(body && !body->showsNothing());
    }
    groups_.value(QStringLiteral("threads"))->setRows(threadsRows(me));
}

QList<QWidget*> ChatSettingsContent::channelsRows(const QString& me) {
    // An empty list leaves the channels group without rows, which refreshPlaces and the framed
    // handler both test with hasRows().
    if (!channelsSectionShown(currentChat_, me)) {
        return {};
    }
    const int people = participantCount();
    CollapsibleSection* section =
        collapsible(QStringLiteral("channels-section"), Glyph::tag, AppLocalizations::of(this).channels(),
                    &channelsExpanded_, [&]() -> QWidget* {
                        ChannelsSectionServices services;
                        services.chatService = sources_.list.chatService;
                        services.socket = sources_.list.socket;
                        services.list = sources_.list;
                        return new ChannelsSettingsSection(currentChat_, me, people, services, column_);
                    });
    auto* body = static_cast<ChannelsSettingsSection*>(section->body());
    // The body is marked so that the signal is connected once. Each further connect with a lambda
    // would add another handler, and one signal would then run them all.
    if (!body->property("zt-framed").toBool()) {
        // The section supplies the count and says when there is nothing to show.
        body->setProperty("zt-framed", true);
        // The handler holds the section weakly, as it could go before the signal arrives. The body
        // is the sender and so exists while its signal is handled, and passing the page as context
        // ends the connection when the page is destroyed.
        const QPointer<CollapsibleSection> framed(section);
        connect(body, &ChannelsSettingsSection::framed, this, [this, framed, body] {
            if (!framed) {
                return;
            }
            showCount(framed, QStringLiteral("chat-settings-channels-count"), body->count());
            // Applies the same visibility rule as refreshPlaces, for changes the body reports
            // between two refreshes. A group that is missing or has no rows is left alone.
            if (SettingsGroup* group = groups_.value(QStringLiteral("channels")); group && group->hasRows()) {
                group->setVisible(!body->showsNothing());
            }
        });
    }
    // These calls come after the connection, so a framed signal they raise would already reach the
    // handler. The count is then also shown directly, which covers the case where no signal comes.
    body->setChat(currentChat_);
    body->setMainParticipantCount(people);
    showCount(section, QStringLiteral("chat-settings-channels-count"), body->count());
    return {section};
}

QList<QWidget*> ChatSettingsContent::threadsRows(const QString& me) {
    // The empty id is ruled out first, since it would otherwise equal an empty createdBy. The list
    // is read only once the user is known to be the creator and a source is there.
    if (me.isEmpty() || me != currentChat_.createdBy || !chatListReachable()) {
        return {};
    }
    const QList<Chat> threads = ChatChannels::threadsFrom(sources_.list.listedChats(), currentChat_.id);
    if (threads.isEmpty()) {
        return {};
    }
    const QList<ChatMember> members = activeMembers();
    CollapsibleSection* section = collapsible(
        QStringLiteral("threads-section"), Glyph::callSplit,
        AppLocalizations::of(this).approveIntoThreadsHeader(), &threadsExpanded_, [&]() -> QWidget* {
            ThreadsSectionServices services;
            services.chatService = sources_.list.chatService;
            // The two open callbacks capture their own copy of the list context and need nothing
            // from the page. The change callback further down does use the page and therefore goes
            // through self.
            const ChatListContext list = sources_.list;
            services.openSettings = [list](QWidget* context, const Chat& thread) {
                async::detach(openChatSettingsPage(context, thread, list), QStringLiteral("ThreadSettings"));
            };
            services.openChat = [list](QWidget* context, const QString& threadId) {
                async::detach(openChatOver(context, threadId, list.repository), QStringLiteral("ThreadOpen"));
            };
            const QPointer<ChatSettingsContent> self(this);
            return new ChatThreadsSection(
                currentChat_.id, threads, members, me,
                [self] {
                    // The chat list reloads, and with it this group gets the fresh threads.
                    if (self) {
                        self->sources_.list.send(ChatRefreshRequested{});
                    }
                },
                services, column_);
        });
    auto* body = static_cast<ChatThreadsSection*>(section->body());
    // The lambda's threads and members matter only when the body is created; these setters bring
    // an existing body up to date. The list is not empty at this point, so the count is at least
    // 1.
    body->setThreads(threads);
    body->setMembers(members);
    showCount(section, QStringLiteral("chat-settings-threads-count"), static_cast<int>(threads.size()));
    return {section};
}

}  // namespace zt
