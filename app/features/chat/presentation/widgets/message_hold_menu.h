#pragma once
// The hold menu: the one context menu of held items. A picture of the held item is lifted over the
// blurred, dimmed window, with an optional bar of quick reactions above it and a card of entries under
// it. Message rows open it with reactions and a sender header; chat rows with a handle only.
//
//     auto handle = std::make_shared<HoldMenuHandle>();   // shared: the menu may outlive its opener
//     co_await showMessageHoldMenu(this, entries, mine, onLift, boundary, 21, {.handle = handle});
//
// - The picture is taken once, synchronously, before the route is pushed; when one was taken
//   `onLift(true)` follows at once (the row hides its own copy) and `onLift(false)` when the picture
//   is back in place (the route's closing motion ended, or its page went away). Without a picture
//   the menu still opens, its pieces centred, and `onLift` is never called.
// - The backdrop is one downscaled grab of the window per opening, blurred with σ 14 × backdrop.
// - The route opens over 440 ms and closes over 220 ms (1 ms each without animations).
// - A chosen entry's `onSelected` and the bar's "more" run right after the route is popped, while it
//   closes; a chosen reaction only once the picture has landed. A dismissed menu runs nothing.
// - The handle records the route while it is shown; a closing menu counts as closed.
// Without a navigator nothing is shown and the call completes at once. UI thread only.

#include <qcoro/qcorotask.h>

#include <QImage>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "core/navigation/route.h"
#include "features/chat/presentation/widgets/hold_menu_action.h"
#include "features/chat/presentation/widgets/message_sender_header.h"

class QWidget;

namespace zt {

// What the menu lifts, in the coordinates of the widget that opens the menu.
struct HoldPreviewBoundary {
    // The picture of `rect` grown by `margin` on every side, at the device pixel ratio.
    std::function<QImage(double margin)> capture;
    QRectF rect;
    // Whether the picture may take a margin around the item (else it is the item alone).
    bool takesMargin = false;
    // Where the item is now (it may have moved while the menu was open); none when it is gone.
    std::function<std::optional<QRectF>()> onScreen;
};

// The quick reactions above the picture.
struct HoldMenuReactions {
    QStringList offered;
    QSet<QString> chosen;
    std::function<void(const QString& key)> onPick;  // after landing
    std::function<void()> onMore;                    // after the pop
};

class HoldMenuHandle {
public:
    // The menu route while it is shown; null otherwise.
    Route* route() const { return route_.data(); }
    // Shown and not closing.
    bool isOpen() const;

private:
    friend struct HoldMenuHandleAccess;
    QPointer<Route> route_;
};

struct HoldMenuOptions {
    double barInset = 0;
    std::shared_ptr<HoldMenuHandle> handle;
    std::optional<MessageSenderHeader> header;  // its tap runs after the menu closes
    double previewBottomTrim = 0;
    std::optional<HoldMenuReactions> reactions;
};

// Whether the platform asks for no animations (PlatformMotion, unless a test set the menu's own
// switch): the menu then opens and closes in 1 ms.
bool holdMenuAnimationsDisabled();
void setHoldMenuAnimationsDisabled(bool disabled);

QCoro::Task<> showMessageHoldMenu(QWidget* context, QList<HoldMenuAction> actions, bool mine,
                                  std::function<void(bool)> onLift, HoldPreviewBoundary boundary,
                                  double previewInflate, HoldMenuOptions options = {});
// The chat list's form: a handle, nothing else.
QCoro::Task<> showMessageHoldMenu(QWidget* context, QList<HoldMenuAction> actions, bool mine,
                                  std::function<void(bool)> onLift, HoldPreviewBoundary boundary,
                                  double previewInflate, std::shared_ptr<HoldMenuHandle> handle);

// The full choice of reactions behind the bar's "more": the chosen key, none when dismissed.
QCoro::Task<std::optional<QString>> showReactionPicker(QWidget* context);

}  // namespace zt
