#include "features/chat/presentation/widgets/ai_reply_cost_badge.h"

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
    setVisible(credits() >= 1);
    updateGeometry();
    update();
}

QSize AiReplyCostBadge::sizeHint() const {
    const QFontMetrics fm(badgeFont(font()));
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
