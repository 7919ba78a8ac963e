#include "features/auth/presentation/widgets/auth_layout.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "core/layout/window_class.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/app_icon_image.h"
#include "l10n/app_localizations.h"
#include "l10n/localizations.h"

namespace zt {

namespace {

constexpr int kBrandIconSize = 96;
constexpr qreal kBrandIconRadius = 22;

}  // namespace

AuthBrandPanel::AuthBrandPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("auth-brand-panel"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* column = new QWidget(this);
    column->setMaximumWidth(440);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(48, 48, 48, 48);
    layout->setSpacing(20);

    layout->addWidget(new AppIconImage(kBrandIconSize, kBrandIconRadius, column));

    auto* name = new QLabel(QStringLiteral("Zantux"), column);
    QFont nameFont = name->font();
    nameFont.setPixelSize(36);
    nameFont.setWeight(QFont::ExtraBold);
    name->setFont(nameFont);
    name->setStyleSheet(QStringLiteral("color: white;"));
    layout->addWidget(name);

    tagline_ = new QLabel(column);
    tagline_->setWordWrap(true);
    tagline_->setTextFormat(Qt::PlainText);
    QFont taglineFont = tagline_->font();
    taglineFont.setPixelSize(22);
    tagline_->setFont(taglineFont);
    tagline_->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 224);"));
    layout->addWidget(tagline_);

    outer->addStretch(1);
    outer->addWidget(column, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    retranslate();
}

void AuthBrandPanel::retranslate() {
    // Made with its page, which may not be in a window yet: the text follows once it is.
    if (LocalizationScope::nearest(this)) {
        tagline_->setText(AppLocalizations::of(this).authBrandTagline());
    }
}

void AuthBrandPanel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ParentChange) {
        retranslate();
    }
    QWidget::changeEvent(event);
}

void AuthBrandPanel::showEvent(QShowEvent* event) {
    retranslate();
    QWidget::showEvent(event);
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
    row->addWidget(brand_, 5);
    row->addWidget(child, 4);
    setAutoFillBackground(true);
}

bool AuthSplitLayout::showsBrandPanel() const {
    return !brand_->isHidden();
}

void AuthSplitLayout::updateLayout() {
    const bool large = isLargeLayoutFor(width());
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

void AuthFormPosition::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void AuthFormPosition::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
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
    return QWidget::eventFilter(watched, event);
}

void AuthFormPosition::place() {
    if (!child_) {
        return;
    }
    const int wanted = qMin(heightForWidth(width()), qMax(height(), heightForWidth(width())));
    const int top = centres() ? qMax(0, (height() - wanted) / 2) : 0;
    child_->setGeometry(0, top, width(), wanted);
}

OrDivider::OrDivider(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(text_);
}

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
    const qreal textLeft = (width() - textWidth) / 2.0;
    painter.setPen(QPen(ink, 1));
    painter.drawLine(QPointF(0, mid), QPointF(qMax(0.0, textLeft - 16), mid));
    painter.drawLine(QPointF(qMin<qreal>(width(), textLeft + textWidth + 16), mid), QPointF(width(), mid));
    painter.drawText(QRectF(textLeft, 0, textWidth, height()), Qt::AlignCenter, text_);
}

}  // namespace zt
