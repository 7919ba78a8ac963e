/*
 * Draws a small pill with the credit price of a reply, pinned over the corner of a sibling button.
 * Price changes and the button's show and hide events go through follow(), which decides
 * visibility and then repositions. Mere moves and resizes of the button need only place(). Both
 * the size and the painted text read credits() afresh, so no price is stored here.
 */
#include "features/chat/presentation/widgets/ai_reply_cost_badge.h"

#include <QEvent>
#include <QPainter>

#include "core/ai_features/model_settings.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/glyphs.h"

namespace zt {

namespace {

constexpr int kHeight = 16;
constexpr int kIcon = 10;

QFont badgeFont(QFont font) {
    font.setPixelSize(10);
    font.setWeight(QFont::DemiBold);
    return font;
}

}  // namespace

AiReplyCostBadge::AiReplyCostBadge(ModelSettingsNotifier* settings, QWidget* parent)
    : QWidget(parent), settings_(settings) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (settings_) {
        connect(settings_, &ModelSettingsNotifier::changed, this, &AiReplyCostBadge::follow);
    }
    follow();
}

int AiReplyCostBadge::credits() const {
    return settings_ ? settings_->value().replyCredits() : 0;
}

void AiReplyCostBadge::follow() {
    // Only beside a shown button, and only while a reply costs something.
    setVisible(credits() >= 1 && (!button_ || !button_->isHidden()));
    updateGeometry();
    place();
    update();
}

void AiReplyCostBadge::pinTo(QWidget* button) {
    if (button_) {
        // The earlier button would otherwise go on driving the badge's position and visibility.
        button_->removeEventFilter(this);
    }
    button_ = button;
    if (button_) {
        button_->installEventFilter(this);
    }
    follow();
}

void AiReplyCostBadge::place() {
    resize(sizeHint());
    if (button_) {
        const QRect at = button_->geometry();
        // QRect::right() is one less than the true edge, hence the + 1. A button at x 100, 40
        // wide, has right() 139; a badge 33 wide moves to 111 and ends at 144, 4 px past the edge.
        move(at.right() + 1 + 4 - width(), at.top() - 4);
        raise();
    }
}

bool AiReplyCostBadge::eventFilter(QObject* watched, QEvent* event) {
    if (watched == button_) {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
            // These events report the button's own show and hide, matching the isHidden() test in
            // follow().
            place();
        } else if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) {
            follow();
        }
    }
    return QWidget::eventFilter(watched, event);
}

QSize AiReplyCostBadge::sizeHint() const {
    const QFontMetrics fm(badgeFont(font()));
    // Left room, icon, gap, number, right room: a 12 px number gives 33. paintEvent() repeats
    // these offsets, so change both together.
    return {4 + kIcon + 2 + fm.horizontalAdvance(QString::number(credits())) + 5, kHeight};
}

void AiReplyCostBadge::paintEvent(QPaintEvent*) {
    if (credits() < 1) {
        return;
    }
    const ColorScheme scheme = ThemeScope::of(this)->scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(scheme.primary);
    painter.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
    paintGlyph(painter, Glyph::diamondOutline, QRectF(4, (height() - kIcon) / 2.0, kIcon, kIcon),
               scheme.onPrimary);
    painter.setFont(badgeFont(font()));
    painter.setPen(scheme.onPrimary);
    painter.drawText(QRectF(4 + kIcon + 2, 0, width() - kIcon - 6, height()), Qt::AlignVCenter,
                     QString::number(credits()));
}

}  // namespace zt
