/*
 * Builds the panel where the people of a main chat are added to or removed from one of its
 * channels. A load fetches both chats: the main chat gives the rows, the channel gives who is in
 * and who is blocked. Button presses go through one coroutine, which marks the person busy, calls
 * the service and updates the id sets. The widgets below the search field hold no state of their
 * own: whatever changes the sets, the query or the failure flag calls `rebuild()`, which makes
 * them anew. After each wait the code checks that the panel still exists and is shown before it
 * touches members.
 */
#include "features/chat/presentation/channels/channel_members_sheet.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/analytics/analytics.h"
#include "core/images/instant_image.h"
#include "core/layout/window_class.h"
#include "core/navigation/overlays.h"
#include "core/services/chat_service.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/display_text.h"
#include "core/utils/top_snackbar.h"
#include "core/utils/username_rules.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/dressed_views.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/search_field.h"
#include "core/widgets/theme_follow.h"
#include "features/chat/data/services/incoming_join_requests_service.h"
#include "features/chat/presentation/channels/channel_tiles.h"
#include "features/chat/presentation/channels/channels_sheet.h"
#include "features/chat/presentation/widgets/participants_search.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// Below this available height the sheet is compact.
constexpr int kCompactHeight = 420;

// Gives null instead of asking the registry for a type that was never registered, so the panel can
// be built without its services. Users of the pointer must test it.
template <typename T>
T* registered() {
    locator::Locator& registry = locator::locator();
    return registry.isRegistered<T>() ? &registry.get<T>() : nullptr;
}

QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(alpha);
    return c;
}

}  // namespace

// Reads the people who count as present in a chat row. Entries that are not objects or have no
// string `user_id` are skipped, and so are inactive people and spectators. A missing or malformed
// `participants` gives an empty list, not an error.
QList<ChatParticipant> channelPeopleOf(const QJsonObject& chatRow) {
    QList<ChatParticipant> people;
    const QJsonValue list = chatRow.value("participants"_L1);
    if (!list.isArray()) {
        return people;
    }
    for (const QJsonValue& v : list.toArray()) {
        if (!v.isObject() || !v.toObject().value("user_id"_L1).isString()) {
            continue;
        }
        const ChatParticipant p = ChatParticipant::fromJson(v.toObject());
        if (p.isActive && p.role != "spectator"_L1) {
            people.append(p);
        }
    }
    return people;
}

// A service passed in wins over the registered one; either may still end up null. The title and
// the search field must exist before the first `rebuild()`, which sets the visibility of the
// search field. The constructor does not wait for the load: the panel is usable at once and fills
// in later.
ChannelMembersPanel::ChannelMembersPanel(ChannelMembersParams params, ChatService* service,
                                         IncomingJoinRequestsService* requests, QWidget* parent)
    : QWidget(parent),
      params_(std::move(params)),
      service_(service ? service : registered<ChatService>()),
      requests_(requests ? requests : registered<IncomingJoinRequestsService>()) {
    setObjectName(u"channel-members"_s);
    const AppLocalizations& texts = AppLocalizations::of(parent);
    const ZtTokens tokens = zt(parent);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(16, 8, 16, 12);
    column_->setSpacing(8);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title =
        followMadeText(new ClampedText(texts.channelMembersEdit(), 4, 18, QFont::Bold, std::nullopt, this),
                       &AppLocalizations::channelMembersEdit);
    title->setObjectName(u"channel-members-title"_s);
    title_ = title;
    titles->addWidget(title);
    auto* name = new ChannelNameLine(params_.channelName, params_.asks, false, 12,
                                     withAlpha(tokens.colors.ink, 0.6), u"channel-members-name-text"_s, this);
    name->setObjectName(u"channel-members-name"_s);
    titles->addWidget(name);
    header->addLayout(titles, 1);
    // Decided once, when the panel is made: a later change of the window's width neither adds nor
    // removes the button.
    if (isWideLayout(parent)) {
        auto* close = new QToolButton(this);
        close->setObjectName(u"channel-members-close"_s);
        setThemedIcon(close, Glyph::clear, &ThemeColors::ink, 22);
        close->setAutoRaise(true);
        followToolTip(close, &AppLocalizations::close);
        connect(close, &QToolButton::clicked, this, [this] { closeRoute(this); });
        header->addWidget(close, 0, Qt::AlignTop);
    }
    column_->addLayout(header);

    search_ = followMadeText(new SearchField(texts.channelMembersSearch(), QMargins(0, 4, 0, 4), this),
                             &AppLocalizations::channelMembersSearch);
    followPlaceholder(search_->lineEdit(), &AppLocalizations::channelMembersSearch);
    search_->setObjectName(u"channel-members-search"_s);
    search_->setOnChanged([this](const QString& text) { setQuery(text); });
    // Until the people are known there is nothing to search; `rebuild()` shows the field once
    // there is someone besides the owner.
    search_->hide();
    column_->addWidget(search_);
    rebuild();
    async::detach(load(), u"ChannelMembersLoad"_s);
}

// A panel outside any route counts as shown. The coroutines ask this after a wait, so a late
// answer changes nothing on a panel whose route is no longer active.
bool ChannelMembersPanel::shown() const {
    const Route* route = Route::of(this);
    return route == nullptr || route->isActive();
}

// Searches the people of the main chat, so an id that is not among them, or a list not loaded yet,
// gives the text for an unknown user.
QString ChannelMembersPanel::nameOf(const QString& userId) const {
    const AppLocalizations& texts = AppLocalizations::of(this);
    if (members_) {
        for (const ChatParticipant& p : *members_) {
            if (p.userId == userId) {
                return sanitizeUsername(p.username, texts.unknownUser());
            }
        }
    }
    return texts.unknownUser();
}

// Decides whether searching makes sense and whether the note about no other participants appears.
// It is false until the first load succeeds.
bool ChannelMembersPanel::anyoneButOwner() const {
    if (!members_) {
        return false;
    }
    for (const ChatParticipant& p : *members_) {
        if (p.userId != params_.ownerId) {
            return true;
        }
    }
    return false;
}

// The text is kept as typed and trimmed only when the list is built, so adding a space rebuilds
// the list but matches the same names.
void ChannelMembersPanel::setQuery(const QString& text) {
    if (text == query_) {
        return;
    }
    query_ = text;
    rebuild();  // the list starts again from its top
}

QStringList ChannelMembersPanel::shownIds() const {
    return shown_;
}

int ChannelMembersPanel::availableHeight() const {
    // The surface caps the panel (a share of the window for the sheet, a fixed height for the
    // dialog), and the window caps the surface.
    int available = window()->height();
    for (const QWidget* w = parentWidget(); w != nullptr && w != window(); w = w->parentWidget()) {
        // QWIDGETSIZE_MAX is Qt's value for no maximum, so only ancestors with a real cap count.
        // In a window 900 high with ancestors capped at 700 and 600, the result is 600.
        if (w->maximumHeight() < QWIDGETSIZE_MAX) {
            available = std::min(available, w->maximumHeight());
        }
    }
    return available;
}

// Switches the title's line limit and the bottom margin together. At a height of 419 the title
// gets 2 lines and the margin is 4; at 420 it gets 4 lines and 12.
void ChannelMembersPanel::followAvailableHeight() {
    const bool compact = availableHeight() < kCompactHeight;
    // Both changes below can resize the panel and so lead back here through `resizeEvent`;
    // returning when nothing differs ends that loop. The title's own limit is compared too, so a
    // title that does not yet match the mode is still corrected.
    if (compact == compact_ && title_->maxLines() == (compact ? 2 : 4)) {
        return;
    }
    compact_ = compact;
    title_->setMaxLines(compact ? 2 : 4);
    const QMargins margins = column_->contentsMargins();
    column_->setContentsMargins(margins.left(), margins.top(), margins.right(), compact ? 4 : 12);
}

void ChannelMembersPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The panel can be shown in another window than before. The filter moves along, so only the
    // current window is watched and the old one no longer calls in.
    if (window_ != window()) {
        if (window_) {
            window_->removeEventFilter(this);
        }
        window_ = window();
        window_->installEventFilter(this);
    }
    followAvailableHeight();
}

void ChannelMembersPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    followAvailableHeight();
}

bool ChannelMembersPanel::eventFilter(QObject* watched, QEvent* event) {
    // The window can change height without the panel being resized, so `resizeEvent` alone would
    // miss it. The event is only observed and goes on to its normal handling.
    if (watched == window_.data() && event->type() == QEvent::Resize) {
        followAvailableHeight();
    }
    return QWidget::eventFilter(watched, event);
}

QSize ChannelMembersPanel::sizeHint() const {
    QSize hint = QWidget::sizeHint();
    hint.setWidth(std::max(hint.width(), 360));
    return hint;
}

// Fetches both chats and replaces the people, members and blocked ids together. A quiet load shows
// no spinner or error state and leaves the present list in place when it fails; it serves to
// refresh the list after a failed change. The default load clears an earlier failure first.
QCoro::Task<void> ChannelMembersPanel::load(bool quiet) {
    const QPointer<ChannelMembersPanel> self(this);
    if (!quiet) {
        failed_ = false;
        rebuild();
    }
    std::optional<QJsonObject> main;
    std::optional<QJsonObject> channel;
    if (service_) {
        // Both at the same time.
        QCoro::Task<QJsonObject> mainTask = service_->getChat(params_.parentId);
        // QCoro tasks start running when they are called, so the second request is already under
        // way before the first is awaited. Each wait has its own try block, so a failure of the
        // first still lets the second be collected.
        QCoro::Task<QJsonObject> channelTask = service_->getChat(params_.channelId);
        try {
            main = co_await std::move(mainTask);
        } catch (...) {
        }
        try {
            channel = co_await std::move(channelTask);
        } catch (...) {
        }
    }
    // The panel may have been destroyed during the waits, so `self` has to be tested before
    // `shown()`, which reads the panel.
    if (!self || !shown()) {
        co_return;
    }
    // One answer is not enough: without the channel row everyone would appear as not in it, and
    // without the main chat there would be no rows.
    if (!main || !channel) {
        if (!quiet) {
            failed_ = true;
            rebuild();
        }
        co_return;
    }
    // People of the main chat make up the rows, including those outside the channel. `memberIds_`
    // below comes from the channel row instead, and decides what each row offers.
    members_ = participantsInOrder(channelPeopleOf(*main), params_.ownerId);
    memberIds_.clear();
    for (const ChatParticipant& p : channelPeopleOf(*channel)) {
        memberIds_.insert(p.userId);
    }
    blockedIds_.clear();
    const QJsonValue blocked = channel->value("blocked_users"_L1);
    if (blocked.isArray()) {
        for (const QJsonValue& v : blocked.toArray()) {
            if (v.isString()) {
                blockedIds_.insert(v.toString());
            }
        }
    }
    rebuild();
    // Reported after every successful load, also when the number is the same as before. The count
    // is of the channel's active non-spectators, the owner included if the channel lists them.
    if (params_.onChanged) {
        params_.onChanged(int(memberIds_.size()));
    }
}

QCoro::Task<void> ChannelMembersPanel::add(QString userId) {
    co_await change(userId, true);
}

QCoro::Task<void> ChannelMembersPanel::removeMember(QString userId) {
    co_await change(userId, false);
}

// Shared path of adding and removing. Only one change per person runs at a time, and a second
// press meanwhile does nothing; changes for different people may overlap. A success edits
// `memberIds_` locally without fetching again, while a failure reloads to learn the real state.
QCoro::Task<void> ChannelMembersPanel::change(QString userId, bool adding) {
    const QPointer<ChannelMembersPanel> self(this);
    if (busy_.contains(userId)) {
        co_return;
    }
    busy_.insert(userId);
    rebuild();
    // Taken before any wait, because the reload after a failure can replace `members_`. If the
    // person has left the main chat by then, the error would otherwise name an unknown user.
    const QString name = nameOf(userId);
    bool ok = false;
    std::optional<int> status;
    try {
        if (!service_) {
            // A missing service takes the same way as a failed call: `ok` stays false and `status`
            // stays empty, which leads to the general error text.
            throw std::runtime_error("No chat service");
        }
        if (adding) {
            co_await service_->addChannelMember(params_.parentId, params_.channelId, userId);
        } else {
            co_await service_->kickParticipant(params_.channelId, userId);
        }
        ok = true;
    } catch (const ChannelException& e) {
        // Only this exception carries a status. After any other one `status` is empty and equals
        // neither 400 nor 403 below.
        status = e.status();
    } catch (...) {
    }
    if (!self || !shown()) {
        co_return;
    }
    if (ok) {
        if (adding) {
            memberIds_.insert(userId);
            Analytics::channelMemberAdded();
        } else {
            memberIds_.remove(userId);
            Analytics::channelMemberRemoved();
        }
        if (params_.onChanged) {
            params_.onChanged(int(memberIds_.size()));
        }
        if (adding && requests_) {
            // The person's pending request for this channel is answered by the add.
            for (const JoinRequest& r : requests_->requests()) {
                if (r.chatId == params_.channelId && r.invitedUserId == userId) {
                    async::detach(requests_->refresh(), u"ChannelJoinRequests"_s);
                    break;
                }
            }
        }
    } else {
        // The reload must come before the text is chosen, since it refreshes `blockedIds_`. For
        // instance, a 403 for someone blocked after the panel opened finds them in the new set and
        // gets the blocked text; a 403 for anyone else gets the general one.
        co_await load(true);
        // The reload is another wait, so the earlier check no longer holds.
        if (!self || !shown()) {
            co_return;
        }
        const AppLocalizations& texts = AppLocalizations::of(this);
        QString text;
        if (!adding) {
            text = texts.channelMemberRemoveFailed(name);
        } else if (status == 400) {
            text = texts.channelMemberNotInChat(name);
        } else if (status == 403 && blockedIds_.contains(userId)) {
            text = texts.channelMemberBlockedHere(name);
        } else {
            text = texts.channelMemberAddFailed(name);
        }
        showTopErrorSnackBar(this, text);
    }
    // Cleared last, so the rebuild inside the reload still draws this person's button as busy; the
    // next rebuild frees it.
    busy_.remove(userId);
    rebuild();
}

// Replaces everything below the search field from the current state: spinner, failure with a retry
// button, or the list. Keeping the search field outside the body lets typing go on while the rows
// are replaced.
void ChannelMembersPanel::rebuild() {
    const AppLocalizations& texts = AppLocalizations::of(this);
    const ZtTokens tokens = zt(this);
    if (body_) {
        body_->hide();
        // Deletion has to wait for the event loop: the retry button inside the old body can be the
        // one whose click led here. Hiding it first keeps the old and new bodies from showing
        // together.
        body_->deleteLater();
    }
    shown_.clear();
    body_ = new QWidget(this);
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    search_->setVisible(anyoneButOwner());

    if (!members_) {
        auto* state = new QVBoxLayout;
        state->setContentsMargins(0, 32, 0, 32);
        state->setAlignment(Qt::AlignCenter);
        // Reached only while no load has ever succeeded, because `members_` is not reset by a
        // later failure.
        if (failed_) {
            auto* text = new QLabel(body_);
            followText(text, &AppLocalizations::somethingWentWrong);
            text->setTextFormat(Qt::PlainText);
            text->setAlignment(Qt::AlignCenter);
            state->addWidget(text);
            auto* retry = new QPushButton(body_);
            followText(retry, &AppLocalizations::retry);
            retry->setObjectName(u"channel-members-retry"_s);
            connect(retry, &QPushButton::clicked, this,
                    [this] { async::detach(load(), u"ChannelMembersLoad"_s); });
            state->addWidget(retry, 0, Qt::AlignCenter);
        } else {
            state->addWidget(new ProgressSpinner(24, 2.5, tokens.colors.primary, body_), 0, Qt::AlignCenter);
        }
        column->addLayout(state);
        column_->addWidget(body_);
        Q_EMIT rebuilt();
        return;
    }

    const QString query = query_.trimmed();
    // The query counts only while the search field can be shown. If the owner is the only one
    // left, an old query must not hide their row with no field to clear it.
    const bool filtering = !query.isEmpty() && anyoneButOwner();
    QList<ChatParticipant> rows;
    for (const ChatParticipant& p : *members_) {
        const QString display = sanitizeUsername(p.username, texts.unknownUser());
        if (!filtering || matchesSearch(display, query, true)) {
            rows.append(p);
        }
    }
    auto* scroll = new QScrollArea(body_);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget(scroll);
    auto* rowsColumn = new QVBoxLayout(list);
    rowsColumn->setContentsMargins(0, 0, 0, 0);
    rowsColumn->setSpacing(4);
    if (rows.isEmpty()) {
        list->setObjectName(u"channel-members-no-match-list"_s);
        auto* none = new QLabel(list);
        followText(none, [a = query](const AppLocalizations& t) { return t.channelMembersNoMatch(a); });
        none->setObjectName(u"channel-members-no-match"_s);
        none->setTextFormat(Qt::PlainText);
        none->setWordWrap(true);
        none->setAlignment(Qt::AlignCenter);
        rowsColumn->addWidget(none);
    } else {
        list->setObjectName(u"channel-members-list"_s);
        for (const ChatParticipant& p : rows) {
            // Records the ids in the order of the rows, after filtering; `shownIds()` returns
            // this.
            shown_.append(p.userId);
            const QString display = sanitizeUsername(p.username, texts.unknownUser());
            auto* row = new QWidget(list);
            row->setObjectName(u"channel-member-"_s + p.userId);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 6, 0, 6);
            line->setSpacing(12);
            // The member as everyone sees them: their picture in the border and effect they wear.
            auto* avatar =
                new DressedUserAvatar(p.userId, display, p.profilePicture, AvatarSize::medium, true, row);
            avatar->setObjectName(u"channel-member-avatar-"_s + p.userId);
            line->addWidget(avatar, 0, Qt::AlignVCenter);
            auto* names = new QVBoxLayout;
            names->setSpacing(2);
            auto* nameText = new ClampedText(display, 1, 15, QFont::DemiBold, std::nullopt, row);
            nameText->setObjectName(u"channel-member-name-"_s + p.userId);
            names->addWidget(nameText);
            QString statusText;
            QColor statusColour;
            QWidget* control = nullptr;
            const bool owner = p.userId == params_.ownerId;
            const bool in = memberIds_.contains(p.userId);
            const bool busy = busy_.contains(p.userId);
            // The button callbacks keep this copy, as they outlive the loop and the local `rows`
            // that `p` refers to.
            const QString id = p.userId;
            // The order of the cases matters. The owner comes first and gets a lock, so they can
            // never be removed here. Someone both in the channel and blocked counts as in and can
            // be removed. Someone blocked and not in gets a status but no button.
            if (owner) {
                statusText = texts.channelMemberOwner();
                statusColour = tokens.colors.primary;
                control = new GlyphIcon(Glyph::lock, 20, withAlpha(tokens.colors.ink, 0.6), row);
                control->setObjectName(u"channel-member-locked-"_s + id);
            } else if (in) {
                statusText = texts.channelMemberIn();
                statusColour = tokens.colors.primary;
                control = followMadeText(
                    new ChannelActionButton(
                        texts.remove(),
                        [this, id] { async::detach(removeMember(id), u"ChannelMemberRemove"_s); }, true, busy,
                        row),
                    &AppLocalizations::remove);
                control->setObjectName(u"channel-member-remove-"_s + id);
            } else if (blockedIds_.contains(p.userId)) {
                statusText = texts.channelMemberBlocked();
                statusColour = tokens.colors.danger;
            } else {
                statusText = texts.channelMemberNotIn();
                statusColour = withAlpha(tokens.colors.ink, 0.6);
                control = followMadeText(
                    new ChannelActionButton(
                        texts.add(), [this, id] { async::detach(add(id), u"ChannelMemberAdd"_s); }, false,
                        busy, row),
                    &AppLocalizations::add);
                control->setObjectName(u"channel-member-add-"_s + id);
            }
            auto* statusLine = new QHBoxLayout;
            statusLine->setSpacing(4);
            if (in && !owner) {
                statusLine->addWidget(new GlyphIcon(Glyph::check, 14, statusColour, row));
            }
            auto* status = new ClampedText(statusText, 2, 12, QFont::Normal, statusColour, row);
            status->setObjectName(u"channel-member-status-"_s + id);
            statusLine->addWidget(status, 1);
            names->addLayout(statusLine);
            line->addLayout(names, 1);
            if (control) {
                line->addWidget(control);
            }
            rowsColumn->addWidget(row);
        }
        // Rows exist but none is of another person, so the note stands below the owner's own row.
        if (!anyoneButOwner()) {
            auto* empty = new QLabel(list);
            followText(empty, &AppLocalizations::noOtherParticipants);
            empty->setObjectName(u"channel-members-empty"_s);
            empty->setTextFormat(Qt::PlainText);
            empty->setWordWrap(true);
            rowsColumn->addWidget(empty);
        }
    }
    // Takes up the spare height, so a few rows stay at the top of a taller area instead of
    // spreading out.
    rowsColumn->addStretch(1);
    scroll->setWidget(list);
    // Never shorter than it has been while open, so filtering does not make the sheet jump.
    tallest_ = std::max(tallest_, std::min(list->sizeHint().height(), 480));
    // `tallest_` only grows and stops at 480. A list 700 high asks for 480; when a search cuts it
    // to 120, the minimum stays 480.
    scroll->setMinimumHeight(tallest_);
    column->addWidget(scroll, 1);
    column_->addWidget(body_, 1);
    updateGeometry();
    Q_EMIT rebuilt();
}

// The arguments are taken by value because the coroutine outlives the call that started it, and
// the caller's strings may be gone by then.
QCoro::Task<void> showChannelMembersSheet(QWidget* context, QString parentId, QString channelId,
                                          QString channelName, bool asks, QString ownerId,
                                          std::function<void(int count)> onChanged) {
    QPointer<QWidget> guard(context);
    ChannelMembersParams params{parentId, channelId, channelName, asks, ownerId, std::move(onChanged)};
    async::SharedResult<QVariant> closed = showChannelsSurface(
        context,
        [guard, params]() -> QWidget* {
            // The two null services make the panel use the registered ones. `guard` becomes null
            // if the context is destroyed before the panel is made, which avoids a dangling
            // pointer.
            return new ChannelMembersPanel(params, nullptr, nullptr, guard.data());
        },
        true);
    co_await closed;
}

}  // namespace zt
