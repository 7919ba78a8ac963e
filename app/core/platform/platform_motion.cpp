/*
 * Holds one process-wide no-animations flag, set from the engine's view and then kept current by
 * that view's change signal.
 */
#include "core/platform/platform_motion.h"

#include <QObject>
#include <QWidget>

#include "engine/engine_view.h"

namespace zt {

namespace {

bool& platformValue() {
    static bool disabled = false;
    return disabled;
}

}  // namespace

bool PlatformMotion::animationsDisabled() {
    return platformValue();
}

void PlatformMotion::setAnimationsDisabled(bool disabled) {
    platformValue() = disabled;
}

void PlatformMotion::follow(QWidget* view) {
    auto* engineView = qobject_cast<engine::EngineView*>(view);
    if (!engineView) {
        return;
    }
    // The signal reports only later changes, so the present value has to be read here first.
    setAnimationsDisabled(engineView->animationsDisabled());
    // With the view as context, the connection ends with it and the last value stays.
    QObject::connect(engineView, &engine::EngineView::animationsDisabledChanged, engineView,
                     [](bool disabled) { setAnimationsDisabled(disabled); });
}

}  // namespace zt
