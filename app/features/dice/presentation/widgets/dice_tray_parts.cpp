/*
 * Paints and lays out the parts of the dice tray and turns mouse and key input into callbacks.
 * Values come in through the setters, and the notation bar and the chips return early when nothing
 * differs from what they hold. A chip tells a tap from a hold with a timer started on press and
 * cancelled on release, and a flag that lets the release know the hold has fired. The theme strip
 * rebuilds its tiles when the list of themes differs, but passes on selection, busy state and dot
 * at each call. A tap marks nothing by itself: the receiver of the callback has to call the setter
 * again.
 */
#include "features/dice/presentation/widgets/dice_tray_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "core/theme/zt_tokens.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/new_feature_mark.h"
#include "core/widgets/progress_spinner.h"
#include "features/dice/presentation/widgets/dice_labels.h"
#include "features/dice/presentation/widgets/dice_theme_swatch.h"
#include "l10n/app_localizations.h"
#include "libs/async/clock.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

// ---- DiceNotationBar ----

DiceNotationBar::DiceNotationBar(QWidget* parent) : QWidget(parent) {
    setObjectName(u"dice-tray-notation"_s);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The height is taken once, from the font at construction, and includes the 12 pixels that
    // paintEvent() leaves above and below the text.
    setFixedHeight(sizeHint().height());
}

void DiceNotationBar::set(const QString& notation, const QString& error, const QString& range) {
    if (notation == notation_ && error == error_ && range == range_) {
        return;
    }
    notation_ = notation;
    error_ = error;
    range_ = range;
    // Comes after the fields are stored, since leading() and trailing() read them. For 2d6+3 with
    // its range the name is "2d6+3, 5 – 15".
    setAccessibleName(leading() + (trailing().isEmpty() ? QString() : u", "_s + trailing()));
    update();
}

QString DiceNotationBar::leading() const {
    return notation_.isEmpty() ? AppLocalizations::of(this).diceTrayNothingPicked() : notation_;
}

QSize DiceNotationBar::sizeHint() const {
    // Measured in the bold face in which a real notation is drawn.
    const QFontMetrics metrics(diceFont(font(), 1.15, QFont::Bold));
    return {300, metrics.height() + 24};
}

void DiceNotationBar::paintEvent(QPaintEvent*) {
    const ZtTokens tokens = zt(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tokens.colors.surfaceMuted);
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
    const QRect inner = rect().adjusted(14, 12, -14, -12);
    QFont side = diceFont(font(), 0.9);
    const QFontMetrics sideMetrics(side);
    // The right-hand text gets what it needs plus 2 pixels of slack, but at most half of the inner
    // width. A bar 300 wide has 272 inside, so a long error stops at 136 and leaves the notation
    // 272 - 136 - 12 = 124.
    const int sideWidth =
        trailing().isEmpty() ? 0 : std::min(inner.width() / 2, sideMetrics.horizontalAdvance(trailing()) + 2);
    // The gap of 12 is kept only when there is a text on the right; otherwise the notation has the
    // whole width.
    const QRect left = inner.adjusted(0, 0, -(sideWidth + (sideWidth ? 12 : 0)), 0);
    if (notation_.isEmpty()) {
        painter.setFont(diceFont(font(), 1.15));
        painter.setPen(tokens.colors.inkMuted);
    } else {
        painter.setFont(diceFont(font(), 1.15, QFont::Bold));
        painter.setPen(tokens.colors.ink);
    }
    painter.drawText(left, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(leading(), Qt::ElideRight, left.width()));
    if (sideWidth > 0) {
        painter.setFont(side);
        painter.setPen(showsError() ? tokens.colors.danger : tokens.colors.inkMuted);
        // Drawn in the whole inner box but shortened to sideWidth, so the right-aligned text
        // cannot reach into the notation.
        painter.drawText(inner, Qt::AlignRight | Qt::AlignVCenter,
                         sideMetrics.elidedText(trailing(), Qt::ElideRight, sideWidth));
    }
}

// ---- DiceShapeChip ----

DiceShapeChip::DiceShapeChip(int sides, QWidget* parent) : QAbstractButton(parent), sides_(sides) {
    setObjectName(u"dice-tray-d"_s + QString::number(sides));
    setText(u"d"_s + QString::number(sides));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Made from the clock that is the default when the chip is built. It does not run until a
    // press starts it.
    hold_ = async::defaultClock().createTimer([this] { held(); });
    // Also reached from the keyboard, as the base class clicks on Space. The chip stays enabled
    // when nothing can be added, because hold, right-click and Delete must still be able to remove
    // dice.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (canAdd_ && onAdd) {
            onAdd();
        }
    });
}

// Defined here and not in the header, where async::Timer is only declared: unique_ptr needs the
// full type to destroy it.
DiceShapeChip::~DiceShapeChip() = default;

void DiceShapeChip::set(int count, bool canAdd) {
    if (count == count_ && canAdd == canAdd_) {
        return;
    }
    count_ = count;
    canAdd_ = canAdd;
    setAccessibleName(count_ > 0 ? text() + u" × "_s + QString::number(count_) : text());
    // The badge widens the size hint, so the layout has to ask for it again when the count moves
    // between 0 and 1.
    updateGeometry();
    update();
}

QSize DiceShapeChip::sizeHint() const {
    const QFontMetrics metrics(diceFont(font(), 1.05, QFont::Bold));
    const int badge = count_ > 0 ? 24 : 0;
    // 28 is the padding of 14 on either side of the label and 24 the room for the badge;
    // paintEvent() takes off the same amounts.
    return {metrics.horizontalAdvance(text()) + 28 + badge, 36};
}

void DiceShapeChip::held() {
    // Set even when there is nothing to remove, so a long press on an empty chip does not add a
    // die on release either.
    heldFired_ = true;
    setDown(false);
    if (count_ > 0 && onRemove) {
        onRemove();
    }
}

void DiceShapeChip::mousePressEvent(QMouseEvent* event) {
    // A right-click acts on the press itself and goes past both the hold timer and the base class,
    // so no tap can follow from it.
    if (event->button() == Qt::RightButton) {
        if (count_ > 0 && onRemove) {
            onRemove();
        }
        event->accept();
        return;
    }
    // Cleared at each press, so a hold whose release never arrived cannot swallow the next tap.
    heldFired_ = false;
    hold_->startSingleShot(kHoldMs);
    QAbstractButton::mousePressEvent(event);
}

void DiceShapeChip::mouseReleaseEvent(QMouseEvent* event) {
    // Cancelled before anything else, so a release within the 500 ms cannot be followed by a
    // removal.
    hold_->cancel();
    if (heldFired_) {
        // The hold removed a die; the release is not also a tap.
        heldFired_ = false;
        setDown(false);
        event->accept();
        return;
    }
    QAbstractButton::mouseReleaseEvent(event);
}

void DiceShapeChip::keyPressEvent(QKeyEvent* event) {
    // With no die to remove the key goes on to the base class like any other.
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && count_ > 0 && onRemove) {
        onRemove();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void DiceShapeChip::paintEvent(QPaintEvent*) {
    const ZtTokens tokens = zt(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool selected = count_ > 0;
    // The half pixel puts the one-pixel outline on pixel centres, which keeps it sharp under
    // antialiasing.
    const QRectF box = QRectF(rect()).adjusted(0.5, 2.5, -0.5, -2.5);
    painter.setPen(QPen(selected ? tokens.colors.primary : tokens.colors.line, 1));
    QColor fill = selected ? tokens.colors.primaryContainer : tokens.colors.surface;
    // The muted look is for chips without dice. A chip that has some keeps its selected colours at
    // the limit, since its dice can still be taken away.
    if (!canAdd_ && !selected) {
        fill = tokens.colors.surfaceMuted;
    }
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 8, 8);
    if (hasFocus()) {
        painter.setPen(QPen(tokens.colors.primary, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 7, 7);
    }
    painter.setFont(diceFont(font(), 1.05, selected ? 700 : 500));
    QColor ink = selected ? tokens.colors.onPrimaryContainer : tokens.colors.ink;
    if (!canAdd_ && !selected) {
        ink = tokens.colors.inkMuted;
    }
    painter.setPen(ink);
    QRectF label = box.adjusted(14, 0, -14, 0);
    if (selected) {
        label.setRight(label.right() - 24);
    }
    painter.drawText(label, Qt::AlignCenter, text());
    if (selected) {
        // The circle reaches from 32 to 12 pixels before the right edge. The label ends 14 + 24 =
        // 38 before it, which leaves 6 between the two.
        const QRectF badge(box.right() - 32, box.center().y() - 10, 20, 20);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tokens.colors.primary);
        painter.drawEllipse(badge);
        painter.setPen(tokens.colors.onPrimary);
        painter.setFont(diceFont(font(), 0.8, QFont::Bold));
        painter.drawText(badge, Qt::AlignCenter, QString::number(count_));
    }
}

// ---- DiceThemeTile ----

DiceThemeTile::DiceThemeTile(const DiceThemeSpec& theme, DiceAtlasSource atlases, QWidget* parent)
    : QAbstractButton(parent), theme_(theme) {
    setObjectName(u"dice-tray-theme-"_s + theme.id);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    setAccessibleName(theme.name);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(2);
    swatch_ = new DiceThemeSwatch(theme, 20, 46, false, this, std::move(atlases));
    // Without this, and the same on the name below, presses over the children would not reach the
    // button.
    swatch_->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(swatch_, 0, Qt::AlignHCenter);
    name_ = new QLabel(this);
    name_->setAlignment(Qt::AlignCenter);
    name_->setFont(diceFont(name_->font(), 0.8));
    // 64 is the tile's width of 72 less the margin of 4 on each side. The full name stays in the
    // accessible name.
    name_->setText(name_->fontMetrics().elidedText(theme.name, Qt::ElideRight, 64));
    name_->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(name_);
    column->addStretch(1);
}

void DiceThemeTile::setSelected(bool selected) {
    if (selected != selected_) {
        selected_ = selected;
        update();
    }
}

void DiceThemeTile::paintEvent(QPaintEvent*) {
    const ZtTokens tokens = zt(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = tokens.colors.surfaceMuted;
    if (!selected_) {
        // Scales the alpha the colour already has, so a theme with a translucent fill stays in
        // proportion.
        fill.setAlphaF(fill.alphaF() * 0.45f);
    }
    painter.setBrush(fill);
    painter.setPen(selected_ ? QPen(tokens.colors.primary, 2) : QPen(Qt::transparent, 2));
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
}

// ---- DiceStudioTile ----

DiceStudioTile::DiceStudioTile(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(u"dice-tray-studio-tile"_s);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    const ZtTokens tokens = zt(parent ? parent : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(6);
    column->addStretch(1);
    plus_ = new GlyphIcon(Glyph::add, 24, tokens.colors.inkMuted, this);
    column->addWidget(plus_, 0, Qt::AlignHCenter);
    spinner_ = new ProgressSpinner(20, 2, diceTertiary(parent ? parent : this), this);
    spinner_->hide();
    column->addWidget(spinner_, 0, Qt::AlignHCenter);
    text_ = new QLabel(this);
    text_->setAlignment(Qt::AlignCenter);
    text_->setFont(diceFont(text_->font(), 0.8, QFont::Bold));
    column->addWidget(text_);
    column->addStretch(1);
    // The children cover much of the tile, so they let the mouse through to the button.
    for (QWidget* child : {plus_, static_cast<QWidget*>(spinner_), static_cast<QWidget*>(text_)}) {
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Needs the plus, the spinner and the label to exist, as it sets all three.
    setBusy(false);
    text_->setText(caption());
}

QString DiceStudioTile::caption() const {
    const AppLocalizations& texts = AppLocalizations::of(this);
    return busy_ ? texts.diceTrayGenerating() : texts.add();
}

// Has no early return, so the caption and the accessible name are read from the current texts even
// when the state stays the same.
void DiceStudioTile::setBusy(bool busy) {
    busy_ = busy;
    plus_->setVisible(!busy);
    spinner_->setVisible(busy);
    // 60 is the width of 72 less the margin of 6 on each side; the accessible name below keeps the
    // whole caption.
    text_->setText(text_->fontMetrics().elidedText(caption(), Qt::ElideRight, 60));
    setAccessibleName(caption());
}

void DiceStudioTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(zt(this).colors.line, 1));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

// ---- DiceThemeStrip ----

DiceThemeStrip::DiceThemeStrip(DiceAtlasSource atlases, QWidget* parent)
    : QWidget(parent), atlases_(std::move(atlases)) {
    setObjectName(u"dice-tray-themes"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroller = new QScrollArea(this);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setWidgetResizable(true);
    // 92 is the height of a tile; the 14 below it leave room for the horizontal scroll bar when
    // one is needed.
    scroller->setFixedHeight(92 + 14);
    auto* inner = new QWidget(scroller);
    inner->setAutoFillBackground(false);
    row_ = new QHBoxLayout(inner);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(10);
    studio_ = new DiceStudioTile(inner);
    NewFeatureDot::Options dot;
    dot.size = 10;
    dot.inset = 5;
    dot.semanticLabel = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this).featureBadgeNew();
    studioItem_ = new NewFeatureDot(false, studio_, dot, inner);
    studioItem_->setObjectName(u"dice-tray-studio"_s);
    connect(studio_, &QAbstractButton::clicked, this, [this] {
        if (onOpenStudio) {
            onOpenStudio();
        }
    });
    row_->addWidget(studioItem_, 0, Qt::AlignTop);
    // This stretch has to stay the last item of the row, because set() inserts the tiles just
    // before it.
    row_->addStretch(1);
    scroller->setWidget(inner);
    scroller->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroller);
}

QList<DiceThemeTile*> DiceThemeStrip::tiles() const {
    return tiles_;
}

// Gives nullptr when no tile has the id.
DiceThemeTile* DiceThemeStrip::tileFor(const QString& id) const {
    for (DiceThemeTile* tile : tiles_) {
        if (tile->theme().id == id) {
            return tile;
        }
    }
    return nullptr;
}

void DiceThemeStrip::set(const QList<DiceThemeSpec>& themes, const QString& selectedId, bool busy,
                         bool studioDot) {
    // Tiles hold swatches with atlases of their own, so a call that changes just the selection or
    // the busy state must not build them anew.
    if (themes != themes_) {
        themes_ = themes;
        for (DiceThemeTile* tile : tiles_) {
            row_->removeWidget(tile);
            // Deleted later, because this call can come from the click of one of these tiles.
            // Until then the tile is still a child of the row's widget, so it is hidden to keep it
            // from showing beside the new ones.
            tile->deleteLater();
            tile->hide();
        }
        tiles_.clear();
        QWidget* inner = studioItem_->parentWidget();
        for (const DiceThemeSpec& theme : themes_) {
            auto* tile = new DiceThemeTile(theme, atlases_, inner);
            // Copied for the callback, since theme refers into a list that the next call may
            // replace.
            const QString id = theme.id;
            connect(tile, &QAbstractButton::clicked, this, [this, id] {
                if (onSelect) {
                    onSelect(id);
                }
            });
            // Before the trailing stretch: the row starts with the studio item and the stretch, so
            // the first tile goes to index 1 and the next to 2, which keeps the order of the
            // themes.
            row_->insertWidget(row_->count() - 1, tile, 0, Qt::AlignTop);
            tiles_.append(tile);
        }
    }
    // An empty id stands for no choice, and then the default theme's tile is marked.
    const QString marked = selectedId.isEmpty() ? kDefaultDiceThemeId : selectedId;
    for (DiceThemeTile* tile : tiles_) {
        tile->setSelected(tile->theme().id == marked);
    }
    studio_->setBusy(busy);
    studioItem_->setShow(studioDot);
}

}  // namespace zt
