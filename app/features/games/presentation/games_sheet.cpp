/*
 * Builds the bottom sheet from which a chat starts a Farkle game or opens an earlier one. The
 * sheet holds one page at a time: buildList() makes the first, and a tap on a ready tile has
 * showSetup() swap it for the page of buildSetup(), while the reported height slides from the old
 * page's to the new one's. The setup's choices land in target_ and turnSecs_, which starting()
 * hands to the games service. The start and the history are awaited in detached coroutines that
 * can outlive the sheet, so each keeps a copy of alive_ and checks it before touching a member
 * again.
 */
#include "features/games/presentation/games_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "core/navigation/overlays.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/segmented_button.h"
#include "core/widgets/timed_animation.h"
#include "features/games/data/games_service.h"
#include "features/games/presentation/farkle_guide.h"
#include "features/games/presentation/game_history_sheet.h"
#include "features/games/presentation/games_look.h"
#include "l10n/language_follow.h"
#include "l10n/localizations.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// Points and seconds offered in the setup. The segmented buttons report an index into these
// arrays, so the order here is the order on screen. target_ and turnSecs_ start at 2000 and 120,
// the entries at the indexes first selected (0 and 1); a change to the arrays has to keep those in
// step.
constexpr int kTargets[] = {2000, 5000, 10000};
constexpr int kTimers[] = {60, 120, 300};

QLabel* label(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    return games::label(text, font, colour, parent);
}

// One tile of the game list: filled and outlined when the game plays, muted with a "Soon" pill when
// it is only announced.
class GameTile : public QWidget {
public:
    // Label and icon colours are read once from `context`, because the tile is built before it is
    // on screen; the background reads its colours at each paint.
    GameTile(const GamesSheet::Game& game, std::function<void()> onTap, const AppLocalizations& l10n,
             const QWidget* context, QWidget* parent)
        : QWidget(parent), ready_(game.ready), onTap_(std::move(onTap)) {
        setObjectName(u"game-tile-"_s + game.key);
        const games::Colors c = games::Colors::of(context);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(0);
        column->addWidget(new GlyphIcon(game.icon, 20, c.primary, this));
        column->addSpacing(6);
        QLabel* name =
            label(game.name, games::titleSmall(QFont::Bold), ready_ ? c.onSurface : c.onSurfaceVariant, this);
        column->addWidget(name);
        column->addSpacing(2);
        QLabel* tagline = label(game.tagline, games::bodySmall(), c.onSurfaceVariant, this);
        tagline->setWordWrap(true);
        column->addWidget(tagline);
        column->addStretch(1);
        setMinimumHeight(76);
        if (ready_) {
            setCursor(Qt::PointingHandCursor);
            if (game.key == u"farkle"_s) {
                // The corner widget, this button or the "Soon" pill, is left out of the column and
                // placed by resizeEvent(), so it takes no height from the texts.
                auto* guide = new FarkleGuideButton(this, context);
                guide->setObjectName(u"game-guide-farkle"_s);
                guide_ = guide;
            }
        } else {
            auto* soon = followMadeText(
                label(l10n.gamesSoon(), games::labelSmall(QFont::Bold), c.onSurfaceVariant, this),
                &AppLocalizations::gamesSoon);
            // The pill's padding: paintEvent() draws the outline along this label's geometry, so
            // without the margins the text would touch it.
            soon->setContentsMargins(7, 1, 7, 1);
            soon->setObjectName(u"game-soon"_s);
            guide_ = soon;
            setAccessibleName(game.name + u", "_s + l10n.gamesSoon());
            // A disabled widget gets no mouse events from Qt, so an announced game cannot be
            // tapped; mouseReleaseEvent() checks ready_ as well.
            setEnabled(false);
            // Applies to what paintEvent() draws, the fill and the pill's outline. The labels are
            // widgets of their own and get their muted look from their colour.
            opacity_ = 0.75;
        }
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        if (guide_) {
            guide_->adjustSize();
            // Keeps the corner widget 4 px from the trailing edge, which is the left one in
            // right-to-left layouts. A 40 px pill in a 250 px tile sits at x = 206.
            const int x = layoutDirection() == Qt::RightToLeft ? 4 : width() - 4 - guide_->width();
            guide_->move(x, 4);
        }
    }
    void paintEvent(QPaintEvent*) override {
        const games::Colors c = games::Colors::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(opacity_);
        // Inset by half of the 1.5 px pen, which is drawn centred on the path; without it the
        // widget's edge would cut off the outer half of the line.
        const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        QPainterPath shape;
        shape.addRoundedRect(box, 14, 14);
        if (ready_) {
            QColor fill = c.primaryContainer;
            // Scales the theme's own alpha instead of replacing it, so a colour that is already
            // translucent stays lighter still.
            fill.setAlphaF(fill.alphaF() * 0.55);
            p.fillPath(shape, fill);
            p.setPen(QPen(c.primary, 1.5));
            p.drawPath(shape);
        } else {
            p.fillPath(shape, c.surfaceContainerHighest);
            if (guide_) {
                // The "Soon" pill.
                const QRectF pill = QRectF(guide_->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
                p.setPen(QPen(c.outlineVariant, 1));
                p.setBrush(Qt::NoBrush);
                p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
            }
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Qt sends the release to the widget that was pressed even when the pointer has left it,
        // so the test against rect() lets the user slide off the tile to cancel.
        if (ready_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            onTap_) {
            onTap_();
        }
    }

private:
    bool ready_;
    std::function<void()> onTap_;
    QWidget* guide_ = nullptr;
    double opacity_ = 1.0;
};

// The history row: icon, title over subtitle, chevron, outlined.
class HistoryRow : public QWidget {
public:
    HistoryRow(std::function<void()> onTap, const AppLocalizations& l10n, const QWidget* context,
               QWidget* parent)
        : QWidget(parent), onTap_(std::move(onTap)) {
        setObjectName(u"games-history"_s);
        setCursor(Qt::PointingHandCursor);
        const games::Colors c = games::Colors::of(context);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 12, 10, 12);
        row->setSpacing(12);
        row->addWidget(new GlyphIcon(Glyph::history, 22, c.primary, this));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(
            followMadeText(label(l10n.gameHistory(), games::titleSmall(QFont::Bold), c.onSurface, this),
                           &AppLocalizations::gameHistory));
        texts->addWidget(
            followMadeText(label(l10n.gameHistorySubtitle(), games::bodySmall(), c.onSurfaceVariant, this),
                           &AppLocalizations::gameHistorySubtitle));
        row->addLayout(texts, 1);
        row->addWidget(new GlyphIcon(Glyph::chevronRight, 20, c.onSurfaceVariant, this));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(games::Colors::of(this).outlineVariant, 1));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) {
            onTap_();
        }
    }

private:
    std::function<void()> onTap_;
};

}  // namespace

// The order here is the order of the tiles. `key` ends up in the object names, and "farkle" is
// also compared in GameTile to add the guide button. `ready` alone decides whether a tile can be
// tapped, and every ready tile leads to the Farkle setup.
QList<GamesSheet::Game> GamesSheet::gamesOf(const AppLocalizations& l10n) {
    return {
        {u"farkle"_s, Glyph::casino, l10n.gameFarkle(), l10n.gameFarkleTagline(), true},
        {u"check"_s, Glyph::checkCircleOutline, l10n.gameCheck(), l10n.gameCheckTagline(), false},
        {u"five_dice"_s, Glyph::tune, l10n.gameFiveDice(), l10n.gameFiveDiceTagline(), false},
        {u"liars_dice"_s, Glyph::event, l10n.gameLiarsDice(), l10n.gameLiarsDiceTagline(), false},
        {u"truth_or_dare"_s, Glyph::favorite, l10n.gameTruthOrDare(), l10n.gameTruthOrDareTagline(), false},
        {u"tarot"_s, Glyph::autoAwesomeOutline, l10n.gameTarot(), l10n.gameTarotTagline(), false}};
}

GamesSheet::GamesSheet(QString chatId, GamesSheetServices services,
                       std::function<void(const Message&)> onOpenGame, const QWidget* context,
                       QWidget* parent)
    : QWidget(parent),
      chatId_(std::move(chatId)),
      l10n_(AppLocalizations::of(context)),
      context_(context),
      services_(std::move(services)),
      onOpenGame_(std::move(onOpenGame)) {
    setObjectName(u"games-sheet"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 0, 16, 16);
    column->setSpacing(0);
    // Starts at 1, which growing() reads as finished, so the first page shows at its full height
    // without an animation.
    grow_ = new TimedAnimation(services_.clock ? *services_.clock : async::defaultClock(), 1, this);
    // heightForWidth() changes with each step of the animation, and layouts remember the heights
    // they were given, so the sheet and its parent are both marked for measuring again.
    connect(grow_, &TimedAnimation::valueChanged, this, [this] {
        updateGeometry();
        if (parentWidget()) {
            parentWidget()->updateGeometry();
        }
    });
    // Comes last because it adds its page to the column made above and reads context_ and l10n_.
    buildList();
}

// Tells the coroutines still waiting that the sheet is gone. They share the flag itself, so it
// stays readable after the sheet is destroyed.
GamesSheet::~GamesSheet() {
    *alive_ = false;
}

// The current page's full size, without the growth that heightForWidth() applies.
QSize GamesSheet::sizeHint() const {
    return layout() ? layout()->sizeHint() : QWidget::sizeHint();
}

int GamesSheet::heightForWidth(int width) const {
    QLayout* column = layout();
    const int natural =
        column->hasHeightForWidth() ? column->totalHeightForWidth(width) : column->totalSizeHint().height();
    // Past this point the height is a blend: from 400 to 300 px, a quarter of the way gives 400 +
    // (300 - 400) * 0.25 = 375.
    if (!growing()) {
        return natural;
    }
    // Anchored at the top: the new page is laid out at its own height and the sheet follows linearly.
    return qRound(growFrom_ + (natural - growFrom_) * grow_->value());
}

// growFrom_ stays at -1 until the first switch, so a sheet that has only shown the list is never
// growing.
bool GamesSheet::growing() const {
    return growFrom_ >= 0 && grow_->value() < 1;
}

void GamesSheet::buildList() {
    const AppLocalizations& l10n = l10n_;
    const games::Colors c = games::Colors::of(context_);
    page_ = new QWidget(this);
    page_->setObjectName(u"games-list"_s);
    auto* column = new QVBoxLayout(page_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(
        followMadeText(label(l10n.gamesSheetTitle(), games::titleMedium(QFont::Bold), c.onSurface, page_),
                       &AppLocalizations::gamesSheetTitle));
    column->addSpacing(12);
    grid_ = new QWidget(page_);
    grid_->setObjectName(u"games-grid"_s);
    for (const Game& game : gamesOf(l10n)) {
        // Every tile gets the same callback; the tiles of announced games never call it.
        tiles_.append(new GameTile(
            game, [this] { showSetup(); }, l10n, context_, grid_));
    }
    column->addWidget(grid_);
    column->addSpacing(12);
    column->addWidget(new HistoryRow([this] { openHistory(); }, l10n, context_, page_));
    layout()->addWidget(page_);
    placeTiles();
}

// Lays the tiles out by hand, row by row, as the grid has no layout. A 552 px sheet has 520 px
// available, so six tiles make two rows of three; one pixel less makes three rows of two.
void GamesSheet::placeTiles() {
    if (!grid_ || tiles_.isEmpty()) {
        return;
    }
    // The available width: the sheet's less its 16 px sides (the grid's own may not be laid out yet).
    const double width = std::max(1, this->width() - 32);
    columns_ = columnsFor(width);
    const double w = tileWidth(width);
    double y = 0;
    for (qsizetype i = 0; i < tiles_.size(); i += columns_) {
        int rowHeight = 76;
        for (qsizetype k = i; k < std::min<qsizetype>(i + columns_, tiles_.size()); ++k) {
            // The wrapped tagline makes a tile's height depend on its width. When the layout has
            // no such height the size hint is used, and a row is as high as its tallest tile but
            // at least 76 px.
            rowHeight = std::max(rowHeight, tiles_[k]->layout()->heightForWidth(int(w)) > 0
                                                ? tiles_[k]->layout()->heightForWidth(int(w))
                                                : tiles_[k]->sizeHint().height());
        }
        for (qsizetype k = i; k < std::min<qsizetype>(i + columns_, tiles_.size()); ++k) {
            const int col = int(k - i);
            tiles_[k]->setGeometry(QRectF(col * (w + kTileGap), y, w, rowHeight).toRect());
        }
        y += rowHeight + kTileGap;
    }
    // Takes off the gap added after the last row. The fixed height is what tells the page's layout
    // how much room the grid needs: two rows of 76 px give 76 + 10 + 76 = 162.
    grid_->setFixedHeight(int(y - kTileGap));
}

void GamesSheet::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeTiles();
}

// Goes one way and only once: farkle_ is never set back, so a second tap does nothing.
void GamesSheet::showSetup() {
    if (farkle_) {
        return;
    }
    farkle_ = true;
    const int width = this->width() > 0 ? this->width() : sizeHint().width();
    // Measured while the list is still visible, because a layout leaves hidden widgets out and the
    // old height would be lost.
    growFrom_ = heightForWidth(width);
    // Later: the tapped tile is part of the page.
    page_->hide();
    page_->deleteLater();
    page_ = nullptr;
    grid_ = nullptr;
    // The tiles go with the old page. Clearing the list and grid_ makes placeTiles() return early
    // on later resizes instead of reaching deleted widgets.
    tiles_.clear();
    buildSetup();
    page_->show();  // counted in the sheet's height at once, not a turn later
    // From here growing() is true and heightForWidth() starts at growFrom_, so the sheet does not
    // jump to the new height before the first step.
    grow_->setValue(0);
    grow_->forward(kGrowMs);
    updateGeometry();
    if (parentWidget()) {
        parentWidget()->updateGeometry();
    }
}

void GamesSheet::buildSetup() {
    const AppLocalizations& l10n = l10n_;
    const games::Colors c = games::Colors::of(this);
    const QLocale locale;
    page_ = new QWidget(this);
    page_->setObjectName(u"farkle-setup"_s);
    auto* column = new QVBoxLayout(page_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(new GlyphIcon(Glyph::casino, 22, c.primary, page_));
    head->addWidget(
        followMadeText(label(l10n.gameFarkle(), games::titleMedium(QFont::Bold), c.onSurface, page_),
                       &AppLocalizations::gameFarkle),
        1);
    column->addLayout(head);
    column->addSpacing(16);
    column->addWidget(
        followMadeText(label(l10n.farkleFirstTo(), games::labelLarge(), c.onSurfaceVariant, page_),
                       &AppLocalizations::farkleFirstTo));
    column->addSpacing(8);
    QStringList targets;
    for (int t : kTargets) {
        targets.append(locale.toString(t));
    }
    auto* target = new SegmentedButton(targets, 0, page_);
    target->setObjectName(u"farkle-target"_s);
    target->setShowCheckMark(false);
    // Connected after the button has its first selection, so target_ has to hold the matching
    // value already.
    connect(target, &SegmentedButton::selectionChanged, this, [this](int i) { target_ = kTargets[i]; });
    column->addWidget(target);
    column->addSpacing(16);
    auto* who = new QHBoxLayout;
    who->addWidget(
        followMadeText(label(l10n.farkleWhoCanJoin(), games::labelLarge(), c.onSurfaceVariant, page_),
                       &AppLocalizations::farkleWhoCanJoin),
        1);
    who->addWidget(followMadeText(
        label(l10n.farkleAnyoneInChat(), games::bodyMedium(QFont::DemiBold), c.onSurface, page_),
        &AppLocalizations::farkleAnyoneInChat));
    column->addLayout(who);
    column->addSpacing(16);
    column->addWidget(
        followMadeText(label(l10n.farkleTurnTimer(), games::labelLarge(), c.onSurfaceVariant, page_),
                       &AppLocalizations::farkleTurnTimer));
    column->addSpacing(8);
    QStringList timers;
    for (int s : kTimers) {
        // Whole minutes by integer division: 60, 120 and 300 give 1, 2 and 5. A timer of 90
        // seconds would read as 1 minute.
        timers.append(l10n.farkleMinutes(s / 60));
    }
    auto* timer = new SegmentedButton(timers, 1, page_);
    timer->setObjectName(u"farkle-timer"_s);
    timer->setShowCheckMark(false);
    connect(timer, &SegmentedButton::selectionChanged, this, [this](int i) { turnSecs_ = kTimers[i]; });
    column->addWidget(timer);
    column->addSpacing(20);
    start_ = new QPushButton(page_);
    followText(start_, &AppLocalizations::farkleStartGame);
    start_->setObjectName(u"farkle-start-game"_s);
    start_->setProperty(ZtStyle::kButtonKind, u"filled"_s);
    start_->setProperty(ZtStyle::kRadius, 14);
    start_->setFixedHeight(48);
    start_->setCursor(Qt::PointingHandCursor);
    // A child of the button but in no layout; starting() centres it when it is shown.
    auto* spinner = new ProgressSpinner(20, 2, c.onPrimary, start_);
    spinner->setObjectName(u"farkle-start-spinner"_s);
    spinner->hide();
    connect(start_, &QPushButton::clicked, this, [this] { startGame(); });
    column->addWidget(start_);
    layout()->addWidget(page_);
}

// A second tap during the wait is dropped here. The call below picks the coroutine and not the
// bool getter of the same name, because this method is not const.
void GamesSheet::startGame() {
    if (starting_ || !services_.games) {
        return;
    }
    async::detach(starting(), u"GamesSheetStart"_s);
}

// QCoro tasks run at once up to their first wait, so starting_ is set before startGame() returns.
// After a successful start it stays set, so the closing sheet cannot send a second game.
QCoro::Task<> GamesSheet::starting() {
    starting_ = true;
    auto show = [this](bool busy) {
        // start_ exists only once the setup is built, but startGame() can be called before that
        // and then sends the default target and timer.
        if (!start_) {
            return;
        }
        start_->setEnabled(!busy);
        start_->setText(busy ? QString() : l10n_.farkleStartGame());
        if (auto* spinner = start_->findChild<ProgressSpinner*>()) {
            // Worked out at each call because the button's width follows the sheet: in a 300 by 48
            // button a 20 px spinner goes to 140, 14.
            spinner->move((start_->width() - spinner->width()) / 2,
                          (start_->height() - spinner->height()) / 2);
            spinner->setVisible(busy);
        }
    };
    show(true);
    // The copy lives in the coroutine, so it can be read after the wait even when the sheet, and
    // alive_ with it, is gone.
    const std::shared_ptr<bool> alive = alive_;
    GamesService* games = services_.games;
    QCoro::Task<bool> sending = games->start(chatId_, target_, turnSecs_);
    const bool sent = co_await std::move(sending);
    if (!*alive) {
        co_return;
    }
    if (sent) {
        closeRoute(this);
        co_return;
    }
    // The start was not handed over: the button comes back with its text, and target_ and
    // turnSecs_ keep the choices for another try.
    starting_ = false;
    show(false);
    showTopErrorSnackBar(this, l10n_.farkleOffline());
}

void GamesSheet::openHistory() {
    async::detach(history(), u"GamesSheetHistory"_s);
}

// Opens the history over this sheet and waits for a choice. When nothing is chosen the games sheet
// stays open as it was; a chosen game closes it and goes to onOpenGame_. Without a games service
// the history is shown with no user id.
QCoro::Task<> GamesSheet::history() {
    const std::shared_ptr<bool> alive = alive_;
    auto show = services_.showHistory ? services_.showHistory : showGameHistorySheet;
    std::optional<QString> userId = services_.games ? services_.games->currentUserId() : std::nullopt;
    QCoro::Task<std::optional<Message>> asking = show(this, services_.history, std::move(userId));
    const std::optional<Message> chosen = co_await std::move(asking);
    if (!*alive || !chosen) {
        co_return;
    }
    // Copied before closing, since closing the route may destroy the sheet and its members; after
    // that only locals are used.
    const std::function<void(const Message&)> open = onOpenGame_;
    closeRoute(this);
    if (open) {
        open(*chosen);
    }
}

void showGamesSheet(QWidget* context, const QString& chatId, std::function<void(const Message&)> onOpenGame,
                    GamesSheetServices services) {
    BottomSheetOptions options;
    options.showDragHandle = true;
    // The route's result is not needed: a chosen game comes back through `onOpenGame`. The builder
    // captures its arguments by value, so it does not depend on this call's locals, but `context`
    // is a plain pointer and has to be alive when the builder runs.
    const async::SharedResult<QVariant> shown = showAppBottomSheet(
        context,
        [context, chatId, onOpenGame, services]() -> QWidget* {
            // Built without a parent, so texts and colours have to come from `context`.
            return new GamesSheet(chatId, services, onOpenGame, context);
        },
        options, u"games-sheet"_s);
    (void)shown;
}

}  // namespace zt
