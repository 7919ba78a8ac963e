#pragma once
// The hold menu: a picture of the held row lifted over a dimmed screen, with a card of entries
// under it. Chat rows and message rows open it the same way.
//
//     auto handle = std::make_shared<HoldMenuHandle>();   // shared: the menu may outlive its opener
//     co_await showMessageHoldMenu(this, entries, false, onHidden, boundary, 0, handle);
//
// This is the menu's least form: the lifted picture and the entry card in an in-window dialog
// route on the root navigator, without the spring motion or a reaction bar.
// - The picture is taken once, before the route is pushed; `onHidden(true)` follows at once (the
//   row may hide itself while its picture stands in), `onHidden(false)` after the route has left.
// - The handle records the route while it is shown; a closing menu counts as closed.
// - The chosen entry's `onSelected` runs after the route has left the stack; a dismissed menu runs
//   nothing. Without a navigator nothing is shown and the call completes at once.
// UI thread only.

#include <qcoro/qcorotask.h>

#include <QImage>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <functional>
#include <memory>

#include "core/navigation/route.h"
#include "features/chat/presentation/widgets/hold_menu_action.h"

class QWidget;

namespace zt {

// What the menu lifts: the picture of the held widget and where it stands, in the coordinates of
// the widget that opens the menu.
struct HoldPreviewBoundary {
    std::function<QImage()> capture;
    QRectF rect;
};

class HoldMenuHandle {
public:
    // The menu route while it is shown; null otherwise.
    Route* route() const { return route_.data(); }
    // Shown and not closing.
    bool isOpen() const;

private:
    friend QCoro::Task<> showMessageHoldMenu(QWidget*, QList<HoldMenuAction>, bool, std::function<void(bool)>,
                                             HoldPreviewBoundary, double, std::shared_ptr<HoldMenuHandle>);
    QPointer<Route> route_;
    bool closing_ = false;
};

QCoro::Task<> showMessageHoldMenu(QWidget* context, QList<HoldMenuAction> entries, bool withReactions,
                                  std::function<void(bool)> onHidden, HoldPreviewBoundary boundary,
                                  double previewOutset, std::shared_ptr<HoldMenuHandle> handle = {});

}  // namespace zt
