/*
 * Shows a chat's games as a scrolling list in a bottom sheet and hands back the message of the
 * tapped one. showGameHistorySheet builds a GameHistoryView, whose more() starts load(); load()
 * updates items_, nextBefore_ and the loading_, loaded_ and failed_ flags, and rebuild() then
 * makes the whole content anew from them. reachedEnd() closes the circle by calling more() while
 * footer_ is near the viewport, so the fields must be up to date before rebuild() runs.
 * gameHistoryStatus and its neighbours turn a game into a tile's wording without touching a
 * widget.
 */
#include "features/games/presentation/game_history_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "core/navigation/overlays.h"
#include "core/utils/date_formats.h"
#include "core/utils/username_rules.h"
#include "core/widgets/progress_spinner.h"
#include "features/games/presentation/games_look.h"
#include "l10n/language_follow.h"
#include "l10n/localizations.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// The word the won, in-progress and cancelled texts take as their first argument, beside the name.
// With no signed-in id in `me` the answer is "other", even for an empty `id`.
QString who(const QString& id, const std::optional<QString>& me) {
    return me && id == *me ? u"you"_s : u"other"_s;
}

// An id that is not among the players gives the unknown-user text; gameHistoryStatus relies on
// this when it passes an empty id for a win that names no winner.
QString nameOf(const FarkleGame& game, const QString& id, const AppLocalizations& l10n) {
    for (const FarklePlayer& p : game.players) {
        if (p.userId == id) {
            return sanitizeUsername(p.name, l10n.unknownUser());
        }
    }
    return l10n.unknownUser();
}

// An unknown status counts as over, in step with gameHistoryStatus, which words it like an ended
// game. A status added to the enum has to be placed in both.
bool over(FarkleStatus s) {
    return s == FarkleStatus::won || s == FarkleStatus::cancelled || s == FarkleStatus::ended ||
           s == FarkleStatus::unknown;
}

QLabel* label(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    return games::label(text, font, colour, parent);
}

// A notice in place of the list: icon, title, an optional hint and an optional action.
QWidget* notice(const QString& name, Glyph icon, const QString& title, const QString& hint, QWidget* action,
                const games::Colors& c, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(name);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 40, 16, 40);
    column->setSpacing(0);
    column->addWidget(new GlyphIcon(icon, 40, c.onSurfaceVariant, box), 0, Qt::AlignHCenter);
    column->addSpacing(12);
    QLabel* t = label(title, games::titleSmall(QFont::Bold), c.onSurface, box);
    t->setAlignment(Qt::AlignHCenter);
    t->setWordWrap(true);
    column->addWidget(t);
    if (!hint.isEmpty()) {
        column->addSpacing(4);
        QLabel* h = label(hint, games::bodySmall(), c.onSurfaceVariant, box);
        h->setAlignment(Qt::AlignHCenter);
        h->setWordWrap(true);
        column->addWidget(h);
    }
    // The action may have been created under another parent: adding it to this layout makes it a
    // child of the box, so it is deleted together with the notice.
    if (action) {
        column->addSpacing(16);
        column->addWidget(action, 0, Qt::AlignHCenter);
    }
    return box;
}

}  // namespace

QString gameHistoryPlayers(const FarkleGame& game, const AppLocalizations& l10n, const QLocale& locale) {
    // A copy is sorted because game.turn is an index into the game's own order. The sort is
    // stable, so equal scores keep that order: A 300, B 500, C 300 becomes B, A, C.
    QList<FarklePlayer> players = game.players;
    if (over(game.status)) {
        std::stable_sort(players.begin(), players.end(),
                         [](const FarklePlayer& a, const FarklePlayer& b) { return a.score > b.score; });
    }
    QStringList parts;
    for (const FarklePlayer& p : players) {
        QString entry = sanitizeUsername(p.name, l10n.unknownUser());
        if (game.status != FarkleStatus::lobby) {
            entry += u' ' + locale.toString(p.score);
        }
        parts.append(entry);
    }
    return parts.join(u" · "_s);
}

GameHistoryStatus gameHistoryStatus(const FarkleGame& game, const std::optional<QString>& userId,
                                    const AppLocalizations& l10n, const QLocale& locale) {
    switch (game.status) {
        case FarkleStatus::won: {
            // A win may lack a winner, and the winner may be missing from the players. The points
            // then come from the last event's total, or stay 0 if there is none, so the tile still
            // gets a complete sentence.
            const QString winner = game.winner.value_or(QString());
            int points = 0;
            if (const FarklePlayer* p = game.playerOf(winner)) {
                points = p->score;
            } else if (game.last && game.last->total) {
                points = *game.last->total;
            }
            return {l10n.farkleWon(who(winner, userId), nameOf(game, winner, l10n), locale.toString(points)),
                    Glyph::workspacePremium, GameHistoryStatus::Tone::warning};
        }
        case FarkleStatus::turn: {
            // The turn is checked before it is used as an index: with two players, 0 and 1 pass,
            // while -1 or 2 leaves the switch and gets the ended text below.
            if (game.turn < 0 || game.turn >= game.players.size()) {
                break;  // a game without players (never read from the wire)
            }
            const FarklePlayer& holder = game.players[game.turn];
            return {l10n.gameHistoryInProgress(who(holder.userId, userId),
                                               sanitizeUsername(holder.name, l10n.unknownUser())),
                    Glyph::hourglass, GameHistoryStatus::Tone::primary};
        }
        case FarkleStatus::lobby:
            return {
                l10n.gameHistoryWaiting() + u" · "_s + l10n.farkleSeatsTaken(game.players.size(), game.seats),
                Glyph::eventSeat, GameHistoryStatus::Tone::muted};
        case FarkleStatus::cancelled:
            return {l10n.farkleCancelled(who(game.startedBy, userId), nameOf(game, game.startedBy, l10n)),
                    Glyph::block, GameHistoryStatus::Tone::muted};
        case FarkleStatus::ended:
        case FarkleStatus::unknown:
            break;
    }
    // Reached by ended and unknown games and by a turn index out of range. `last` may be absent,
    // in which case the plain ended text is used.
    const bool left = game.last && game.last->event == FarkleEvent::left;
    return {left ? l10n.gameHistoryEndedLeft() : l10n.farkleEnded(), Glyph::flagOutline,
            GameHistoryStatus::Tone::muted};
}

QString gameHistoryStarted(const QDateTime& created, const QDateTime& now, const QLocale& locale) {
    // Both moments become local calendar dates before they are compared, so it is the date that
    // counts and not the hours passed. A game created at 23:50 on 31 December and looked at 20
    // minutes later already differs in day and year, and gets the full date.
    const QDate day = created.toLocalTime().date();
    const QDate today = now.toLocalTime().date();
    const QString skeleton = day == today ? u"jm"_s : day.year() == today.year() ? u"MMMd"_s : u"yMMMd"_s;
    return skeletonDate(skeleton, locale.name(), created);
}

// ---- the tile ----

GameHistoryTile::GameHistoryTile(const Message& message, std::optional<QString> userId,
                                 std::function<void()> onTap, const AppLocalizations& l10n, QWidget* parent)
    : QWidget(parent), onTap_(std::move(onTap)) {
    setObjectName(u"game-history-"_s + message.messageId);
    setCursor(Qt::PointingHandCursor);
    const QLocale locale;
    const games::Colors c = games::Colors::of(parent);
    // Precondition: message.game holds a value, as it is dereferenced without a check. The
    // reference is used during construction only; the tile keeps nothing of the message but its id
    // in the object names.
    const FarkleGame& game = *message.game;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 8, 10);
    row->setSpacing(0);
    row->addWidget(new GlyphIcon(Glyph::casino, 22, c.primary, this), 0, Qt::AlignTop);
    row->addSpacing(10);
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    auto* head = new QHBoxLayout;
    head->setSpacing(0);
    head->addWidget(
        followMadeText(label(l10n.gameFarkle(), games::titleSmall(QFont::Bold), c.onSurface, this),
                       &AppLocalizations::gameFarkle));
    QLabel* target = label(u" · "_s + l10n.farkleFirstToScore(locale.toString(game.target)),
                           games::bodySmall(), c.onSurfaceVariant, this);
    // Ignored makes the layout disregard the text's own width. The label takes what the title and
    // the time leave over and is cut off when that is too little, instead of pushing the time out
    // of the row.
    target->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    head->addWidget(target, 1);
    head->addSpacing(8);
    QLabel* when = label(gameHistoryStarted(message.createdAt, async::defaultClock().now(), locale),
                         games::bodySmall(), c.onSurfaceVariant, this);
    when->setObjectName(u"game-history-when-"_s + message.messageId);
    head->addWidget(when);
    column->addLayout(head);
    column->addSpacing(2);
    QLabel* players = label(gameHistoryPlayers(game, l10n, locale), games::bodyMedium(), c.onSurface, this);
    players->setWordWrap(true);
    // Room for two wrapped lines and 2 spare pixels: a line spacing of 20 gives 42. The metrics
    // are those of the label's own font, which games::label has already set.
    players->setMaximumHeight(players->fontMetrics().lineSpacing() * 2 + 2);
    column->addWidget(players);
    column->addSpacing(4);
    const GameHistoryStatus status = gameHistoryStatus(game, userId, l10n, locale);
    const QColor tone = status.tone == GameHistoryStatus::Tone::warning   ? c.warning
                        : status.tone == GameHistoryStatus::Tone::primary ? c.primary
                                                                          : c.onSurfaceVariant;
    auto* line = new QHBoxLayout;
    line->setSpacing(4);
    line->addWidget(new GlyphIcon(status.icon, 15, tone, this), 0, Qt::AlignTop);
    QLabel* text = label(status.text, games::bodySmall(QFont::DemiBold), tone, this);
    text->setObjectName(u"game-history-status-"_s + message.messageId);
    text->setWordWrap(true);
    line->addWidget(text, 1);
    column->addLayout(line);
    row->addLayout(column, 1);
    row->addWidget(new GlyphIcon(Glyph::chevronRight, 20, c.onSurfaceVariant, this), 0, Qt::AlignVCenter);
}

void GameHistoryTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = games::Colors::of(this).surfaceContainerHighest;
    // Scales the alpha the colour already has instead of replacing it: 1.0 becomes 0.6, and 0.5
    // becomes 0.3. The colour is looked up at each paint, unlike those of the labels, which are
    // fixed in the constructor.
    fill.setAlphaF(fill.alphaF() * 0.6);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 14, 14);
    p.fillPath(shape, fill);
}

void GameHistoryTile::mouseReleaseEvent(QMouseEvent* event) {
    // The release must still be inside the tile, so pressing and then dragging off it cancels the
    // tap. An empty callback is allowed and does nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) {
        onTap_();
    }
}

// ---- the list ----

GameHistoryView::GameHistoryView(GameHistoryLoader load, std::function<void(const Message&)> onOpen,
                                 std::optional<QString> userId, const QWidget* context, QWidget* parent)
    : QScrollArea(parent),
      load_(std::move(load)),
      l10n_(AppLocalizations::of(context)),
      context_(context),
      onOpen_(std::move(onOpen)),
      userId_(std::move(userId)) {
    // l10n_ is a reference and context_ a bare pointer, neither of them owned: the localizations
    // must outlive the view, and so must the context while the view has no parent, because
    // rebuild() then reads the colours through it.
    setObjectName(u"game-history-list"_s);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { reachedEnd(); });
    rebuild();
    more();
}

// A load() still waiting holds its own share of this flag, so it can read it after the view is
// gone and leave without touching a member.
GameHistoryView::~GameHistoryView() {
    *alive_ = false;
}

// The single way into load(), used by the constructor, the Retry button and reachedEnd(). loading_
// is set before the coroutine starts, which keeps a second request from running beside the first.
// Clearing failed_ before rebuild() swaps the Retry button for a spinner.
void GameHistoryView::more() {
    if (loading_ || (loaded_ && !nextBefore_)) {
        return;
    }
    loading_ = true;
    failed_ = false;
    rebuild();
    async::detach(load(), u"GameHistory"_s);
}

QCoro::Task<> GameHistoryView::load() {
    const std::shared_ptr<bool> alive = alive_;
    // Empty for the first page. It is kept to be compared with the answer's cursor: asked with 40
    // and answered with 40, nextBefore_ becomes empty and paging stops; answered with 25, the next
    // request sends 25.
    const std::optional<qint64> asked = loaded_ ? nextBefore_ : std::nullopt;
    try {
        QCoro::Task<GameHistoryMessages> asking = load_(asked);
        const GameHistoryMessages page = co_await std::move(asking);
        // Everything after the wait uses members, so this check has to come first.
        if (!*alive) {
            co_return;
        }
        // Each message is compared with the list as it grows, so a repeat within one page is
        // dropped just like one from an earlier page. The first copy stays, at its place.
        for (const Message& m : page.games) {
            const bool known = std::any_of(items_.begin(), items_.end(),
                                           [&](const Message& i) { return i.messageId == m.messageId; });
            if (!known) {
                items_.append(m);
            }
        }
        // The same cursor again would ask for the same page for ever.
        nextBefore_ = page.nextBefore && asked && *page.nextBefore == *asked ? std::nullopt : page.nextBefore;
        loaded_ = true;
        loading_ = false;
    } catch (...) {
        // A failure can also arrive after the view is gone. Otherwise loaded_, items_ and
        // nextBefore_ stay as they were, so the games already shown remain and Retry asks for the
        // same page again.
        if (!*alive) {
            co_return;
        }
        loading_ = false;
        failed_ = true;
    }
    rebuild();
}

void GameHistoryView::rebuild() {
    const AppLocalizations& l10n = l10n_;
    const games::Colors c = games::Colors::of(parentWidget() ? static_cast<const QWidget*>(this) : context_);
    // The content widget is replaced as a whole, and QScrollArea goes back to the top when it gets
    // a new one. The position is read here and restored at the end, so a new page does not make
    // the list jump.
    const int scroll = verticalScrollBar()->value();
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 0, 16, 16);
    column->setSpacing(0);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(new GlyphIcon(Glyph::history, 22, c.primary, content));
    head->addWidget(
        followMadeText(label(l10n.gameHistory(), games::titleMedium(QFont::Bold), c.onSurface, content),
                       &AppLocalizations::gameHistory),
        1);
    column->addLayout(head);
    column->addSpacing(12);
    footer_ = nullptr;
    // Used in two places: tonal inside the notice of a failed first page, plain text below the
    // tiles when a later page failed. The click goes to more(), which accepts it because loading_
    // is false by then.
    auto retry = [this, &l10n](QWidget* parent, bool tonal) {
        auto* button = new QPushButton(parent);
        followText(button, &AppLocalizations::retry);
        button->setObjectName(u"game-history-retry"_s);
        button->setProperty("ztButton", tonal ? u"tonal"_s : u"text"_s);
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, [this] { more(); });
        return button;
    };
    if (!loaded_) {
        if (failed_) {
            column->addWidget(notice(u"game-history-failed"_s, Glyph::wifiOff, l10n.gameHistoryFailed(), {},
                                     retry(content, true), c, content));
        } else {
            auto* spinner = new ProgressSpinner(32, 3, c.primary, content);
            spinner->setObjectName(u"game-history-loading"_s);
            column->addSpacing(48);
            column->addWidget(spinner, 0, Qt::AlignHCenter);
            column->addSpacing(48);
        }
    } else if (items_.isEmpty() && !nextBefore_ && !failed_) {
        // An empty list is final only without a cursor. A page with no games but a cursor goes to
        // the branch below, where the footer asks for the next page.
        column->addWidget(notice(u"game-history-empty"_s, Glyph::casino, l10n.gameHistoryEmpty(),
                                 l10n.gameHistoryEmptyHint(), nullptr, c, content));
    } else {
        for (qsizetype i = 0; i < items_.size(); ++i) {
            if (i > 0) {
                column->addSpacing(8);
            }
            // The tile's callback captures its own copy of the message, so it does not depend on
            // items_, which may grow later.
            const Message m = items_[i];
            column->addWidget(new GameHistoryTile(
                m, userId_, [this, m] { onOpen_(m); }, l10n, content));
        }
        if (failed_) {
            column->addWidget(retry(content, false), 0, Qt::AlignHCenter);
        } else if (!nextBefore_) {
            column->addSpacing(8);
        } else {
            auto* spinner = new ProgressSpinner(22, 2, c.primary, content);
            spinner->setObjectName(u"game-history-more"_s);
            column->addSpacing(16);
            column->addWidget(spinner, 0, Qt::AlignHCenter);
            column->addSpacing(16);
            // footer_ is set in this branch alone. With a notice, a Retry button or the end of the
            // history it stays null, and reachedEnd() does nothing.
            footer_ = spinner;
        }
    }
    // The resizable content is stretched to the viewport's height; the stretch takes the spare
    // room, so a short list stays at the top.
    column->addStretch(1);
    setWidget(content);
    verticalScrollBar()->setValue(scroll);
    // The footer asks for more once it is laid out, after this turn.
    QTimer::singleShot(0, this, [this] { reachedEnd(); });
}

// Runs on scrolling, on resizing and once after each rebuild. The last one matters when the tiles
// do not fill the viewport: nothing can be scrolled then, yet further pages must be fetched. A
// failed page is not asked for again from here, which would repeat the request without pause; the
// user has to press Retry.
void GameHistoryView::reachedEnd() {
    if (!footer_ || !nextBefore_ || loading_ || failed_) {
        return;
    }
    const QPoint at = footer_->mapTo(viewport(), QPoint(0, 0));
    // Asks 200 pixels ahead of the visible edge: in a viewport 600 high, a footer at 750 starts
    // the next page and one at 850 does not.
    if (at.y() < viewport()->height() + 200) {
        more();
    }
}

// A taller viewport can bring the footer into reach without any change of the scroll value, so the
// check is repeated here.
void GameHistoryView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    reachedEnd();
}

QCoro::Task<std::optional<Message>> showGameHistorySheet(QWidget* context, GameHistoryLoader load,
                                                         std::optional<QString> userId) {
    // Shared by this coroutine and the view's callback, so neither depends on the other's
    // lifetime. It stays empty unless a tile is tapped.
    auto chosen = std::make_shared<std::optional<Message>>();
    BottomSheetOptions options;
    options.showDragHandle = true;
    options.heightFactor = 0.7;
    options.minHeightFactor = 0.4;
    options.maxHeightFactor = 0.95;
    const async::SharedResult<QVariant> shown = showAppBottomSheet(
        context,
        [context, load, userId, chosen]() -> QWidget* {
            auto* holder = new QWidget;
            holder->setObjectName(u"game-history-sheet"_s);
            auto* column = new QVBoxLayout(holder);
            column->setContentsMargins(0, 0, 0, 0);
            column->addWidget(new GameHistoryView(
                load,
                [holder, chosen](const Message& m) {
                    *chosen = m;
                    // The choice is stored before the route is closed, because closing lets the
                    // waiting coroutine go on and read it.
                    closeRoute(holder, true);
                },
                userId, context, holder));
            return holder;
        },
        options, u"game-history"_s);
    // The wait serves to learn that the sheet has closed; its value is not used, since the result
    // travels through `chosen`.
    const QVariant closed = co_await shown;
    (void)closed;
    co_return *chosen;
}

}  // namespace zt
