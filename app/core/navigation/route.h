#pragma once
// One entry of a navigator's stack: a full-window page, a dialog or a bottom sheet. Every route is
// an overlay inside the window (never a top-level window of its own), so the window's snackbar
// layer always stays above pages, dialogs and sheets.
//
//     auto route = std::make_unique<PageRoute>(RouteSettings{"chat_settings"}, [] { return new
//     ChatSettingsScreen; }); QVariant answer = co_await navigator->push(std::move(route));   // null
//     QVariant: closed without a value
//
// A route builds its content once, when it is pushed; the navigator owns the content from then on.
// Its result settles when it leaves the stack: with the value given to `pop`, or with a null
// QVariant when it is popped without one, removed, replaced or its navigator goes away.
//
// UI thread only.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

#include "libs/async/shared_result.h"

class QWidget;

namespace zt {

class Navigator;
class RouteHost;

struct RouteSettings {
    // Empty: an unnamed route.
    QString name;
    QVariant arguments;

    bool operator==(const RouteSettings&) const = default;
};

class Route : public QObject {
    Q_OBJECT

public:
    // Makes the route's content; called once, when the route is pushed.
    using Builder = std::function<QWidget*()>;
    enum class Kind { page, dialog, sheet, overlay };

    ~Route() override;

    Kind kind() const { return kind_; }
    const RouteSettings& settings() const { return settings_; }
    const QString& name() const { return settings_.name; }

    // The navigator whose stack holds the route; null before the push and after it left.
    Navigator* navigator() const;
    // On a navigator's stack.
    bool isActive() const;
    // The top route of its navigator.
    bool isCurrent() const;
    // The built content; null before the push.
    QWidget* content() const;
    // The widget that frames the content inside the navigator (scrim, sheet panel); null before
    // the push.
    QWidget* host() const;

    // Settles when the route leaves the stack (see above).
    async::SharedResult<QVariant> result() const { return completer_.result(); }

    // Whether Escape, the back action and (for dialogs and sheets) a tap outside close the route.
    // A dialog that is busy turns this off until it has finished.
    bool dismissible() const { return dismissible_; }
    void setDismissible(bool dismissible) { dismissible_ = dismissible; }

    // What a pop without a value of its own settles the route with (Escape, the back action, a
    // plain `pop()` from anywhere): a page that always answers, whichever way it is closed, gives
    // the answer here. Unset: a null QVariant. A pop that names a value keeps it.
    void setPopResult(std::function<QVariant()> popResult) { popResult_ = std::move(popResult); }
    QVariant popResultOr(const QVariant& given) const;

    // Entrance and exit times in milliseconds; 0 shows or hides at once.
    int forwardDurationMs() const { return forwardMs_; }
    int reverseDurationMs() const { return reverseMs_; }

    // A page covers everything below it; dialogs and sheets let the routes below show through.
    bool opaque() const { return kind_ == Kind::page; }

    // The route whose content holds `context` (the context itself or a parent); null when none.
    static Route* of(const QWidget* context);

protected:
    Route(Kind kind, RouteSettings settings, Builder builder, int forwardMs, int reverseMs);

private:
    friend class Navigator;

    Kind kind_;
    RouteSettings settings_;
    Builder builder_;
    int forwardMs_;
    int reverseMs_;
    bool dismissible_ = true;
    std::function<QVariant()> popResult_;
    QPointer<Navigator> navigator_;
    QPointer<QWidget> content_;
    QPointer<RouteHost> host_;
    async::Completer<QVariant> completer_;
};

// The standard full-window page: it rises and fades in, and leaves the same way.
class PageRoute : public Route {
    Q_OBJECT

public:
    static constexpr int kTransitionMs = 300;

    PageRoute(RouteSettings settings, Builder builder);

protected:
    PageRoute(RouteSettings settings, Builder builder, int forwardMs);
};

// A page shown at once, without an entrance animation; it leaves like a standard page.
class ShownAtOncePageRoute : public PageRoute {
    Q_OBJECT

public:
    ShownAtOncePageRoute(RouteSettings settings, Builder builder);
};

// A dialog centred over a scrim. Its content paints its own card (AppAlertDialog and the like).
class DialogRoute : public Route {
    Q_OBJECT

public:
    static constexpr int kTransitionMs = 150;

    // `barrierDismissible`: whether a tap on the scrim closes it (Escape always does while the
    // route is dismissible).
    DialogRoute(RouteSettings settings, Builder builder, bool barrierDismissible = true);

    bool barrierDismissible() const { return barrierDismissible_; }

private:
    bool barrierDismissible_;
};

// The drag handle's bar and the room around it (the band a press drags the sheet from). The default
// is the toolkit's: a bar 32 wide with 16 above and below, in the sheet theme's handle colour.
struct SheetHandleLook {
    double width = 32;
    double above = 16;
    double below = 16;
    double opacity = 1;  // of the handle colour
    bool operator==(const SheetHandleLook&) const = default;
};

struct BottomSheetOptions {
    // The sheet's height as a share of the navigator's height; absent: the content's own height,
    // at most the navigator's; content taller than that scrolls in the panel.
    std::optional<double> heightFactor;
    // Kept as the callers say it; every sheet may take the full height and scrolls past it.
    bool scrollControlled = false;
    bool showDragHandle = false;
    SheetHandleLook handle = {};
    // With a height factor and a drag handle: the handle drags the sheet taller or shorter between
    // these shares of the navigator's height; let go well below the lower one, the sheet closes.
    std::optional<double> minHeightFactor = std::nullopt;
    std::optional<double> maxHeightFactor = std::nullopt;
};

// A sheet rising from the bottom edge over a scrim, at most 640 wide and centred.
class BottomSheetRoute : public Route {
    Q_OBJECT

public:
    static constexpr int kTransitionMs = 250;
    static constexpr int kMaxWidth = 640;

    BottomSheetRoute(RouteSettings settings, Builder builder, BottomSheetOptions options = {});

    const BottomSheetOptions& options() const { return options_; }

private:
    BottomSheetOptions options_;
};

// A transparent layer over the whole navigator whose content draws its own entrance and exit: no
// scrim, no fade; the content follows the host's linear progress (`RouteHost::progressChanged`) and
// answers taps outside what it shows itself.
class OverlayRoute : public Route {
    Q_OBJECT

public:
    OverlayRoute(RouteSettings settings, Builder builder, int forwardMs, int reverseMs);
};

}  // namespace zt
