#include "core/cosmetics/cosmetic_clock_scope.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QWidget>

#include "core/cosmetics/cosmetic_clock.h"
#include "libs/async/clock.h"

namespace zt {

CosmeticClockScope::CosmeticClockScope(QWidget* root, int framesPerSecond)
    : CosmeticClockScope(root, framesPerSecond, async::defaultClock()) {}

CosmeticClockScope::CosmeticClockScope(QWidget* root, int framesPerSecond, async::Clock& clock)
    : QObject(root), framesPerSecond_(framesPerSecond), settle_(clock.createTimer([this] { settle(); })) {
    setObjectName(QStringLiteral("zt-cosmetic-clock-scope"));
}

CosmeticClockScope::~CosmeticClockScope() {
    settle();
}

QWidget* CosmeticClockScope::root() const {
    return qobject_cast<QWidget*>(parent());
}

CosmeticClockScope* CosmeticClockScope::of(const QWidget* widget) {
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (auto* scope = w->findChild<CosmeticClockScope*>(QString(), Qt::FindDirectChildrenOnly)) {
            return scope;
        }
    }
    return nullptr;
}

const BoolNotifier* CosmeticClockScope::scrollingOf(const QWidget* widget) {
    CosmeticClockScope* scope = of(widget);
    return scope ? &scope->scrolling_ : nullptr;
}

void CosmeticClockScope::scrolled(double delta) {
    if (delta == 0) {
        return;
    }
    if (!scrolling_.value()) {
        CosmeticClock::raiseScrolling();
        scrolling_.setValue(true);
    }
    settle_->startSingleShot(kScrollSettleMs);
}

void CosmeticClockScope::settle() {
    settle_->cancel();
    if (scrolling_.value()) {
        CosmeticClock::lowerScrolling();
        scrolling_.setValue(false);
    }
}

void CosmeticClockScope::track(QAbstractScrollArea* area) {
    if (area == nullptr) {
        return;
    }
    for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()}) {
        auto last = std::make_shared<int>(bar->value());
        connect(bar, &QScrollBar::valueChanged, this, [this, last](int value) {
            const int delta = value - *last;
            *last = value;
            scrolled(delta);
        });
    }
}

}  // namespace zt
