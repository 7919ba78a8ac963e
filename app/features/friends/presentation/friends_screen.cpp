/*
 * Draws the friends screen: three tabs over a stack of pages, a floating button for adding a
 * friend, and a yes/no dialog that awaits its answer. The pages share one state holder owned by
 * the screen; a confirmed choice becomes an event for it, and the friends tab redraws from the
 * states it emits. Nothing is built until the screen stands under a localization scope, and from
 * then on a set `bloc_` means built. The first load starts last, after the listeners are in place.
 * The requests badge has two sources, the holder and the family service, and follows both.
 */
#include "features/friends/presentation/friends_screen.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>

#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/layout/window_class.h"
#include "core/navigation/navigator_utils.h"
#include "core/navigation/overlays.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/display_text.h"
#include "core/utils/username_rules.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/menu_glyph.h"
#include "core/widgets/notice_badge.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/search_field.h"
#include "core/widgets/theme_follow.h"
#include "features/chat/presentation/direct/open_direct_message.h"
#include "features/friends/data/family_links.h"
#include "features/friends/presentation/add_friend_screen.h"
#include "features/friends/presentation/friend_rows.h"
#include "features/friends/presentation/friends_views.h"
#include "features/friends/presentation/people_pictures.h"
#include "features/friends/presentation/user_profile_modal.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "l10n/localizations.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

// Gives true only when the confirm button closed the dialog. An answer without a value becomes
// false in `toBool`, so it counts as no. The strings are taken by value because the coroutine
// waits for the user and may outlive the caller's own.
QCoro::Task<bool> confirmFriendsAction(QWidget* context, QString title, QString text, QString confirm,
                                       ConfirmTone tone, QString confirmKey) {
    const AppLocalizations& texts = AppLocalizations::of(context);
    const QString cancel = texts.cancel();
    const async::SharedResult<QVariant> answer = showAppDialog(context, [=] {
        auto* dialog = new AppAlertDialog;
        dialog->setTitle(title);
        auto* body = new QLabel(text);
        // The text can hold a username, which must be shown as written and not read as markup.
        body->setTextFormat(Qt::PlainText);
        body->setWordWrap(true);
        dialog->setContent(body);
        dialog->addAction(cancel, AppAlertDialog::Action::text, [dialog] { closeRoute(dialog, false); });
        QPushButton* yes = dialog->addAction(confirm, AppAlertDialog::Action::filled,
                                             [dialog] { closeRoute(dialog, true); });
        yes->setObjectName(confirmKey);
        switch (tone) {
            case ConfirmTone::plain:
                break;
            case ConfirmTone::danger:
                followRole(yes, QPalette::Button, zt(dialog).colors.danger);
                break;
            case ConfirmTone::warning:
                followRole(yes, QPalette::Button, zt(dialog).colors.warning);
                break;
        }
        return dialog;
    });
    const QVariant result = co_await answer;
    co_return result.toBool();
}

// ---- FriendsListTab ----

FriendsListTab::FriendsListTab(FriendsBloc& bloc, PeopleServices services, PeoplePictures* pictures,
                               std::function<void()> openAddFriend, QWidget* parent)
    : QWidget(parent), bloc_(bloc), services_(std::move(services)), openAddFriend_(std::move(openAddFriend)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    page_ = new FriendsListPage(services_.clockOrDefault(), pictures, this);
    column->addWidget(page_);
    const AppLocalizations& texts = AppLocalizations::of(this);
    search_ =
        followMadeText(new SearchField(texts.friendsSearchHint()), &AppLocalizations::friendsSearchHint);
    followPlaceholder(search_->lineEdit(), &AppLocalizations::friendsSearchHint);
    search_->setObjectName(u"friends-search"_s);
    search_->setOnChanged([this](const QString& text) { setQuery(text); });
    page_->setHeader(search_);
    page_->setRefresh([this] { bloc_.add(LoadFriends{}); });
    // Friends are grouped into rows by column count, so a new count means new rows, not just a new
    // layout.
    connect(page_, &FriendsListPage::columnsChanged, this, &FriendsListTab::rebuild);
    connect(page_->list(), &PaintedList::rowClicked, this, [this](qsizetype index, int part, QPointF) {
        const QString key = page_->list()->keyAt(index);
        // `part` packs two things: the cell's column within the row and what was hit in it, such
        // as the card, the avatar or the menu.
        const FriendHit hit = FriendHit::of(part);
        const auto& row = page_->model()->at(index);
        // Label and text rows sit in the same list but carry other data, so the kind has to be
        // checked before the cast below.
        if (row.kind != kFriendsGridKind) {
            return;
        }
        const auto& grid = dataAs<FriendsGridRow>(row);
        // The last row may be short: 5 friends in 2 columns leave one cell in the third row, and a
        // click beside it finds no cell.
        if (hit.column < grid.cells.size()) {
            activate(grid.cells[hit.column].userId, hit);
        }
    });
    warmTimer_ = services_.clockOrDefault().createTimer([this] { warmUp(); });
    warmTimer_->startSingleShot(kWarmUpMs);
    bloc_.listen(this, [this](const FriendsState& state) {
        // Compares only what decides this tab's content. A declined request changes just the
        // pending list, so the rows are not rebuilt; an error text alone does nothing here either.
        const bool replaced = state.friends != last_.friends;
        if (replaced || state.status != last_.status || state.isOffline != last_.isOffline) {
            if (replaced && !state.friends.isEmpty()) {
                last_ = state;
                warmUp();
            }
            last_ = state;
            rebuild();
        }
    });
    last_ = bloc_.state();
    followLanguageChanges(
        this, [this] { rebuild(); }, "rows");
    rebuild();
}

FriendsListTab::~FriendsListTab() = default;

void FriendsListTab::setQuery(const QString& text) {
    query_ = text;
    rebuild();
}

// Sorts a copy by name and then filters, so matches keep the order of the full list. The stable
// sort leaves friends with equal keys in the holder's order. A query of blanks trims to nothing
// and shows everybody.
QList<Friend> FriendsListTab::shownFriends() const {
    QList<Friend> sorted = bloc_.state().friends;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Friend& a, const Friend& b) {
        return sortKey(a.username) < sortKey(b.username);
    });
    const QString query = query_.trimmed().toLower();
    if (query.isEmpty()) {
        return sorted;
    }
    QList<Friend> matching;
    for (const Friend& f : sorted) {
        if (matchesSearch(f.username, query)) {
            matching.append(f);
        }
    }
    return matching;
}

// Makes the whole content anew from the holder's state, the query and the column count, so callers
// need not say what changed.
void FriendsListTab::rebuild() {
    const FriendsState& state = bloc_.state();
    const AppLocalizations& texts = AppLocalizations::of(this);
    if (state.friends.isEmpty()) {
        // The spinner is for an empty list only: while a filled list reloads, its rows stay
        // visible.
        if (state.status == FriendsStatus::loading) {
            page_->showSpinner();
            return;
        }
        FriendsEmptyState* empty = nullptr;
        if (state.isOffline) {
            empty = followMadeText(
                followMadeText(new FriendsEmptyState(Glyph::wifiOff, texts.networkErrorPleaseCheckYour(),
                                                     texts.noInternetConnectionPleaseCheck()),
                               &AppLocalizations::networkErrorPleaseCheckYour),
                &AppLocalizations::noInternetConnectionPleaseCheck);
        } else {
            empty = followMadeText(followMadeText(new FriendsEmptyState(Glyph::people, texts.noFriendsYet(),
                                                                        texts.addFriendsHint()),
                                                  &AppLocalizations::noFriendsYet),
                                   &AppLocalizations::addFriendsHint);
            empty
                ->setAction(Glyph::personAdd, texts.addFriend(), true,
                            [this] {
                                if (openAddFriend_) {
                                    openAddFriend_();
                                }
                            })
                ->setObjectName(u"friends-empty-add"_s);
        }
        empty->setObjectName(state.isOffline ? u"friends-offline"_s : u"friends-empty"_s);
        page_->showEmpty(empty);
        return;
    }
    QList<PaintedRow> rows;
    auto label = std::make_shared<FriendsLabelRow>();
    // Counts all friends, not the matches: with 5 friends and a search that finds 2, the label
    // still says 5.
    label->title = texts.friendsCount(int(state.friends.size()));
    rows.append({u"label-friends"_s, kFriendsLabelKind, label});
    const QList<Friend> shown = shownFriends();
    if (shown.isEmpty()) {
        auto none = std::make_shared<FriendsTextRow>();
        none->text = texts.friendsNoMatch();
        none->centred = true;
        none->height = 64;
        rows.append({u"friends-no-match"_s, kFriendsTextKind, none});
    }
    QList<FriendCell> cells;
    for (const Friend& f : shown) {
        FriendCell cell;
        // Built from the id, so a friend keeps the key when a rename or a search moves the cell.
        cell.key = u"friend-row-"_s + f.userId;
        cell.userId = f.userId;
        cell.nameplateUserId = cell.userId;
        cell.dressedAvatar = true;
        cell.name = sanitizeUsername(f.username, texts.unknownUser());
        // A `since` below 1 counts as no date, and the cell then gets no subtitle.
        if (f.since >= 1) {
            cell.subtitle = texts.friendsSince(friendsDate(texts, f.since));
        }
        cell.picture = f.picture;
        cell.menu = true;
        cell.tappable = true;
        cell.avatarTappable = true;
        cells.append(cell);
    }
    const int columns = page_->columns();
    for (const auto& grid : inGridRows(cells, columns)) {
        // A row goes by the key of its first cell: friends a to e in 2 columns give rows keyed by
        // a, c and e.
        rows.append({grid->cells.first().key, kFriendsGridKind, grid});
    }
    page_->showRows(rows);
}

// Hands over all friends in the order of the unfiltered list, so the ids that come first belong to
// the cells at the top; the search plays no part. Without the hook, or with no friends, it does
// nothing.
void FriendsListTab::warmUp() {
    if (!services_.warmPeople) {
        return;
    }
    QList<Friend> sorted = bloc_.state().friends;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Friend& a, const Friend& b) {
        return sortKey(a.username) < sortKey(b.username);
    });
    QStringList ids;
    for (const Friend& f : sorted) {
        ids.append(f.userId);
    }
    if (!ids.isEmpty()) {
        services_.warmPeople(ids, devicePixelRatioF());
    }
}

// Looks the friend up in the current state, since the list may have changed between painting and
// the click; if the friend is gone, the click does nothing.
void FriendsListTab::activate(const QString& userId, const FriendHit& hit) {
    const auto& friends = bloc_.state().friends;
    const auto it =
        std::find_if(friends.begin(), friends.end(), [&](const Friend& f) { return f.userId == userId; });
    if (it == friends.end()) {
        return;
    }
    // A copy: the menu and the tasks started here go on after this call, when a new state may have
    // replaced the list.
    const Friend f = *it;
    switch (hit.part) {
        case FriendHit::Part::card:
            async::detach(openDirectMessage(this, services_.direct, f.userId, u"friends"_s), u"Friends"_s);
            break;
        case FriendHit::Part::avatar:
            async::detach(showUserProfile(this, f.username, f.picture, f.userId), u"Friends"_s);
            break;
        case FriendHit::Part::menu:
            openMenu(f);
            break;
        default:
            break;
    }
}

// The menu opens without blocking, so this method returns while it is still up. The actions
// therefore hold their own copy of `f`, and the menu deletes itself on closing instead of piling
// up under the tab.
void FriendsListTab::openMenu(const Friend& f) {
    const AppLocalizations& texts = AppLocalizations::of(this);
    const ZtTokens t = zt(this);
    auto* menu = new QMenu(this);
    menu->setObjectName(u"friend-menu-"_s + f.userId);
    followToolTip(menu, &AppLocalizations::moreOptions);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<FriendsListTab> self(this);
    menu->addAction(menuGlyphIcon(Glyph::chatBubbleOutline, 18), texts.dmMessage(), this, [this, f] {
        async::detach(openDirectMessage(this, services_.direct, f.userId, u"friends"_s), u"Friends"_s);
    });
    menu->addAction(menuGlyphIcon(Glyph::person, 18), texts.dmViewProfile(), this, [this, f] {
        async::detach(showUserProfile(this, f.username, f.picture, f.userId), u"Friends"_s);
    });
    menu->addAction(menuGlyphIcon(Glyph::personRemove, 18), texts.removeFriend(), this, [this, f] {
        // The lambda captures nothing and takes its data as parameters, because a coroutine keeps
        // parameters in its own frame, while captures would die with the lambda at the end of the
        // click handler.
        auto ask = [](QPointer<FriendsListTab> tab, Friend f) -> QCoro::Task<void> {
            const AppLocalizations& texts = AppLocalizations::of(tab);
            const bool yes = co_await confirmFriendsAction(tab, texts.removeFriend(),
                                                           texts.removeFriendConfirmation(f.username),
                                                           texts.remove(), ConfirmTone::plain);
            // The tab can be destroyed while the dialog is open; the guarded pointer is then null
            // and the answer is dropped.
            if (yes && tab) {
                tab->bloc_.add(RemoveFriend{f.userId});
            }
        };
        async::detach(ask(this, f), u"Friends"_s);
    });
    menu->addAction(glyphIcon(Glyph::block, t.colors.danger, 18), texts.block(), this, [this, f] {
        auto ask = [](QPointer<FriendsListTab> tab, Friend f) -> QCoro::Task<void> {
            const AppLocalizations& texts = AppLocalizations::of(tab);
            const bool yes =
                co_await confirmFriendsAction(tab, texts.blockUser(), texts.blockUserConfirmation(f.username),
                                              texts.block(), ConfirmTone::danger);
            if (yes && tab) {
                tab->bloc_.add(BlockUser{f.userId});
            }
        };
        async::detach(ask(this, f), u"Friends"_s);
    });
    menu->popup(QCursor::pos());
}

// ---- FriendsScreen ----

FriendsScreen::FriendsScreen(PeopleServices services, int initialTab, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), initialTab_(initialTab) {
    setObjectName(u"friends-screen"_s);
    // Without a scope above it the screen stays empty and `event` builds it later. Until then
    // `bloc_` is null, which `requestsBadge` and `resizeEvent` check for.
    if (LocalizationScope::nearest(this)) {
        build();
    }
}

// The test of `bloc_` prevents a second build when the screen is moved or shown again. Show is
// watched too, because a scope can come into reach when a widget further up is placed, and that
// sends this screen no parent change.
bool FriendsScreen::event(QEvent* event) {
    // Tab screens are made before they are placed: the texts come with the place.
    if (!bloc_ && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) &&
        LocalizationScope::nearest(this)) {
        build();
    }
    return QWidget::event(event);
}

// The holder has to be made before the pages, which take a reference to it. `services_.friends`
// must be set; push, socket and family may be null.
void FriendsScreen::build() {
    const int initialTab = initialTab_;
    if (services_.family) {
        // Family requests do not pass through the holder, so they get a fetch of their own. The
        // coroutine's frame keeps a guarded pointer, which turns null if the service goes first.
        auto refresh = [](QPointer<FamilyLinksService> family) -> QCoro::Task<void> {
            try {
                if (family) {
                    co_await family->refreshIncoming();
                }
            } catch (...) {
                // The list stays as it was; the requests tab asks again on refresh.
            }
        };
        async::detach(refresh(services_.family), u"Friends"_s);
    }
    bloc_ = std::make_unique<FriendsBloc>(*services_.friends, services_.push, services_.socket);
    pictures_ = new PeoplePictures(this);
    new CosmeticClockScope(this, 30);

    const AppLocalizations& texts = AppLocalizations::of(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    column_ = new QWidget(this);
    auto* column = new QVBoxLayout(column_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* title = new QLabel(column_);
    followText(title, &AppLocalizations::friends);
    title->setObjectName(u"friends-title"_s);
    QFont f = title->font();
    f.setPixelSize(22);
    f.setWeight(QFont::Bold);
    title->setFont(f);
    title->setContentsMargins(16, 12, 16, 4);
    column->addWidget(title);
    tabs_ = new QTabBar(column_);
    tabs_->setObjectName(u"friends-tabs"_s);
    tabs_->setDrawBase(false);
    tabs_->addTab(texts.friends());
    tabs_->addTab(texts.requests());
    tabs_->addTab(texts.blocked());
    tabs_->setExpanding(true);
    // Centred on wide layouts; sharing the width on compact ones (resizeEvent).
    tabRow_ = new QHBoxLayout;
    tabRow_->setContentsMargins(0, 0, 0, 0);
    tabRow_->addStretch(1);
    tabRow_->addWidget(tabs_);
    tabRow_->addStretch(1);
    column->addLayout(tabRow_);
    pages_ = new QStackedWidget(column_);
    friendsTab_ = new FriendsListTab(
        *bloc_, services_, pictures_, [this] { openAddFriend(); }, pages_);
    requestsTab_ = new RequestsTab(*bloc_, services_, pictures_, pages_);
    blockedTab_ = new BlockedListTab(*bloc_, services_, pictures_, pages_);
    // The pages are added in the order of the tabs above, since a tab's index picks the page with
    // the same index.
    pages_->addWidget(friendsTab_);
    pages_->addWidget(requestsTab_);
    pages_->addWidget(blockedTab_);
    column->addWidget(pages_, 1);
    // Centred and capped: 1040 on large layouts, else 720 (see resizeEvent).
    auto* centre = new QHBoxLayout;
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addStretch(0);
    centre->addWidget(column_, 1);
    centre->addStretch(0);
    column_->setMaximumWidth(720);
    outer->addLayout(centre, 1);
    connect(tabs_, &QTabBar::currentChanged, pages_, &QStackedWidget::setCurrentIndex);

    fab_ = new QPushButton(this);
    followText(fab_, &AppLocalizations::addFriend);
    setThemedIcon(fab_, Glyph::personAdd, &ThemeColors::onPrimary, 20);
    fab_->setObjectName(u"friends-add-friend"_s);
    fab_->setProperty(ZtStyle::kButtonKind, u"filled"_s);
    fab_->setMinimumHeight(48);
    connect(fab_, &QPushButton::clicked, this, &FriendsScreen::openAddFriend);

    bloc_->listen(this, [this](const FriendsState&) { refreshRequestsLabel(); });
    followLanguageChanges(
        this, [this] { refreshRequestsLabel(); }, "tabs");
    // The family count can change without a new state from the holder, so it needs its own signal
    // to move the badge.
    if (services_.family) {
        connect(services_.family, &FamilyLinksService::changed, this, &FriendsScreen::refreshRequestsLabel);
    }
    setCurrentTab(initialTab);
    refreshRequestsLabel();
    // The handler emits `loading` before `add` returns; that state replaces the friends tab's
    // first empty page with the spinner.
    bloc_->add(LoadAll{});
}

FriendsScreen::~FriendsScreen() {
    // Null if the screen was never built. Closing cancels the subscriptions, so no friend event
    // starts a reload for a screen that is going away.
    if (bloc_) {
        bloc_->close();
    }
}

int FriendsScreen::currentTab() const {
    return tabs_->currentIndex();
}

void FriendsScreen::setCurrentTab(int index) {
    // An index out of range goes to the nearest tab: -1 gives 0 and 7 gives 2.
    tabs_->setCurrentIndex(std::clamp(index, 0, 2));
    // The tab bar signals only a changed index, so the page is also set directly.
    pages_->setCurrentIndex(tabs_->currentIndex());
}

// Friend requests received plus incoming family requests: 2 and 1 give 3. Sent requests do not
// count, and a screen that is not built yet gives 0.
int FriendsScreen::requestsBadge() const {
    if (!bloc_) {
        return 0;
    }
    return bloc_->state().pendingCount() + (services_.family ? services_.family->incomingCount() : 0);
}

// Sets all three texts again because language changes call it too. The badge exists only while the
// total is above zero: it is made when needed, updated in place and removed at zero.
void FriendsScreen::refreshRequestsLabel() {
    const AppLocalizations& texts = AppLocalizations::of(this);
    const int total = requestsBadge();
    tabs_->setTabText(0, texts.friends());
    tabs_->setTabText(2, texts.blocked());
    tabs_->setTabText(1, texts.requests());
    auto* badge = qobject_cast<NoticeCount*>(tabs_->tabButton(1, QTabBar::RightSide));
    if (total > 0 && !badge) {
        badge = new NoticeCount(total, 18, std::nullopt, texts.requests(), tabs_);
        badge->setObjectName(u"friends-requests-badge"_s);
        tabs_->setTabButton(1, QTabBar::RightSide, badge);
    } else if (total <= 0 && badge) {
        // The tab bar only hides a button it gives up, so the badge has to be deleted here.
        // Clearing the pointer keeps the update below from touching it.
        tabs_->setTabButton(1, QTabBar::RightSide, nullptr);
        badge->deleteLater();
        badge = nullptr;
    }
    if (badge) {
        badge->setCount(total);
    }
}

NoticeCount* FriendsScreen::requestsBadgePill() const {
    return qobject_cast<NoticeCount*>(tabs_->tabButton(1, QTabBar::RightSide));
}

void FriendsScreen::openAddFriend() {
    // A plain pointer to what the screen owns, so the page builder may use it only while `self` is
    // still set.
    FriendsBloc* bloc = bloc_.get();
    PeopleServices services = services_;
    QPointer<FriendsScreen> self(this);
    NavigatorUtils::pushPage(this, u"AddFriend"_s, [bloc, services, self]() -> QWidget* {
        // The screen's own state holder, as long as the screen lives.
        // Made under the screen for its texts; the route takes it over.
        return new AddFriendScreen(services.friends, self ? bloc : nullptr, self);
    });
}

void FriendsScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!bloc_) {
        return;
    }
    // The window decides, not this screen's share of it: beside the navigation rail the screen is
    // narrower than the window whose class the layout follows.
    column_->setMaximumWidth(isLargeLayout(this) ? 1040 : 720);
    const bool compact = !isWideLayout(this);
    tabs_->setExpanding(compact);
    tabs_->setSizePolicy(compact ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The stretches either side centre the tabs; on a compact window they give the row to the tabs.
    tabRow_->setStretch(0, compact ? 0 : 1);
    // Items 0 and 2 are the stretches and item 1 is the tab bar, in the order `build` added them:
    // 1, 0, 1 on wide windows and 0, 1, 0 on compact ones.
    tabRow_->setStretch(1, compact ? 1 : 0);
    tabRow_->setStretch(2, compact ? 0 : 1);
    // The new cap moves the column now, not on the next layout pass: the button lines up with it.
    layout()->activate();
    placeFab();
}

// The button is in no layout and is positioned by hand. This reads the column's geometry, so the
// layout has to be up to date when it is called.
void FriendsScreen::placeFab() {
    fab_->adjustSize();
    // At least 140 wide: a hint of 100 gives 116 and is raised to 140, a hint of 150 gives 166.
    const QSize size(std::max(fab_->sizeHint().width() + 16, 140), 48);
    // Aligned with the content column on large layouts, else with the window's edge.
    const QRect content = column_->geometry();
    // `QRect::right()` is the last pixel inside, hence the + 1. On a large layout with the column
    // from 130 to 1169 in a screen 1300 wide, the edge is 1170, and a button 166 wide starts at
    // 1170 - 166 - 16 = 988.
    const int right = isLargeLayout(this) ? std::min(width(), content.right() + 1) : width();
    fab_->setGeometry(right - size.width() - 16, height() - size.height() - 16, size.width(), size.height());
    fab_->raise();
}

}  // namespace zt
