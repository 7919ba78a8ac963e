/*
 * Supplies the small widgets around the picker's grids and the menu that acts on one custom emoji.
 * The category bar and the tone strip derive rectangles from an index and paint from them; the
 * strip also uses them to find the cell under the pointer. showStickerMenu() returns while its
 * menu is still open, so the handlers run later: they hold the widget and the bloc through
 * QPointer and test them before use. Deleting takes a second step through confirmDelete(), where
 * only the confirm button sends the event.
 */
#include "features/chat/presentation/widgets/picker/picker_parts.h"

#include <QEasingCurve>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/navigation/overlays.h"
#include "core/platform/platform_motion.h"
#include "core/theme/theme_scope.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/menu_glyph.h"
#include "core/widgets/theme_follow.h"
#include "core/widgets/timed_animation.h"
#include "features/chat/presentation/widgets/picker/picker_grid.h"
#include "features/emojis/presentation/bloc/emoji_bloc.h"
#include "features/emojis/presentation/screens/edit_emoji_screen.h"
#include "features/emojis/presentation/screens/emoji_screen_parts.h"
#include "l10n/app_localizations.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

EmojiCategoryBar::EmojiCategoryBar(async::Clock& clock, QWidget* parent)
    : QWidget(parent), motion_(std::make_unique<TimedAnimation>(clock, 1)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(0);
    // The animation only changes a number; each change asks for a repaint, and paintEvent() works
    // out the indicator's place from it.
    connect(motion_.get(), &TimedAnimation::valueChanged, this, [this] { update(); });
}

// Defined here because the header only forward-declares TimedAnimation, and the unique_ptr needs
// the complete type to destroy it.
EmojiCategoryBar::~EmojiCategoryBar() = default;

void EmojiCategoryBar::addButton(QToolButton* button) {
    button->setParent(this);
    // The cast holds as long as the constructor installs a QHBoxLayout. The stretch of 1 gives
    // every button the same share.
    static_cast<QHBoxLayout*>(layout())->addWidget(button, 1);
    buttons_.append(button);
    // The button is already in the list, so size - 1 is its own index. With the initial selection
    // of 0, the first button added starts out checked.
    button->setChecked(buttons_.size() - 1 == selected_);
}

// Reads the button's current geometry on each call, so the indicator follows a resize without
// further work. A bad index gives an empty rectangle, which paints nothing.
QRectF EmojiCategoryBar::slotOf(int index) const {
    if (index < 0 || index >= buttons_.size()) {
        return {};
    }
    const QRect button = buttons_.at(index)->geometry();
    return QRectF(button.left(), height() - kIndicatorHeight, button.width(), kIndicatorHeight);
}

void EmojiCategoryBar::select(int index) {
    if (index < 0 || index >= buttons_.size()) {
        return;
    }
    // Runs even if the index is already selected: clicking a checkable button can change its own
    // checked state, and this restores it without restarting the animation.
    for (int b = 0; b < buttons_.size(); ++b) {
        buttons_.at(b)->setChecked(b == index);
    }
    if (index == selected_) {
        return;
    }
    // Must be taken before `selected_` changes, as indicatorRect() depends on it. During a running
    // move it yields the spot drawn now, so a quick second selection carries on from there without
    // a jump.
    from_ = indicatorRect();
    selected_ = index;
    // Without animations, or while the bar isn't visible, the indicator goes straight to its end
    // state of 1.
    if (PlatformMotion::animationsDisabled() || !isVisible()) {
        motion_->setValue(1);
    } else {
        motion_->setValue(0);
        motion_->forward(kIndicatorMs);
    }
    update();
}

QRectF EmojiCategoryBar::indicatorRect() const {
    const QRectF to = slotOf(selected_);
    const double t = motion_->value();
    // `from_` stays null until the first change of selection; there is no start to move from, so
    // the selected slot is used directly.
    if (t >= 1 || from_.isNull()) {
        return to;
    }
    // Moves left edge and width together, since buttons may differ in width. From left 0 to left
    // 80, half the time gives an eased 0.5 and so a left edge of 40.
    const double eased = QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(t);
    return QRectF(from_.left() + (to.left() - from_.left()) * eased, to.top(),
                  from_.width() + (to.width() - from_.width()) * eased, to.height());
}

void EmojiCategoryBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), zt(this).colors.surface);
    painter.fillRect(indicatorRect(), zt(this).colors.primary);
}

PickerSearchField::PickerSearchField(const QString& identity, const QString& hint, bool clearButton,
                                     QWidget* parent)
    : QWidget(parent) {
    setObjectName(identity + u"-box"_s);
    const ZtTokens tokens = zt(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 2, 4, 2);
    row->setSpacing(6);
    row->addWidget(new GlyphIcon(Glyph::search, 18, tokens.colors.inkMuted, this));
    edit_ = new QLineEdit(this);
    edit_->setObjectName(identity);
    edit_->setPlaceholderText(hint);
    edit_->setFrame(false);
    edit_->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Lets the rounded background painted by this widget show through the line edit.
    edit_->setStyleSheet(u"background: transparent;"_s);
    row->addWidget(edit_, 1);
    if (clearButton) {
        clear_ = new QToolButton(this);
        clear_->setObjectName(identity + u"-clear"_s);
        setThemedIcon(clear_, Glyph::clear, &ThemeColors::inkMuted, 18);
        clear_->setAutoRaise(true);
        clear_->setToolTip(AppLocalizations::of(this).delete_());
        clear_->setCursor(Qt::PointingHandCursor);
        // Starts hidden because the field starts empty; from then on the textChanged handler below
        // decides.
        clear_->hide();
        row->addWidget(clear_);
        connect(clear_, &QToolButton::clicked, this, [this] {
            // Clearing emits textChanged when there was text, so hiding the button and telling the
            // listener both happen in that handler. The focus goes back to the field so typing can
            // continue.
            edit_->clear();
            edit_->setFocus();
        });
    }
    setFixedHeight(36);
    // Reacts to textChanged, not textEdited, so text set by setText() reaches the listener as
    // well. The clear button is brought up to date before the callback runs.
    connect(edit_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (clear_)
            clear_->setVisible(!text.isEmpty());
        if (onChanged_)
            onChanged_(text);
    });
}

QString PickerSearchField::text() const {
    return edit_->text();
}

void PickerSearchField::setText(const QString& text) {
    edit_->setText(text);
}

// Asks isHidden() rather than isVisible(), so the answer is right even while the field itself
// isn't on screen.
bool PickerSearchField::showsClear() const {
    return clear_ && !clear_->isHidden();
}

void PickerSearchField::paintEvent(QPaintEvent*) {
    const ZtTokens tokens = zt(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tokens.colors.surfaceMuted);
    // Capped at half the height, 18 for the fixed 36, at which point the ends are full half
    // circles.
    const qreal radius = std::min<qreal>(tokens.borderRadius(24), height() / 2.0);
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}

AtLeastFrame::AtLeastFrame(double height, QWidget* child, QWidget* parent)
    : QWidget(parent), least_(height), child_(nullptr) {
    setChild(child);
}

// Null is allowed and leaves the frame without a child to place.
void AtLeastFrame::setChild(QWidget* child) {
    child_ = child;
    if (!child_)
        return;
    child_->setParent(this);
    place();
    // Needed because setParent() hides a widget. The geometry is set first, so the child first
    // appears at its proper size.
    child_->show();
}

void AtLeastFrame::setGrowsWithRoom(bool grows) {
    grows_ = grows;
    place();
}

// The one place that sets the child's geometry; every setter and the resize event end here. With a
// least of 152 in a frame 100 high the child is 152 high and its lower 52 are clipped. In a frame
// 300 high it stays at 152, or takes 300 if it grows with the room.
void AtLeastFrame::place() {
    if (!child_)
        return;
    const double shown = grows_ ? std::max<double>(least_, height()) : least_;
    // Rounds up so that a fractional minimum such as 151.2 becomes 152 and is never undercut.
    child_->setGeometry(0, 0, width(), int(std::ceil(shown)));
}

void AtLeastFrame::setLeast(double height) {
    least_ = height;
    place();
}

void AtLeastFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

// Ownership moves inwards: the layout makes `child` a child of the holder, and setWidget() gives
// the holder to the scroll area. Deleting the returned widget therefore deletes the child too.
QWidget* fitCentered(QWidget* child, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    // Stretches the holder to the viewport, which gives the two stretches room to centre the
    // child. Once the child needs more height than that, the holder outgrows the viewport and
    // scrolling begins.
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto* holder = new QWidget;
    holder->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(holder);
    column->addStretch(1);
    column->addWidget(child, 0, Qt::AlignHCenter);
    column->addStretch(1);
    scroll->setWidget(holder);
    return scroll;
}

namespace {

// Asks before deleting. The emoji is captured by value and the widget and bloc by QPointer, as the
// answer may come after the menu, the context or the bloc is gone.
void confirmDelete(QWidget* context, const CustomEmoji& emoji, QPointer<EmojiBloc> bloc) {
    const AppLocalizations& l10n = AppLocalizations::of(context);
    const QPointer<QWidget> self(context);
    showAppDialog(
        context,
        [l10n = &l10n, emoji, bloc, self] {
            auto* dialog = new AppAlertDialog;
            dialog->setObjectName(u"sticker-delete-dialog"_s);
            dialog->setTitle(l10n->deleteStickerTitle());
            auto* text = new QLabel(l10n->deleteEmojiConfirmation(emoji.name));
            // A name may contain characters that look like markup; plain text shows them as they
            // are.
            text->setTextFormat(Qt::PlainText);
            text->setWordWrap(true);
            dialog->setContent(text);
            dialog->addAction(l10n->cancel(), AppAlertDialog::Action::text, [dialog] { closeRoute(dialog); })
                ->setObjectName(u"sticker-delete-cancel"_s);
            QPushButton* yes = dialog->addAction(l10n->delete_(), AppAlertDialog::Action::filled,
                                                 [dialog, bloc, emoji, self] {
                                                     // The event is sent only while the context exists
                                                     // and the bloc is open. The dialog closes in either
                                                     // case.
                                                     if (self && bloc && !bloc->isClosed())
                                                         bloc->add(DeleteEmoji{emoji.id});
                                                     closeRoute(dialog);
                                                 });
            yes->setObjectName(u"sticker-delete-confirm"_s);
            if (self) {
                // Keeps the theme alive for as long as the reference below is used.
                const std::shared_ptr<const ToolkitTheme> heldTheme = ThemeScope::of(self);
                const ToolkitTheme& theme = *heldTheme;
                followRole(yes, QPalette::Button, theme.scheme.error);
                followRole(yes, QPalette::ButtonText, theme.scheme.onError);
            }
            return dialog;
        },
        true, u"sticker-delete"_s);
}

}  // namespace

// Does nothing without a context, a bloc or a non-empty anchor.
void showStickerMenu(QWidget* context, const CustomEmoji& emoji, const QRect& anchor, EmojiBloc* bloc) {
    if (!context || !bloc || anchor.isEmpty())
        return;
    const AppLocalizations& l10n = AppLocalizations::of(context);
    const ZtTokens tokens = zt(context);
    const QPointer<QWidget> self(context);
    const QPointer<EmojiBloc> holder(bloc);
    auto* menu = new QMenu(context);
    menu->setObjectName(u"sticker-menu"_s);
    // popup() doesn't wait for a choice, so the menu has to dispose of itself once closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // A disabled action serves as a caption, showing the name between colons.
    QAction* header = menu->addAction(u':' + emoji.name + u':');
    header->setEnabled(false);
    // Read once, for the label only. The handler sends a toggle, so its effect depends on the
    // state at the time it is handled.
    const bool favorite = bloc->state().isFavorite(emoji.id);
    QAction* favour = menu->addAction(menuGlyphIcon(Glyph::favorite, 20),
                                      favorite ? l10n.stickerUnfavorite() : l10n.stickerFavorite());
    favour->setObjectName(u"sticker-menu-favorite"_s);
    // Using `context` as the receiver also cuts the connection when that widget is destroyed.
    QObject::connect(favour, &QAction::triggered, context, [holder, self, emoji] {
        if (self && holder && !holder->isClosed())
            holder->add(ToggleFavorite{emoji.id});
    });
    QAction* edit = menu->addAction(menuGlyphIcon(Glyph::editNote, 20), l10n.edit());
    edit->setObjectName(u"sticker-menu-edit"_s);
    QObject::connect(edit, &QAction::triggered, context, [holder, self, emoji] {
        if (!self)
            return;
        EmojiScreenServices services = EmojiScreenServices::fromLocator();
        // The bloc this menu was opened with takes precedence over the one from the locator, which
        // is used only if the first has been destroyed.
        if (holder)
            services.bloc = holder.data();
        EditEmojiScreen::open(self, emoji, services);
    });
    const std::shared_ptr<const ToolkitTheme> heldTheme = ThemeScope::of(context);
    const ToolkitTheme& theme = *heldTheme;
    QAction* remove =
        menu->addAction(glyphIcon(Glyph::deleteOutline, theme.scheme.error, 20), l10n.delete_());
    remove->setObjectName(u"sticker-menu-delete"_s);
    // Deletes nothing itself; it opens the confirmation, which receives the same guarded pointer.
    QObject::connect(remove, &QAction::triggered, context, [holder, self, emoji] {
        if (self)
            confirmDelete(self, emoji, holder);
    });
    menu->popup(anchor.bottomLeft());
}

EmojiToneStrip::EmojiToneStrip(QStringList variants, std::function<void(const QString&)> onPick,
                               QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
      variants_(std::move(variants)),
      onPick_(std::move(onPick)) {
    setObjectName(u"emoji-tones"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TranslucentBackground);
    // Without tracking, move events arrive only while a button is held, and hovering would
    // highlight nothing.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // value(0) returns an empty string for an empty list, where at(0) would fail.
    setAccessibleName(variants_.value(0));
    setFixedSize(sizeHint());
}

QSize EmojiToneStrip::sizeHint() const {
    // Six variants give 2 * 4 + 6 * 40 = 248 by 48.
    return QSize(2 * kPadding + int(variants_.size()) * kCell, 2 * kPadding + kCell);
}

QRect EmojiToneStrip::cellRect(int index) const {
    if (index < 0 || index >= variants_.size())
        return {};
    return QRect(kPadding + index * kCell, kPadding, kCell, kCell);
}

// Returns -1 for the padding and for points outside the strip; callers treat that as no cell.
int EmojiToneStrip::cellAt(QPoint point) const {
    for (int i = 0; i < variants_.size(); ++i) {
        if (cellRect(i).contains(point))
            return i;
    }
    return -1;
}

void EmojiToneStrip::popupOver(const QRect& anchor) {
    const QSize size = sizeHint();
    // For an anchor of 40 × 40 at (100, 200) and a strip of 248 × 48, this gives x = 119 - 124 =
    // -5 and y = 152. On a screen starting at 0 the clamp below then moves x to 0.
    QPoint at(anchor.center().x() - size.width() / 2, anchor.top() - size.height());
    if (const QScreen* screen = QGuiApplication::screenAt(anchor.center())) {
        const QRect room = screen->availableGeometry();
        // The + 1 is there because QRect::bottom() is the last row inside the rectangle; right()
        // below works the same way.
        if (at.y() < room.top())
            at.setY(anchor.bottom() + 1);
        // std::clamp needs its upper bound not to be below the lower one. The max() ensures that
        // for a strip wider than the screen, which then starts at the left edge.
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - size.width())));
    }
    move(at);
    show();
    setFocus(Qt::PopupFocusReason);
}

// An index outside the list is ignored and the strip stays open; this covers Enter while nothing
// is highlighted (-1).
void EmojiToneStrip::pick(int index) {
    if (index < 0 || index >= variants_.size())
        return;
    const QString variant = variants_.at(index);
    // The pick may end the strip's owner: take what it needs first.
    std::function<void(const QString&)> onPick = onPick_;
    // From here on only the local copies are used, no members.
    close();
    if (onPick)
        onPick(variant);
}

void EmojiToneStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1-wide outline wholly inside the widget, so its edges aren't
    // cut off.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(QColor(0, 0, 0, 0x1F), 1));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(box, 8, 8);
    if (highlighted_ >= 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xE0, 0xE0, 0xE0));
        painter.drawRoundedRect(QRectF(cellRect(highlighted_)).adjusted(2, 2, -2, -2), 6, 6);
    }
    const qreal ratio = devicePixelRatioF();
    for (int i = 0; i < variants_.size(); ++i) {
        const QPixmap glyph = PickerGrid::glyphPixmap(variants_.at(i), kGlyph, ratio);
        // The pixmap's size is in device pixels and the cell's is not. A pixmap 56 wide at ratio 2
        // counts as 28 and starts 6 in from the edge of the 40-wide cell.
        const QSizeF shown = QSizeF(glyph.size()) / glyph.devicePixelRatio();
        const QRectF cell = cellRect(i);
        painter.drawPixmap(QRectF(cell.center() - QPointF(shown.width(), shown.height()) / 2, shown), glyph,
                           QRectF(glyph.rect()));
    }
}

void EmojiToneStrip::mouseMoveEvent(QMouseEvent* event) {
    const int over = cellAt(event->position().toPoint());
    setCursor(over >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Repaints only when the pointer enters another cell, not on each move within one.
    if (over != highlighted_) {
        highlighted_ = over;
        update();
    }
}

void EmojiToneStrip::leaveEvent(QEvent*) {
    if (highlighted_ >= 0) {
        highlighted_ = -1;
        update();
    }
}

void EmojiToneStrip::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const int at = cellAt(event->position().toPoint());
    // A release on the padding matches neither branch and leaves the strip open.
    if (at >= 0)
        pick(at);
    else if (!rect().contains(event->position().toPoint()))
        close();
}

void EmojiToneStrip::keyPressEvent(QKeyEvent* event) {
    const int n = int(variants_.size());
    switch (event->key()) {
        case Qt::Key_Left:
            // With nothing highlighted (-1), Left and Right both land on the first cell. At either
            // end the highlight stays put instead of wrapping round.
            highlighted_ = highlighted_ <= 0 ? 0 : highlighted_ - 1;
            update();
            break;
        case Qt::Key_Right:
            highlighted_ = std::min(n - 1, highlighted_ + 1);
            update();
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            pick(highlighted_);
            break;
        case Qt::Key_Escape:
            close();
            break;
        default:
            QWidget::keyPressEvent(event);
            // Returns before accept(), so the base class decides what becomes of keys not handled
            // here.
            return;
    }
    event->accept();
}

}  // namespace zt
