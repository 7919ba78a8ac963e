#include "features/chat_list/presentation/chat_list_screen.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "core/layout/content_box.h"
#include "core/services/chat_channels_open.h"
#include "core/services/chat_places_service.h"
#include "core/services/chat_service.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/painted_list.h"
#include "features/chat/domain/chat_channels.h"
#include "features/chat/domain/feature_switches.h"
#include "features/chat/presentation/bloc/chats_bloc.h"
#include "features/chat/presentation/pane/chat_pane_controller.h"
#include "features/chat_list/presentation/archived_chats.h"
#include "features/chat_list/presentation/chat_list_dates.h"
#include "features/chat_list/presentation/chat_list_requests.h"
#include "features/chat_list/presentation/chat_list_rows.h"
#include "features/world/world_services.h"
#include "l10n/app_localizations.h"
#include "l10n/localizations.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"

namespace zt {

namespace {
constexpr double kListMaxWidth = 720;
}  // namespace

ChatListScreen::ChatListScreen(ChatsBloc& chats, ChatListContext context, QWidget* parent)
    : QWidget(parent), chats_(chats), context_(std::move(context)) {
    setObjectName(QStringLiteral("chat-list-screen"));
    if (!context_.chats) {
        context_.chats = &chats_;
    }
    if (LocalizationScope::nearest(this)) {
        build();
    }
}

ChatListScreen::~ChatListScreen() {
    rows_.reset();
}

QCoro::Task<> ChatListScreen::reloadRequests() {
    const QPointer<ChatListScreen> self(this);
    if (context_.chatService) {
        std::optional<QList<QJsonObject>> rows;
        try {
            rows = co_await context_.chatService->getMyInvitations();
        } catch (...) {
        }
        if (!self) {
            co_return;
        }
        if (rows) {
            QList<ChatInvitation> invitations;
            for (const QJsonObject& row : *rows) {
                try {
                    invitations.append(ChatInvitation::fromJson(row));
                } catch (...) {
                    // A malformed invitation takes down only itself.
                }
            }
            invitations_ = invitations;
        }
    }
    if (context_.world) {
        std::optional<QList<QJsonObject>> rows;
        try {
            rows = co_await context_.world->getMyJoinRequests();
        } catch (...) {
        }
        if (!self) {
            co_return;
        }
        if (rows) {
            QList<JoinRequest> requests;
            QStringList pending;
            for (const QJsonObject& row : *rows) {
                try {
                    const JoinRequest request = JoinRequest::fromJson(row);
                    if (request.isPending()) {
                        requests.append(request);
                        if (!pending.contains(request.chatId)) {
                            pending.append(request.chatId);
                        }
                    }
                } catch (...) {
                }
            }
            joinRequests_ = requests;
            if (context_.joinRequests) {
                context_.joinRequests->syncPending(pending);
            }
        }
    }
    reshow();
}

void ChatListScreen::otherRowClicked(const QString& key, int part) {
    const QPointer<ChatListScreen> self(this);
    auto reload = [self] {
        if (self) {
            async::detach(self->reloadRequests(), QStringLiteral("ChatListRequests"));
            if (self->context_.chats) {
                self->context_.send(ChatRefreshRequested{});
            }
        }
    };
    if (key == ArchivedChatsEntry::kKey) {
        openArchivedChats(this, context_);
        return;
    }
    for (const ChatInvitation& invitation : invitations_) {
        if (InvitationListItem::keyFor(invitation.chatId) == key) {
            async::detach(InvitationListItem::respond(this, invitation, context_, reload),
                          QStringLiteral("ChatInvitation"));
            return;
        }
    }
    for (const JoinRequest& request : joinRequests_) {
        if (JoinRequestListItem::keyFor(request.chatId) == key && part == JoinRequestListItem::kCancelPart) {
            async::detach(withdrawals_->cancel(this, request.chatId, context_,
                                               [self] {
                                                   if (self) {
                                                       async::detach(self->reloadRequests(),
                                                                     QStringLiteral("ChatListRequests"));
                                                   }
                                               }),
                          QStringLiteral("JoinRequestCancel"));
            return;
        }
    }
}

bool ChatListScreen::event(QEvent* event) {
    // Tab pages are made before they are placed: the texts come with the place.
    if (!list_ && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) &&
        LocalizationScope::nearest(this)) {
        build();
    }
    return QWidget::event(event);
}

void ChatListScreen::build() {
    const ZtTokens tokens = zt(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* heading = new QLabel(AppLocalizations::of(this).chats(), this);
    heading->setObjectName(QStringLiteral("chat-list-heading"));
    heading->setTextFormat(Qt::PlainText);
    QFont f = heading->font();
    f.setPointSizeF(f.pointSizeF() * 1.5);
    f.setBold(true);
    heading->setFont(f);
    heading->setContentsMargins(16, 12, 16, 8);
    column->addWidget(new ContentBox(kListMaxWidth, heading, this));

    list_ = new PaintedList(context_.clockOrDefault(), this);
    list_->setObjectName(QStringLiteral("chat-list-rows"));
    rows_ = std::make_unique<ChatListRows>(list_, context_);
    list_->setDelegate(ArchivedChatsEntry::kKind, std::make_shared<ArchivedChatsEntryKind>());
    list_->setDelegate(InvitationListItem::kKind,
                       std::make_shared<InvitationListItemKind>(rows_->pictures()));
    list_->setDelegate(JoinRequestListItem::kKind,
                       std::make_shared<JoinRequestListItemKind>(rows_->pictures()));
    withdrawals_ = std::make_unique<JoinRequestWithdrawals>();
    connect(withdrawals_.get(), &JoinRequestWithdrawals::changed, this, [this] { reshow(); });
    connect(rows_.get(), &ChatListRows::otherRowClicked, this,
            [this](const QString& key, int part) { otherRowClicked(key, part); });
    connect(rows_.get(), &ChatListRows::settled, this, [this](const QString& chatId) {
        settling_.remove(chatId);
        if (rows_->channelsOpen().isOpen(chatId)) {
            rows_->channelsOpen().toggle(chatId);
        }
        reshow();
    });
    auto* box = new ContentBox(kListMaxWidth, list_, this);
    column->addWidget(box, 1);

    empty_ = new QLabel(AppLocalizations::of(this).chatsEmptyTitle(), this);
    empty_->setObjectName(QStringLiteral("chat-list-empty"));
    static_cast<QLabel*>(empty_)->setAlignment(Qt::AlignCenter);
    column->addWidget(empty_, 1);

    if (context_.places) {
        connect(context_.places, &ChatPlacesService::archivedIdsChanged, this, [this] { reshow(); });
        connect(context_.places, &ChatPlacesService::pinsChanged, this, [this] { reshow(); });
    }
    show(chats_.state());
    chats_.listen(this, [this](const ChatsState& state) { show(state); });
    async::detach(reloadRequests(), QStringLiteral("ChatListRequests"));
}

void ChatListScreen::reshow() {
    show(chats_.state());
}

void ChatListScreen::show(const ChatsState& state) {
    const QString userId = context_.currentUserId();
    QList<Chat> chats;
    for (const Chat& chat : state.chats) {
        if (chat.kind == ChatKind::direct) {
            continue;
        }
        if (context_.places && context_.places->isArchived(chat.id)) {
            continue;
        }
        chats.append(chat);
    }
    if (context_.places) {
        chats = ChatPlacesService::sortPinnedFirst(chats, context_.places->pins());
    }
    // Main chats with channels or threads to show become groups; pinned chats stay on their own.
    QSet<QString> standalone;
    if (context_.places) {
        for (auto it = context_.places->pins().cbegin(); it != context_.places->pins().cend(); ++it) {
            standalone.insert(it.key());
        }
    }
    const ChatChannels grouped = ChatChannels::of(chats, state.chats, standalone, userId);
    const qint64 nowMs = context_.clockOrDefault().monotonicMs();
    QHash<QString, bool> groups;
    QList<ChatListRows::Entry> entries;
    for (const Chat& chat : grouped.chats) {
        ChatListRows::Entry entry;
        entry.chat = chat;
        entry.isOwner = !userId.isEmpty() && chat.createdBy == userId;
        const QList<GroupEntry> family = grouped.entriesOf(chat.id);
        if (!family.isEmpty() || ChatChannels::isGroup(chat.id)) {
            entry.group = family;
            groups.insert(chat.id, rows_->channelsOpen().isOpen(chat.id));
        } else if (groupsShown_.contains(chat.id) && !settling_.contains(chat.id) &&
                   ChannelsSwitch::on().value() && !ChannelGroupMotion::reduced()) {
            // No longer a group: it folds and turns into its plain row once.
            settling_.insert(chat.id, GroupSettle{groupsShown_.value(chat.id), nowMs});
        }
        if (!entry.group && settling_.contains(chat.id)) {
            entry.settle = settling_.value(chat.id);
        }
        entries.append(entry);
    }
    groupsShown_ = groups;
    const AppLocalizations& texts = AppLocalizations::of(this);
    const QDateTime now = context_.now();
    QList<PaintedRow> leading;
    const QSet<QString> archivedIds = context_.places ? context_.places->archivedIds() : QSet<QString>();
    const qsizetype archived = archivedAmong(state.chats, archivedIds).size();
    if (archived > 0) {
        leading.append(ArchivedChatsEntry::row(int(archived), texts.chatsArchived()));
    }
    for (const ChatInvitation& invitation : invitations_) {
        InvitationListItemData data;
        data.invitation = invitation;
        data.date = formatInvitationDate(texts, invitation.createdAt, now);
        data.pendingLabel = texts.pendingInvite();
        data.invitedBy = texts.invitedBy(invitation.inviterUsername);
        leading.append(InvitationListItem::row(std::move(data)));
    }
    for (const JoinRequest& request : joinRequests_) {
        JoinRequestListItemData data;
        data.request = request;
        data.date = formatInvitationDate(texts, request.createdAt, now);
        data.pendingLabel = texts.worldRequestPending();
        data.cancelLabel = texts.worldCancelRequest();
        data.cancelling = withdrawals_ && withdrawals_->cancelling(request.chatId);
        leading.append(JoinRequestListItem::row(std::move(data)));
    }
    rows_->setLeading(leading);
    rows_->setEntries(entries);
    const bool any = !chats.isEmpty() || !leading.isEmpty();
    list_->setVisible(any);
    empty_->setVisible(!any);
}

}  // namespace zt
