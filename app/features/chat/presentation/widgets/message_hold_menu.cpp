/*
 * Runs one opening of the menu as a coroutine: it captures the held item, pushes an overlay route
 * holding the page, and waits for that route's result. The page's callbacks carry nothing out
 * themselves; they note the pick in a shared HoldChoice and pop the route, and the coroutine acts
 * on it once resumed. A second shared object, the completer, tells when the page has closed, which
 * a picked reaction waits for. The reaction picker is a separate bottom sheet whose route result
 * carries the chosen key.
 */
#include "features/chat/presentation/widgets/message_hold_menu.h"

#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

#include "core/navigation/navigator.h"
#include "core/navigation/overlays.h"
#include "core/navigation/route.h"
#include "core/platform/platform_motion.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/effects.h"
#include "features/chat/presentation/pane/chat_pane_controller.h"
#include "features/chat/presentation/widgets/emoji_picker_panel.h"
#include "features/chat/presentation/widgets/hold_menu_page.h"
#include "l10n/app_localizations.h"
#include "libs/async/shared_result.h"

namespace zt {

// The handle's friend, so the code here can write `route_` while the public class only reads it.
struct HoldMenuHandleAccess {
    static void set(HoldMenuHandle& handle, Route* route) { handle.route_ = route; }
};

namespace {

// The backdrop grab is this small: it is blurred anyway.
constexpr double kBackdropScale = 0.25;

// Unset: the platform's setting; tests force it.
MotionOverride& animationsOffFlag() {
    // One switch for the whole process: forcing it affects each later opening.
    static MotionOverride off;
    return off;
}

// What the user picked on the page; the first choice wins.
struct HoldChoice {
    // An index into the `actions` given to showMessageHoldMenu; its range is checked before use.
    std::optional<int> action;
    std::optional<QString> reaction;
    bool more = false;
    // Tests whether the optionals hold something, not what they hold, so picking entry 0 counts as
    // a choice.
    bool made() const { return action || reaction || more; }
};

}  // namespace

bool holdMenuAnimationsDisabled() {
    return animationsOffFlag().reduced();
}

void setHoldMenuAnimationsDisabled(bool disabled) {
    animationsOffFlag().force(disabled);
}

// The QPointer turns null when the route is destroyed, so a handle kept after the menu answers
// false.
bool HoldMenuHandle::isOpen() const {
    return route_ && route_->isActive();
}

QCoro::Task<> showMessageHoldMenu(QWidget* context, QList<HoldMenuAction> actions, bool mine,
                                  std::function<void(bool)> onLift, HoldPreviewBoundary boundary,
                                  double previewInflate, std::shared_ptr<HoldMenuHandle> handle) {
    HoldMenuOptions options;
    options.handle = std::move(handle);
    QCoro::Task<> menu = showMessageHoldMenu(context, std::move(actions), mine, std::move(onLift),
                                             std::move(boundary), previewInflate, std::move(options));
    co_await std::move(menu);
}

// `context` is touched only before the `co_await` on the route's result. After it the coroutine
// works from its own copies and guarded pointers, so the opener may be deleted while the menu is
// open. The callbacks passed in can still run then.
QCoro::Task<> showMessageHoldMenu(QWidget* context, QList<HoldMenuAction> actions, bool mine,
                                  std::function<void(bool)> onLift, HoldPreviewBoundary boundary,
                                  double previewInflate, HoldMenuOptions options) {
    Navigator* navigator = rootNavigatorOf(context);
    if (!navigator) {
        co_return;
    }
    // 1. The picture, taken from what the item last painted, before anything moves.
    QImage picture;
    // Set only together with a non-null picture, so it doubles as the sign that something was
    // lifted.
    std::optional<QRectF> rect;
    double margin = 0;
    try {
        if (boundary.capture && !boundary.rect.isEmpty()) {
            // With `previewInflate` 21 the margin is 21 if the boundary takes one, else 0; a
            // negative inflate also gives 0.
            margin = boundary.takesMargin && previewInflate > 0 ? previewInflate : 0;
            picture = boundary.capture(margin);
            if (!picture.isNull()) {
                // Goes through global coordinates because the page lies over the navigator, not
                // the opener. The rect stays that of the bare item; the margin is handed over
                // separately.
                const QPointF topLeft =
                    navigator->mapFromGlobal(context->mapToGlobal(boundary.rect.topLeft()));
                rect = QRectF(topLeft, boundary.rect.size());
            }
        }
    } catch (...) {
        picture = QImage();
    }
    // A capture that threw or came back null ends here, and a margin already computed must not
    // reach the page.
    if (picture.isNull()) {
        rect.reset();
        margin = 0;
    }
    // Captured by `onClosed` too, so `onLift(false)` is reported only where `onLift(true)` was.
    const bool lifted = rect.has_value();
    if (lifted && onLift) {
        onLift(true);
    }
    // One grab of the window per opening, the held item already hidden.
    const QImage backdrop = effects::captureArea(navigator, QRectF(navigator->rect()), kBackdropScale, {});

    const bool instant = holdMenuAnimationsDisabled();
    auto choice = std::make_shared<HoldChoice>();
    auto landed = std::make_shared<async::Completer<bool>>();
    const async::SharedResult<bool> landing = landed->result();
    // The callbacks are made before the route exists, so they share this slot, which is filled
    // once the route is built.
    auto shown = std::make_shared<QPointer<Route>>();
    // `pop()` names no route, so the `isCurrent()` test keeps it from closing another one lying on
    // top.
    const auto pop = [shown] {
        Route* route = shown->data();
        if (route && route->isCurrent() && route->navigator()) {
            route->navigator()->pop();
        }
    };

    HoldMenuPage::Setup setup;
    setup.backdrop = backdrop;
    setup.picture = picture;
    setup.rect = rect;
    setup.margin = margin;
    setup.barInset = options.barInset;
    if (boundary.onScreen) {
        const QPointer<QWidget> from(context);
        const QPointer<Navigator> to(navigator);
        // Mapped afresh at each call, as the widgets may have moved; the guarded pointers turn a
        // vanished opener into "no place".
        setup.onScreen = [from, to, onScreen = boundary.onScreen]() -> std::optional<QRectF> {
            const std::optional<QRectF> now = onScreen();
            if (!now || !from || !to) {
                return std::nullopt;
            }
            return QRectF(to->mapFromGlobal(from->mapToGlobal(now->topLeft())), now->size());
        };
    }
    setup.trim = options.previewBottomTrim;
    setup.mine = mine;
    setup.header = options.header;
    // Copied rather than moved: the list is indexed again after the pop.
    setup.actions = actions;
    setup.reactions = options.reactions;
    setup.moreLabel = AppLocalizations::of(context).moreReactions();
    // The row shows its own copy again before the completer fires, so a waiting reaction is
    // applied to a visible item.
    setup.onClosed = [landed, lifted, onLift] {
        if (lifted && onLift) {
            onLift(false);
        }
        landed->complete(true);
    };
    // The choice is stored before the pop because the coroutine reads it as soon as the route's
    // result arrives.
    setup.onAction = [choice, pop](int index) {
        if (!choice->made()) {
            choice->action = index;
            pop();
        }
    };
    setup.onReact = [choice, pop](const QString& key) {
        if (!choice->made()) {
            choice->reaction = key;
            pop();
        }
    };
    setup.onMore = [choice, pop] {
        if (!choice->made()) {
            choice->more = true;
            pop();
        }
    };
    // Records no choice, so nothing runs afterwards, and unlike a pick it also respects
    // `dismissible()`.
    setup.onDismiss = [shown] {
        Route* route = shown->data();
        if (route && route->isCurrent() && route->dismissible() && route->navigator()) {
            route->navigator()->pop();
        }
    };
    // Drawn in the opener's theme (a chat's own theme included), though it lies over the whole window.
    const std::shared_ptr<const ToolkitTheme> theme = ThemeScope::of(context);
    const QPointer<QWidget> opener(context);
    auto route = std::make_unique<OverlayRoute>(
        RouteSettings{QStringLiteral("hold-menu"), {}},
        [setup, theme, opener] {
            auto* page = new HoldMenuPage(setup);
            ThemeScope::installFrom(page, opener.data(), theme);
            return page;
        },
        instant ? 1 : HoldMenuMotion::kOpenMs, instant ? 1 : HoldMenuMotion::kCloseMs);
    *shown = route.get();
    if (options.handle) {
        HoldMenuHandleAccess::set(*options.handle, route.get());
    }
    // Taken before the push, which moves ownership of the route away.
    const QPointer<Route> mineRoute(route.get());
    const async::SharedResult<QVariant> result = navigator->push(std::move(route));
    const QVariant popped = co_await result;
    Q_UNUSED(popped);
    // Cleared only if it still names this route. If another menu was opened with the same handle
    // in the meantime, its route stays recorded.
    if (options.handle && (!options.handle->route() || options.handle->route() == mineRoute.data())) {
        HoldMenuHandleAccess::set(*options.handle, nullptr);
    }
    if (choice->more && options.reactions && options.reactions->onMore) {
        options.reactions->onMore();
    }
    // With three entries, an index of -1 or 3 runs nothing.
    if (choice->action && *choice->action >= 0 && *choice->action < actions.size() &&
        actions.at(*choice->action).onSelected) {
        actions.at(*choice->action).onSelected();
    }
    if (choice->reaction) {
        // A failed landing is swallowed, so the picked reaction is still delivered.
        try {
            const bool done = co_await landing;
            Q_UNUSED(done);
        } catch (...) {
        }
        if (options.reactions && options.reactions->onPick) {
            options.reactions->onPick(*choice->reaction);
        }
    }
}

QCoro::Task<std::optional<QString>> showReactionPicker(QWidget* context) {
    // The picker panel without its GIFs tab; each pick closes the sheet with the reaction's key.
    BottomSheetOptions sheet;
    sheet.scrollControlled = true;
    sheet.showDragHandle = true;
    const QWidget* window = context ? context->window() : nullptr;
    // A 600 px window gives 360, a 900 px one 540 cut to 420; without a window 700 is assumed.
    const double height = std::max(0.0, std::min(0.6 * (window ? window->height() : 700), 420.0));
    const async::SharedResult<QVariant> shown = showAppBottomSheet(
        context,
        [from = QPointer<QWidget>(context), height] {
            // Built under its opener, so the panel reads the opener's texts and theme.
            auto* holder = new QWidget(from);
            holder->setObjectName(QStringLiteral("reaction-picker"));
            auto* column = new QVBoxLayout(holder);
            column->setContentsMargins(0, 0, 0, 0);
            EmojiPickerPanel::Callbacks picks;
            picks.onEmojiSelected = [holder](const QString& emoji) { closeRoute(holder, emoji); };
            // Plain emoji are returned as they are, custom ones wrapped: id `abc` becomes
            // `:e:abc:`, and a sticker `:s:abc:`.
            picks.onCustomEmojiSelected = [holder](const CustomEmoji& emoji) {
                closeRoute(holder, QString(QStringLiteral(":e:") + emoji.id + u':'));
            };
            picks.onStickerSelected = [holder](const CustomEmoji& emoji) {
                closeRoute(holder, QString(QStringLiteral(":s:") + emoji.id + u':'));
            };
            // On the desktop no keyboard covers the window, so the panel is never compact here.
            auto* panel =
                new EmojiPickerPanel(picks, {height, false, false}, PickerServices::fromLocator(), holder);
            column->addWidget(panel);
            return holder;
        },
        sheet, QStringLiteral("reaction-picker"));
    const QVariant picked = co_await shown;
    // Any result that is not a non-empty string counts as dismissed.
    if (picked.typeId() == QMetaType::QString && !picked.toString().isEmpty()) {
        co_return picked.toString();
    }
    co_return std::nullopt;
}

}  // namespace zt
