/*
 * Keeps the scale as a dynamic property and looks it up through the parent chain on every read, so
 * a reparented widget follows its new ancestors without any notification.
 */
#include "core/layout/text_scale.h"

#include <QVariant>
#include <QWidget>

namespace zt::TextScale {

namespace {

const char* const kProperty = "zt-text-scale";

}  // namespace

double of(const QWidget* context) {
    for (const QWidget* w = context; w != nullptr; w = w->parentWidget()) {
        const QVariant scale = w->property(kProperty);
        if (scale.isValid() && scale.toDouble() > 0) {
            return scale.toDouble();
        }
    }
    return 1.0;
}

void set(QWidget* scope, double scale) {
    if (scope == nullptr) {
        return;
    }
    // Setting an invalid QVariant removes a dynamic property, which lets of() continue to the
    // ancestors.
    scope->setProperty(kProperty, scale > 0 ? QVariant(scale) : QVariant());
}

}  // namespace zt::TextScale
