/*
 * Places the account form on its page, beside a painted brand panel when the page is wide enough,
 * and draws the divider between sign-in choices. AuthSplitLayout only switches the panel's
 * visibility; the row layout then shares out the width. The panel and AuthFormPosition have no
 * layout of their own and set their children's geometry in place(), so whatever changes a size or
 * a text has to lead to a call of it. BrandTagline measures and paints through the same layOut,
 * which keeps its reported height and its drawn lines in agreement.
 */
#include "features/auth/presentation/widgets/auth_layout.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QtMath>

#include "core/layout/window_class.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/app_icon_image.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"

namespace zt {

BrandTagline::BrandTagline(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The new text is stored before textChanged goes out, because the panel answers the signal by
// measuring the tagline at once. The panel has no layout to act on updateGeometry, so this signal
// is what makes it move things.
void BrandTagline::setText(const QString& text) {
    if (text == text_) {
        return;
    }
    text_ = text;
    setAccessibleName(text_);
    updateGeometry();
    update();
    Q_EMIT textChanged();
}

QFont BrandTagline::textFont() const {
    QFont f = font();
    f.setPixelSize(kPixelSize);
    return f;
}

// Each line gets a box of at least 22 × 1.35 = 29.7, rounded up to 30. Glyphs 26 high leave 4
// spare, so they start 2 below the box's top; glyphs 33.4 high make the box 34. Rounding up keeps
// the line tops on whole pixels. The same `layout` can be drawn afterwards, as its lines already
// hold their positions.
QList<BrandTagline::Line> BrandTagline::layOut(QTextLayout& layout, int width) const {
    QList<Line> lines;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const qreal least = kPixelSize * kLineHeight;
    qreal top = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before anything is read from the line: it decides which characters
        // the line takes and so its ascent, descent and length. At least 1 is used, so a width of
        // zero or less still gives a valid layout.
        line.setLineWidth(qMax(1, width));
        // What the line's glyphs reach, in the fonts they were found in; the extra height of the
        // line is shared above and below them.
        const qreal glyphs = line.ascent() + line.descent();
        const qreal height = qCeil(qMax(least, glyphs));
        line.setPosition(QPointF(0, top + (height - glyphs) / 2));
        lines.append({text_.mid(line.textStart(), line.textLength()), top, height, glyphs});
        top += height;
    }
    layout.endLayout();
    return lines;
}

QList<BrandTagline::Line> BrandTagline::linesAt(int width) const {
    QTextLayout layout(text_, textFont());
    return layOut(layout, width);
}

// Assumes the panel's full column: 440 less 48 on both sides, so 344.
QSize BrandTagline::sizeHint() const {
    const int width = AuthBrandPanel::kColumnWidth - 2 * AuthBrandPanel::kPadding;
    return {width, heightForWidth(width)};
}

// The bottom edge of the last line is the height of them all, since each line starts where the one
// before it ends.
int BrandTagline::heightForWidth(int width) const {
    const QList<Line> lines = linesAt(width);
    return lines.isEmpty() ? 0 : qCeil(lines.last().top + lines.last().height);
}

void BrandTagline::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(QColor(255, 255, 255, 224));
    QTextLayout layout(text_, textFont());
    // Called for the positions it sets in `layout`; the returned list is not needed here.
    layOut(layout, width());
    layout.draw(&painter, QPointF(0, 0));
}

AuthBrandPanel::AuthBrandPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("auth-brand-panel"));
    icon_ = new AppIconImage(kIconSize, 22, this);
    icon_->setObjectName(QStringLiteral("auth-brand-icon"));

    name_ = new QLabel(QStringLiteral("Zantux"), this);
    name_->setObjectName(QStringLiteral("auth-brand-name"));
    QFont nameFont = name_->font();
    nameFont.setPixelSize(36);
    nameFont.setWeight(QFont::ExtraBold);
    name_->setFont(nameFont);
    name_->setStyleSheet(QStringLiteral("color: white;"));

    tagline_ = new BrandTagline(this);
    tagline_->setObjectName(QStringLiteral("auth-brand-tagline"));
    followText(tagline_, &AppLocalizations::authBrandTagline);
    // Covers later text changes. A text set before this connection exists is placed at the panel's
    // next resize.
    connect(tagline_, &BrandTagline::textChanged, this, &AuthBrandPanel::place);
}

// For a panel of 700 × 800, a name 44 high and a tagline of 60, the content is 96 + 24 + 44 + 12 +
// 60 = 236. The left edge is (700 - 440) / 2 + 48 = 178 and the top (800 - 236 - 96) / 2 + 48 =
// 282, which leaves 282 below as well. At a height of 300 the half would be negative, so it
// becomes 0 and the icon starts at 48.
void AuthBrandPanel::place() {
    const int column = qMin(kColumnWidth, width());
    const int inner = qMax(1, column - 2 * kPadding);
    const int nameHeight = name_->sizeHint().height();
    const int taglineHeight = tagline_->heightForWidth(inner);
    const int content = kIconSize + kIconToName + nameHeight + kNameToTagline + taglineHeight;
    // The column is centred; a panel too low for it shows it from its top.
    const int left = (width() - column) / 2 + kPadding;
    int top = qMax(0, (height() - content - 2 * kPadding) / 2) + kPadding;
    icon_->setGeometry(left, top, kIconSize, kIconSize);
    top += kIconSize + kIconToName;
    name_->setGeometry(left, top, inner, nameHeight);
    top += nameHeight + kNameToTagline;
    tagline_->setGeometry(left, top, inner, taglineHeight);
}

void AuthBrandPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void AuthBrandPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF box = rect();
    painter.fillRect(box, zt(this).brandGradient(box));
}

AuthSplitLayout::AuthSplitLayout(QWidget* child, QWidget* parent) : QWidget(parent), child_(child) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Made with the page, hidden: a panel made later, while the engine renders its first frame of
    // the still hidden window, kept that render's updates-off state and its half stayed unpainted.
    brand_ = new AuthBrandPanel(this);
    brand_->hide();
    // A hidden widget takes no room in the row, so the child then has the full width. With both
    // shown, 1440 pixels split into 800 and 640, as far as the minimum sizes allow.
    row->addWidget(brand_, 5);
    row->addWidget(child, 4);
    setAutoFillBackground(true);
}

// isHidden() reads the panel's own flag, so the answer holds even before the page is on screen;
// isVisible() would be false until then.
bool AuthSplitLayout::showsBrandPanel() const {
    return !brand_->isHidden();
}

void AuthSplitLayout::updateLayout() {
    const bool large = isLargeLayoutFor(width());
    // Hidden and large, or shown and not large, are the two cases that need a switch. In the other
    // two nothing is called, so an ordinary resize does not disturb the row.
    if (brand_->isHidden() == large) {
        brand_->setVisible(large);
    }
}

void AuthSplitLayout::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateLayout();
}

void AuthSplitLayout::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateLayout();
}

// The child belongs to this box from here on. The QPointer covers a child deleted elsewhere, and
// the methods below check for it.
AuthFormPosition::AuthFormPosition(QWidget* child, QWidget* parent) : QWidget(parent), child_(child) {
    child->setParent(this);
}

bool AuthFormPosition::centres() const {
    return isLargeLayout(this);
}

QSize AuthFormPosition::sizeHint() const {
    return child_ ? child_->sizeHint() : QSize();
}
QSize AuthFormPosition::minimumSizeHint() const {
    return child_ ? child_->minimumSizeHint() : QSize();
}

int AuthFormPosition::heightForWidth(int width) const {
    if (!child_) {
        return 0;
    }
    return child_->hasHeightForWidth() ? child_->heightForWidth(width) : child_->sizeHint().height();
}

bool AuthFormPosition::event(QEvent* event) {
    // The form asks for new room when a part of it shows or hides (the error box, a hint): no layout
    // of this box hears it, so the box tells the scroll area above and places the form again, or the
    // form stays at its old height and squeezes its buttons.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        place();
    }
    return QWidget::event(event);
}

void AuthFormPosition::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void AuthFormPosition::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window is looked up at each show, as the box may have moved to another one; the filter
    // then leaves the old window first, so only one is watched. A box that is itself the window
    // needs no filter, because its own resizeEvent does the work.
    if (QWidget* top = window(); top != this && top != watchedWindow_) {
        if (watchedWindow_) {
            watchedWindow_->removeEventFilter(this);
        }
        watchedWindow_ = top;
        top->installEventFilter(this);
    }
    place();
}

bool AuthFormPosition::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedWindow_ && event->type() == QEvent::Resize) {
        place();
    }
    // The resize is only observed: the base class's answer is returned, so the window still
    // handles the event.
    return QWidget::eventFilter(watched, event);
}

void AuthFormPosition::place() {
    if (!child_) {
        return;
    }
    const int wanted = qMin(heightForWidth(width()), qMax(height(), heightForWidth(width())));
    // In a large window a form of 500 in a box of 800 starts at 150. A form taller than the box
    // starts at 0, so its first fields are not pushed above the edge.
    const int top = centres() ? qMax(0, (height() - wanted) / 2) : 0;
    child_->setGeometry(0, top, width(), wanted);
}

OrDivider::OrDivider(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(text_);
}

// A repaint is enough, since sizeHint does not depend on the text.
void OrDivider::setText(QString text) {
    text_ = std::move(text);
    setAccessibleName(text_);
    update();
}

QSize OrDivider::sizeHint() const {
    return {200, 24 + 20 + 24};
}

void OrDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor ink = zt(this).colors.ink;
    ink.setAlphaF(0.4);
    QFont font = this->font();
    font.setPixelSize(14);
    font.setWeight(QFont::Medium);
    painter.setFont(font);
    const int textWidth = QFontMetrics(font).horizontalAdvance(text_);
    const qreal mid = height() / 2.0;
    // The rules stop 16 short of the text. At a width of 400 with a text of 120, it starts at 140
    // and the rules run from 0 to 124 and from 276 to 400. When there is no room beside the text,
    // qMax and qMin hold the ends at the edges and the rules shrink to nothing.
    const qreal textLeft = (width() - textWidth) / 2.0;
    painter.setPen(QPen(ink, 1));
    painter.drawLine(QPointF(0, mid), QPointF(qMax(0.0, textLeft - 16), mid));
    painter.drawLine(QPointF(qMin<qreal>(width(), textLeft + textWidth + 16), mid), QPointF(width(), mid));
    painter.drawText(QRectF(textLeft, 0, textWidth, height()), Qt::AlignCenter, text_);
}

}  // namespace zt
