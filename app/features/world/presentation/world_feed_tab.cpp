/*
 * Shows one World feed as a grid of cards and turns clicks on them into actions. Filter changes,
 * visibility, pulling and scrolling add events to the tab's WorldFeedBloc; its states come back
 * through onState, and rebuild makes the rows or picks a loading, error or empty page. Clicks go
 * through activate to coroutines that wait on a service and may feed the outcome back as a local
 * edit. busy_ names the one chat being worked on, while lastLoad_, reloadPending_ and fillHeld_
 * decide when to ask again. Work that outlasts a wait checks a QPointer, as the tab may be gone by
 * then.
 */
#include "features/world/presentation/world_feed_tab.h"

#include <QLabel>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/content_filter/content_filter_service.h"
#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/layout/window_class.h"
#include "core/navigation/app_tab.h"
#include "core/theme/theme_scope.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/dressed_views.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/painted_list_model.h"
#include "core/widgets/progress_spinner.h"
#include "features/chat/domain/feature_switches.h"
#include "features/chat/presentation/pane/chat_pane_controller.h"
#include "features/chat/presentation/settings/open_thread.h"
#include "features/home/main_navigation_screen.h"
#include "features/world/presentation/discover_chat_card.h"
#include "features/world/presentation/discovery_filter.h"
#include "features/world/presentation/world_card_grid.h"
#include "features/world/presentation/world_sheet_parts.h"
#include "features/world/world_services.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// A large icon over a title and a subtitle, centred in a view that always scrolls.
QWidget* emptyPanel(Glyph glyph, const QString& title, const std::optional<QString>& subtitle,
                    const QString& name, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(name);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(8);
    // Stretch 1 above against 2 below sets the block a third of the way down the spare height:
    // with 300 pixels over, 100 lie above it and 200 below.
    column->addStretch(1);
    const ZtTokens& tokens = zt(parent);
    column->addWidget(new GlyphIcon(glyph, 64, tokens.colors.inkMuted, body), 0, Qt::AlignHCenter);
    QLabel* heading = worldLabel(title, 18, QFont::DemiBold, tokens.colors.ink, body);
    heading->setObjectName(name + u"-title"_s);
    heading->setAlignment(Qt::AlignHCenter);
    column->addWidget(heading);
    // The error panel passes the state's message, which may be absent; the title then stands
    // alone.
    if (subtitle && !subtitle->isEmpty()) {
        QLabel* text = worldLabel(*subtitle, 14, QFont::Normal, tokens.colors.inkMuted, body);
        text->setObjectName(name + u"-subtitle"_s);
        text->setAlignment(Qt::AlignHCenter);
        column->addWidget(text);
    }
    column->addStretch(2);
    scroll->setWidget(body);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

}  // namespace

WorldFeedServices WorldFeedServices::fromLocator() {
    WorldFeedServices services;
    // Must be present by the time a tab is built, as the constructor dereferences it to make the
    // feed.
    services.world = locator::find<WorldService>();
    services.actions = WorldActionServices::fromLocator();
    services.threads = WorldThreadsLine::fromLocator();
    services.openChat = [](QWidget* context, const Chat& chat) {
        // On a wide window the chat shows in the chats tab's pane, which World covers: the user is
        // taken there, as a chat link into World does; on a narrow one it opens over World as before.
        openChatFrom(rootNavigatorOf(context), chat, [] {
            if (MainNavigationScreen* screen = MainNavigationScreen::globalKey()) {
                screen->switchToTab(static_cast<int>(AppTab::chats));
            }
        });
    };
    services.openThread = [](QWidget* context, QString chatId) {
        async::detach(zt::openThread(context, std::move(chatId)), u"WorldFeed"_s);
    };
    // Gives no user id. While that is so, openChat returns at once and the detail request has
    // canBlock false.
    services.currentUserId = [] { return std::optional<QString>(); };
    return services;
}

WorldFeedTab::WorldFeedTab(DiscoverSort sort, int index, DiscoveryFilterCubit& filters,
                           WorldFeedServices services, QWidget* parent)
    : QWidget(parent), sort_(sort), index_(index), filters_(filters), services_(std::move(services)) {
    setObjectName(u"world-feed-"_s + wireName(sort_));
    // One clock drives the list, the cards and the age of the last load; without one in the
    // services, now() falls back to the same default.
    async::Clock& clock = services_.clock ? *services_.clock : async::defaultClock();
    feed_ = std::make_unique<WorldFeedBloc>(sort_, *services_.world);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    refreshSpinner_ = new ProgressSpinner(20, 2, std::nullopt, this);
    refreshSpinner_->setObjectName(u"world-feed-refreshing"_s);
    refreshSpinner_->hide();
    column->addWidget(refreshSpinner_, 0, Qt::AlignHCenter);
    pages_ = new QStackedWidget(this);
    column->addWidget(pages_, 1);
    auto* loading = new QWidget(pages_);
    auto* centre = new QVBoxLayout(loading);
    auto* spinner = new ProgressSpinner(32, 3, std::nullopt, loading);
    spinner->setObjectName(u"world-feed-loading"_s);
    centre->addWidget(spinner, 0, Qt::AlignCenter);
    // Has to be the first page added, since rebuild shows it by index 0.
    pages_->addWidget(loading);
    list_ = new PaintedList(clock, pages_);
    list_->setObjectName(u"world-feed-list-"_s + wireName(sort_));
    model_ = new PaintedListModel(this);
    // One card kind serves both single cards and the cards inside grid rows, so the two are drawn
    // by the same object.
    auto cards = std::make_shared<DiscoverChatCardKind>(list_, clock);
    list_->setDelegate(DiscoverChatCard::kKind, cards);
    list_->setDelegate(WorldCardGrid::kKind, std::make_shared<WorldCardGridKind>(cards));
    list_->setDelegate(WorldMoreRow::kKind, std::make_shared<WorldMoreRowKind>());
    list_->setModel(model_);
    pages_->addWidget(list_);
    new CosmeticClockScope(this, 30);
    backdrops_ = new DressedRowTicker(list_);
    // Repaints just the rectangles that move, not the whole list.
    backdrops_->setRepaint([this] {
        for (const QRect& frame : movingFrames()) {
            list_->viewport()->update(frame);
        }
    });
    // Looked at again after painting, so the ticker stops once the last moving card has scrolled
    // out of view and starts when one comes in.
    connect(list_, &PaintedList::framePainted, this,
            [this] { backdrops_->setAnimating(!movingFrames().isEmpty()); });

    feed_->listen(this, [this](const WorldFeedState& state) { onState(state); });
    // A hidden tab only remembers that the filter changed. Several changes made meanwhile cost one
    // load, made with the filter in force when the tab is next shown.
    filters_.listen(this, [this](const DiscoveryFilter& filter) {
        if (showing_) {
            reloadPending_ = false;
            load(filter);
        } else {
            reloadPending_ = true;
        }
    });
    // Join requests are optional. The listener is in place before the loading starts, so a result
    // that arrives at once still reaches the cards.
    if (JoinRequestsCubit* requests = services_.actions.joinRequests) {
        requests->listen(this, [this](const JoinRequestsState&) { rebuild(); });
        async::detach(requests->ensureLoaded(), u"WorldFeed"_s);
    }
    // The switches are read while rows are made, so a change shows only after a rebuild.
    connect(&ThreadsSwitch::on(), &FeatureSwitch::valueChanged, this, [this] { rebuild(); });
    connect(&SessionsSwitch::on(), &FeatureSwitch::valueChanged, this, [this] { rebuild(); });
    // Rows carry copies of the theme's colours, so they are made anew as well as laid out anew.
    connect(&ThemeScope::app(), &ThemeScope::appThemeChanged, this, [this] {
        list_->bumpLayoutGeneration();
        rebuild();
    });
    // The cards' words are made from the catalogue as the rows are made.
    followLanguageChanges(
        this, [this] { rebuild(); }, "rows");
    // A click reports one part number that holds both the column and the part within the card. The
    // "more" row has no cards and is ignored, and the column is checked because the last row may
    // hold fewer cards than there are columns.
    connect(list_, &PaintedList::rowClicked, this, [this](qsizetype index, int part, QPointF) {
        if (index < 0 || index >= model_->size() || model_->at(index).kind != WorldCardGrid::kKind) {
            return;
        }
        const auto& grid = dataAs<WorldCardGridData>(model_->at(index));
        const auto [column, cardPart] = WorldCardGrid::split(part);
        if (column < grid.cards.size()) {
            activate(grid.cards[column]->chat.chatId, cardPart);
        }
    });
    // Scrolling counts as the reader moving on, which lifts the hold left by a failed page.
    connect(list_, &PaintedList::offsetChanged, this, [this](double) {
        fillHeld_ = false;
        maybeLoadMore();
    });
    // Set before the load below, because that emits its loading state at once and onState compares
    // it with previous_.
    previous_ = feed_->state();
    // The first page is asked for at once, whether the tab shows or not.
    load(filters_.state());
    rebuild();
}

WorldFeedTab::~WorldFeedTab() {
    feed_->close();
}

QDateTime WorldFeedTab::now() const {
    return (services_.clock ? *services_.clock : async::defaultClock()).now();
}

// The time is taken when the page is asked for, not when it arrives, so a load that fails also
// counts as recent for refreshWhenStale.
void WorldFeedTab::load(const DiscoveryFilter& filter) {
    lastLoad_ = now();
    fillHeld_ = false;
    feed_->add(LoadFeed{filter});
}

void WorldFeedTab::setShowing(bool showing) {
    const bool was = showing_;
    showing_ = showing;
    // Acts only on the change from hidden to showing; repeated calls with true do nothing more.
    if (showing && !was) {
        becameVisible();
    }
}

void WorldFeedTab::resumed() {
    if (showing_) {
        becameVisible();
    }
}

void WorldFeedTab::becameVisible() {
    if (!showing_) {
        return;
    }
    // A remembered filter change goes before the age check: the list on hand belongs to the old
    // filter, so it is cleared by a full load. Returning here keeps a second request from
    // following.
    if (reloadPending_) {
        reloadPending_ = false;
        load(filters_.state());
        return;
    }
    refreshWhenStale();
}

// Refreshes without clearing the list once the last request is at least kStaleMs old. The random
// order is exempt, and so is a feed already loading, whose answer is on its way. A tab that has
// not asked yet has no lastLoad_ and is left alone.
void WorldFeedTab::refreshWhenStale() {
    if (!showing_ || sort_ == DiscoverSort::random || !lastLoad_ ||
        feed_->state().status == WorldFeedStatus::loading) {
        return;
    }
    if (lastLoad_->msecsTo(now()) < kStaleMs) {
        return;
    }
    // Stamped before the answer, so switching tabs back and forth does not ask again while this
    // refresh counts as recent.
    lastLoad_ = now();
    fillHeld_ = false;
    feed_->add(RefreshFeed{filters_.state()});
}

// Asks whatever the age of the list or its order, unlike refreshWhenStale.
void WorldFeedTab::pullToRefresh() {
    lastLoad_ = now();
    fillHeld_ = false;
    // Set before the event is added: the loading state comes back during add, and onState hides
    // the spinner at the first state that is not loading.
    refreshing_ = true;
    refreshSpinner_->show();
    feed_->add(RefreshFeed{filters_.state()});
}

void WorldFeedTab::onState(const WorldFeedState& state) {
    // The old state is copied out first, since the checks below look for changes between two
    // states and not at the new one alone.
    const WorldFeedState before = previous_;
    previous_ = state;
    if (refreshing_ && state.status != WorldFeedStatus::loading) {
        refreshing_ = false;
        refreshSpinner_->hide();
    }
    // Told once on entering the rate-limited state. The loading state of the next attempt clears
    // the kind, so a fresh refusal is told again.
    if (state.errorKind == WorldErrorKind::rateLimited && before.errorKind != WorldErrorKind::rateLimited) {
        showTopErrorSnackBar(this, AppLocalizations::of(this).worldRateLimited());
    }
    // Without the hold, a list too short to scroll would ask again as soon as the failure came in,
    // and so on for as long as the page kept failing.
    if (before.status == WorldFeedStatus::loadingMore && state.status == WorldFeedStatus::loaded &&
        state.errorKind) {
        // A failed page: filling the window waits for the reader (or the feed) to move on.
        fillHeld_ = true;
    }
    rebuild();
    if (state.status == WorldFeedStatus::loaded && state.hasMore) {
        QPointer<WorldFeedTab> self(this);
        // Waits for the next turn of the event loop, so that no new event is added from within the
        // feed's own notification. Short pages thus follow one another until the list can scroll
        // or nothing more comes.
        QTimer::singleShot(0, this, [self] {
            if (self) {
                self->maybeFillWindow();
            }
        });
    }
}

// Asks for a further page when all rows fit in the window. Such a list cannot be scrolled, so
// maybeLoadMore would not be reached by the reader.
void WorldFeedTab::maybeFillWindow() {
    const WorldFeedState& state = feed_->state();
    if (fillHeld_ || !state.hasMore || state.status == WorldFeedStatus::loadingMore ||
        pages_->currentWidget() != list_) {
        return;
    }
    // The limit must be measured on the rows just set; without this step maxOffset could still
    // belong to the earlier ones.
    list_->layoutNow();
    if (list_->maxOffset() <= 0) {
        feed_->add(LoadMoreFeed{});
    }
}

// Asks for the next page shortly before the end, from kLoadMoreWithin above the furthest offset
// onwards. Scrolling calls this many times in a row, and the loadingMore status keeps that to one
// request. Having no cursor is left for the feed to refuse.
void WorldFeedTab::maybeLoadMore() {
    const WorldFeedState& state = feed_->state();
    if (!state.hasMore || state.status == WorldFeedStatus::loadingMore || model_->size() == 0) {
        return;
    }
    if (list_->offset() >= list_->maxOffset() - kLoadMoreWithin) {
        feed_->add(LoadMoreFeed{});
    }
}

void WorldFeedTab::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int columns = columnsFor(kMaxColumns, event->size().width(), kMinColumnWidth);
    // Rows group cards by column count, so they need making again only when that count changes,
    // not at each new width.
    if (columns != columns_) {
        columns_ = columns;
        rebuild();
    }
    // Filling is tried even with the same columns, because a taller window may leave room below
    // the last row. A resize also lifts the hold after a failed page.
    fillHeld_ = false;
    QPointer<WorldFeedTab> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) {
            self->maybeFillWindow();
        }
    });
}

// Finds the listing as the feed has it now, or nothing if it was removed since the row was
// painted.
std::optional<DiscoverChat> WorldFeedTab::listing(const QString& chatId) const {
    for (const DiscoverChat& chat : feed_->state().items) {
        if (chat.chatId == chatId) {
            return chat;
        }
    }
    return std::nullopt;
}

// The rectangles of the animated parts now in view, in the coordinates the viewport repaints with.
// It is empty when no row is visible, which also stops the ticker.
QList<QRect> WorldFeedTab::movingFrames() const {
    QList<QRect> frames;
    const auto shown = list_->visibleRange();
    if (!shown) {
        return frames;
    }
    // The range includes its last row.
    for (qsizetype i = shown->first; i <= shown->second; ++i) {
        const PaintedRowLayout* layout = list_->layoutOf(i);
        // A row without a layout has not been measured and has no frame to offer.
        if (layout == nullptr) {
            continue;
        }
        QList<QRectF> moving;
        const int kind = model_->at(i).kind;
        if (kind == DiscoverChatCard::kKind) {
            if (const std::optional<QRectF> frame = DiscoverChatCardKind::movingFrameOf(*layout)) {
                moving.append(*frame);
            }
        } else if (kind == WorldCardGrid::kKind) {
            moving = WorldCardGridKind::movingFrames(*layout);
        }
        const QPointF at = list_->rowRect(i).topLeft();
        for (const QRectF& frame : moving) {
            // Frames are relative to their row. They are moved to its place, rounded outwards and
            // widened by a pixel so that soft edges are repainted too: a frame at 10.4, 20.2 of
            // 100 by 50 in a row at 0, 300 becomes 9, 319 of 103 by 53.
            frames.append(frame.translated(at).toAlignedRect().adjusted(-1, -1, 1, 1));
        }
    }
    return frames;
}

// Without a join request cubit no chat counts as requested.
bool WorldFeedTab::requested(const QString& chatId) const {
    JoinRequestsCubit* requests = services_.actions.joinRequests;
    return requests && requests->state().requestedChatIds.contains(chatId);
}

// Gives the chat's threads line, made on first use and owned by the tab, or null for a chat
// without threads. Keeping it by chat id lets it outlive the rows, which each rebuild replaces.
WorldThreadsLine* WorldFeedTab::threadsOf(const DiscoverChat& chat) {
    if (chat.threadCount <= 0) {
        return nullptr;
    }
    // A reference to the map's slot, so the assignment below stores the new line. The signal is
    // connected there too, once per line and not once per rebuild.
    WorldThreadsLine*& line = threads_[chat.chatId];
    if (!line) {
        line = new WorldThreadsLine(chat.chatId, chat.threadCount, services_.threads, this);
        connect(line, &WorldThreadsLine::changed, this, [this] { rebuild(); });
    }
    return line;
}

// Makes the whole view anew from the feed's state and the tab's own busy_, columns_ and threads.
// It asks for nothing, so it may be called after any change that affects the cards.
void WorldFeedTab::rebuild() {
    const WorldFeedState& state = feed_->state();
    const AppLocalizations& texts = AppLocalizations::of(this);
    if (state.items.isEmpty()) {
        model_->update({});
        // The initial state shows the spinner as well, so an unasked feed is not taken for an
        // empty one.
        if (state.status == WorldFeedStatus::loading || state.status == WorldFeedStatus::initial) {
            pages_->setCurrentIndex(0);
        } else {
            // Panels fix their words and colours when built, so a new one is made each time, which
            // also carries over a change of language or theme.
            QWidget* next = nullptr;
            if (state.status == WorldFeedStatus::error && state.errorKind == WorldErrorKind::offline) {
                next = emptyPanel(Glyph::wifiOff, texts.networkErrorPleaseCheckYour(),
                                  texts.noInternetConnectionPleaseCheck(), u"world-feed-offline"_s, pages_);
            } else if (state.status == WorldFeedStatus::error) {
                next = emptyPanel(Glyph::errorOutline, texts.worldError(), state.errorMessage,
                                  u"world-feed-error"_s, pages_);
            } else if (sort_ == DiscoverSort::upcoming) {
                next = emptyPanel(Glyph::event, texts.worldUpcomingEmptyTitle(),
                                  texts.worldUpcomingEmptySubtitle(), u"world-feed-empty"_s, pages_);
            } else {
                next = emptyPanel(Glyph::publicOff, texts.worldEmptyTitle(), texts.worldEmptySubtitle(),
                                  u"world-feed-empty"_s, pages_);
            }
            // The old panel leaves the stack at once but is deleted later, so a call still running
            // inside it can finish.
            if (panel_) {
                pages_->removeWidget(panel_);
                panel_->hide();
                panel_->deleteLater();
            }
            panel_ = next;
            pages_->addWidget(panel_);
            pages_->setCurrentWidget(panel_);
        }
        Q_EMIT rowsChanged();
        return;
    }
    DiscoverChatCard::Inputs inputs;
    inputs.threadsOn = ThreadsSwitch::on().value();
    inputs.sessionsOn = SessionsSwitch::on().value();
    inputs.now = now();
    if (const auto theme = ThemeScope::of(this)) {
        inputs.colors = CardColors::of(theme->scheme, theme->isDark());
    }
    ContentFilterService* filter = services_.actions.filter;
    QList<PaintedRow> rows;
    QList<std::shared_ptr<DiscoverChatCardData>> cells;
    // A count below 1 would never equal the number of gathered cells and would put all cards in
    // one row.
    const int columns = std::max(1, columns_);
    // Closes the row being gathered and names it after its first chat. Five listings in two
    // columns make rows of 2, 2 and 1, the last by the call after the loop; with nothing gathered
    // it adds no row.
    auto flush = [&] {
        if (!cells.isEmpty()) {
            rows.append(WorldCardGrid::row(u"world-row-"_s + cells.first()->chat.chatId, cells, columns));
            cells.clear();
        }
    };
    for (const DiscoverChat& chat : state.items) {
        // These three inputs differ from card to card and are set again for each; the others are
        // shared by the whole pass.
        inputs.busy = busy_ == chat.chatId;
        inputs.requested = requested(chat.chatId);
        inputs.threads = threadsOf(chat);
        cells.append(DiscoverChatCard::make(chat, inputs, texts, filter));
        if (cells.size() == columns) {
            flush();
        }
    }
    flush();
    if (state.status == WorldFeedStatus::loadingMore) {
        rows.append(WorldMoreRow::row());
    }
    model_->update(rows);
    pages_->setCurrentWidget(list_);
    Q_EMIT rowsChanged();
}

// Marks the one chat being worked on, or none, and redraws the cards to match. While it is set,
// the actions that check busy_ refuse to start for other chats as well.
void WorldFeedTab::setBusy(std::optional<QString> chatId) {
    busy_ = std::move(chatId);
    rebuild();
}

// Carries out a click on a part of a card, using the feed's present listing and not the painted
// one. A chat no longer listed is ignored, and a busy one answers only to its threads header.
void WorldFeedTab::activate(const QString& chatId, int part) {
    const std::optional<DiscoverChat> chat = listing(chatId);
    const bool busyHere = busy_ == chatId;
    if (!chat || (busyHere && part != DiscoverChatCard::threadsHeader)) {
        return;
    }
    switch (part) {
        case DiscoverChatCard::tap:
            showDetail(*chat);
            return;
        case DiscoverChatCard::action:
            // The action is worked out afresh, since membership or the join request may have
            // changed after the card was painted.
            switch (DiscoverChatCard::actionOf(*chat, busyHere, requested(chatId))) {
                case CardAction::join:
                    async::detach(requestToJoin(*chat), u"WorldFeed"_s);
                    break;
                case CardAction::cancelRequest:
                    async::detach(cancelRequest(*chat), u"WorldFeed"_s);
                    break;
                case CardAction::open:
                    async::detach(openChat(*chat), u"WorldFeed"_s);
                    break;
                default:
                    break;
            }
            return;
        case DiscoverChatCard::rsvp:
            async::detach(toggleRsvp(*chat), u"WorldFeed"_s);
            return;
        case DiscoverChatCard::threadsHeader:
            if (WorldThreadsLine* line = threadsOf(*chat)) {
                line->toggle(list_->nowMs());
            }
            return;
        default:
            break;
    }
    // Parts from threadOpen upwards number the lines of the open thread list: threadOpen + 2 is
    // the third. The index is checked against the present rows, which may be fewer than those
    // clicked on, and a row without a chat to open does nothing.
    if (part >= DiscoverChatCard::threadOpen) {
        WorldThreadsLine* line = threadsOf(*chat);
        const int i = part - DiscoverChatCard::threadOpen;
        if (line && services_.openThread) {
            const auto rows = line->snapshot(AppLocalizations::of(this)).rows;
            if (i < rows.size() && rows[i].openChatId) {
                services_.openThread(this, *rows[i].openChatId);
            }
        }
    }
}

// Gives false at once for an own chat, for one already requested, or while any chat is busy;
// otherwise it passes on what the shared action reports. The chat is taken by value, as the
// coroutine may outlast the listing it came from.
QCoro::Task<bool> WorldFeedTab::requestToJoin(DiscoverChat chat) {
    if (chat.isOwn || busy_ || requested(chat.chatId)) {
        co_return false;
    }
    QPointer<WorldFeedTab> self(this);
    WorldFeedBloc* feed = feed_.get();
    const QString chatId = chat.chatId;
    // The feed belongs to the tab, so the plain pointer may be used only after self proves that
    // the tab still exists.
    std::function<void()> onGone = [self, feed, chatId] {
        if (self) {
            feed->add(RemoveFromFeed{chatId});
        }
    };
    QCoro::Task<bool> asked = WorldChatActions::requestToJoin(this, chat, services_.actions, onGone);
    const bool finished = co_await std::move(asked);
    co_return finished;
}

// Holds the chat busy while the request is withdrawn.
QCoro::Task<void> WorldFeedTab::cancelRequest(DiscoverChat chat) {
    if (busy_) {
        co_return;
    }
    QPointer<WorldFeedTab> self(this);
    setBusy(chat.chatId);
    // The failure is set aside so that the busy mark is lifted on both paths, and is then thrown
    // on to whoever waits. Left busy, the tab would refuse further actions.
    std::exception_ptr failure;
    try {
        QCoro::Task<void> withdrawn = WorldChatActions::cancelRequest(this, chat, services_.actions);
        co_await std::move(withdrawn);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        self->setBusy(std::nullopt);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// Changes the reader's answer to an event and puts the returned listing in place of the old one.
// An empty result leaves the list as it is; a chat reported gone is removed through onGone.
QCoro::Task<void> WorldFeedTab::toggleRsvp(DiscoverChat chat) {
    if (busy_) {
        co_return;
    }
    QPointer<WorldFeedTab> self(this);
    setBusy(chat.chatId);
    WorldFeedBloc* feed = feed_.get();
    const QString chatId = chat.chatId;
    std::function<void()> onGone = [self, feed, chatId] {
        if (self) {
            feed->add(RemoveFromFeed{chatId});
        }
    };
    std::optional<DiscoverChat> changed;
    std::exception_ptr failure;
    try {
        QCoro::Task<std::optional<DiscoverChat>> sent =
            WorldChatActions::toggleRsvp(this, chat, services_.actions, onGone);
        changed = co_await std::move(sent);
    } catch (...) {
        failure = std::current_exception();
    }
    // After the wait members are reached through self only, since the tab may have been destroyed.
    if (self) {
        self->setBusy(std::nullopt);
        if (changed) {
            self->feed_->add(ReplaceInFeed{*changed});
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// Fetches the chat as a member sees it, then hands it to the openChat service. It does nothing
// while a chat is busy, without a user id, or without the service that fetches. A failed fetch is
// shown to the reader here and not thrown on, unlike in cancelRequest.
QCoro::Task<void> WorldFeedTab::openChat(DiscoverChat chat) {
    const std::optional<QString> userId = services_.currentUserId ? services_.currentUserId() : std::nullopt;
    if (busy_ || !userId || !services_.actions.chatAsMember) {
        co_return;
    }
    QPointer<WorldFeedTab> self(this);
    setBusy(chat.chatId);
    std::optional<Chat> member;
    bool failed = false;
    try {
        QCoro::Task<std::optional<Chat>> fetched = services_.actions.chatAsMember(chat.chatId, *userId);
        member = co_await std::move(fetched);
    } catch (...) {
        failed = true;
    }
    // Everything below uses the tab directly, which is allowed only past this check.
    if (!self) {
        co_return;
    }
    // Lifted before the chat opens, so the card is usable again when the reader returns.
    setBusy(std::nullopt);
    const AppLocalizations& texts = AppLocalizations::of(this);
    if (failed) {
        // A failed fetch and a fetch that finds no chat get different messages.
        showTopErrorSnackBar(this, texts.somethingWentWrong());
    } else if (!member) {
        showTopErrorSnackBar(this, texts.worldChatNotFound());
    } else if (services_.openChat) {
        services_.openChat(this, *member);
    }
}

// Gathers what the detail view shows and can ask for. The flags are a snapshot taken now, while
// the callbacks may be called after the tab is gone; they therefore hold their own copy of the
// chat and check self first.
ChatDetailRequest WorldFeedTab::detailRequestFor(const DiscoverChat& chat) {
    const std::optional<QString> userId = services_.currentUserId ? services_.currentUserId() : std::nullopt;
    QPointer<WorldFeedTab> self(this);
    const WorldActionServices actions = services_.actions;
    ChatDetailRequest request;
    request.chat = chat;
    // Blocking needs a known user who is not the owner.
    request.canBlock = userId && chat.ownerUserId != *userId;
    request.requested = requested(chat.chatId);
    request.joining = busy_ == chat.chatId;
    // Left unset for others, so the view can tell from onOpen whether there is a chat to open.
    if (chat.isMember) {
        request.onOpen = [self, chat] {
            if (self) {
                async::detach(self->openChat(chat), u"WorldFeed"_s);
            }
        };
    }
    // The captures are read before the wait and only the coroutine's own locals after it, so the
    // callback object itself may be destroyed in between.
    request.onRequestToJoin = [self, chat]() -> QCoro::Task<bool> {
        if (!self) {
            co_return false;
        }
        QCoro::Task<bool> asked = self->requestToJoin(chat);
        const bool finished = co_await std::move(asked);
        co_return finished;
    };
    request.onCancelRequest = [self, chat] {
        if (self) {
            async::detach(self->cancelRequest(chat), u"WorldFeed"_s);
        }
    };
    request.onBlock = [self, chat, actions] {
        if (!self) {
            return;
        }
        // Taken while the tab is known to exist, and used later only if it still does.
        WorldFeedBloc* feed = self->feed_.get();
        const QString owner = chat.ownerUserId;
        WorldChatActions::blockOwner(self, chat, actions, [self, feed, owner] {
            // The owner's chats leave the list when blockOwner calls back, not when blocking is
            // chosen; all of them go, not just the one shown.
            if (self) {
                feed->add(RemoveOwnerFromFeed{owner});
            }
        });
    };
    request.onReport = [self, chat, actions] {
        if (self) {
            WorldChatActions::report(self, chat, actions);
        }
    };
    return request;
}

void WorldFeedTab::showDetail(const DiscoverChat& chat) {
    // Without this service a tap on a card has no effect.
    if (services_.actions.showDetail) {
        async::detach(services_.actions.showDetail(this, detailRequestFor(chat)), u"WorldFeed"_s);
    }
}

}  // namespace zt
