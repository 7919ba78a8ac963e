/*
 * Shows the user's chats as a painted list with search, sorting and folders, and swaps in a
 * loading, failure or empty page when there is nothing to list. The pages and connections are made
 * by build(), which waits until the screen has a localization scope. Changes of the chats state
 * pass through showSoon() and showNow(), which space out costly rebuilds, while other changes call
 * reshow(); both ways end in show(), which picks the page and lets rebuildList() filter, sort and
 * hand rows and callbacks to the folder view. Coroutines load the invitations and join requests
 * that headerRows() puts above the chats, and they check a QPointer after waiting because the
 * screen may be gone by then.
 */
#include "features/chat_list/presentation/chat_list_screen.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/connection/app_returns.h"
#include "core/layout/content_box.h"
#include "core/models/websocket_response.h"
#include "core/purchases/slot_gate.h"
#include "core/services/chat_channels_open.h"
#include "core/services/chat_folders_service.h"
#include "core/services/chat_places_service.h"
#include "core/services/chat_service.h"
#include "core/services/image_warmup_service.h"
#include "core/services/websocket_service.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/search_field.h"
#include "core/widgets/theme_follow.h"
#include "features/chat/data/repositories/chat_repository.h"
#include "features/chat/data/services/incoming_join_requests_service.h"
#include "features/chat/domain/chat_channels.h"
#include "features/chat/domain/feature_switches.h"
#include "features/chat/presentation/bloc/chats_bloc.h"
#include "features/chat/presentation/settings/pinned_chat.h"
#include "features/chat_list/presentation/archived_chats.h"
#include "features/chat_list/presentation/chat_folder_actions.h"
#include "features/chat_list/presentation/chat_folder_list_view.h"
#include "features/chat_list/presentation/chat_list_dates.h"
#include "features/chat_list/presentation/chat_list_requests.h"
#include "features/chat_list/presentation/chat_list_rows.h"
#include "features/chat_list/presentation/chat_row_parts.h"
#include "features/chat_list/presentation/incoming_join_requests_section.h"
#include "features/world/world_services.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "l10n/localizations.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/async/sleep.h"

namespace zt {

namespace {

// How many of the chats are archived, read where they are: the list asks at every rebuild.
qsizetype archivedCount(const ChatList& chats, const QSet<QString>& archivedIds) {
    return std::count_if(chats.begin(), chats.end(),
                         [&](const Chat& chat) { return archivedIds.contains(chat.id); });
}

}  // namespace

using namespace Qt::Literals::StringLiterals;

namespace {

// Shared by the boxes of the search field and of the list, so that both keep the same width on a
// wide window.
constexpr double kListMaxWidth = 720;

// Plain text matters here: the failure page puts the state's error message into such a label, and
// markup in it must appear as typed instead of being rendered.
QLabel* centredLabel(QWidget* parent, const QString& name, int px, QFont::Weight weight) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QFont f = label->font();
    f.setPixelSize(px);
    f.setWeight(weight);
    label->setFont(f);
    return label;
}

// The theme's ink, faded: kept up as that token through theme changes.
void paintLabel(QLabel* label, double alpha) {
    paintRole(label, QPalette::WindowText, [alpha](const ZtTokens& t) {
        QColor colour = t.colors.ink;
        colour.setAlphaF(alpha);
        return colour;
    });
}

}  // namespace

// One object per process, made at the first call. Each built screen listens to it, so build() lets
// only a visible screen answer by opening the create flow.
NewChatRequests& ChatListScreen::newChatRequests() {
    static NewChatRequests requests;
    return requests;
}

// Makes only what is needed before the screen has a place: the two app bar buttons and the
// floating button. When a localization scope can already be reached through the parent, the rest
// is built here; otherwise event() does it later, so pointers such as pages_, body_ and list_ may
// still be null after construction.
ChatListScreen::ChatListScreen(ChatsBloc& chats, ChatListContext context, QWidget* parent)
    : QWidget(parent), chats_(chats), context_(std::move(context)) {
    setObjectName(u"chat-list-screen"_s);
    // The rows and actions get a copy of this context, so the bloc is filled in before build()
    // hands it on.
    if (!context_.chats) {
        context_.chats = &chats_;
    }
    // Made at once so that the sections widget can place them in its app bar; texts come with build().
    newFolder_ = new QToolButton(this);
    newFolder_->setObjectName(u"new-folder-button"_s);
    newFolder_->setAutoRaise(true);
    newFolder_->setIconSize(QSize(22, 22));
    sortButton_ = new QToolButton(this);
    sortButton_->setObjectName(u"chat-sort-button"_s);
    sortButton_->setAutoRaise(true);
    sortButton_->setIconSize(QSize(22, 22));
    sortButton_->setPopupMode(QToolButton::InstantPopup);
    // A button with a menu normally draws a small arrow; the style sheet takes it away so that
    // only the sort icon shows.
    sortButton_->setStyleSheet(u"QToolButton::menu-indicator { image: none; width: 0; }"_s);
    fab_ = new QPushButton(this);
    fab_->setObjectName(u"chat_list_fab"_s);
    if (LocalizationScope::nearest(this)) {
        build();
    }
}

// The folder view was built on *rows_, so it goes first. Both are gone before QWidget's destructor
// deletes list_, the child widget the rows work on.
ChatListScreen::~ChatListScreen() {
    folderView_.reset();
    rows_.reset();
}

// A late build happens at the first parent change or show that finds a localization scope. A
// parent change without one leaves built_ false, so the next such event tries again.
bool ChatListScreen::event(QEvent* event) {
    // Tab pages are made before they are placed: the texts come with the place.
    if (!built_ && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) &&
        LocalizationScope::nearest(this)) {
        build();
    }
    return QWidget::event(event);
}

// Uses the icons, labels and buttons of the failure and empty pages, so build() may call it only
// after those are made.
void ChatListScreen::restyle() {
    // Once: each colour follows the theme in effect by itself from here on.
    const ZtTokens tokens = zt(this);
    failureIcon_->setColor(tokens.colors.danger);
    setThemedIcon(retry_, Glyph::refresh, &ThemeColors::primary, 18);
    QColor faint = tokens.colors.ink;
    faint.setAlphaF(0.3);
    emptyIcon_->setColor(faint);
    paintLabel(emptyTitle_, 0.6);
    paintLabel(emptyBody_, 0.5);
    setThemedIcon(browseWorld_, Glyph::publicOutline, &ThemeColors::primary, 18);
    setThemedIcon(newFolder_, Glyph::createNewFolder, &ThemeColors::ink, 22);
    setThemedIcon(sortButton_, Glyph::sort, &ThemeColors::ink, 22);
    dressChatListFab(fab_, Glyph::add);
}

// The floating button belongs to no layout, so nothing moves it when the window changes size; it
// has to be placed again here. It exists from the constructor on, which makes this valid before
// build() too.
void ChatListScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeFab();
}

void ChatListScreen::placeFab() {
    placeChatListFab(fab_);
}

// Names the page on view from the two nested stacks: the outer one holds loading, failure and the
// list page, the inner one the rows or the empty page. The result is an empty string before
// build().
QString ChatListScreen::shownPage() const {
    if (!pages_) {
        return {};
    }
    if (pages_->currentWidget() == loading_) {
        return u"loading"_s;
    }
    if (pages_->currentWidget() == failure_) {
        return u"failure"_s;
    }
    return body_ && body_->currentWidget() == empty_ ? u"empty"_s : u"list"_s;
}

void ChatListScreen::build() {
    // Set before anything else: an event arriving during the work below must not start a second
    // build, and reshow(), called near the end of this method, does nothing while this is false.
    built_ = true;
    const AppLocalizations& texts = AppLocalizations::of(this);
    // Kept for onParticipantChanged(), which compares the target of a membership change with the
    // user who was signed in when the screen was built.
    userAtStart_ = context_.currentUserId();
    sort_ = ChatSortOrder::load(context_.preferences);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    pages_ = new QStackedWidget(this);
    column->addWidget(pages_, 1);

    loading_ = new QWidget(pages_);
    loading_->setObjectName(u"chat-list-loading"_s);
    auto* loadingColumn = new QVBoxLayout(loading_);
    loadingColumn->addStretch(1);
    loadingColumn->addWidget(new ProgressSpinner(32, 3, std::nullopt, loading_), 0, Qt::AlignCenter);
    loadingColumn->addStretch(1);
    pages_->addWidget(loading_);

    failure_ = new QWidget(pages_);
    failure_->setObjectName(u"chat-list-failure"_s);
    auto* failureColumn = new QVBoxLayout(failure_);
    failureColumn->setSpacing(12);
    failureColumn->addStretch(1);
    failureIcon_ = new GlyphIcon(Glyph::errorOutline, 64, std::nullopt, failure_);
    failureColumn->addWidget(failureIcon_, 0, Qt::AlignCenter);
    QLabel* failureTitle = centredLabel(failure_, u"chat-list-failure-title"_s, 16, QFont::DemiBold);
    followText(failureTitle, &AppLocalizations::failedToLoadChats);
    failureColumn->addWidget(failureTitle);
    failureText_ = centredLabel(failure_, u"chat-list-failure-text"_s, 14, QFont::Normal);
    failureColumn->addWidget(failureText_);
    retry_ = new QPushButton(failure_);
    followText(retry_, &AppLocalizations::retry);
    retry_->setObjectName(u"chat-list-retry"_s);
    // Retry only sends the request. The page changes when the bloc's new state comes back through
    // the listener set at the end of build().
    connect(retry_, &QPushButton::clicked, this, [this] { context_.send(ChatRefreshRequested{}); });
    failureColumn->addWidget(retry_, 0, Qt::AlignCenter);
    failureColumn->addStretch(1);
    pages_->addWidget(failure_);

    listPage_ = new QWidget(pages_);
    auto* listColumn = new QVBoxLayout(listPage_);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    searchField_ = followMadeText(new SearchField(texts.searchChats(), QMargins(16, 12, 16, 8), listPage_),
                                  &AppLocalizations::searchChats);
    followPlaceholder(searchField_->lineEdit(), &AppLocalizations::searchChats);
    searchField_->setObjectName(u"chat-list-search"_s);
    searchField_->setOnChanged([this](const QString& text) { setSearchText(text); });
    // Clearing empties the field as well as the search. A change reported twice does no harm,
    // since setSearchText() returns at once when the text equals search_.
    searchField_->setOnClear([this] {
        searchField_->setText(QString());
        setSearchText(QString());
    });
    listColumn->addWidget(new ContentBox(kListMaxWidth, searchField_, listPage_));
    refreshSpinner_ = new ProgressSpinner(20, 2.5, std::nullopt, listPage_);
    refreshSpinner_->setObjectName(u"chat-list-refreshing"_s);
    refreshSpinner_->hide();
    listColumn->addWidget(refreshSpinner_, 0, Qt::AlignHCenter);
    body_ = new QStackedWidget(listPage_);
    listColumn->addWidget(body_, 1);

    list_ = new PaintedList(context_.clockOrDefault(), body_);
    list_->setObjectName(u"chat-list-rows"_s);
    // The row cards stand on the page itself, not on a panel of their own.
    list_->viewport()->setAutoFillBackground(false);
    // Made before the delegates below, because the invitation and join request kinds share the
    // picture source that the rows own.
    rows_ = std::make_unique<ChatListRows>(list_, context_);
    // Rows that are not chats need a delegate for their own kind. headerRows() produces these
    // kinds, so a new kind of header row must be registered here as well.
    list_->setDelegate(ArchivedChatsEntry::kKind, std::make_shared<ArchivedChatsEntryKind>());
    list_->setDelegate(InvitationListItem::kKind,
                       std::make_shared<InvitationListItemKind>(rows_->pictures()));
    list_->setDelegate(JoinRequestListItem::kKind,
                       std::make_shared<JoinRequestListItemKind>(rows_->pictures()));
    // Optional: without the service incoming_ stays null, and headerRows() and otherRowClicked()
    // both test for that.
    if (context_.incoming) {
        // The requests to the user's chats: rows below the archive entry, none without any.
        IncomingRequestsServices incoming;
        incoming.now = [this] { return context_.now(); };
        // Looks the threads up in the bloc's state at the time of the call, so an approval works
        // with the current chats and not with those known when the screen was built.
        incoming.approval.threadsOf = [this](const QString& chatId) {
            return ChatChannels::threadsFrom(chats_.state().chats, chatId);
        };
        incoming.approval.userId = [this] { return context_.currentUserId(); };
        incoming_ = new IncomingJoinRequestsSection(
            *context_.incoming, [this] { context_.send(ChatRefreshRequested{}); }, incoming, list_);
        incoming_->install(*list_);
        connect(incoming_, &IncomingJoinRequestsSection::changed, this, [this] { reshow(); });
    }
    folderView_ = std::make_unique<ChatFolderListView>(*rows_);
    actions_ = std::make_unique<ChatFolderActions>(this, context_.folders, context_);
    // Holds which withdrawals are under way. Its change signal rebuilds the list, because
    // headerRows() writes that flag into each join request row.
    withdrawals_ = std::make_unique<JoinRequestWithdrawals>();
    connect(withdrawals_.get(), &JoinRequestWithdrawals::changed, this, [this] { reshow(); });
    connect(rows_.get(), &ChatListRows::otherRowClicked, this,
            [this](const QString& key, int part) { otherRowClicked(key, part); });
    // Runs when a row has finished its settling motion. The stored open state is closed only if
    // settled() accepts the chat and its channels are still open; toggle() flips the state, so
    // without the isOpen() test it would open a closed one. The rebuild then draws the chat as an
    // ordinary row.
    connect(rows_.get(), &ChatListRows::settled, this, [this](const QString& chatId) {
        if (settling_.settled(chatId) && rows_->channelsOpen().isOpen(chatId)) {
            rows_->channelsOpen().toggle(chatId);
        }
        reshow();
    });
    // Must be the first widget added to body_: rebuildList() returns to the rows with
    // body_->widget(0).
    body_->addWidget(new ContentBox(kListMaxWidth, list_, body_));

    empty_ = new QWidget(body_);
    empty_->setObjectName(u"chat-list-empty"_s);
    auto* emptyColumn = new QVBoxLayout(empty_);
    emptyColumn->setSpacing(12);
    emptyColumn->addStretch(1);
    emptyIcon_ = new GlyphIcon(Glyph::chatBubbleOutline, 64, std::nullopt, empty_);
    emptyColumn->addWidget(emptyIcon_, 0, Qt::AlignCenter);
    emptyTitle_ = centredLabel(empty_, u"chat-list-empty-title"_s, 18, QFont::DemiBold);
    emptyColumn->addWidget(emptyTitle_);
    emptyBody_ = centredLabel(empty_, u"chat-list-empty-body"_s, 14, QFont::Normal);
    emptyBody_->setContentsMargins(32, 0, 32, 0);
    emptyColumn->addWidget(emptyBody_);
    browseWorld_ = new QPushButton(empty_);
    followText(browseWorld_, [](const AppLocalizations& t) { return t.chatsEmptyBrowseWorld(t.world()); });
    browseWorld_->setObjectName(u"chats_empty_browse_world"_s);
    browseWorld_->setProperty(ZtStyle::kButtonKind, u"outlined"_s);
    setThemedIcon(browseWorld_, Glyph::publicOutline, &ThemeColors::primary, 18);
    connect(browseWorld_, &QPushButton::clicked, this, [this] {
        if (context_.browseWorld) {
            context_.browseWorld();
        }
    });
    emptyColumn->addWidget(browseWorld_, 0, Qt::AlignCenter);
    emptyColumn->addStretch(2);
    body_->addWidget(empty_);
    pages_->addWidget(listPage_);

    // The app bar buttons and the floating button.
    followToolTip(newFolder_, &AppLocalizations::newFolder);
    connect(newFolder_, &QToolButton::clicked, this,
            [this] { async::detach(actions_->createFolder(), u"ChatFolderCreate"_s); });
    followToolTip(sortButton_, &AppLocalizations::sortBy);
    auto* sortMenu = new QMenu(sortButton_);
    sortMenu->setObjectName(u"chat-sort-menu"_s);
    // The labels are kept as member functions rather than texts, so followText() can read them
    // again in another language.
    const struct {
        ChatSortBy order;
        QString (AppLocalizations::*label)() const;
    } orders[] = {{ChatSortBy::title, &AppLocalizations::title},
                  {ChatSortBy::lastActivity, &AppLocalizations::lastActivity},
                  {ChatSortBy::createdAt, &AppLocalizations::recentlyCreated}};
    for (const auto& entry : orders) {
        QAction* action = sortMenu->addAction(QString());
        followText(action, entry.label);
        // This object name is also the key by which the menu finds the entry to tick when it
        // opens, so both places must build it in the same way.
        action->setObjectName(u"chat-sort-"_s + ChatSortOrder::nameOf(entry.order));
        action->setCheckable(true);
        // A copy for the lambda: entry refers to a local array that is gone when the action is
        // triggered.
        const ChatSortBy order = entry.order;
        connect(action, &QAction::triggered, this, [this, order] { setSortOrder(order); });
    }
    // A checkable action flips its own mark when clicked, so choosing the current order again
    // would leave it unticked. Setting the marks from sort_ at every opening keeps them true to
    // the order in use.
    connect(sortMenu, &QMenu::aboutToShow, this, [this, sortMenu] {
        for (QAction* action : sortMenu->actions()) {
            action->setChecked(action->objectName() == u"chat-sort-"_s + ChatSortOrder::nameOf(sort_));
        }
    });
    sortButton_->setMenu(sortMenu);
    followText(fab_, &AppLocalizations::newChat);
    // Placed after both pages and the buttons are made, since it works on all of them.
    restyle();
    connect(fab_, &QPushButton::clicked, this,
            [this] { async::detach(navigateToCreateChat(), u"CreateChatFlow"_s); });
    placeFab();

    auto* refreshAction = new QAction(this);
    followText(refreshAction, &AppLocalizations::refresh);
    refreshAction->setShortcut(QKeySequence::Refresh);
    // The shortcut works only while the focus is on this screen or inside it, so other pages can
    // use the same keys. It also needs the addAction() below, which ties the action to this
    // widget.
    refreshAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(refreshAction, &QAction::triggered, this,
            [this] { async::detach(refresh(), u"ChatListRefresh"_s); });
    addAction(refreshAction);

    // What rebuilds the list.
    auto later = [this] { reshow(); };
    if (context_.places) {
        connect(context_.places, &ChatPlacesService::archivedIdsChanged, this, later);
        connect(&chatPins(context_.places), &ChatPinsSource::changed, this, later);
    }
    // The service gets a function and not a set, so it reads the chats of the moment it asks. The
    // function holds the bloc through a QPointer because the service may call it after the bloc is
    // gone.
    if (context_.folders) {
        // The folders keep only chats that exist, once the service's own list is in hand.
        QPointer<ChatsBloc> chatsHolder(&chats_);
        context_.folders->setLiveIds([chatsHolder]() -> QSet<QString> {
            QSet<QString> ids;
            // A missing bloc, a state other than success and a list from the cache all give an
            // empty set. Ids are handed out only from a list that the service has answered with.
            if (!chatsHolder || chatsHolder->state().status != ChatsStatus::success ||
                chatsHolder->state().isFromCache) {
                return ids;
            }
            for (const Chat& chat : chatsHolder->state().chats) {
                ids.insert(chat.id);
            }
            return ids;
        });
        connect(context_.folders, &ChatFoldersService::foldersChanged, this, later);
        connect(context_.folders, &ChatFoldersService::collapsedChanged, this, later);
    }
    connect(&ChannelsSwitch::on(), &FeatureSwitch::valueChanged, this, later);
    connect(&ThreadsSwitch::on(), &FeatureSwitch::valueChanged, this, later);
    connect(&rows_->channelsOpen(), &ChatChannelsOpen::openIdsChanged, this, later);
    if (context_.socket) {
        // The socket carries many kinds of response; only a change of a chat's participants
        // concerns this screen, and a null or different response is passed over.
        connect(context_.socket, &WebSocketService::responses, this,
                [this](const WebSocketResponsePtr& response) {
                    if (response) {
                        if (const auto* change = response->as<ChatParticipantChangedResponse>()) {
                            onParticipantChanged(*change);
                        }
                    }
                });
    }
    if (context_.joinRequests) {
        // Loads again only when the holder's set differs from the one last loaded here. If the
        // loaded set is {a, b} and the holder reports {b, a}, the sets are equal and nothing is
        // asked; a new request c makes them differ.
        context_.joinRequests->listen(this, [this](const JoinRequestsState& state) {
            if (QSet<QString>(state.requestedChatIds.cbegin(), state.requestedChatIds.cend()) !=
                pendingJoinIds_) {
                async::detach(loadJoinRequests(), u"ChatListRequests"_s);
            }
        });
    }
    // A hidden screen asks for nothing when the app comes back.
    connect(&AppReturns::returns(), &ReturnsNotifier::valueChanged, this, [this] {
        if (!isVisible()) {
            return;
        }
        refreshFeatures();
        async::detach(reloadRequests(), u"ChatListRequests"_s);
    });
    connect(&newChatRequests(), &NewChatRequests::valueChanged, this, [this] {
        if (isVisible()) {
            async::detach(navigateToCreateChat(), u"CreateChatFlow"_s);
        }
    });
    if (context_.incoming) {
        // Only the step between none and some matters here, since hasIncoming_ takes part in the
        // choice of the empty page. Going from 2 requests to 3 does not rebuild from this handler;
        // the section's own changed signal serves the rows.
        hasIncoming_ = !context_.incoming->requests().isEmpty();
        connect(context_.incoming, &IncomingJoinRequestsService::requestsChanged, this, [this] {
            const bool now = context_.incoming && !context_.incoming->requests().isEmpty();
            if (now != hasIncoming_) {
                hasIncoming_ = now;
                reshow();
            }
        });
        async::detach(context_.incoming->refresh(), u"IncomingJoinRequests"_s);
    }
    refreshFeatures();
    // Shown now and again in each new language: the rows, the empty page and the failure carry its
    // texts.
    followLanguage(
        this,
        [this](const AppLocalizations&) {
            // This callback also runs once right away, which gives the screen its first content
            // before any change of state arrives.
            list_->bumpLayoutGeneration();
            reshow();
        },
        "rows");
    // State changes can come in bursts, so they take the spaced way through showSoon() and not
    // reshow().
    chats_.listen(this, [this](const ChatsState&) { showSoon(); });
    async::detach(reloadRequests(), u"ChatListRequests"_s);
    // Asks for a first load only when there is nothing to show and no load is running, so opening
    // the screen while the bloc is already loading does not ask twice.
    if (chats_.state().chats.isEmpty() && chats_.state().status != ChatsStatus::loading) {
        context_.send(ChatLoadRequested{});
    }
}

// The order is saved at once and read back by build(), so the next screen made with the same
// preferences starts with it.
void ChatListScreen::setSortOrder(ChatSortBy order) {
    sort_ = order;
    ChatSortOrder::save(context_.preferences, order);
    reshow();
}

// The one entrance for a new search text, whether it comes from the field or from code. The early
// return on an equal text is what ends the round trip between this method and the field.
void ChatListScreen::setSearchText(const QString& text) {
    if (text == search_) {
        return;
    }
    // Stored before the field is touched: if setText() reports the change back here, the
    // comparison above finds it equal and stops.
    search_ = text;
    if (searchField_ && searchField_->text() != text) {
        searchField_->setText(text);
    }
    reshow();
}

// Gathers state changes into one rebuild. The first call books a showNow() and further calls
// return until it has run; nothing is lost, because showNow() reads the state at that moment. If
// nextShowMs_ has passed, the rebuild waits only for the next turn of the event loop; otherwise it
// waits out the rest of the pause.
void ChatListScreen::showSoon() {
    if (showPending_) {
        return;
    }
    showPending_ = true;
    async::Clock& clock = context_.clockOrDefault();
    const qint64 wait = nextShowMs_ - clock.monotonicMs();
    if (wait <= 0) {
        QTimer::singleShot(0, this, [this] { showNow(); });
        return;
    }
    // Made at the first need and then used again. It comes from the context's clock, the same one
    // nextShowMs_ is measured with, so a clock put in the context drives both.
    if (!showTimer_) {
        showTimer_ = clock.createTimer([this] { showNow(); });
    }
    showTimer_->startSingleShot(wait);
}

void ChatListScreen::showNow() {
    if (!showPending_) {
        return;
    }
    // Cleared before the work, so a state that arrives while show() runs books a rebuild of its
    // own instead of being dropped.
    showPending_ = false;
    async::Clock& clock = context_.clockOrDefault();
    const qint64 start = clock.monotonicMs();
    show(chats_.state());
    const qint64 end = clock.monotonicMs();
    // The pause is three times what the rebuild cost, which keeps these rebuilds to about a
    // quarter of the time. A rebuild from 960 to 1000 ms took 40, so the next may start at 1000 +
    // 120 = 1120; a change at 1050 then waits 70 ms.
    nextShowMs_ = end + 3 * (end - start);
}

// Rebuilds at once with the current state, outside the pauses of showSoon(), so that something the
// user did is seen immediately. It may be called before build(), when it does nothing.
void ChatListScreen::reshow() {
    if (built_) {
        show(chats_.state());
    }
}

// Picks the page. Loading and failure take over only when there are no chats: a refresh that fails
// with 12 chats in the state leaves the list in view. A success without chats also goes to the
// list page, where rebuildList() decides between the rows and the empty page.
void ChatListScreen::show(const ChatsState& state) {
    if (!built_) {
        return;
    }
    if (state.chats.isEmpty() &&
        (state.status == ChatsStatus::initial || state.status == ChatsStatus::loading)) {
        pages_->setCurrentWidget(loading_);
        return;
    }
    if (state.chats.isEmpty() && state.status == ChatsStatus::failure) {
        failureText_->setText(state.error.value_or(AppLocalizations::of(this).unknownError()));
        pages_->setCurrentWidget(failure_);
        return;
    }
    pages_->setCurrentWidget(listPage_);
    rebuildList(state);
    if (state.status == ChatsStatus::success && !state.chats.isEmpty() && context_.warmup) {
        // After the frame, so that warming never delays the list's first paint.
        const QPointer<ChatListScreen> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self && self->context_.warmup) {
                // Takes the state again when the timer fires, since it may have changed after the
                // timer was set.
                self->context_.warmup->warmChats(self->chats_.state().chats);
            }
        });
    }
}

// Builds the rows above the chats in a fixed order: archive entry, requests to the user's chats,
// invitations, the user's own join requests. A search hides only the archive entry; the others
// stay.
QList<PaintedRow> ChatListScreen::headerRows(bool searching) {
    const AppLocalizations& texts = AppLocalizations::of(this);
    const QDateTime now = context_.now();
    QList<PaintedRow> leading;
    const QSet<QString> archivedIds = context_.places ? context_.places->archivedIds() : QSet<QString>();
    // Counts chats that are in the state, not stored ids. With 5 archived ids of which 3 belong to
    // chats in the state the entry shows 3, and with none it is left out.
    const qsizetype archived = archivedCount(chats_.state().chats, archivedIds);
    if (archived > 0 && !searching) {
        leading.append(ArchivedChatsEntry::row(int(archived), texts.chatsArchived()));
    }
    if (incoming_) {
        leading.append(incoming_->rows());
    }
    for (const ChatInvitation& invitation : std::as_const(invitations_)) {
        InvitationListItemData data;
        data.invitation = invitation;
        data.date = formatInvitationDate(texts, invitation.createdAt, now);
        data.pendingLabel = texts.pendingInvite();
        data.invitedBy = texts.invitedBy(invitation.inviterUsername);
        leading.append(InvitationListItem::row(std::move(data)));
    }
    for (const JoinRequest& request : std::as_const(joinRequests_)) {
        JoinRequestListItemData data;
        data.request = request;
        data.date = formatInvitationDate(texts, request.createdAt, now);
        data.pendingLabel = texts.worldRequestPending();
        data.cancelLabel = texts.worldCancelRequest();
        // True while a withdrawal is on its way. The row is built anew when withdrawals_ reports a
        // change, so the flag does not need updating in place.
        data.cancelling = withdrawals_ && withdrawals_->cancelling(request.chatId);
        leading.append(JoinRequestListItem::row(std::move(data)));
    }
    return leading;
}

// Turns the state into the folder view's inputs: it filters and sorts the chats, updates the
// settling rows, chooses between rows and empty page, and then hands over the data with the
// callbacks. The order matters, since the row builder reads settling_ and settleStarts_, which
// must already fit the new shown_.
void ChatListScreen::rebuildList(const ChatsState& state) {
    const QString userId = context_.currentUserId();
    // The open channels are stored per user, so they are loaded for the current one before
    // openIds() is read below. Without a user nothing is loaded.
    if (!userId.isEmpty()) {
        rows_->channelsOpen().load(userId);
    }
    const ChatFolderSet folders = context_.folders ? context_.folders->folders() : ChatFolderSet();
    const QSet<QString> collapsed = context_.folders ? context_.folders->collapsed() : QSet<QString>();
    ChatListInputs in;
    in.all = state.chats;
    if (context_.places) {
        in.archived = context_.places->archivedIds();
        in.pins = chatPins(context_.places).value();
    }
    in.folders = folders;
    in.userId = userId;
    in.search = search_;
    in.sort = sort_;
    shown_ = filterAndSortChats(in);
    const bool searching = !search_.trimmed().isEmpty();
    // A chat whose group has gone settles with motion only outside a search, with the channels
    // feature on and when motion is not reduced. During a search rows come and go with the typing,
    // which is no reason to animate.
    const bool animate =
        search_.trimmed().isEmpty() && ChannelsSwitch::on().value() && !ChannelGroupMotion::reduced();
    settling_.noteGroupsGone(shown_, animate, rows_->channelsOpen().openIds(), collapsed, folders);
    const qint64 nowMs = context_.clockOrDefault().monotonicMs();
    // Start times are dropped for chats that no longer settle and added for those that have just
    // begun. A time already present is kept: a motion begun at 1000 ms and met by a rebuild at
    // 1100 goes on from 1000 instead of starting over.
    for (auto it = settleStarts_.begin(); it != settleStarts_.end();) {
        it = settling_.isSettling(it.key()) ? std::next(it) : settleStarts_.erase(it);
    }
    for (auto it = settling_.settling.cbegin(); it != settling_.settling.cend(); ++it) {
        if (!settleStarts_.contains(it.key())) {
            settleStarts_.insert(it.key(), nowMs);
        }
    }

    const QList<PaintedRow> header = headerRows(searching);
    // The empty page appears only if no row of any sort would be left. Archived chats prevent it
    // outside a search, where their entry is a row; during a search that entry is hidden and so
    // does not count. One folder, invitation or join request is enough to keep the list.
    const bool emptyView = shown_.chats.isEmpty() &&
                           (archivedCount(state.chats, in.archived) == 0 || searching) && folders.isEmpty() &&
                           !hasIncoming_ && invitations_.isEmpty() && joinRequests_.isEmpty();
    if (emptyView) {
        const AppLocalizations& texts = AppLocalizations::of(this);
        const bool typed = !search_.isEmpty();
        emptyTitle_->setText(typed ? texts.chatsNoneFound() : texts.chatsEmptyTitle());
        emptyBody_->setText(typed ? texts.chatsTryAnotherSearch() : texts.chatsEmptyBody(texts.world()));
        // Browsing is offered to a user without chats, not to one whose search found nothing.
        browseWorld_->setVisible(!typed);
        body_->setCurrentWidget(empty_);
    } else {
        body_->setCurrentWidget(body_->widget(0));
    }

    const QPointer<ChatListScreen> self(this);
    // The rows hold the state's own objects of the chats (the grouping keeps them): a row whose chat
    // did not change is then known as unchanged by its address, and the rows share the state's chats
    // instead of copying them.
    ChatFolderListView::Inputs view;
    view.chats = shown_.chats;
    view.folders = folders;
    view.collapsed = collapsed;
    view.flat = searching;
    view.header = header;
    // The lambdas below outlive this call, so they hold their own copy of the grouping and not a
    // reference to shown_, which the next rebuild replaces.
    const ChatChannels grouped = shown_;
    // Each row asks for its chat's folder: looked up once here rather than through every folder per row.
    // The first folder listing a chat holds it, as ChatFolderSet::folderOf reads them.
    QHash<QString, ChatFolder> folderOf;
    // Walks the folders backwards so that an earlier one overwrites a later one. If folders A and
    // B both list chat x, B is inserted first and A then replaces it, leaving A as the folder of
    // x.
    for (auto f = folders.folders.crbegin(); f != folders.folders.crend(); ++f) {
        for (const QString& id : f->chatIds) {
            folderOf.insert(id, *f);
        }
    }
    const auto actionsOf = [this, folderOf](const SharedChat& chat, const ChatRowPlace& place) {
        const auto it = folderOf.constFind(chat->id);
        return actions_->folderActionsFor(chat, it == folderOf.cend() ? std::nullopt : std::optional(*it),
                                          place.texts ? *place.texts : AppLocalizations::of(this));
    };
    // Describes one row in one of three forms, tested in this order: a chat with a group, a chat
    // still settling after its group has gone, and a plain chat. The first two return early and
    // carry no folder name.
    view.rowBuilder = [this, grouped, userId, actionsOf](const SharedChat& shared,
                                                         const ChatRowPlace& place) {
        const Chat& chat = shared;
        ChatListRows::Entry entry;
        entry.chat = shared;
        // The test for an empty user id keeps a chat without a creator from counting as owned when
        // nobody is signed in.
        entry.isOwner = !userId.isEmpty() && chat.createdBy == userId;
        entry.holdOnLongPress = !place.inFolderView;
        const QList<GroupEntry> family = grouped.entriesOf(chat.id);
        const bool header = ChatChannels::isGroup(chat.id);
        if (!family.isEmpty() || header) {
            entry.group = family;
            // A row whose id is that of a group header gets its entries but no folder actions, and
            // without a user no row gets any.
            if (!header && !userId.isEmpty()) {
                entry.actions = actionsOf(shared, place);
                // Each channel tile is a chat row of its own, with that chat's folder entries.
                for (const GroupEntry& member : family) {
                    const auto* joined = std::get_if<JoinedEntry>(&member);
                    // Only joined channels that were not started from something else get actions
                    // of their own; the other members of the family appear without them.
                    if (joined && joined->chat->channel && !joined->chat->startedFrom) {
                        entry.tileActions.insert(joined->chat->id, actionsOf(joined->chat, place));
                    }
                }
            }
            return entry;
        }
        if (settling_.isSettling(chat.id)) {
            // Passes on the start time kept above, so a row built again in the middle of its
            // motion continues it.
            entry.settle = GroupSettle{settling_.settling.value(chat.id), settleStarts_.value(chat.id)};
            return entry;
        }
        entry.folderName = place.folderName;
        if (!userId.isEmpty()) {
            entry.actions = actionsOf(shared, place);
        }
        return entry;
    };
    // Only a plain chat can be dragged. One with group entries or one still settling stays where
    // it is.
    view.canDrag = [this, grouped](const Chat& chat) {
        return grouped.entriesOf(chat.id).isEmpty() && !settling_.isSettling(chat.id);
    };
    ChatFoldersService* service = context_.folders;
    // The view keeps its callbacks beyond this call, so the service is held through a QPointer and
    // each use tests it. A context without folders gives a null pointer, and the callbacks then do
    // nothing.
    const QPointer<ChatFoldersService> guardedFolders(service);
    view.onToggle = [guardedFolders](const ChatFolder& folder) {
        if (guardedFolders) {
            guardedFolders->toggleCollapsed(folder.id);
        }
    };
    // Reads the chats when the user acts, not when the row was built, so the choice offered is
    // that of the current state.
    view.onAddChats = [self](const ChatFolder& folder) {
        if (self) {
            async::detach(self->actions_->addChatsTo(folder, self->chats_.state().chats), u"ChatFolderAdd"_s);
        }
    };
    view.onFolderAction = [self](const ChatFolder& folder, FolderAction action) {
        if (self) {
            async::detach(self->actions_->onFolderAction(folder, action, self->chats_.state().chats,
                                                         self->context_.currentUserId()),
                          u"ChatFolderAction"_s);
        }
    };
    view.onDropOnFolder = [guardedFolders](const QString& chatId, const ChatFolder& folder) {
        if (guardedFolders) {
            async::detach(guardedFolders->addChats(folder.id, {chatId}, u"drag"_s), u"ChatFolderAdd"_s);
        }
    };
    view.unfile = [guardedFolders](const QString& chatId) {
        if (guardedFolders) {
            async::detach(guardedFolders->removeChat(chatId), u"ChatFolderUnfile"_s);
        }
    };
    view.moveToGap = [guardedFolders](const QString& folderId, int gap) {
        if (guardedFolders) {
            async::detach(guardedFolders->moveToGap(folderId, gap), u"ChatFolderMove"_s);
        }
    };
    folderView_->setInputs(std::move(view));
}

// Replaces the invitations only with a complete answer. Without a service, or when the call
// throws, the list from the last successful load stays on view.
QCoro::Task<> ChatListScreen::loadInvitations() {
    const QPointer<ChatListScreen> self(this);
    ChatService* service = context_.chatService;
    if (!service) {
        co_return;
    }
    std::optional<QList<QJsonObject>> rows;
    try {
        rows = co_await service->getMyInvitations();
    } catch (...) {
    }
    // The screen may have been destroyed during the wait, so no member may be touched before this
    // test.
    if (!self || !rows) {
        co_return;
    }
    QList<ChatInvitation> invitations;
    for (const QJsonObject& row : *rows) {
        try {
            invitations.append(ChatInvitation::fromJson(row));
        } catch (...) {
            // A malformed invitation takes down only itself.
        }
    }
    invitations_ = invitations;
    reshow();
}

// Loads the user's pending join requests and passes their chat ids to the shared holder. An answer
// counts only if the holder's revision did not change on the way; after three outdated answers it
// gives up and leaves the present rows as they are.
QCoro::Task<> ChatListScreen::loadJoinRequests() {
    const QPointer<ChatListScreen> self(this);
    WorldService* world = context_.world;
    const QPointer<JoinRequestsCubit> cubit = context_.joinRequests;
    if (!world) {
        co_return;
    }
    // A request made or withdrawn while the answer travels makes the answer old: ask again then,
    // so neither the list nor the holder shows a withdrawn request as waiting.
    constexpr int kAttempts = 3;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // Taken before each request: if the revision is 7 here and 8 when the answer arrives, the
        // holder changed in between and the loop asks again.
        const quint64 since = cubit ? cubit->revision() : 0;
        std::optional<QList<QJsonObject>> rows;
        try {
            rows = co_await world->getMyJoinRequests();
        } catch (...) {
        }
        if (!rows) {
            co_return;
        }
        if (cubit && cubit->revision() != since) {
            continue;
        }
        QList<JoinRequest> requests;
        QStringList pending;
        for (const QJsonObject& row : *rows) {
            try {
                const JoinRequest request = JoinRequest::fromJson(row);
                if (request.isPending()) {
                    requests.append(request);
                    // The ids are kept without duplicates, while requests keeps each pending row
                    // as it came.
                    if (!pending.contains(request.chatId)) {
                        pending.append(request.chatId);
                    }
                }
            } catch (...) {
            }
        }
        if (self) {
            // Set first: the holder's answer to the hand-over must not load again.
            self->pendingJoinIds_ = QSet<QString>(pending.cbegin(), pending.cend());
        }
        // Runs even when the screen is gone, because the holder has its own life and the answer is
        // still good for it. This is why the test of self for leaving comes only afterwards.
        if (cubit) {
            cubit->syncPending(pending);  // no change since the answer: checked above
        }
        if (!self) {
            co_return;
        }
        self->joinRequests_ = requests;
        self->reshow();
        co_return;
    }
}

// Asks the service for the features and uses neither the result nor an error here. The list
// follows through the valueChanged signals of the two feature switches connected in build().
void ChatListScreen::refreshFeatures() {
    if (!context_.chatService) {
        return;
    }
    // The service is a parameter and not a capture: parameters are copied into the coroutine's
    // frame, while captures live in the lambda object, a temporary that is gone once this
    // statement ends.
    async::detach(
        [](ChatService* service) -> QCoro::Task<> {
            try {
                co_await service->getFeatures();
            } catch (...) {
            }
        }(context_.chatService),
        u"ChatFeatures"_s);
}

// Loads one after the other. The test in between is needed because loadJoinRequests() is called on
// this screen, which may have been destroyed while the invitations were loading.
QCoro::Task<> ChatListScreen::reloadRequests() {
    const QPointer<ChatListScreen> self(this);
    QCoro::Task<> invitations = loadInvitations();
    co_await std::move(invitations);
    if (!self) {
        co_return;
    }
    QCoro::Task<> requests = loadJoinRequests();
    co_await std::move(requests);
}

// Starts all the loads side by side and waits for none of them. The spinner stands for a fixed
// time, kRefreshIndicatorMs, and says nothing about whether the answers have arrived.
QCoro::Task<> ChatListScreen::refresh() {
    const QPointer<ChatListScreen> self(this);
    context_.send(ChatRefreshRequested{});
    async::detach(loadInvitations(), u"ChatListRequests"_s);
    async::detach(loadJoinRequests(), u"ChatListRequests"_s);
    if (context_.incoming) {
        async::detach(context_.incoming->refresh(), u"IncomingJoinRequests"_s);
    }
    refreshing_ = true;
    if (refreshSpinner_) {
        refreshSpinner_->show();
    }
    co_await async::sleep(context_.clockOrDefault(), kRefreshIndicatorMs);
    // The wait may outlast the screen, so its members are touched again only after this test.
    if (!self) {
        co_return;
    }
    refreshing_ = false;
    if (refreshSpinner_) {
        refreshSpinner_->hide();
    }
}

// Reloads only what a change can affect: invitations for an invitation made or revoked, join
// requests and chats for a decided or cancelled request, and chats alone when a chat is deleted or
// the user is removed from one. Other types are ignored.
void ChatListScreen::onParticipantChanged(const ChatParticipantChangedResponse& change) {
    const QString& type = change.changeType;
    if (type == u"invited"_s || type == u"invitation_revoked"_s) {
        async::detach(loadInvitations(), u"ChatListRequests"_s);
        return;
    }
    if (type == u"join_approved"_s || type == u"join_rejected"_s || type == u"join_cancelled"_s ||
        type == u"join_request_resolved"_s) {
        async::detach(loadJoinRequests(), u"ChatListRequests"_s);
        context_.send(ChatRefreshRequested{});
        return;
    }
    // With no user known at build time this is false, so an empty target id does not count as the
    // user.
    const bool mine = !userAtStart_.isEmpty() && change.targetUserId == userAtStart_;
    // A deleted chat concerns everyone who sees it; a kick or a block refreshes the chats only
    // when it hits this user, not another member.
    if (type == u"chat_deleted"_s || ((type == u"kicked"_s || type == u"blocked"_s) && mine)) {
        context_.send(ChatRefreshRequested{});
    }
}

// Opens the create page only after a free slot is assured. Without a repository there is nothing
// to ask, and the way is free at once.
QCoro::Task<> ChatListScreen::navigateToCreateChat() {
    const QPointer<ChatListScreen> self(this);
    bool go = true;
    if (ChatRepository* repository = context_.repository) {
        // Both functions capture the repository pointer and not the screen, so they do not depend
        // on the screen while the gate waits for the user.
        SlotQuery query = [repository] { return repository->getChatSlots(); };
        SlotPurchase purchase = [repository](int cost, int packs) {
            return repository->purchaseChatSlot(cost, packs);
        };
        QCoro::Task<bool> gate = ensureFreeSlot(this, chatSlotCopy(), query, purchase);
        go = co_await std::move(gate);
    }
    // The gate can wait long on the user, so the screen must still be there as well as the answer
    // being yes; openCreateChat gets it as an argument.
    if (go && self && context_.openCreateChat) {
        context_.openCreateChat(this);
    }
}

// Finds the owner of a clicked row by its key, as header rows carry no object. The archive entry
// comes first, then the incoming section, which returns true for a row it handled, then the
// invitations and the join requests. A key that matches none of them does nothing.
void ChatListScreen::otherRowClicked(const QString& key, int part) {
    const QPointer<ChatListScreen> self(this);
    // Runs after the answer to an invitation, which may come when the screen is gone, hence the
    // guarded pointer. It reloads both lists, because accepting takes a row from the invitations
    // and can add a chat.
    auto reload = [self] {
        if (self) {
            async::detach(self->loadInvitations(), u"ChatListRequests"_s);
            self->context_.send(ChatRefreshRequested{});
        }
    };
    if (key == ArchivedChatsEntry::kKey) {
        openArchivedChats(this, context_);
        return;
    }
    if (incoming_ && incoming_->click(key, part)) {
        return;
    }
    for (const ChatInvitation& invitation : std::as_const(invitations_)) {
        if (InvitationListItem::keyFor(invitation.chatId) == key) {
            async::detach(InvitationListItem::respond(this, invitation, context_, reload),
                          u"ChatInvitation"_s);
            return;
        }
    }
    for (const JoinRequest& request : std::as_const(joinRequests_)) {
        // In a join request row only the cancel part reacts; a click elsewhere on it matches
        // nothing and is ignored.
        if (JoinRequestListItem::keyFor(request.chatId) == key && part == JoinRequestListItem::kCancelPart) {
            // The callback loads the requests again, so the row goes away through a new answer and
            // not by being taken out of joinRequests_ here.
            async::detach(withdrawals_->cancel(this, request.chatId, context_,
                                               [self] {
                                                   if (self) {
                                                       async::detach(self->loadJoinRequests(),
                                                                     u"ChatListRequests"_s);
                                                   }
                                               }),
                          u"JoinRequestCancel"_s);
            return;
        }
    }
}

}  // namespace zt
