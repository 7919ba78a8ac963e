/*
 * Shows a Farkle game as a card and passes the player's moves on to the games service. setInputs
 * stores the message, and rebuild turns it, the selected dice and the service's state into a fresh
 * model, from which the build methods make new content. Taps on dice go through toggle back to
 * rebuild, and button clicks go through act to the service. While a turn runs, a ticker rebuilds
 * the card so that the countdown moves. The height depends on the width, so heightForWidth may
 * itself rebuild, and builtWidth_ remembers the width the content was made for.
 */
#include "features/games/presentation/farkle_card.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "core/images/instant_image.h"
#include "core/navigation/overlays.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/adaptive_button_row.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/theme_follow.h"
#include "core/widgets/timed_animation.h"
#include "features/character/presentation/widgets/character_avatar.h"
#include "features/dice/data/dice_theme_storage.h"
#include "features/games/data/games_service.h"
#include "features/games/presentation/farkle_dice.h"
#include "features/games/presentation/farkle_guide.h"
#include "features/games/presentation/games_look.h"
#include "l10n/language_follow.h"
#include "l10n/localizations.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;
using M = FarkleCardModel;

namespace {

// The frame's padding (left, top, right, bottom) and the room kept around it for its shadow.
constexpr QMargins kPadding{14, 6, 14, 14};
// paintEvent draws the shadow up to 3 px beyond the frame at the sides and, being shifted down by
// 4 px, up to 7 px below it. A larger shadow needs larger margins here, or it is cut off at the
// widget's edge.
constexpr QMargins kShadow{6, 2, 6, 10};

QLabel* label(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    return games::label(text, font, colour, parent);
}

// Muted leaves the switch for the shared return at the end, so a tone without a colour of its own
// gets the muted one too.
QColor toneOf(M::Tone tone, const games::Colors& c) {
    switch (tone) {
        case M::Tone::error:
            return c.error;
        case M::Tone::ink:
            return c.onSurface;
        case M::Tone::warning:
            return c.warning;
        case M::Tone::muted:
            break;
    }
    return c.onSurfaceVariant;
}

// The radius of 11 and the fixed size of 22 belong together. buildScoreboard also counts on the 22
// px when it indents the bar under the name.
CharacterAvatar* avatar(const QString& name, const std::optional<QString>& picture, QWidget* parent) {
    auto* a = new CharacterAvatar(parent);
    a->setAvatar({.name = name, .imageUrl = picture, .radius = 11});
    a->setFixedSize(22, 22);
    return a;
}

// A seat of the lobby: a pill with the avatar and the name.
class SeatChip : public QWidget {
public:
    SeatChip(const M::Seat& seat, const games::Colors& c, QWidget* parent)
        : QWidget(parent), fill_(c.surfaceContainerHighest) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(3, 3, 10, 3);
        row->setSpacing(6);
        row->addWidget(avatar(seat.name, seat.picture, this));
        row->addWidget(label(seat.name, games::labelMedium(), c.onSurface, this));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(fill_);
        // Half the height as radius gives round ends however tall the font makes the chip.
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }

private:
    QColor fill_;
};

// Chips in wrapping rows, 6 px apart both ways.
class WrapRow : public QWidget {
public:
    explicit WrapRow(QWidget* parent) : QWidget(parent) {}
    // Just records the widget, which must already be a child of this row because place sets
    // positions in the row's coordinates. A widget added later gets its place with the next
    // resize.
    void add(QWidget* w) { items_.append(w); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(width, false); }
    // Before the row has a width, the height is worked out for an assumed 400 px.
    QSize sizeHint() const override { return {width(), place(width() > 0 ? width() : 400, false)}; }

protected:
    void resizeEvent(QResizeEvent*) override { place(width(), true); }

private:
    // Measuring and moving share one walk, so the height promised by heightForWidth matches the
    // rows that resizeEvent lays out. In 200 px, three chips of 90 by 28 px give x = 0 and 96 on
    // the first row; the third would end at 282, so it goes to y = 28 + 6 = 34 and the height is
    // 62. Without chips the height is 0.
    int place(int width, bool move) const {
        int x = 0;
        int y = 0;
        int line = 0;
        for (QWidget* w : items_) {
            const QSize s = w->sizeHint();
            // The test for x > 0 keeps a chip wider than the whole row on its current line, where
            // a break would only leave an empty row above it. Such a chip is narrowed to the row's
            // width when it is moved.
            if (x > 0 && x + s.width() > width) {
                x = 0;
                y += line + 6;
                line = 0;
            }
            if (move) {
                w->setGeometry(x, y, std::min(s.width(), width), s.height());
            }
            x += s.width() + 6;
            line = std::max(line, s.height());
        }
        return y + line;
    }
    QList<QWidget*> items_;
};

// A thin progress bar with rounded ends.
class ScoreBar : public QWidget {
public:
    // The value is the share of the width to fill: 0.25 on a bar 200 px wide paints 50 px. At zero
    // or below just the track is painted.
    ScoreBar(double value, QColor bar, QColor track, QWidget* parent)
        : QWidget(parent), value_(value), bar_(bar), track_(track) {
        setFixedHeight(4);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(track_);
        p.drawRoundedRect(QRectF(rect()), 2, 2);
        if (value_ > 0) {
            p.setBrush(bar_);
            p.drawRoundedRect(QRectF(0, 0, width() * value_, height()), 2, 2);
        }
    }

private:
    double value_;
    QColor bar_;
    QColor track_;
};

// The key becomes the object name and the style a dynamic property. The click is left unconnected,
// so each caller has to wire it to act itself.
QPushButton* button(const M::Button& b, QWidget* parent) {
    auto* w = new QPushButton(b.text, parent);
    w->setObjectName(b.key);
    w->setEnabled(b.enabled);
    w->setCursor(Qt::PointingHandCursor);
    w->setProperty("ztButton", b.style == M::Style::filled  ? u"filled"_s
                               : b.style == M::Style::quiet ? u"tonal"_s
                                                            : u"text"_s);
    w->setMinimumWidth(0);
    return w;
}

}  // namespace

// A measuring card gets neither a ticker nor connections to the service, so it changes only when
// it is given inputs or asked for another width. The clock is taken from the services_ member
// because the parameter has been moved from by then, which requires services_ to be declared
// before clock_ in the class.
FarkleCard::FarkleCard(FarkleCardServices services, QWidget* parent, bool measuring)
    : QWidget(parent),
      services_(std::move(services)),
      clock_(services_.clock ? *services_.clock : async::defaultClock()),
      measuring_(measuring) {
    setAttribute(Qt::WA_TranslucentBackground);
    column_ = new QVBoxLayout(this);
    // Margins add up side by side: 20 left, 8 top, 20 right and 24 bottom. rebuild takes the same
    // 40 px off the width before it builds the content, so the two must change together.
    column_->setContentsMargins(kPadding + kShadow);
    column_->setSpacing(0);
    // Runs between 0 for the plain border and 1 for the highlighted one. Its changes need a
    // repaint but no rebuild, as paintEvent reads the value directly.
    border_ = new TimedAnimation(clock_, 0, this);
    connect(border_, &TimedAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    if (!measuring_) {
        ticker_ = clock_.createTimer([this] { tick(); });
        if (services_.games) {
            // Whether a move is pending and whether the game is watched are read from the service
            // during rebuild, so both signals have to lead there.
            connect(services_.games, &GamesService::busyGamesChanged, this, [this] { rebuild(); });
            connect(services_.games, &GamesService::watchedGamesChanged, this, [this] { rebuild(); });
        }
    }
}

// confirmLeave keeps its own copy of this shared flag while it waits. Setting it to false tells a
// coroutine that resumes later to stop before it touches the card's members.
FarkleCard::~FarkleCard() {
    *alive_ = false;
}

// A message without a game is ignored and the card keeps what it showed. Otherwise the old message
// and highlight are compared with the new ones first and overwritten afterwards; storing them
// earlier would hide both a change of game and a change of highlight.
void FarkleCard::setInputs(const Message& message, std::optional<QString> me,
                           QMap<QString, ChatParticipant> participants, bool highlighted) {
    if (!message.game) {
        return;
    }
    const bool sameGame = message.messageId == message_.messageId;
    if (!sameGame) {
        // Another game: this view's own state starts over.
        selected_.clear();
        // Minus one stands for no roll seen yet. Without the reset, moving from one game at roll 3
        // to another at roll 3 would look like the same roll to rebuild, and the new game's throw
        // would not be asked for.
        selectionRoll_ = -1;
        throwClaimed_ = false;
        claimedRoll_ = -1;
    }
    message_ = message;
    me_ = std::move(me);
    participants_ = std::move(participants);
    // The border changes over 250 ms for the card already shown; a new card starts as it is.
    if (hasInputs_ && sameGame && highlighted != highlighted_ && !measuring_) {
        if (highlighted) {
            border_->forward(kBorderMs);
        } else {
            border_->reverse(kBorderMs);
        }
    } else if (!sameGame || !hasInputs_) {
        border_->setValue(highlighted ? 1 : 0);
    }
    highlighted_ = highlighted;
    // Has to be set before rebuild, which returns at once while the card has no inputs.
    hasInputs_ = true;
    setObjectName(u"farkle-card-"_s + message_.messageId);
    rebuild();
    syncTimer();
}

double FarkleCard::borderEmphasis() const {
    return border_->value();
}

// A measuring card has no ticker and so answers false.
bool FarkleCard::ticking() const {
    return ticker_ && ticker_->isActive();
}

// Reads the theme for this chat when a roll is sent. Missing preferences or an exception from the
// storage give an empty id, so trouble with the theme does not stop the roll.
QString FarkleCard::myThemeId() const {
    if (!services_.preferences) {
        return {};
    }
    try {
        return DiceThemeStorage(*services_.preferences, message_.chatId).selectedThemeId();
    } catch (...) {
        return {};
    }
}

void FarkleCard::syncTimer() {
    if (!ticker_) {
        return;
    }
    if (message_.game && message_.game->status == FarkleStatus::turn) {
        // Starting the ticker again on each new message could keep pushing the next tick back, so
        // one that is already running is left alone.
        if (!ticker_->isActive()) {
            ticker_->startRepeating(kTickMs);
        }
    } else {
        ticker_->cancel();
    }
}

// A hidden card inside a parent does nothing on a tick, but its ticker keeps running, so the
// countdown resumes once the card is visible. For a shown card the service is told of the message
// before the rebuild, so that a state it changes at once is already in the new model.
void FarkleCard::tick() {
    if (!isVisible() && parentWidget()) {
        return;
    }
    if (services_.games) {
        services_.games->skipWhenDue(message_);
    }
    rebuild();
}

// Order matters here: the selection and the claimed throw are settled first because the model is
// made from them, the rolled dice are rescued from the old content next, and the new content is
// built before the old one goes.
void FarkleCard::rebuild() {
    if (!hasInputs_ || !message_.game) {
        return;
    }
    const FarkleGame& game = *message_.game;
    const bool myTurn = game.isTurnOf(me_);
    // The selection holds positions within one roll. Positions 0 and 2 picked in roll 3 would mark
    // other dice in roll 4, so a new roll or the loss of the turn clears them.
    if (selectionRoll_ != game.roll || !myTurn) {
        selected_ = {};
        selectionRoll_ = game.roll;
    }
    // The service is asked once per roll and the answer is kept, so the many rebuilds within a
    // roll, from ticks or taps, all see the same throwClaimed_. A measuring card notes the roll
    // but does not take the throw, leaving it for the card that is shown.
    if (game.roll != claimedRoll_) {
        claimedRoll_ = game.roll;
        throwClaimed_ =
            !measuring_ && services_.games && services_.games->takeThrow(message_.messageId, game.roll);
    }
    FarkleCardInputs in;
    in.message = message_;
    in.me = me_;
    in.participants = participants_;
    in.pending = services_.games && services_.games->busyGames().contains(message_.messageId);
    in.watching = services_.games && services_.games->watchedGames().contains(message_.messageId);
    in.selected = selected_;
    in.throwClaimed = throwClaimed_;
    // The countdown is measured against the server's time where a service can give it, and against
    // the card's own clock otherwise.
    in.serverNowMs = services_.games ? services_.games->serverNowMs() : clock_.nowMs();
    model_ = farkleCardModel(in, AppLocalizations::of(this), QLocale());

    // Before a width is known, the content is built for the widget's present width, but for no
    // less than 200 px, so that the dice sizes are worked out from a sensible number.
    const int width = builtWidth_ > 0 ? builtWidth_ : std::max(this->width(), 200);
    QWidget* old = content_;
    // The rolled dice of the same roll keep their view (and their throw).
    const QString key =
        u"farkle-roll-"_s + QString::number(game.roll) + u'-' + QString::number(model_.rolled.size());
    // The key joins the roll number and the number of dice, for example farkle-roll-4-6. A change
    // in either, or a card that no longer shows a turn, drops the view. After the delete rolled_
    // must read as null, because buildRolled reuses whatever it still holds.
    if (rolled_ && (key != rolledKey_ || model_.body != M::Body::turn)) {
        delete rolled_;
    } else if (rolled_) {
        // The view sits inside the old content and would be destroyed with it, so the card takes
        // it over for the moment. buildRolled then moves it into the new box and shows it again.
        rolled_->setParent(this);
        rolled_->hide();
    }
    rolledKey_ = key;
    content_ = buildContent(width - kPadding.left() - kPadding.right() - kShadow.left() - kShadow.right());
    if (old) {
        // Later: a button of the old content may be the one whose click led here.
        column_->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    column_->addWidget(content_);
    // Shown now: a layout would show it only on the next turn, and the card would blink empty.
    if (isVisible()) {
        content_->show();
    }
    update();
    // If the width has not been recorded in builtWidth_ yet, this call records it and runs rebuild
    // a second time. The inner run updates lastHeight_, so the comparison below finds nothing new
    // and the height is announced once.
    const int h = heightForWidth(width);
    if (h != lastHeight_) {
        lastHeight_ = h;
        updateGeometry();
        // The flag folds several height changes before the next event loop turn into one signal.
        // The timer has the card as its context object, so it does not fire once the card is gone.
        if (!measuring_ && !heightNoticePending_) {
            // Told on the next turn: the list may be laying its rows out right now.
            heightNoticePending_ = true;
            QTimer::singleShot(0, this, [this] {
                heightNoticePending_ = false;
                Q_EMIT heightChanged();
            });
        }
    }
}

// The width is handed on to the kept and the rolled dice alone, as their die size is computed from
// it; the other parts follow the layout. A finished game shows the scoreboard and the result, a
// cancelled one just the result.
QWidget* FarkleCard::buildContent(int width) {
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHead(content));
    column->addSpacing(4);
    switch (model_.body) {
        case M::Body::lobby:
            column->addWidget(buildLobby(content));
            break;
        case M::Body::cancelled:
            column->addWidget(buildResult(content));
            break;
        case M::Body::turn:
            column->addWidget(buildScoreboard(content));
            column->addSpacing(10);
            column->addWidget(buildKept(content, width));
            column->addSpacing(8);
            column->addWidget(buildRolled(content, width));
            column->addSpacing(8);
            column->addWidget(buildHint(content));
            if (model_.controls) {
                column->addSpacing(10);
                column->addWidget(buildControls(content));
            }
            if (model_.leaveGame) {
                column->addSpacing(4);
                QPushButton* leave = button(*model_.leaveGame, content);
                followRole(leave, QPalette::ButtonText, games::Colors::of(this).onSurfaceVariant);
                // Goes through act like the other buttons, where this action opens the question
                // first instead of leaving at once.
                connect(leave, &QPushButton::clicked, this, [this] { act(M::Action::leaveGame); });
                column->addWidget(leave, 0, Qt::AlignHCenter);
            }
            break;
        case M::Body::finished:
            column->addWidget(buildScoreboard(content));
            column->addSpacing(10);
            column->addWidget(buildResult(content));
            break;
    }
    return content;
}

QWidget* FarkleCard::buildHead(QWidget* parent) {
    const games::Colors c = games::Colors::of(this);
    auto* head = new QWidget(parent);
    auto* row = new QHBoxLayout(head);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(new GlyphIcon(Glyph::casino, 18, c.primary, head));
    row->addSpacing(6);
    row->addWidget(label(AppLocalizations::of(this).gameFarkle(), games::titleSmall(800), c.onSurface, head));
    row->addWidget(new FarkleGuideButton(head));
    row->addSpacing(6);
    QLabel* target = label(model_.target, games::labelMedium(), c.onSurfaceVariant, head);
    target->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // With an ignored size policy the text's own width does not count, so a long target line
    // cannot widen the card. The label takes what the title and the guide button leave, through
    // its stretch of 1.
    target->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(target, 1);
    return head;
}

QWidget* FarkleCard::buildLobby(QWidget* parent) {
    const games::Colors c = games::Colors::of(this);
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QLabel* line = label(model_.lobbyLine, games::bodyMedium(), c.onSurface, box);
    line->setObjectName(u"farkle-lobby-line"_s);
    line->setWordWrap(true);
    column->addWidget(line);
    column->addSpacing(10);
    auto* seats = new WrapRow(box);
    for (const M::Seat& seat : model_.seats) {
        // The row itself is the chip's parent, as WrapRow needs for placing it.
        seats->add(new SeatChip(seat, c, seats));
    }
    column->addWidget(seats);
    if (model_.lobbyStatus) {
        column->addSpacing(10);
        QLabel* status = label(*model_.lobbyStatus, games::bodySmall(), c.onSurfaceVariant, box);
        status->setObjectName(u"farkle-lobby-status"_s);
        status->setAlignment(Qt::AlignHCenter);
        status->setWordWrap(true);
        column->addWidget(status);
    }
    if (!model_.lobbyButtons.isEmpty()) {
        column->addSpacing(10);
        // A lone text button stands centred at its natural width. Several buttons, or a single one
        // in another style, go into the adaptive row.
        if (model_.lobbyButtons.size() == 1 && model_.lobbyButtons[0].style == M::Style::text) {
            QPushButton* b = button(model_.lobbyButtons[0], box);
            // The action is copied into the handler because model_ is replaced on each rebuild,
            // while the old button lives on until its deferred deletion.
            const M::Action action = model_.lobbyButtons[0].action;
            connect(b, &QPushButton::clicked, this, [this, action] { act(action); });
            column->addWidget(b, 0, Qt::AlignHCenter);
        } else {
            auto* holder = new QWidget(box);
            auto* row = new AdaptiveButtonRow(12, 10, holder);
            for (const M::Button& spec : model_.lobbyButtons) {
                QPushButton* b = button(spec, holder);
                const M::Action action = spec.action;
                connect(b, &QPushButton::clicked, this, [this, action] { act(action); });
                row->addWidget(b);
            }
            column->addWidget(holder);
        }
    }
    return box;
}

QWidget* FarkleCard::buildScoreboard(QWidget* parent) {
    const games::Colors c = games::Colors::of(this);
    const AppLocalizations& l10n = AppLocalizations::of(this);
    auto* box = new QWidget(parent);
    box->setObjectName(u"farkle-scoreboard"_s);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const M::ScoreRow& r : model_.scoreboard) {
        auto* item = new QWidget(box);
        item->setObjectName(u"farkle-score-"_s + r.userId);
        auto* v = new QVBoxLayout(item);
        v->setContentsMargins(0, 3, 0, 3);
        v->setSpacing(3);
        auto* line = new QHBoxLayout;
        line->setSpacing(0);
        line->addWidget(avatar(r.name, r.picture, item));
        line->addSpacing(8);
        // The holder of the turn and the winner share the warning colour; the tag after the name
        // and the icon tell them apart.
        const QColor ink = r.holder || r.winner ? c.warning : c.onSurface;
        QLabel* name = label(r.holder ? r.name + u" · "_s + l10n.farkleTurnTag() : r.name,
                             games::bodyMedium(700), ink, item);
        // The name gives up its own width claim and takes the space left over, so the countdown
        // and the score keep their full size beside a long name.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        line->addWidget(name, 1);
        if (r.winner) {
            line->addWidget(new GlyphIcon(Glyph::workspacePremium, 16, c.warning, item));
            line->addSpacing(4);
        }
        if (r.countdown) {
            QLabel* clock =
                label(*r.countdown, games::tabular(games::labelSmall()), c.onSurfaceVariant, item);
            clock->setObjectName(u"farkle-countdown"_s);
            // The countdown text is captured by value, since the accessible name can be made again
            // in another language after the row has been built.
            followAccessibleName(
                clock, [a = *r.countdown](const AppLocalizations& t) { return t.farkleTimeLeft(a); });
            line->addWidget(clock);
            line->addSpacing(8);
        }
        QLabel* score = label(r.score, games::tabular(games::bodyMedium(800)), c.onSurface, item);
        line->addWidget(score);
        v->addLayout(line);
        auto* bar = new QHBoxLayout;
        // 30 px is the 22 px avatar plus the 8 px gap after it, so the bar starts under the name.
        bar->setContentsMargins(30, 0, 0, 0);
        bar->addWidget(
            new ScoreBar(r.progress, r.winner ? c.warning : c.primary, c.surfaceContainerHighest, item));
        v->addLayout(bar);
        column->addWidget(item);
    }
    return box;
}

// Takes one of three forms: a note that nothing is kept, the points alone when there are no kept
// faces to draw, or the dice with their label and points. The dice fit on one line with the points
// if the width allows, else they shrink and the points move to a second line.
QWidget* FarkleCard::buildKept(QWidget* parent, int width) {
    const games::Colors c = games::Colors::of(this);
    const AppLocalizations& l10n = AppLocalizations::of(this);
    const QFont labelFont = games::labelMedium();
    const QFont pointsFont = games::labelLarge(800);
    auto* box = new QWidget(parent);
    box->setObjectName(u"farkle-kept"_s);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    // Centres the parts between two stretches in a holder of fixed height. The holder becomes the
    // parent of the parts, so they go away with it when the content is replaced.
    auto line = [&](QList<QWidget*> parts, int height) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        row->addStretch(1);
        for (QWidget* w : parts) {
            row->addWidget(w, 0, Qt::AlignVCenter);
        }
        row->addStretch(1);
        auto* holder = new QWidget(box);
        holder->setLayout(row);
        row->setContentsMargins(0, 0, 0, 0);
        holder->setFixedHeight(height);
        column->addWidget(holder);
        for (QWidget* w : parts) {
            w->setParent(holder);
        }
    };
    if (model_.nothingKept) {
        line({followMadeText(label(l10n.farkleNothingKept(), labelFont, c.onSurfaceVariant, box),
                             &AppLocalizations::farkleNothingKept)},
             30);
        return box;
    }
    if (model_.keptFaces.isEmpty()) {
        line({label(model_.turnLabel, labelFont, c.onSurfaceVariant, box),
              label(model_.keptPoints, pointsFont, c.onSurface, box)},
             30);
        return box;
    }
    const int k = int(model_.keptFaces.size());
    const QFontMetricsF lm(labelFont);
    const QFontMetricsF pm(pointsFont);
    // Measures the same texts and fonts that the labels below use, including the 6 px gap after
    // each first label. A text or font changed in just one of the two places would make the choice
    // of one or two lines wrong.
    const double a = lm.horizontalAdvance(l10n.farkleKept()) + 6;
    const double r = lm.horizontalAdvance(model_.turnLabel) + 6 + pm.horizontalAdvance(model_.keptPoints);
    // A die counts 30 px, its size of 26 plus 4, with 3 px between dice: six need 6 × 30 + 5 × 3 =
    // 195 px before the texts. With a = 40 and r = 100 the line needs 195 + 40 + 6 + 100 = 341 px.
    // The half pixel forgives rounding in the font measures.
    const bool oneLine = k * 30 + (k - 1) * 3 + a + 6 + r <= width + 0.5;
    FarkleDiceInput dice;
    dice.faces = model_.keptFaces;
    dice.theme = farkleRollerTheme(*message_.game);
    dice.gap = 3;
    dice.labelOf = [this](int v) { return AppLocalizations::of(this).farkleDie(v); };
    if (oneLine) {
        dice.size = 26;
        auto* kept = new FarkleDice(dice, box, &clock_);
        kept->setObjectName(u"farkle-kept-dice"_s);
        line({followMadeText(label(l10n.farkleKept(), labelFont, c.onSurfaceVariant, box),
                             &AppLocalizations::farkleKept),
              kept, label(model_.turnLabel, labelFont, c.onSurfaceVariant, box),
              label(model_.keptPoints, pointsFont, c.onSurface, box)},
             30);
    } else {
        column->setContentsMargins(0, 2, 0, 2);
        // Shares what the label leaves among the dice, then takes off the 4 px that go with each.
        // For six dice, a width of 200 and a = 40 this is (200 - 40 - 15) / 6 - 4, about 20.2, and
        // the line becomes 24 px high. The lower bound of 16 wins over the fit when the card is
        // very narrow.
        dice.size = std::clamp((width - a - (k - 1) * 3) / k - 4, 16.0, 26.0);
        auto* kept = new FarkleDice(dice, box, &clock_);
        kept->setObjectName(u"farkle-kept-dice"_s);
        line({followMadeText(label(l10n.farkleKept(), labelFont, c.onSurfaceVariant, box),
                             &AppLocalizations::farkleKept),
              kept},
             int(dice.size) + 4);
        line({followMadeText(label(l10n.farkleThisTurn(), labelFont, c.onSurfaceVariant, box),
                             &AppLocalizations::farkleThisTurn),
              label(model_.keptPoints, pointsFont, c.onSurface, box)},
             20);
    }
    return box;
}

// Runs after rebuild has decided whether the previous dice view may stay. A view that stayed gets
// the new input, so a tap or a tick changes its state without starting over with a new widget;
// otherwise a new one is made.
QWidget* FarkleCard::buildRolled(QWidget* parent, int width) {
    // At least one, because the size below divides by it and the roll may hold no dice.
    const int n = std::max(1, int(model_.rolled.size()));
    FarkleDiceInput dice;
    dice.faces = model_.rolled;
    dice.theme = model_.rollerTheme ? farkleRollerTheme(*message_.game) : resolveDiceTheme(QString());
    dice.seed = message_.game->seed;
    dice.tumble = model_.tumble;
    // Six dice in 320 px get (320 - 30) / 6 - 4, about 44.3 px; a single die would get far more
    // and is held at 46.
    dice.size = std::min(46.0, double(width - (n - 1) * 6) / n - 4);
    dice.gap = 6;
    dice.selected = selected_;
    dice.dimmed = model_.dimmed;
    if (model_.tappable) {
        // The handler is set just for a tappable roll and passes the die's position, which is also
        // what selected_ holds.
        dice.onTap = [this](int i) { toggle(i); };
    }
    dice.labelOf = [this](int v) { return AppLocalizations::of(this).farkleDie(v); };
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    if (rolled_) {
        rolled_->setInput(dice);
        rolled_->setParent(box);
        rolled_->show();
    } else {
        rolled_ = new FarkleDice(dice, box, &clock_);
    }
    rolled_->setObjectName(rolledKey_);
    row->addWidget(rolled_);
    row->addStretch(1);
    // Fixed from the die size, so the height does not depend on the dice widget's own hint. A
    // tappable roll gets 5 px more: dice of 44.3 px give 44 + 8 + 5 = 57.
    box->setFixedHeight(int(dice.size) + 8 + (model_.tappable ? 5 : 0));
    return box;
}

// Without hint lines the box is empty, but it still stands between the spacings of the turn
// layout.
QWidget* FarkleCard::buildHint(QWidget* parent) {
    const games::Colors c = games::Colors::of(this);
    auto* box = new QWidget(parent);
    box->setObjectName(u"farkle-hint"_s);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    for (const M::Line& line : model_.hint) {
        QLabel* l = label(line.text, games::bodySmall(line.weight), toneOf(line.tone, c), box);
        l->setAlignment(Qt::AlignHCenter);
        l->setWordWrap(true);
        column->addWidget(l);
    }
    return box;
}

// The handlers carry the action alone. Which dice to keep is read from model_.keep at the click,
// so it follows the latest selection.
QWidget* FarkleCard::buildControls(QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* row = new AdaptiveButtonRow(12, 10, holder);
    for (const M::Button& spec : {model_.roll, model_.bank}) {
        QPushButton* b = button(spec, holder);
        const M::Action action = spec.action;
        connect(b, &QPushButton::clicked, this, [this, action] { act(action); });
        row->addWidget(b);
    }
    return holder;
}

QWidget* FarkleCard::buildResult(QWidget* parent) {
    const games::Colors c = games::Colors::of(this);
    // A missing result gives an empty label instead of reading an unset optional.
    const M::Line line = model_.result.value_or(M::Line{});
    QLabel* l = label(line.text, games::bodyMedium(800), toneOf(line.tone, c), parent);
    l->setObjectName(u"farkle-result"_s);
    l->setAlignment(Qt::AlignHCenter);
    l->setWordWrap(true);
    return l;
}

// Checks again that the roll is tappable and the die not dimmed, judging by the current model
// rather than by the one the dice view was given. The change shows up through rebuild, which works
// out the model anew from the selection.
void FarkleCard::toggle(int die) {
    if (!model_.tappable || model_.dimmed.contains(die)) {
        return;
    }
    QSet<int> next = selected_;
    // remove returns false when the die was not selected, and then it is added. With 0 and 2
    // selected, a tap on 2 leaves 0, and a tap on 3 gives 0, 2 and 3.
    if (!next.remove(die)) {
        next.insert(die);
    }
    selected_ = next;
    rebuild();
}

// Hands the move to the service and does not wait for it; the tasks run detached under a name. The
// card itself changes later, when the service signals or a new message arrives through setInputs.
// Without a service a click has no effect.
void FarkleCard::act(M::Action action) {
    GamesService* games = services_.games;
    if (!games) {
        return;
    }
    const Message m = message_;
    switch (action) {
        case M::Action::begin:
            async::detach(games->begin(m), u"FarkleBegin"_s);
            break;
        case M::Action::cancel:
            async::detach(games->cancel(m), u"FarkleCancel"_s);
            break;
        case M::Action::leave:
            async::detach(games->leave(m), u"FarkleLeave"_s);
            break;
        case M::Action::join:
            async::detach(games->join(m), u"FarkleJoin"_s);
            break;
        case M::Action::watch:
            // A plain call without a task to detach, and the one action that needs just the
            // message id.
            games->watch(m.messageId);
            break;
        case M::Action::roll:
            async::detach(games->roll(m, model_.keep, myThemeId()), u"FarkleRoll"_s);
            break;
        case M::Action::bank:
            async::detach(games->bank(m, model_.keep), u"FarkleBank"_s);
            break;
        case M::Action::leaveGame:
            async::detach(confirmLeave(), u"FarkleLeaveGame"_s);
            break;
        case M::Action::none:
            break;
    }
}

// Asks before leaving a running game, either through the function in services_ or with a dialog of
// its own. The card may be destroyed or given another message at each wait, so what is needed
// afterwards is either held in locals or checked again.
QCoro::Task<> FarkleCard::confirmLeave() {
    if (!message_.game) {
        co_return;
    }
    const AppLocalizations& l10n = AppLocalizations::of(this);
    // No text means there is nothing to ask, and the game is not left either.
    const std::optional<QString> body = farkleLeaveBody(*message_.game, me_, participants_, l10n, QLocale());
    if (!body) {
        co_return;
    }
    // A copy in the coroutine's own frame outlives the card, so the flag can still be read after
    // the card has been destroyed.
    const std::shared_ptr<bool> alive = alive_;
    std::optional<bool> answer;
    if (services_.confirmLeave) {
        QCoro::Task<std::optional<bool>> asking =
            services_.confirmLeave(this, l10n.farkleLeaveGameTitle(), *body);
        answer = co_await std::move(asking);
    } else {
        const QString title = l10n.farkleLeaveGameTitle();
        const QString text = *body;
        const QString keep = l10n.cancel();
        const QString leave = l10n.farkleLeaveGame();
        // The builder captures the texts by value, so it needs neither the card nor the
        // localizations when it makes the dialog.
        const async::SharedResult<QVariant> shown = showAppDialog(this, [title, text, keep, leave] {
            auto* dialog = new AppAlertDialog;
            dialog->setObjectName(u"farkle-leave-game-dialog"_s);
            dialog->setTitle(title);
            auto* content = new QLabel(text);
            content->setWordWrap(true);
            dialog->setContent(content);
            dialog->addAction(keep, AppAlertDialog::Action::text, [dialog] { closeRoute(dialog, false); })
                ->setObjectName(u"farkle-leave-game-keep"_s);
            QPushButton* confirm = dialog->addAction(leave, AppAlertDialog::Action::filled,
                                                     [dialog] { closeRoute(dialog, true); });
            confirm->setObjectName(u"farkle-leave-game-confirm"_s);
            confirm->setProperty("ztError", true);
            return dialog;
        });
        const QVariant result = co_await shown;
        // An invalid result means that the dialog was closed without a choice. The answer then
        // stays unset and counts as a no below.
        if (result.isValid()) {
            answer = result.toBool();
        }
    }
    // The game may have moved on while the dialog was open.
    if (!*alive || !answer || !*answer || !message_.game || !services_.games) {
        co_return;
    }
    const FarkleStatus status = message_.game->status;
    // Leaving still makes sense in the lobby or during a turn, and for someone who is among the
    // players. A game that finished or was cancelled meanwhile ends here without a request.
    if ((status != FarkleStatus::lobby && status != FarkleStatus::turn) || !message_.game->isPlaying(me_)) {
        co_return;
    }
    // Passes the message as it is now, not as it was when the question was asked.
    QCoro::Task<bool> leaving = services_.games->leave(message_);
    // Nothing after this wait touches the card, so it may be destroyed while the request is under
    // way.
    const bool sent = co_await std::move(leaving);
    (void)sent;
}

// More than a query: a width other than the last one rebuilds the content for it, although the
// method is const. Callers that alternate between two widths cause a rebuild each time.
int FarkleCard::heightForWidth(int width) const {
    if (!column_) {
        return 0;
    }
    if (width != builtWidth_ && hasInputs_) {
        // The rows that depend on the width are built for it.
        auto* self = const_cast<FarkleCard*>(this);
        // Recorded before the rebuild, which calls heightForWidth again for this width; finding
        // the two equal is what ends the recursion.
        self->builtWidth_ = width;
        self->rebuild();
    }
    return column_->heightForWidth(width);
}

// Before a width is known the card asks for its largest one. The height comes from heightForWidth,
// so a first call with inputs set builds the content.
QSize FarkleCard::sizeHint() const {
    const int w = builtWidth_ > 0 ? builtWidth_ : kMaxWidth;
    return {w, heightForWidth(w)};
}

void FarkleCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A change of height alone, such as the one that follows the card's own notice, needs no new
    // content.
    if (width() != builtWidth_) {
        builtWidth_ = width();
        rebuild();
    }
}

void FarkleCard::paintEvent(QPaintEvent*) {
    const games::Colors c = games::Colors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The frame is the widget without its shadow margins; the shadow, the fill and the border are
    // all placed from it.
    const QRectF box = QRectF(rect()).marginsRemoved(QMarginsF(kShadow));
    // A soft shadow 4 px below, blur about 12.
    for (int i = 0; i < 6; ++i) {
        QPainterPath s;
        // Six nearly transparent shapes grow from 0.5 to 3 px on each side. They overlap fully in
        // the middle and one by one drop out towards the edge, which makes the shadow fade. The
        // corner radius grows along with them, so the corners stay parallel to the frame's.
        const double grow = 6 - i;
        s.addRoundedRect(box.translated(0, 4).adjusted(-grow / 2, -grow / 2, grow / 2, grow / 2),
                         18 + grow / 2, 18 + grow / 2);
        p.fillPath(s, QColor(0, 0, 0, 5));
    }
    QPainterPath shape;
    shape.addRoundedRect(box, 18, 18);
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0, c.surfaceContainerHigh);
    fill.setColorAt(1, c.surfaceContainer);
    p.fillPath(shape, fill);
    // Highlighted: the primary colour 2 px wide; else the outline colour at 0.8, 1 px; between the two
    // while the border changes.
    const double t = border_->value();
    QColor outline = c.outlineVariant;
    outline.setAlphaF(outline.alphaF() * 0.8);
    const QColor primary = c.primary;
    // Mixes each channel, opacity included, by t. Halfway through, at t = 0.5, the colour is the
    // mean of the two and the pen below is 1.5 px wide.
    const QColor ink = QColor::fromRgbF(outline.redF() + (primary.redF() - outline.redF()) * t,
                                        outline.greenF() + (primary.greenF() - outline.greenF()) * t,
                                        outline.blueF() + (primary.blueF() - outline.blueF()) * t,
                                        outline.alphaF() + (primary.alphaF() - outline.alphaF()) * t);
    // The pen is centred on the frame's edge, so at full highlight 1 px lies outside it, within
    // the shadow margin.
    p.setPen(QPen(ink, 1 + t));
    p.drawPath(shape);
}

}  // namespace zt
