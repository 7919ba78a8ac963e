#pragma once
// For screen tests: fills `window` with a navigator under an English localization scope, its first
// page built by `home` (a page shown at once, named "home"). The caller sizes and shows the window.

#include <QString>
#include <QVBoxLayout>
#include <QVariant>
#include <QWidget>
#include <memory>
#include <utility>

#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "l10n/localizations.h"

namespace zt::testing {

inline Navigator* fillWithNavigator(QWidget& window, Route::Builder home) {
    new LocalizationScope(u"en", &window);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* navigator = new Navigator;
    layout->addWidget(navigator);
    navigator->push(std::make_unique<ShownAtOncePageRoute>(RouteSettings{QStringLiteral("home"), QVariant()},
                                                           std::move(home)));
    return navigator;
}

}  // namespace zt::testing
