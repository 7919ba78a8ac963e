/*
 * Lays a transparent line editor and a clear button over a box that the widget paints itself. Text
 * changes reach updateClearButton(), which shows or hides the button and places both children
 * again. The change callback is wired to user edits alone, so text set from code is silent and
 * clear() has to report the empty text itself. While the editor has the keyboard, an
 * application-wide event filter watches for presses on other widgets and takes the focus away.
 */
#include "core/widgets/search_field.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include "core/theme/theme_scope.h"
#include "core/widgets/glyphs.h"
#include "l10n/app_localizations.h"
#include "l10n/localizations.h"

namespace zt {

namespace {
constexpr int kIconBox = 40;
constexpr int kIconSize = 20;
constexpr int kContentPad = 16;
}  // namespace

SearchField::SearchField(QString hint, QMargins padding, QWidget* parent)
    : QWidget(parent), padding_(padding), edit_(new QLineEdit(this)), clear_(new QToolButton(this)) {
    setObjectName(QStringLiteral("search-field"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kHeight + padding_.top() + padding_.bottom());
    edit_->setPlaceholderText(hint);
    edit_->setFrame(false);
    edit_->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The field paints the box; the editor only draws its text.
    QPalette p = edit_->palette();
    p.setColor(QPalette::Base, Qt::transparent);
    edit_->setPalette(p);
    edit_->setAutoFillBackground(false);
    edit_->installEventFilter(this);
    connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (onChanged_) {
            onChanged_(text);
        }
    });
    // Unlike textEdited, textChanged also fires for setText(), so the button follows text set from
    // code.
    connect(edit_, &QLineEdit::textChanged, this, [this] { updateClearButton(); });

    clear_->setObjectName(QStringLiteral("search-clear"));
    clear_->setAutoRaise(true);
    clear_->setCursor(Qt::PointingHandCursor);
    clear_->setFixedSize(kIconBox, kIconBox);
    clear_->setIconSize(QSize(kIconSize, kIconSize));
    clear_->setFocusPolicy(Qt::TabFocus);
    connect(clear_, &QToolButton::clicked, this, [this] { clear(); });
    // The null event stands for the first run: it sets the icon and tooltip but forwards nothing
    // to QWidget.
    changeEvent(nullptr);
    updateClearButton();
}

QString SearchField::text() const {
    return edit_->text();
}

void SearchField::setText(const QString& text) {
    edit_->setText(text);
}

void SearchField::setBox(int height, double radius) {
    boxRadius_ = radius;
    setFixedHeight(height + padding_.top() + padding_.bottom());
    // Placed by hand because an unchanged height brings no resize event.
    place();
    update();
}

bool SearchField::showsClearButton() const {
    // isHidden() tells the button's own state, whereas isVisible() would be false until the window
    // is shown.
    return !clear_->isHidden();
}

void SearchField::updateClearButton() {
    clear_->setVisible(!edit_->text().isEmpty());
    place();
    update();
}

void SearchField::clear() {
    if (onClear_) {
        // A copy runs, so a callback that calls setOnClear() does not destroy the function being
        // executed. No member is touched after it returns.
        std::function<void()> onClear = onClear_;
        onClear();
        return;
    }
    edit_->clear();
    // QLineEdit::clear() emits textChanged but not textEdited, so the empty text is reported here,
    // once.
    if (onChanged_) {
        onChanged_(QString());
    }
}

QRect SearchField::fieldRect() const {
    return rect().marginsRemoved(padding_);
}

void SearchField::place() {
    const QRect field = fieldRect();
    const int left = field.left() + kIconBox;
    // QRect::right() is one less than left plus width, hence the + 1. With the default padding a
    // widget 300 wide has a field from 16 to 284: the editor starts at 56 and ends at 244 beside
    // the button, or at 268 without it.
    const int right = showsClearButton() ? field.right() + 1 - kIconBox : field.right() + 1 - kContentPad;
    edit_->setGeometry(left, field.top(), std::max(0, right - left), field.height());
    clear_->move(field.right() + 1 - kIconBox, field.top() + (field.height() - kIconBox) / 2);
}

void SearchField::resizeEvent(QResizeEvent*) {
    place();
}

void SearchField::changeEvent(QEvent* event) {
    // A new parent may bring another theme or language, so it is handled like a palette change.
    if (!event || event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) {
        const auto theme = ThemeScope::of(this);
        clear_->setIcon(glyphIcon(
            Glyph::clear,
            theme->input.suffixIcon.isValid() ? theme->input.suffixIcon : theme->scheme.onSurfaceVariant,
            kIconSize));
        if (LocalizationScope::nearest(this)) {
            clear_->setToolTip(AppLocalizations::of(this).clear());
            clear_->setAccessibleName(clear_->toolTip());
        }
    }
    if (event) {
        QWidget::changeEvent(event);
    }
}

void SearchField::paintEvent(QPaintEvent*) {
    const auto theme = ThemeScope::of(this);
    const InputStyle& input = theme->input;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres a one-pixel border on whole pixels and keeps it within the
    // field.
    const QRectF field = QRectF(fieldRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool focused = edit_->hasFocus();
    const QColor border = focused ? input.focusedBorder : input.border;
    const qreal width = focused ? input.focusedBorderWidth : input.borderWidth;
    painter.setBrush(input.fill.isValid() ? input.fill : theme->scheme.surfaceContainerHighest);
    if (boxRadius_) {
        const qreal r = theme->tokens ? theme->tokens->borderRadius(*boxRadius_) : *boxRadius_;
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(field, r, r);
    } else {
        painter.setPen(border.isValid() ? QPen(border, width) : QPen(Qt::NoPen));
        painter.drawRoundedRect(field, kRadius, kRadius);
    }
    const QColor iconColour = input.prefixIcon.isValid() ? input.prefixIcon : theme->scheme.onSurfaceVariant;
    const QRectF iconBox(fieldRect().left() + (kIconBox - kIconSize) / 2.0,
                         fieldRect().top() + (fieldRect().height() - kIconSize) / 2.0, kIconSize, kIconSize);
    paintGlyph(painter, Glyph::search, iconBox, iconColour);
}

// With the application filter in place an editor event passes here twice, first for the
// application and then for the editor. On focus loss watchingApp_ is already false at the second
// pass, which then does nothing.
bool SearchField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_) {
        if (event->type() == QEvent::FocusIn && !watchingApp_) {
            qApp->installEventFilter(this);
            watchingApp_ = true;
            update();
        } else if (event->type() == QEvent::FocusOut && watchingApp_) {
            qApp->removeEventFilter(this);
            watchingApp_ = false;
            update();
        }
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        auto* target = qobject_cast<QWidget*>(watched);
        // Presses on the field, its children or another window keep the focus, and so do objects
        // that are not widgets. clearFocus() sends the FocusOut that removes the application
        // filter. The press itself still reaches its target, since the filter returns false.
        if (target && target != this && !isAncestorOf(target) && target->window() == window()) {
            edit_->clearFocus();
        }
    }
    return false;
}

}  // namespace zt
