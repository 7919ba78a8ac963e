/*
 * Draws an outlined input box whose label slides between a resting place inside the box and its
 * top border, around one of three child editors. Each constructor creates one editor and leaves
 * the other two pointers null; the remaining code tests those pointers to tell the forms apart.
 * Text and focus changes reach animateLabel(), which runs lift_; its ticks move lifted_ between 0
 * (resting) and 1 (floating), and paintEvent() derives the label's size, position and border gap
 * from that. Whatever changes sizeHint() must call setFixedHeight() again.
 */
#include "core/widgets/floating_label_field.h"

#include <QAbstractItemView>
#include <QAbstractTextDocumentLayout>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QVariantAnimation>
#include <cmath>

#include "core/theme/color_utils.h"
#include "core/theme/theme_scope.h"
#include "core/theme/zt_style.h"
#include "core/widgets/glyphs.h"

namespace zt {

namespace {
constexpr int kLiftMs = 150;
constexpr int kBelowGap = 4;
// Pixel size of the helper or error text, and also the size the label shrinks to once it floats.
constexpr int kBelowSize = 12;
constexpr int kChevron = 24;
}  // namespace

FloatingLabelField::FloatingLabelField(QString label, QWidget* parent)
    : QWidget(parent),
      label_(std::move(label)),
      edit_(new QLineEdit(this)),
      lift_(new QVariantAnimation(this)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(label_);
    edit_->setFrame(false);
    // The box's padding already insets the editor: its text starts under the label, as the
    // multi-line form's does.
    edit_->setProperty(ZtStyle::kFlushText, true);
    edit_->setAccessibleName(label_);
    QPalette p = edit_->palette();
    p.setColor(QPalette::Base, Qt::transparent);
    edit_->setPalette(p);
    edit_->installEventFilter(this);
    connect(edit_, &QLineEdit::textChanged, this, [this] { animateLabel(); });
    lift_->setDuration(kLiftMs);
    connect(lift_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        lifted_ = v.toDouble();
        update();
    });
    lifted_ = labelFloats() ? 1 : 0;
    setFocusProxy(edit_);
    setFixedHeight(sizeHint().height());
}

// The line limits are forced into order, since std::clamp() in editHeight() needs a lower bound no
// greater than the upper one: (0, 0) becomes 1 to 1, and (5, 3) becomes 5 to 5.
FloatingLabelField::FloatingLabelField(QString label, int minLines, int maxLines, QWidget* parent)
    : QWidget(parent),
      label_(std::move(label)),
      plain_(new QPlainTextEdit(this)),
      minLines_(std::max(1, minLines)),
      maxLines_(std::max(std::max(1, minLines), maxLines)),
      lift_(new QVariantAnimation(this)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(label_);
    plain_->setFrameShape(QFrame::NoFrame);
    plain_->setAccessibleName(label_);
    plain_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    plain_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    plain_->document()->setDocumentMargin(0);
    QPalette p = plain_->palette();
    p.setColor(QPalette::Base, Qt::transparent);
    plain_->setPalette(p);
    plain_->viewport()->setAutoFillBackground(false);
    plain_->installEventFilter(this);
    connect(plain_, &QPlainTextEdit::textChanged, this, [this] { animateLabel(); });
    // The box grows with the lines written, from the least to the most; then the text scrolls.
    connect(plain_->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] {
                setFixedHeight(sizeHint().height());
                // The handler ignores its event, so null will do. Calling it here gives the editor
                // its new height at once, without waiting for Qt to send a resize event.
                resizeEvent(nullptr);
            });
    lift_->setDuration(kLiftMs);
    connect(lift_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        lifted_ = v.toDouble();
        update();
    });
    lifted_ = labelFloats() ? 1 : 0;
    setFocusProxy(plain_);
    setFixedHeight(sizeHint().height());
}

FloatingLabelField::FloatingLabelField(QString label, DropDown, QWidget* parent)
    : QWidget(parent),
      label_(std::move(label)),
      combo_(new QComboBox(this)),
      lift_(new QVariantAnimation(this)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(label_);
    // Frameless: the style leaves the box and the arrow to this field and draws only the choice.
    combo_->setFrame(false);
    combo_->setAccessibleName(label_);
    combo_->installEventFilter(this);
    // The list opens in a window of its own, taking the focus from the combo while it is open.
    popup_ = combo_->view()->window();
    popup_->installEventFilter(this);
    lift_->setDuration(kLiftMs);
    // labelFloats() is always true for this form, so animateLabel() finds its target already
    // reached and returns; lift_ therefore needs no valueChanged handler here.
    lifted_ = 1;
    setFocusProxy(combo_);
    setFixedHeight(sizeHint().height());
}

// Each constructor sets one of the three pointers, so the result is never null. The casts give
// both branches of the conditional a common type.
QWidget* FloatingLabelField::editor() const {
    if (plain_) {
        return plain_;
    }
    return combo_ ? static_cast<QWidget*>(combo_) : static_cast<QWidget*>(edit_);
}

QString FloatingLabelField::text() const {
    if (combo_) {
        return combo_->currentText();
    }
    return plain_ ? plain_->toPlainText() : edit_->text();
}

void FloatingLabelField::setText(const QString& text) {
    if (plain_) {
        plain_->setPlainText(text);
    } else if (combo_) {
        // On a combo that is not editable this selects the entry with that text; without such an
        // entry the choice stays as it was.
        combo_->setCurrentText(text);
    } else {
        edit_->setText(text);
    }
}

void FloatingLabelField::setLabel(const QString& label) {
    label_ = label;
    setAccessibleName(label_);
    editor()->setAccessibleName(label_);
    update();
}

void FloatingLabelField::setHint(const QString& hint) {
    hint_ = hint;
    syncHint();
}

void FloatingLabelField::syncHint() {
    // Until setHint() is called the placeholder is left alone, so one set directly on the editor
    // survives focus and text changes. An empty hint counts as set and clears it.
    if (!hint_) {
        return;
    }
    // The resting label stands where the hint would: the hint waits until the label floats.
    const QString shown = labelFloats() ? *hint_ : QString();
    if (plain_) {
        plain_->setPlaceholderText(shown);
    } else if (edit_) {
        edit_->setPlaceholderText(shown);
    }
}

void FloatingLabelField::setHelperText(const QString& text) {
    helper_ = text;
    setFixedHeight(sizeHint().height());
    update();
}

void FloatingLabelField::setErrorText(const QString& text) {
    error_ = text;
    setFixedHeight(sizeHint().height());
    update();
}

bool FloatingLabelField::labelFloats() const {
    if (combo_) {
        return true;
    }
    return plain_ ? plain_->hasFocus() || !plain_->document()->isEmpty()
                  : edit_->hasFocus() || !edit_->text().isEmpty();
}

bool FloatingLabelField::looksFocused() const {
    return editor()->hasFocus() || popupOpen_;
}

// For the one-line and drop-down forms, 56 - 24 = 32 leaves 12 above and below the editor. A plain
// text edit's document reports its height in lines, not pixels, so that number is clamped
// directly: with limits 3 to 6, a line spacing of 20 and 4 lines written, the result is 4 * 20 + 4
// = 84, and boxHeight() makes it 112.
int FloatingLabelField::editHeight() const {
    if (!plain_) {
        return kBoxHeight - 24;
    }
    const int line = QFontMetrics(plain_->font()).lineSpacing();
    const int lines = std::clamp(int(std::ceil(plain_->document()->size().height())), minLines_, maxLines_);
    return lines * line + 4;
}

int FloatingLabelField::boxHeight() const {
    return plain_ ? editHeight() + 28 : kBoxHeight;
}

int FloatingLabelField::belowHeight() const {
    return (error_.isEmpty() && helper_.isEmpty()) ? 0 : kBelowGap + QFontMetrics(font()).height();
}

// The 8 above the box is room for the upper half of the floating label, which is centred on the
// top border.
QSize FloatingLabelField::sizeHint() const {
    return QSize(280, boxHeight() + 8 + belowHeight());
}

QSize FloatingLabelField::minimumSizeHint() const {
    return QSize(120, sizeHint().height());
}

void FloatingLabelField::animateLabel() {
    syncHint();
    const double target = labelFloats() ? 1 : 0;
    if (target == lifted_) {
        return;
    }
    lift_->stop();
    // Starting from the current value keeps the label from jumping when the direction turns
    // midway: leaving an empty field at 0.4 runs back from 0.4 to 0.
    lift_->setStartValue(lifted_);
    lift_->setEndValue(target);
    lift_->start();
}

void FloatingLabelField::resizeEvent(QResizeEvent*) {
    const auto theme = ThemeScope::of(this);
    const int pad = static_cast<int>(theme->input.padding);
    // The combo reaches the box's end: its arrow's place, where the chevron is painted, opens it too.
    const int right = combo_ ? pad / 2 : pad;
    // With a padding of 16 and a width of 280, a text editor gets 280 - 16 - 16 = 248, while the
    // combo gets 256 and ends at x = 272, the right edge of the chevron. The lower bound of 0
    // covers a field narrower than its padding.
    editor()->setGeometry(pad, 8 + (plain_ ? 14 : 12), std::max(0, width() - pad - right), editHeight());
}

bool FloatingLabelField::eventFilter(QObject* watched, QEvent* event) {
    // By the time these events arrive hasFocus() already gives the new state, so animateLabel()
    // picks the right target. The extra update() repaints the border colours even when the label
    // does not move.
    if (watched == editor() && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        animateLabel();
        update();
    } else if (popup_ && watched == popup_ &&
               (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        popupOpen_ = event->type() == QEvent::Show;
        update();
    }
    return QWidget::eventFilter(watched, event);
}

void FloatingLabelField::mousePressEvent(QMouseEvent*) {
    editor()->setFocus(Qt::MouseFocusReason);
    if (combo_) {
        combo_->showPopup();
    }
}

void FloatingLabelField::paintEvent(QPaintEvent*) {
    const auto theme = ThemeScope::of(this);
    const InputStyle& input = theme->input;
    const bool focused = looksFocused();
    const bool error = hasError();
    QColor border = error ? input.errorBorder : focused ? input.focusedBorder : input.border;
    if (!border.isValid()) {
        border = error ? theme->scheme.error : focused ? theme->scheme.primary : theme->scheme.outline;
    }
    const qreal borderWidth = error ? (focused ? input.focusedErrorBorderWidth : input.errorBorderWidth)
                                    : (focused ? input.focusedBorderWidth : input.borderWidth);
    QColor labelColour = error ? border : focused ? input.floatingLabel : input.label;
    if (!labelColour.isValid()) {
        labelColour = theme->scheme.onSurfaceVariant;
    }

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half the stroke, so that its outer edge meets the widget's sides instead of being
    // cut off: a border width of 2 puts the box at x = 1 and y = 9.
    const QRectF box(borderWidth / 2, 8 + borderWidth / 2, width() - borderWidth, boxHeight() - borderWidth);
    QFont small = font();
    small.setPixelSize(kBelowSize);
    // Goes from 16 at rest to 12 when floating, with 14 halfway.
    const double labelSize = 16 + (kBelowSize - 16) * lifted_;
    QFont labelFont = font();
    labelFont.setPixelSize(std::max(1, static_cast<int>(labelSize)));
    const QFontMetricsF lm(labelFont);
    const qreal pad = input.padding;
    const qreal labelX = pad;
    // Multi-line: at rest on the first line, where the hint begins.
    const qreal restY =
        plain_ ? box.top() + 14 + QFontMetricsF(plain_->font()).lineSpacing() / 2 : box.center().y();
    const qreal liftedY = box.top();
    const qreal labelY = restY + (liftedY - restY) * lifted_;
    const qreal labelW = lm.horizontalAdvance(label_);

    if (input.fill.isValid() && input.fill.alpha() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(input.fill);
        painter.drawRoundedRect(box, input.radius, input.radius);
    }
    // The border leaves a gap where the floating label sits on it.
    QPainterPath outline;
    outline.addRoundedRect(box, input.radius, input.radius);
    if (lifted_ > 0) {
        QPainterPath gap;
        // The gap opens along with the lift: for a measured label width of 60 it is 34 wide at
        // half way and 68 when floating, which is 4 beyond the text on each side.
        gap.addRect(QRectF(labelX - 4, box.top() - borderWidth * 2, (labelW + 8) * lifted_, borderWidth * 4));
        QPainterPath all;
        all.addRect(QRectF(rect()));
        painter.setClipPath(all.subtracted(gap));
    }
    painter.setPen(QPen(border, borderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
    painter.setClipping(false);

    painter.setFont(labelFont);
    painter.setPen(labelColour);
    painter.drawText(QRectF(labelX, labelY - lm.height() / 2, width() - 2 * pad, lm.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     lm.elidedText(label_, Qt::ElideRight, width() - 2 * pad));

    if (combo_) {
        const qreal size = kChevron;
        const QRectF chevron(width() - pad / 2 - size, box.center().y() - size / 2, size, size);
        const QColor ink =
            theme->scheme.onSurfaceVariant.isValid() ? theme->scheme.onSurfaceVariant : labelColour;
        // The right-pointing chevron turned to point down.
        painter.save();
        // With the origin at the chevron's centre and the glyph's rectangle moved around it, the
        // rotation turns the glyph in place. save() and restore() keep the change from the text
        // below.
        painter.translate(chevron.center());
        painter.rotate(90);
        paintGlyph(painter, Glyph::chevronRight, chevron.translated(-chevron.center()),
                   isEnabled() ? ink : withAlpha(ink, 0.38));
        painter.restore();
    }

    const QString below = error ? error_ : helper_;
    if (!below.isEmpty()) {
        painter.setFont(small);
        painter.setPen(error ? border : theme->scheme.onSurfaceVariant);
        const QFontMetrics sm(small);
        painter.drawText(QRect(static_cast<int>(pad), static_cast<int>(box.bottom()) + kBelowGap,
                               width() - 2 * static_cast<int>(pad), sm.height()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         sm.elidedText(below, Qt::ElideRight, width() - 2 * pad));
    }
}

}  // namespace zt
