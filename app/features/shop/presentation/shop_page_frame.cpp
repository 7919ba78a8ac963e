/*
 * Gives the shop pages their common shell and the coroutines they share. The frame holds a fixed
 * bar above one replaceable body, and it keeps scroll positions by key outside that body, so
 * remember() can put a rebuilt list back where the reader left it. pushShopPage() opens a page and
 * waits until it is left; runShopPurchase() wraps a purchase in the page's busy state, which the
 * page shows by building a new shopBuyButton().
 */
#include "features/shop/presentation/shop_page_frame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/cosmetics/cosmetic_settings.h"
#include "core/layout/content_box.h"
#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "features/shop/presentation/shop_parts.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

ShopPageFrame::ShopPageFrame(QWidget* parent, const QString& title) : QWidget(parent) {
    setAutoFillBackground(true);
    const ZtTokens tokens = zt(parent ? parent : this);
    paintRole(this, QPalette::Window, &ThemeColors::bg);
    // Previews show their effects here even where the user hides them elsewhere.
    new CosmeticEffectsScope(this, true);

    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    bar_ = new QWidget(this);
    bar_->setObjectName(u"shop-app-bar"_s);
    auto* row = new QHBoxLayout(bar_);
    row->setContentsMargins(8, 8, 12, 8);
    row->setSpacing(8);
    auto* back = new QToolButton(bar_);
    back->setObjectName(u"shop-back"_s);
    back->setAutoRaise(true);
    back->setIconSize(QSize(24, 24));
    setThemedIcon(back, Glyph::arrowBack, &ThemeColors::ink, 24);
    back->setFixedSize(40, 40);
    back->setCursor(Qt::PointingHandCursor);
    connect(back, &QToolButton::clicked, this, [this] {
        if (Navigator* navigator = Navigator::of(this)) {
            navigator->pop();
        }
    });
    row->addWidget(back);
    auto* heading =
        new QLabel(title.isEmpty() ? AppLocalizations::of(parent ? parent : this).shopTitle() : title, bar_);
    // Only the default title follows a language change; a title passed in stays as given.
    if (title.isEmpty()) {
        followText(heading, &AppLocalizations::shopTitle);
    }
    heading->setObjectName(u"shop-title"_s);
    QFont f = heading->font();
    f.setPointSizeF(f.pointSizeF() * 1.35);
    f.setBold(true);
    heading->setFont(f);
    paintRole(heading, QPalette::WindowText, &ThemeColors::ink);
    row->addWidget(heading, 1);
    row->addWidget(new ShopBalanceButton(bar_));
    column_->addWidget(new ContentAppBar(kMaxContentWidth, bar_, tokens.colors.bg));
    Flash::setAppBar(this, bar_);
}

// Takes a body that is not inside the old one, because the old box is deleted first with all it
// contains. On the first call box_ is null and the delete does nothing.
void ShopPageFrame::setBody(QWidget* body) {
    // The old body goes with its box; its kept scroll positions stay.
    delete box_;
    body_ = body;
    box_ = new ContentBox(kMaxContentWidth, body, this);
    column_->addWidget(box_, 1);
}

void ShopPageFrame::remember(QScrollBar* bar, const QString& key, QWidget* within) {
    within->setObjectName(key);
    if (!bar) {
        return;
    }
    // The frame is looked up when needed: a list is often built before it is put into the page.
    QPointer<QWidget> place(within);
    const auto frameOf = [place]() -> ShopPageFrame* {
        for (QWidget* up = place.data(); up; up = up->parentWidget()) {
            if (auto* frame = qobject_cast<ShopPageFrame*>(up)) {
                return frame;
            }
        }
        return nullptr;
    };
    // Restored once, when the range first reaches the kept value; the reader's moves are kept after.
    auto restored = std::make_shared<bool>(false);
    const auto restore = [bar, key, restored, frameOf] {
        if (*restored) {
            return;
        }
        ShopPageFrame* frame = frameOf();
        // Not in a page yet: nothing is marked as restored, so the next range change tries again.
        if (!frame) {
            return;
        }
        // With no kept value there is nothing to wait for, and recording starts at once.
        if (!frame->places_.contains(key)) {
            *restored = true;
            return;
        }
        const int value = frame->places_.value(key);
        // A new list often grows in steps. With 600 kept, a maximum of 0 or 400 is passed over and
        // a maximum of 900 sets the bar to 600; setting it earlier would be cut to the shorter
        // range.
        if (bar->maximum() >= value) {
            *restored = true;
            bar->setValue(value);
        }
    };
    QObject::connect(bar, &QScrollBar::rangeChanged, bar, restore);
    QObject::connect(bar, &QScrollBar::valueChanged, bar, [key, restored, frameOf](int value) {
        ShopPageFrame* frame = frameOf();
        // Moves made before the restore are not recorded, otherwise the starting 0 of a new list
        // could overwrite the kept position.
        if (frame && *restored) {
            frame->places_.insert(key, value);
        }
    });
    // Covers a list that already has its range and may send no further change.
    restore();
}

// Arguments are taken by value because the coroutine outlives the caller's statement. Without a
// navigator it ends at once and builds nothing. The context is guarded, so build gets null if that
// widget is gone by then.
QCoro::Task<void> pushShopPage(QWidget* context, QString routeName, std::function<QWidget*(QWidget*)> build) {
    Navigator* navigator = Navigator::of(context);
    if (!navigator) {
        co_return;
    }
    QPointer<QWidget> parent(context);
    async::SharedResult<QVariant> left = navigator->push(std::make_unique<PageRoute>(
        RouteSettings{std::move(routeName), {}}, [build, parent] { return build(parent.data()); }));
    co_await left;
}

// The page may be destroyed while the purchase is awaited, and setBusy usually captures it, so it
// is called again only if the guard still holds. A failure clears the busy state first and is then
// passed on to the caller.
QCoro::Task<void> runShopPurchase(QWidget* page, std::function<void(bool busy)> setBusy,
                                  std::function<QCoro::Task<bool>()> buy) {
    QPointer<QWidget> self(page);
    setBusy(true);
    try {
        QCoro::Task<bool> buying = buy();
        // The bool result is dropped: bought or not, the busy state ends the same way.
        co_await std::move(buying);
    } catch (...) {
        if (self) {
            setBusy(false);
        }
        throw;
    }
    if (self) {
        setBusy(false);
    }
}

// The busy state is fixed when the button is made: disabled, without the icon and with a spinner
// as its child. To change it, build a new button.
QPushButton* shopBuyButton(const QString& text, bool busy, QWidget* parent) {
    const ZtTokens tokens = zt(parent);
    auto* button = new QPushButton(busy ? QIcon() : glyphIcon(Glyph::diamond, tokens.colors.onPrimary, 18),
                                   text, parent);
    button->setProperty(ZtStyle::kButtonKind, u"filled"_s);
    button->setCursor(Qt::PointingHandCursor);
    button->setEnabled(!busy);
    if (busy) {
        auto* spinner = new ProgressSpinner(18, 2, tokens.colors.onPrimary, button);
        spinner->setObjectName(u"shop-buy-progress"_s);
        spinner->move(12, 9);
    }
    return button;
}

QPushButton* shopOwnedButton(const QString& text, QWidget* parent) {
    auto* button =
        new QPushButton(glyphIcon(Glyph::checkCircle, zt(parent).colors.onPrimary, 18), text, parent);
    setThemedIcon(button, Glyph::checkCircle, &ThemeColors::onPrimary, 18);
    button->setProperty(ZtStyle::kButtonKind, u"filled"_s);
    // Shows a state and takes no clicks, so callers connect nothing to it.
    button->setEnabled(false);
    return button;
}

}  // namespace zt
