// The members group of the chat settings page: participants, the roles row, join requests,
// pending invitations and blocked users, each by right; and the loading of the owners' names that
// the characters section titles its groups with.

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/theme/zt_tokens.h"
#include "core/utils/username_rules.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/new_feature_mark.h"
#include "core/widgets/theme_follow.h"
#include "features/character/presentation/bloc/character_info_bloc.h"
#include "features/chat/data/repositories/chat_repository.h"
#include "features/chat/domain/chat_channels.h"
#include "features/chat/presentation/bloc/chat_characters_bloc.h"
#include "features/chat/presentation/bloc/chats_bloc.h"
#include "features/chat/presentation/channels/channel_actions.h"
#include "features/chat/presentation/cubit/chat_participants_cubit.h"
#include "features/chat/presentation/settings/chat_participants_section.h"
#include "features/chat/presentation/settings/chat_settings_content.h"
#include "features/chat/presentation/settings/chat_settings_parts.h"
#include "features/chat/presentation/settings/chat_settings_rows.h"
#include "features/chat/presentation/settings/member_sections.h"
#include "features/chat/presentation/widgets/new_in_chat.h"
#include "features/chat/roles/data/chat_roles_store.h"
#include "features/chat/roles/presentation/role_tag.h"
#include "features/chat/roles/presentation/roles_screen.h"
#include "features/chat/roles/presentation/roles_ui.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"

namespace zt {

namespace {

// Caps the tags drawn, not the number written at the end of the row: with nine roles the row shows
// six tags and the count reads 9.
constexpr int kRoleTagsShown = 6;

// The roles row: the shield (with the new-feature dot), "Roles", the first six tags wrapped under
// it, and at the end the number of roles and a chevron; a divider under it.
class RolesRow : public TapArea {
public:
    // Takes a snapshot. The row has no setters, so a change in the roles, or in what
    // NewInChat::rolesRow answers for this user, shows only once another row is built; rolesRow
    // below builds a fresh one at each call that shows it.
    RolesRow(const Chat& chat, const QString& userId, const std::optional<ChatRoles>& roles,
             std::function<void()> onTap, QWidget* parent)
        : TapArea(std::move(onTap), parent) {
        setObjectName(QStringLiteral("chat-settings-roles"));
        setCursor(Qt::PointingHandCursor);
        const ZtTokens tokens = zt(parent);
        const AppLocalizations& texts = AppLocalizations::of(parent);
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->setSpacing(0);
        auto* row = new QHBoxLayout;
        row->setContentsMargins(16, 12, 16, 12);
        row->setSpacing(12);
        auto* shield = new GlyphIcon(Glyph::shield, 22, tokens.colors.primary, this);
        row->addWidget(new NewFeatureMark(NewInChat::rolesRow(chat, userId), shield, this), 0, Qt::AlignTop);
        // A local column layout in spite of the trailing underscore; `texts` without it holds the
        // translations.
        auto* texts_ = new QVBoxLayout;
        texts_->setSpacing(6);
        texts_->addWidget(
            followMadeText(plainLabel(texts.rolesTitle(), 15, QFont::DemiBold, tokens.colors.ink, this),
                           &AppLocalizations::rolesTitle));
        // Roles that are absent and an empty list of roles look the same from here on: title and
        // chevron, with neither tags nor count.
        const QList<ChatRole> all = roles ? roles->roles() : QList<ChatRole>();
        if (!all.isEmpty()) {
            auto* tags = new QWidget(this);
            tags->setObjectName(QStringLiteral("chat-settings-roles-tags"));
            auto* flow = new QHBoxLayout(tags);
            flow->setContentsMargins(0, 0, 0, 0);
            flow->setSpacing(4);
            for (int i = 0; i < all.size() && i < kRoleTagsShown; ++i) {
                flow->addWidget(new RoleTag(all[i], 11, tags));
            }
            // Takes up the spare width, so that a few tags stay together at the left instead of
            // spreading over the row.
            flow->addStretch(1);
            texts_->addWidget(tags);
        }
        row->addLayout(texts_, 1);
        if (!all.isEmpty()) {
            QLabel* count =
                plainLabel(QString::number(all.size()), 14, QFont::DemiBold, tokens.colors.inkMuted, this);
            count->setObjectName(QStringLiteral("chat-settings-roles-count"));
            row->addWidget(count, 0, Qt::AlignVCenter);
        }
        row->addWidget(new GlyphIcon(Glyph::chevronRight, 20, tokens.colors.inkMuted, this), 0,
                       Qt::AlignVCenter);
        outer->addLayout(row);
        auto* divider = new QWidget(this);
        divider->setFixedHeight(1);
        divider->setAutoFillBackground(true);
        paintRole(divider, QPalette::Window, &ThemeColors::line);
        outer->addWidget(divider);
    }
};

}  // namespace

// Gives null when rolesRowShown refuses the row for this user, and membersRows then leaves it out.
// The new row is made as a child of column_.
QWidget* ChatSettingsContent::rolesRow(const QString& me) {
    const std::optional<ChatRoles> roles = ChatRolesScope::read(this);
    if (!rolesRowShown(currentChat_, me, roles)) {
        return nullptr;
    }
    const QPointer<ChatSettingsContent> self(this);
    return new RolesRow(
        currentChat_, me, roles,
        [self, me] {
            // The tap comes later than the building, so the page is held weakly. The chat is read
            // from the page at the tap and is therefore the current one, while `me` is the user
            // the row was built for.
            if (self) {
                // Opening the screen is a task that nobody here waits for. rolesSeen goes along as
                // a callback, which leaves openRolesScreen to say when the roles count as seen;
                // the tap alone does not.
                async::detach(openRolesScreen(self, self->currentChat_, me, [] { NewInChat::rolesSeen(); }),
                              QStringLiteral("ChatSettingsRoles"));
            }
        },
        column_);
}

// Gathers the group's rows in display order and may run again and again for the same page. The
// builders given to collapsible() capture locals by reference, so they may run only during that
// call and must not be kept. What can change between two calls is therefore set again on the body
// after each collapsible() call, whether the body is new or was there before.
QList<QWidget*> ChatSettingsContent::membersRows(const QString& me) {
    QList<QWidget*> rows;
    const AppLocalizations& texts = AppLocalizations::of(this);
    const bool mayRequests = may(RolePermission::requests);
    const bool mayBan = may(RolePermission::ban);
    const bool channel = shownAsChannel(currentChat_);
    // Without the characters bloc the section works with an empty state, so no later step has to
    // test for it.
    const ChatCharactersState characters = characters_ ? characters_->state() : ChatCharactersState{};

    // One set of services, handed to the join requests, the invitations and the blocked users
    // alike.
    MemberSectionServices people;
    people.chatService = sources_.list.chatService;
    people.socket = sources_.list.socket;
    people.incoming = sources_.joins;
    // A function rather than a value: the id is asked for when an approval needs it, not fixed
    // when the rows are built.
    people.approval.userId = [this] { return userId(); };
    if (ChatsBloc* chats = sources_.list.chats) {
        const QPointer<ChatsBloc> held(chats);
        // The sections keep this function, so it holds the bloc weakly; once the bloc is gone a
        // chat has no threads. With no bloc at all the function stays unset.
        people.approval.threadsOf = [held](const QString& chatId) {
            return held ? ChatChannels::threadsFrom(held->state().chats, chatId) : QList<Chat>();
        };
    }

    // Participants, always.
    CollapsibleSection* participants = collapsible(
        QStringLiteral("participants"), Glyph::people, texts.participants(), &participantsExpanded_, [&] {
            ParticipantsSectionServices services;
            services.friends = sources_.friends;
            services.activity = sources_.activity;
            services.repository = sources_.list.repository;
            services.credits = sources_.credits;
            services.clock = clock_;
            const QPointer<CharacterInfoBloc> info(characterInfo_);
            // participants_ is passed by reference and must exist before this method runs. An
            // empty `me` becomes "no user" here, so the section never gets an empty id.
            return new ChatParticipantsSection(
                currentChat_, *participants_, me.isEmpty() ? std::nullopt : std::optional<QString>(me),
                [this](const Chat& chat) { takeChat(chat); }, characters.characters,
                [info](const QString& id) -> std::optional<QString> {
                    if (!info) {
                        return std::nullopt;
                    }
                    // A lookup that has no character to give yields no name, and the section has
                    // to cope with that.
                    const std::optional<Character> character = info->getCachedOrLoad(id);
                    return character ? std::optional<QString>(character->name) : std::nullopt;
                },
                characterInfo_, services, column_);
        });
    // The cast relies on the key "participants" being used with this body type alone; the other
    // sections below depend on the same pairing.
    auto* list = static_cast<ChatParticipantsSection*>(participants->body());
    list->setChat(currentChat_);
    list->setCharacters(characters.characters);
    const QString shape = channel ? QStringLiteral("channel") : QStringLiteral("chat");
    // The header's shape is remembered on the widget itself, so its views are replaced only when
    // the chat turns into a channel or back. On the first pass the property reads as an empty
    // string, which equals neither word, so the header gets built then too.
    if (participants->property("shape").toString() != shape) {
        participants->setProperty("shape", shape);
        // A channel has a line of people under the title and a plain chat a count beside it.
        // Clearing the other place first keeps both from showing after a change of shape.
        if (channel) {
            participants->setTrailing(nullptr);
            participants->setSubtitle(new ChannelPeopleLine(*participants_, mainPeopleCount_, participants));
        } else {
            participants->setSubtitle(nullptr);
            participants->setTrailing(new ChatParticipantsCount(*participants_, participants));
        }
    }
    // The main chat's count can change while the shape stays the same, so it is passed on at each
    // run and not just when the line is made.
    if (auto* line = participants->findChild<ChannelPeopleLine*>()) {
        line->setMainCount(mainPeopleCount_);
    }
    rows.append(participants);

    if (QWidget* roles = rolesRow(me)) {
        rows.append(roles);
    }

    if (mayRequests) {
        CollapsibleSection* requests = collapsible(QStringLiteral("join-requests"), Glyph::groupAdd,
                                                   texts.pendingJoinRequests(), &joinRequestsExpanded_, [&] {
                                                       const QPointer<ChatSettingsContent> self(this);
                                                       return new PendingJoinRequestsSection(
                                                           currentChat_.id,
                                                           [self] {
                                                               if (self) {
                                                                   self->onApproved();
                                                               }
                                                           },
                                                           [self] {
                                                               if (self) {
                                                                   self->onBlocked();
                                                               }
                                                           },
                                                           mayBan, people, column_);
                                                   });
        // The right to ban can be given or taken while the section lives on, and the value passed
        // to its constructor would then be out of date.
        static_cast<PendingJoinRequestsSection*>(requests->body())->setCanBlock(mayBan);
        // The property marks that the badge is in place; without it each run would make another
        // one. It is set only when sources_.joins is there, so a run without it leaves the way
        // open for a later one.
        if (sources_.joins && !requests->property("badge").toBool()) {
            requests->setProperty("badge", true);
            requests->setTrailing(new PendingCountBadge(currentChat_.id, *sources_.joins, requests));
        }
        rows.append(requests);
    }
    // Asks the chat's own channel data and not the local `channel`, which is the answer of
    // shownAsChannel.
    if (mayRequests && !currentChat_.channel) {
        CollapsibleSection* invitations = collapsible(
            QStringLiteral("invitations"), Glyph::mail, texts.pendingInvitations(), &invitationsExpanded_,
            [&] { return new PendingInvitationsSection(currentChat_.id, refreshCounter_, people, column_); });
        // onApproved and onBlocked raise this number, so a section can tell a rebuild after such
        // an action, say from 3 to 4, from one that leaves it at 3.
        static_cast<PendingInvitationsSection*>(invitations->body())->setRefresh(refreshCounter_);
        rows.append(invitations);
    }
    if (mayBan) {
        CollapsibleSection* blocked = collapsible(
            QStringLiteral("blocked-users"), Glyph::block, texts.blockedUsers(), &blockedExpanded_,
            [&] { return new BlockedUsersSection(currentChat_.id, refreshCounter_, people, column_); });
        static_cast<BlockedUsersSection*>(blocked->body())->setRefresh(refreshCounter_);
        rows.append(blocked);
    }
    return rows;
}

// The counter and the flag are set before rebuild(), so that the rows made there already see them.
// Both loads run on afterwards; the owners' names ask for a further rebuild when they arrive.
void ChatSettingsContent::onApproved() {
    ++refreshCounter_;
    participantsExpanded_ = true;
    rebuild();
    async::detach(participants_->loadParticipants(), QStringLiteral("ChatSettingsParticipants"));
    async::detach(loadOwnerNames(), QStringLiteral("ChatSettingsOwnerNames"));
}

// Opens the blocked list so that the user just added can be seen there. The order matters as in
// onApproved, but nothing is loaded from here.
void ChatSettingsContent::onBlocked() {
    ++refreshCounter_;
    blockedExpanded_ = true;
    rebuild();
}

// Runs detached, so the page may be destroyed during the request. What is needed across the wait
// is copied into locals first, and members are reached only through `self` afterwards.
QCoro::Task<> ChatSettingsContent::loadOwnerNames() {
    const QPointer<ChatSettingsContent> self(this);
    ChatRepository* repository = sources_.list.repository;
    if (!repository) {
        co_return;
    }
    const QString chatId = currentChat_.id;
    try {
        QCoro::Task<QList<ChatParticipant>> asking = repository->getChatParticipantsFull(chatId);
        const QList<ChatParticipant> people = co_await std::move(asking);
        // Has to come right after the wait: from here on the code touches the page, which may no
        // longer exist.
        if (!self) {
            co_return;
        }
        const QString unknown = AppLocalizations::of(self).unknownUser();
        QHash<QString, QString> names;
        QHash<QString, std::optional<QString>> pictures;
        for (const ChatParticipant& person : people) {
            const QString name = person.username.trimmed();
            // " rook " becomes "rook", while a name of blanks alone or one that looks like a UUID
            // becomes the unknown-user text. Should a user id occur twice, the later entry wins.
            names.insert(person.userId, name.isEmpty() || looksLikeUuid(name) ? unknown : name);
            pictures.insert(person.userId, person.profilePicture);
        }
        // Both maps are replaced whole and only after the loop is done, so people missing from the
        // answer drop out, and a failed request leaves names and pictures matching each other.
        self->ownerNames_ = names;
        self->ownerPictures_ = pictures;
        self->scheduleRebuild();
    } catch (...) {
        // The names stay as they were.
    }
}

}  // namespace zt
