// The Requests and Blocked sub-tabs of the friends screen (friends_screen.h).

#include <QCursor>
#include <QMenu>
#include <QVBoxLayout>

#include "core/services/app_icon_badge.h"
#include "core/utils/top_snackbar.h"
#include "core/utils/username_rules.h"
#include "core/widgets/painted_list.h"
#include "features/friends/data/family_links.h"
#include "features/friends/presentation/family_requests.h"
#include "features/friends/presentation/friend_rows.h"
#include "features/friends/presentation/friends_screen.h"
#include "features/friends/presentation/friends_views.h"
#include "features/friends/presentation/user_profile_modal.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "l10n/localizations.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

namespace {

// Finds the pending request from one user. The result is a copy, so it stays usable after the bloc
// replaces its lists; nullopt means the request has gone since the row was drawn.
std::optional<FriendRequest> requestOf(const QList<FriendRequest>& list, const QString& userId) {
    for (const FriendRequest& r : list) {
        if (r.userId == userId) {
            return r;
        }
    }
    return std::nullopt;
}

// The incoming family request of that id (the last, should the list hold it twice).
std::optional<FamilyRequest> incomingFamilyRequest(const FamilyLinksService& family,
                                                   const QString& requestId) {
    std::optional<FamilyRequest> request;
    for (const FamilyRequest& r : family.incoming()) {
        if (r.requestId == requestId) {
            request = r;
        }
    }
    return request;
}

// Adds one titled section to the rows: a label, then the cells packed into grid rows. An empty
// section adds nothing, so no label ever stands alone.
void appendSection(QList<PaintedRow>& rows, const QString& key, const QString& title,
                   const QList<FriendCell>& cells, int columns) {
    if (cells.isEmpty()) {
        return;
    }
    auto label = std::make_shared<FriendsLabelRow>();
    label->title = title;
    // Counts the people in the section, not the grid rows they are packed into.
    label->count = int(cells.size());
    rows.append({u"label-"_s + key, kFriendsLabelKind, label});
    for (const auto& grid : inGridRows(cells, columns)) {
        // A grid row borrows the key of its first cell, so the cell prefixes (family-request-,
        // received-, sent-, blocked-) also keep row keys of different sections apart.
        rows.append({grid->cells.first().key, kFriendsGridKind, grid});
    }
}

// The cell of the row under a click, by row index and column.
const FriendCell* cellAt(const PaintedListModel& model, qsizetype index, int column) {
    // The kind must be checked before dataAs, since label and text rows carry another data type. A
    // click on those rows gives null, which the callers take as nothing to do.
    if (index < 0 || index >= model.size() || model.at(index).kind != kFriendsGridKind) {
        return nullptr;
    }
    const auto& grid = dataAs<FriendsGridRow>(model.at(index));
    // A row may hold fewer cells than there are columns: column 1 of a row with one cell gives
    // null. The pointer leads into the model's own row data, so use it before the rows are
    // replaced.
    return column < grid.cells.size() ? &grid.cells[column] : nullptr;
}

}  // namespace

// ---- RequestsTab ----

RequestsTab::RequestsTab(FriendsBloc& bloc, PeopleServices services, PeoplePictures* pictures,
                         QWidget* parent)
    : QWidget(parent), bloc_(bloc), services_(std::move(services)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    page_ = new FriendsListPage(services_.clockOrDefault(), pictures, this);
    column->addWidget(page_);
    page_->setRefresh([this] { async::detach(refresh(), u"Requests"_s); });
    // The number of columns decides how cells are packed into rows, so a change of width that
    // alters it needs the rows built again.
    connect(page_, &FriendsListPage::columnsChanged, this, &RequestsTab::rebuild);
    connect(page_->list(), &PaintedList::rowClicked, this, [this](qsizetype index, int part, QPointF) {
        const FriendHit hit = FriendHit::of(part);
        if (const FriendCell* cell = cellAt(*page_->model(), index, hit.column)) {
            activate(cell->key, hit);
        }
    });
    // The bloc, the family service and the column count all lead to the same rebuild, which reads
    // everything afresh. No listener needs to know what changed.
    bloc_.listen(this, [this](const FriendsState&) { rebuild(); });
    if (services_.family) {
        connect(services_.family, &FamilyLinksService::changed, this, &RequestsTab::rebuild);
    }
    rebuild();
}

RequestsTab::~RequestsTab() = default;

// Starts both reloads. Only the family one is awaited; the friend requests come back through the
// bloc's state and the listener set up in the constructor.
QCoro::Task<void> RequestsTab::refresh() {
    bloc_.add(LoadRequests{});
    if (FamilyLinksService* family = services_.family) {
        try {
            co_await family->refreshIncoming();
        } catch (...) {
            // The family list stays as it was.
        }
    }
}

// Turns the bloc's requests and the family service's incoming list into rows, from nothing each
// time. Besides drawing, it clears notifications for family requests not seen before and keeps the
// highlight's timing.
void RequestsTab::rebuild() {
    const FriendsState& state = bloc_.state();
    const AppLocalizations& texts = AppLocalizations::of(this);
    const QList<FamilyRequest> family =
        services_.family ? services_.family->incoming() : QList<FamilyRequest>{};
    // The spinner shows only when there is nothing to list. A reload with rows already present
    // leaves them on screen instead of flashing a spinner.
    if (state.pendingReceived.isEmpty() && state.pendingSent.isEmpty() && family.isEmpty()) {
        if (state.status == FriendsStatus::loading) {
            page_->showSpinner();
            return;
        }
        auto* empty = followMadeText(new FriendsEmptyState(Glyph::mail, texts.noPendingRequests()),
                                     &AppLocalizations::noPendingRequests);
        empty->setObjectName(u"requests-empty"_s);
        page_->showEmpty(empty);
        return;
    }
    // The highlight's changes are timed on the list's clock, so the tint fades in and out.
    const std::optional<QString> highlighted =
        services_.family ? services_.family->highlighted() : std::nullopt;
    // The time is taken only when the highlighted id differs from the last one. Taking it on every
    // rebuild would restart the fade whenever unrelated state changed.
    if (highlighted != highlighted_) {
        highlightChangedMs_ = page_->list()->nowMs();
        highlighted_ = highlighted;
    }
    QList<FriendCell> familyCells;
    for (const FamilyRequest& r : family) {
        // Rebuilds are frequent, so cleared_ remembers the ids already handled and each request
        // asks for its clearing once in the life of this tab.
        if (!cleared_.contains(r.requestId)) {
            // A request seen in the list no longer waits as a notification.
            cleared_.insert(r.requestId);
            // A function supplied with the services takes the place of the built-in clearing
            // service below.
            if (services_.clearRequestNotifications) {
                services_.clearRequestNotifications(r.requestId);
            } else {
                static NotificationClearService clear;  // stateless; outlives every call it starts
                async::detach(clear.clearNotificationsForRequest(r.requestId), u"NotificationClear"_s);
            }
        }
        FriendCell cell;
        cell.key = u"family-request-"_s + r.requestId;
        // For family cells this field holds the request's id, not a user's. The busy, highlight
        // and click handling for these cells all work by request id.
        cell.userId = r.requestId;
        cell.family = true;
        cell.name = r.fromUsername;
        cell.subtitle = texts.familyRequestBody(r.fromUsername, r.fromCharacterName, r.toCharacterName);
        if (r.label && !r.label->isEmpty()) {
            cell.suggestion = texts.familyRequestSuggested(*r.label);
        }
        cell.fromCharacter = r.fromCharacterName;
        cell.toCharacter = r.toCharacterName;
        // While decline is waiting for its answer the id is in busy_, and both buttons are drawn
        // disabled.
        const bool busy = busy_.contains(r.requestId);
        // The position in this list is what a click reports as hit.action: 0 is add back, 1 is
        // decline. Reordering the buttons means changing activate too.
        cell.actions = {FriendButton{u"family-add-back-"_s + r.requestId, texts.familyRequestAddBack(),
                                     FriendButton::Style::filled, !busy},
                        FriendButton{u"family-decline-"_s + r.requestId, texts.familyRequestDecline(),
                                     FriendButton::Style::outlined, !busy}};
        cell.highlighted = highlighted_ == r.requestId;
        // Every family cell gets the same change time, not just the highlighted one, because the
        // cell that has just lost the highlight needs it to fade out.
        cell.highlightChangedMs = highlightChangedMs_;
        familyCells.append(cell);
    }
    QList<FriendCell> received;
    for (const FriendRequest& r : state.pendingReceived) {
        FriendCell cell;
        // The prefix tells activate which list to search, so one person's received and sent
        // entries can never be confused.
        cell.key = u"received-"_s + r.userId;
        cell.userId = r.userId;
        cell.nameplateUserId = cell.userId;
        cell.dressedAvatar = true;
        cell.name = sanitizeUsername(r.username, texts.unknownUser());
        cell.subtitle = texts.wantsToBeYourFriend();
        cell.picture = r.picture;
        // Here too the order matters: activate takes action 0 as accept and any other as decline.
        cell.actions = {FriendButton{u"accept"_s, texts.accept(), FriendButton::Style::filled, true},
                        FriendButton{u"decline"_s, texts.decline(), FriendButton::Style::outlined, true}};
        cell.menu = true;
        cell.tappable = true;
        received.append(cell);
    }
    QList<FriendCell> sent;
    for (const FriendRequest& r : state.pendingSent) {
        FriendCell cell;
        cell.key = u"sent-"_s + r.userId;
        cell.userId = r.userId;
        cell.nameplateUserId = cell.userId;
        cell.dressedAvatar = true;
        cell.name = sanitizeUsername(r.username, texts.unknownUser());
        // A createdAt below 1 counts as no date: 0 gives the plain pending text, while a real time
        // gives the sentence with the date.
        cell.subtitle =
            r.createdAt >= 1 ? texts.friendRequestSentOn(friendsDate(texts, r.createdAt)) : texts.pending();
        cell.picture = r.picture;
        cell.trailing = FriendButton{u"cancel"_s, texts.cancel(), FriendButton::Style::text, true};
        cell.tappable = true;
        sent.append(cell);
    }
    QList<PaintedRow> rows;
    const int columns = page_->columns();
    // The sections stand in this order on screen, and each one that has no cells drops out.
    appendSection(rows, u"family"_s, texts.familyRequests(), familyCells, columns);
    appendSection(rows, u"received"_s, texts.received(), received, columns);
    appendSection(rows, u"sent"_s, texts.sent(), sent, columns);
    page_->showRows(rows);
}

// Decides by the key's prefix what a click means, then looks the request up in the current state
// rather than trusting the drawn row. A request that has vanished meanwhile makes the click do
// nothing.
void RequestsTab::activate(const QString& key, const FriendHit& hit) {
    const FriendsState& state = bloc_.state();
    if (key.startsWith(u"family-request-"_s)) {
        const QString id = key.mid(QStringLiteral("family-request-").size());
        if (hit.part == FriendHit::Part::action) {
            async::detach(hit.action == 0 ? addBack(id) : decline(id), u"Family"_s);
        }
        // Family cells react to their two buttons only; a click elsewhere on the card ends here.
        return;
    }
    if (key.startsWith(u"received-"_s)) {
        // Nine is the length of "received-", so "received-42" gives "42". Changing the prefix in
        // rebuild means changing this number.
        const std::optional<FriendRequest> r = requestOf(state.pendingReceived, key.mid(9));
        if (!r) {
            return;
        }
        if (hit.part == FriendHit::Part::action) {
            if (hit.action == 0) {
                bloc_.add(AcceptFriendRequest{r->userId});
            } else {
                bloc_.add(RejectFriendRequest{r->userId});
            }
        } else if (hit.part == FriendHit::Part::menu) {
            const AppLocalizations& texts = AppLocalizations::of(this);
            auto* menu = new QMenu(this);
            // popup returns at once and nobody keeps the menu, so it has to delete itself when it
            // closes.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->setObjectName(u"received-menu-"_s + r->userId);
            // The action runs after this function has returned, so the lambda needs its own copy
            // of the id; r is gone by then.
            const QString id = r->userId;
            // Blocking from a received request asks nothing first.
            followMadeText(menu->addAction(texts.block(), this, [this, id] { bloc_.add(BlockUser{id}); }),
                           &AppLocalizations::block);
            menu->popup(QCursor::pos());
        } else if (hit.part == FriendHit::Part::card) {
            async::detach(showUserProfile(this, r->username, r->picture, r->userId), u"Requests"_s);
        }
        return;
    }
    if (key.startsWith(u"sent-"_s)) {
        // Five is the length of "sent-", so "sent-42" gives "42".
        const std::optional<FriendRequest> r = requestOf(state.pendingSent, key.mid(5));
        if (!r) {
            return;
        }
        if (hit.part == FriendHit::Part::trailing) {
            bloc_.add(CancelFriendRequest{r->userId});
        } else if (hit.part == FriendHit::Part::card) {
            async::detach(showUserProfile(this, r->username, r->picture, r->userId), u"Requests"_s);
        }
    }
}

// Declines one family request and keeps its buttons disabled until the service answers. The id is
// taken by value because the coroutine outlives the click that started it.
QCoro::Task<void> RequestsTab::decline(QString requestId) {
    FamilyLinksService* family = services_.family;
    // A second decline of the same request ends here while the first is still under way.
    if (!family || busy_.contains(requestId)) {
        co_return;
    }
    // Copied before the wait, since the incoming list may change meanwhile and the failure message
    // still needs the character's name.
    const std::optional<FamilyRequest> request = incomingFamilyRequest(*family, requestId);
    if (!request) {
        co_return;
    }
    // The tab may be destroyed during the wait. From there on members are touched only after this
    // pointer has been checked.
    QPointer<RequestsTab> self(this);
    busy_.insert(requestId);
    rebuild();
    try {
        co_await family->decline(*request);
    } catch (...) {
        if (self) {
            showTopErrorSnackBar(self,
                                 familyFailureMessage(AppLocalizations::of(self), std::current_exception(),
                                                      request->toCharacterName));
        }
    }
    // Reached after success and failure alike. Leaving the id in busy_ would keep the buttons
    // disabled for a request that is still listed after a failed decline.
    if (self) {
        busy_.remove(requestId);
        rebuild();
    }
}

// Opens the add-back sheet for one family request and confirms with a snack bar if it was
// accepted. A request no longer in the incoming list opens nothing.
QCoro::Task<void> RequestsTab::addBack(QString requestId) {
    FamilyLinksService* family = services_.family;
    if (!family) {
        co_return;
    }
    const std::optional<FamilyRequest> request = incomingFamilyRequest(*family, requestId);
    if (!request) {
        co_return;
    }
    QPointer<RequestsTab> self(this);
    const std::optional<bool> accepted = co_await showFamilyAddBackSheet(this, *request, family, services_);
    // A sheet closed without an answer gives nullopt, which counts as not accepted and stays
    // silent.
    if (self && accepted.value_or(false)) {
        showTopSnackBar(self, AppLocalizations::of(self).familyAddedBack(request->fromCharacterName,
                                                                         request->toCharacterName));
    }
}

// ---- BlockedListTab ----

BlockedListTab::BlockedListTab(FriendsBloc& bloc, PeopleServices services, PeoplePictures* pictures,
                               QWidget* parent)
    : QWidget(parent), bloc_(bloc), services_(std::move(services)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    page_ = new FriendsListPage(services_.clockOrDefault(), pictures, this);
    column->addWidget(page_);
    page_->setRefresh([this] { bloc_.add(LoadBlocked{}); });
    connect(page_, &FriendsListPage::columnsChanged, this, &BlockedListTab::rebuild);
    connect(page_->list(), &PaintedList::rowClicked, this, [this](qsizetype index, int part, QPointF) {
        const FriendHit hit = FriendHit::of(part);
        if (const FriendCell* cell = cellAt(*page_->model(), index, hit.column)) {
            // This tab has one kind of cell, so the plain user id is enough and no key prefix
            // needs to be parsed.
            activate(cell->userId, hit);
        }
    });
    bloc_.listen(this, [this](const FriendsState&) { rebuild(); });
    rebuild();
}

// Builds the blocked list from the bloc's state: a hint row first, then the people in grid rows.
// As in the requests tab, the spinner appears only while there is nothing to show.
void BlockedListTab::rebuild() {
    const FriendsState& state = bloc_.state();
    const AppLocalizations& texts = AppLocalizations::of(this);
    if (state.blocked.isEmpty()) {
        if (state.status == FriendsStatus::loading) {
            page_->showSpinner();
            return;
        }
        auto* empty = followMadeText(
            followMadeText(
                new FriendsEmptyState(Glyph::block, texts.noBlockedUsers(), texts.blockedFriendsHint()),
                &AppLocalizations::noBlockedUsers),
            &AppLocalizations::blockedFriendsHint);
        empty->setObjectName(u"blocked-empty"_s);
        page_->showEmpty(empty);
        return;
    }
    QList<PaintedRow> rows;
    auto hint = std::make_shared<FriendsTextRow>();
    hint->text = texts.blockedFriendsHint();
    hint->height = 40;
    rows.append({u"blocked-hint"_s, kFriendsTextKind, hint});
    QList<FriendCell> cells;
    for (const Friend& f : state.blocked) {
        FriendCell cell;
        cell.key = u"blocked-"_s + f.userId;
        cell.userId = f.userId;
        cell.name = sanitizeUsername(f.username, texts.unknownUser());
        // A time below 1 means the date is unknown, and the cell then has no subtitle.
        if (f.since >= 1) {
            cell.subtitle = texts.blockedOn(friendsDate(texts, f.since));
        }
        cell.picture = f.picture;
        cell.trailing = FriendButton{u"unblock"_s, texts.unblock(), FriendButton::Style::outlined, true};
        cells.append(cell);
    }
    for (const auto& grid : inGridRows(cells, page_->columns())) {
        rows.append({grid->cells.first().key, kFriendsGridKind, grid});
    }
    page_->showRows(rows);
}

// Only the unblock button reacts; clicks on the rest of the card are ignored.
void BlockedListTab::activate(const QString& userId, const FriendHit& hit) {
    if (hit.part != FriendHit::Part::trailing) {
        return;
    }
    QString username;
    // The name is looked up for the question's wording only. The unblocking itself goes by id.
    for (const Friend& f : bloc_.state().blocked) {
        if (f.userId == userId) {
            username = f.username;
        }
    }
    // The lambda captures nothing and takes all it needs as parameters. Parameters are copied into
    // the coroutine's frame, whereas captures would die with the lambda object when activate
    // returns, while the question is still open.
    auto ask = [](QPointer<BlockedListTab> tab, QString id, QString name) -> QCoro::Task<void> {
        const AppLocalizations& texts = AppLocalizations::of(tab);
        const bool yes =
            co_await confirmFriendsAction(tab, texts.unblockUser(), texts.unblockUserConfirmation(name),
                                          texts.unblock(), ConfirmTone::plain);
        // The tab may have been closed while the question was open, so both the answer and the tab
        // are checked before the bloc is used.
        if (yes && tab) {
            tab->bloc_.add(UnblockUser{id});
        }
    };
    async::detach(ask(this, userId, username), u"Blocked"_s);
}

}  // namespace zt
