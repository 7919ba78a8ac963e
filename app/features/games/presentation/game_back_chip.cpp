/*
 * Floats a chip over the message list while a game waiting for this user's move is scrolled out of
 * view, and passes that game's message to a callback when tapped. `follow` connects the chip to
 * the message state and the painted list. Messages, row positions and the index lookup arrive
 * separately and in any order; a setter stores its part and runs `update_`, which alone decides on
 * the tap target and visibility. A helper also turns refusal codes into localized text.
 */
#include "features/games/presentation/game_back_chip.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "core/theme/zt_tokens.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/painted_list.h"
#include "features/chat/presentation/bloc/messages_bloc.h"
#include "features/chat/presentation/widgets/message_list_view.h"
#include "features/games/presentation/games_look.h"
#include "l10n/localizations.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

// Codes are matched exactly, and a code not listed here gets the general failure text, so a new
// one still shows something readable.
QString gameRefusalText(const AppLocalizations& l10n, const QString& code) {
    if (code == u"game_running"_s)
        return l10n.farkleRefusedRunning();
    if (code == u"not_your_turn"_s)
        return l10n.farkleRefusedNotYourTurn();
    if (code == u"full"_s)
        return l10n.farkleRefusedFull();
    if (code == u"started"_s)
        return l10n.farkleRefusedStarted();
    if (code == u"over"_s)
        return l10n.farkleRefusedOver();
    if (code == u"not_here"_s)
        return l10n.farkleRefusedNotHere();
    if (code == u"keep_doesnt_score"_s)
        return l10n.farkleHintDontScore();
    if (code == u"games_off"_s)
        return l10n.farkleRefusedOff();
    if (code == u"offline"_s || code == u"unavailable"_s)
        return l10n.farkleOffline();
    return l10n.somethingWentWrong();
}

namespace {
// Shared by `sizeHint` and `paintEvent`; if only one of them used a changed value, the text would
// no longer fit its box.
constexpr double kPadX = 14;
constexpr double kPadY = 8;
constexpr double kIcon = 16;
constexpr double kGap = 6;
}  // namespace

GameBackChip::GameBackChip(QWidget* parent, std::optional<QString> userId,
                           std::function<void(const Message&)> onTap)
    : QWidget(parent), userId_(std::move(userId)), onTap_(std::move(onTap)) {
    setObjectName(u"farkle-back-chip"_s);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
    hide();
}

// Searches from the end of the list, so the last of several waiting games wins. The position
// counts undeleted messages only: with five messages, the second deleted and the last one waiting,
// it is 3.
std::optional<GameBackChip::Turn> GameBackChip::myTurn(const QList<Message>& messages,
                                                       const std::optional<QString>& userId) {
    if (!userId) {
        return std::nullopt;
    }
    QList<const Message*> kept;
    kept.reserve(messages.size());
    for (const Message& m : messages) {
        if (!m.deleted) {
            kept.append(&m);
        }
    }
    for (qsizetype i = kept.size() - 1; i >= 0; --i) {
        const Message& m = *kept[i];
        if (m.game && m.game->isTurnOf(userId)) {
            return Turn{m, i};
        }
    }
    return std::nullopt;
}

// A row showing no more than a 2 % sliver at either edge counts as off screen. A trailing edge at
// 0.01 leaves it hidden, while 0.05 with a leading edge above the viewport makes it visible.
bool GameBackChip::onScreen(const QList<ItemPosition>& rows, qsizetype index) {
    for (const ItemPosition& row : rows) {
        if (row.index == index && row.trailing > 0.02 && row.leading < 0.98) {
            return true;
        }
    }
    return false;
}

void GameBackChip::follow(GameBackChip* chip, MessagesBloc& messages, MessageListView& list) {
    // The lookup holds a plain pointer to the list, so the list has to be alive whenever the chip
    // updates.
    chip->setRowIndexOf([view = &list](const QString& id) { return view->rowForMessageId(id); });
    chip->setMessages(messages.state().messages);
    messages.listen(chip, [chip](const MessagesState& state) { chip->setMessages(state.messages); });
    PaintedList* rows = &list.list();
    auto positions = [chip, rows] {
        QList<ItemPosition> out;
        const double h = rows->viewportHeight();
        // Without a visible range or a height the positions stay empty, which hides the chip and
        // avoids dividing by zero.
        if (const auto range = rows->visibleRange(); range && h > 0) {
            for (qsizetype i = range->first; i <= range->second; ++i) {
                if (!rows->laidOut(i)) {
                    continue;
                }
                const QRectF box = rows->rowRect(i);
                // A reversed list leads from its bottom edge.
                const double leading = rows->reversed() ? (h - box.bottom()) / h : box.top() / h;
                // In a reversed list 800 high, a box from 600 to 780 leads at 0.025 and trails at
                // 0.25; unreversed it would be 0.75 and 0.975.
                const double trailing = rows->reversed() ? (h - box.top()) / h : box.bottom() / h;
                out.append({i, leading, trailing});
            }
        }
        chip->setPositions(out);
    };
    // Painting reports rows that moved through a layout change, and the offset signal reports
    // scrolling. With the chip as receiver, both connections end when it is destroyed.
    QObject::connect(rows, &PaintedList::framePainted, chip, positions);
    QObject::connect(rows, &PaintedList::offsetChanged, chip, positions);
}

void GameBackChip::setMessages(const QList<Message>& messages) {
    messages_ = messages;
    turn_ = myTurn(messages_, userId_);
    update_();
}

void GameBackChip::setPositions(const QList<ItemPosition>& rows) {
    rows_ = rows;
    update_();
}

void GameBackChip::setRowIndexOf(std::function<qsizetype(const QString&)> rowIndexOf) {
    rowIndexOf_ = std::move(rowIndexOf);
    update_();
}

void GameBackChip::update_() {
    // Cleared first, so once the turn has passed a tap has no old message to lead to.
    target_.reset();
    bool show = false;
    if (turn_) {
        target_ = turn_->message;
        // The list's own index of the row; without a list, counted from the newest end.
        qsizetype index = -1;
        if (rowIndexOf_) {
            index = rowIndexOf_(turn_->message.messageId);
        } else {
            // Counts from the newest message, which gets 1: four kept messages with the game at
            // position 3 give 4 - 3 = 1.
            qsizetype kept = 0;
            for (const Message& m : messages_) {
                kept += m.deleted ? 0 : 1;
            }
            index = kept - turn_->position;
        }
        // A game the list does not show (its starter is blocked) has no row to lead to.
        show = !rows_.isEmpty() && index >= 0 && !onScreen(rows_, index);
    }
    // Positions arrive with every painted frame, so work is done only when visibility flips. The
    // size is settled before the move because centring depends on the width.
    if (show != shows_) {
        shows_ = show;
        if (show && parentWidget()) {
            adjustSize();
            move((parentWidget()->width() - width()) / 2, parentWidget()->height() - 14 - height());
            raise();
        }
        setVisible(show);
    }
}

QSize GameBackChip::sizeHint() const {
    const QFontMetricsF fm(games::font(14, QFont::ExtraBold));
    const QString text = AppLocalizations::of(this).farkleBackChip();
    // The extra 8 in both directions is what `paintEvent` takes off again around the box. A text
    // 100 wide gives 28 + 16 + 6 + 100 + 8 = 158, leaving a box of 150.
    return QSize(int(std::ceil(kPadX * 2 + kIcon + kGap + fm.horizontalAdvance(text))) + 8,
                 int(std::ceil(kPadY * 2 + std::max(kIcon, fm.height()))) + 8);
}

void GameBackChip::paintEvent(QPaintEvent*) {
    const ZtTokens tokens = zt(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(4, 2, -4, -6);
    QPainterPath shape;
    shape.addRoundedRect(box, box.height() / 2, box.height() / 2);
    // Elevation 3: a soft shadow below the stadium.
    for (int i = 3; i >= 1; --i) {
        // Drawn from the farthest and faintest layer to the nearest, with alphas 16, 22 and 33.
        // The largest shift of 3 stays within the 6 px kept free below the box.
        QPainterPath shadow;
        shadow.addRoundedRect(box.translated(0, i), box.height() / 2, box.height() / 2);
        p.fillPath(shadow, QColor(0, 0, 0, int(0.26 * 255 / (i + 1))));
    }
    p.fillPath(shape, tokens.colors.warning);
    const QColor on = ZtTokens::onColor(tokens.colors.warning);
    const QRectF icon(box.left() + kPadX, box.center().y() - kIcon / 2, kIcon, kIcon);
    paintGlyph(p, Glyph::casino, icon, on);
    p.setPen(on);
    p.setFont(games::font(14, QFont::ExtraBold));
    p.drawText(QRectF(icon.right() + kGap, box.top(), box.width(), box.height()),
               Qt::AlignLeft | Qt::AlignVCenter, AppLocalizations::of(this).farkleBackChip());
}

void GameBackChip::mouseReleaseEvent(QMouseEvent* event) {
    // The release must land on the chip, so dragging off before letting go cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && target_ &&
        onTap_) {
        onTap_(*target_);
    }
}

}  // namespace zt
