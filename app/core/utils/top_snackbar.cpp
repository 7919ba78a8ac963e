/*
 * Turns a request for a short message into one pill at the top of a window. The preset functions
 * fill in options and go through showTopSnackBar, which either waits for a hidden overlay or
 * builds a FlashSpec for show; show then prolongs the pill that is up or sends it off and starts a
 * new FlashView. Shared state sits in function-local statics: the current pill with its spoken
 * text, the headers by screen and the announcer hook. Nothing locks them and widgets are touched
 * throughout, so calls belong on the GUI thread.
 */
#include "core/utils/top_snackbar.h"

#include <QAccessible>
#include <QEvent>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>
#include <algorithm>

#include "core/theme/theme_scope.h"
#include "core/utils/text_rules.h"
#include "core/utils/top_snackbar_view.h"
#include "libs/async/clock.h"

namespace zt {

namespace {

using flash::FlashSpec;
using flash::FlashView;

// The pill shown now. Cleared only by that pill's own gone action, so the late exit of a replaced
// pill never forgets its successor.
struct Current {
    // The view is a child of its overlay, so this turns null by itself when the overlay is
    // destroyed.
    QPointer<FlashView> view;
    // Title and message as spoken; show compares it to recognise a repeat.
    QString said;
};

Current& current() {
    static Current held;
    return held;
}

// The screen's address serves only as a key and is not followed. The header is a guarded pointer,
// so one deleted before its screen reads as null.
QHash<const QWidget*, QPointer<QWidget>>& appBars() {
    static QHash<const QWidget*, QPointer<QWidget>> bars;
    return bars;
}

// The bottom of a screen's header in `overlay`'s coordinates; 0 when it has no visible header.
qreal headerBottom(const QWidget* screen, const QWidget* overlay) {
    const auto found = appBars().constFind(screen);
    if (found == appBars().constEnd()) {
        return 0;
    }
    const QWidget* bar = found->data();
    if (bar == nullptr || !bar->isVisible() || bar->height() <= 0) {
        return 0;
    }
    // Within one window both points are mapped through that window; widgets in different windows
    // share only global coordinates. A header 56 high at the top of an overlay that fills the
    // window gives 56.
    if (bar->window() == overlay->window()) {
        const QWidget* window = overlay->window();
        return bar->mapTo(window, QPoint(0, bar->height())).y() - overlay->mapTo(window, QPoint(0, 0)).y();
    }
    return bar->mapToGlobal(QPoint(0, bar->height())).y() - overlay->mapToGlobal(QPoint(0, 0)).y();
}

// The last visible screen with a header in depth-first order below `widget`: the top-most page.
void headerBelow(const QWidget* widget, const QWidget* overlay, qreal& found) {
    for (const QObject* object : widget->children()) {
        const auto* child = qobject_cast<const QWidget*>(object);
        if (child == nullptr || child->isWindow() || !child->isVisible()) {
            continue;  // hidden pages are off stage
        }
        const qreal bottom = headerBottom(child, overlay);
        if (bottom > 0) {
            // Later finds replace earlier ones, as Qt keeps raised siblings last in the child
            // list. The descent goes on after a hit, so a header nested deeper wins over the
            // child's own.
            found = bottom;
        }
        headerBelow(child, overlay, found);
    }
}

// Shows the message once `overlay` (the window of the context, or the overlay asked for) appears.
class ShowWhenShown : public QObject {
public:
    // Being a child of the overlay makes parent() the watched widget and lets a waiting message
    // die with its window.
    ShowWhenShown(QWidget* context, QWidget* overlay, QString message, TopSnackBarOptions options)
        : QObject(overlay), context_(context), message_(std::move(message)), options_(std::move(options)) {
        overlay->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && event->type() == QEvent::Show) {
            // Only the first Show counts. The filter goes before the message is raised, and
            // deleteLater keeps this object alive until the handler has returned.
            watched->removeEventFilter(this);
            deleteLater();
            if (context_) {
                // Goes through the public entry again, so theme, header position and reading time
                // are those of the moment of showing.
                showTopSnackBar(context_, message_, options_);
            }
        }
        // False lets the overlay handle its own event as usual.
        return false;
    }

private:
    QPointer<QWidget> context_;
    QString message_;
    TopSnackBarOptions options_;
};

void show(QWidget* context, QWidget* overlay, FlashSpec spec) {
    Current& now = current();
    // Taken now because spec is moved into the view below, while the text is still needed
    // afterwards.
    const QString said = spec.said();
    if (now.view && !now.view->isGone()) {
        // A repeat restarts the time only while the pill is staying. One that is already leaving
        // cannot be called back, so the same text then gets a new pill.
        if (now.said == said && !now.view->leaving()) {
            now.view->extend(spec.durationMs);
            return;
        }
        // Has no effect on a pill that is already leaving, which finishes at the pace it began
        // with.
        now.view->leave(true);
    }

    // The pill wears the theme of the widget that raised it (a chat's own theme, say).
    const std::shared_ptr<const ToolkitTheme> theme = ThemeScope::of(context);
    const FlashColors colors = FlashColors::of(theme->tokensOrFallback(), spec.backgroundColor);
    // A theme without a font family leaves the choice to the context's own font.
    const QString family = theme->fontFamily.isEmpty() ? context->font().family() : theme->fontFamily;
    const qreal top = Flash::topFor(context, overlay);
    const Qt::LayoutDirection direction = context->layoutDirection();

    auto* view = new FlashView(
        std::move(spec), colors, flash::FlashFonts::forFamily(family), top, overlay, direction,
        [](FlashView* gone) {
            Current& held = current();
            if (held.view == gone) {
                held.view = nullptr;
                held.said.clear();
            }
            // Deferred because this runs from inside the view's own finish.
            gone->deleteLater();
        },
        async::defaultClock());
    now.view = view;
    now.said = said;
    view->start();
    // Comes after start, when the pill is placed and visible. A repeat that only extends the time
    // has returned above and is not announced again.
    flash::announce(view->pill(), said);
}

// The preset glyphs, drawn as paths so they take any colour and size.
class GlyphEngine : public QIconEngine {
public:
    enum class Glyph { exclamation, info, check };
    explicit GlyphEngine(Glyph glyph) : glyph_(glyph) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Shapes are given on a 24 by 24 grid and scaled by the shorter side, so a rectangle of 48
        // by 24 gives s = 1 and the glyph stays undistorted.
        const qreal s = std::min(rect.width(), rect.height()) / 24.0;
        painter->translate(rect.center() - QPointF(12 * s, 12 * s) + QPointF(0.5, 0.5));
        painter->scale(s, s);
        // The colour is only a carrier: the pill keeps the glyph's alpha and fills it with its own
        // ink.
        const QColor ink(Qt::black);
        switch (glyph_) {
            case Glyph::exclamation:
                painter->setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap));
                painter->drawLine(QPointF(12, 4.5), QPointF(12, 14));
                painter->setPen(Qt::NoPen);
                painter->setBrush(ink);
                painter->drawEllipse(QPointF(12, 19), 1.9, 1.9);
                break;
            case Glyph::info:
                painter->setPen(QPen(ink, 2));
                painter->setBrush(Qt::NoBrush);
                painter->drawEllipse(QPointF(12, 12), 9, 9);
                painter->setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::RoundCap));
                painter->drawLine(QPointF(12, 11), QPointF(12, 16.5));
                painter->setPen(Qt::NoPen);
                painter->setBrush(ink);
                painter->drawEllipse(QPointF(12, 7.6), 1.4, 1.4);
                break;
            case Glyph::check: {
                painter->setPen(QPen(ink, 2.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                painter->setBrush(Qt::NoBrush);
                QPainterPath path;
                path.moveTo(5, 12.5);
                path.lineTo(10, 17.5);
                path.lineTo(19.5, 7);
                painter->drawPath(path);
                break;
            }
        }
        painter->restore();
    }

    QIconEngine* clone() const override { return new GlyphEngine(glyph_); }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // The image starts out with undefined pixels. Clearing it leaves alpha only where the
        // glyph is drawn, which the later tinting relies on.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paint(&painter, QRect(QPoint(), size), mode, state);
        painter.end();
        return QPixmap::fromImage(image);
    }

private:
    Glyph glyph_;
};

}  // namespace

namespace flash {

namespace {
Announcer& announcer() {
    static Announcer hook;
    return hook;
}
}  // namespace

void setAnnouncer(Announcer hook) {
    announcer() = std::move(hook);
}

void announce(QWidget* pill, const QString& said) {
    if (pill == nullptr) {
        return;
    }
    // A hook that is set replaces the accessibility event; setting an empty one brings the event
    // back.
    if (announcer()) {
        announcer()(pill, said);
        return;
    }
    QAccessibleEvent event(pill, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}

}  // namespace flash

qint64 Flash::readingTime(const QString& text) {
    // 10 graphemes give 1950 and are raised to 2500, 60 give 4200, and from 100 on the result
    // stays at 6000.
    const qint64 ms = 45 * qint64(TextRules::count(text)) + 1500;
    return std::clamp<qint64>(ms, 2500, 6000);
}

qreal Flash::topFor(const QWidget* context, const QWidget* overlay) {
    if (context == nullptr) {
        return 64;
    }
    if (overlay == nullptr) {
        overlay = context->window();
    }
    qreal value = 0;
    // The screen enclosing the context.
    for (const QWidget* w = context; w != nullptr && value <= 0; w = w->parentWidget()) {
        // The nearest registered ancestor settles the search. If its header is hidden the value
        // stays 0 and the screens below the context are tried instead.
        if (appBars().contains(w)) {
            value = headerBottom(w, overlay);
            break;
        }
    }
    // Otherwise the top-most visible screen below it.
    if (value <= 0) {
        headerBelow(context, overlay, value);
    }
    // Zero or less counts as no header. A header ending at 56 gives 64, the same as the fallback.
    return value > 0 ? value + 8 : 56 + 8;  // the desktop has no top inset
}

void Flash::setAppBar(QWidget* screen, QWidget* appBar) {
    if (screen == nullptr) {
        return;
    }
    auto& bars = appBars();
    if (appBar == nullptr) {
        bars.remove(screen);
        return;
    }
    // Replacing the header of a registered screen adds no second handler. The handler removes the
    // entry with its screen, so a later widget at the same address does not inherit it.
    if (!bars.contains(screen)) {
        QObject::connect(screen, &QObject::destroyed, [screen] { appBars().remove(screen); });
    }
    bars.insert(screen, appBar);
}

QWidget* Flash::current() {
    // Qualified because the plain name would find this method itself.
    const Current& now = zt::current();
    return now.view && !now.view->isGone() ? now.view->pill() : nullptr;
}

QIcon Flash::errorIcon() {
    // QIcon takes ownership of the engine.
    return QIcon(new GlyphEngine(GlyphEngine::Glyph::exclamation));
}
QIcon Flash::infoIcon() {
    return QIcon(new GlyphEngine(GlyphEngine::Glyph::info));
}
QIcon Flash::successIcon() {
    return QIcon(new GlyphEngine(GlyphEngine::Glyph::check));
}

void showTopSnackBar(QWidget* context, const QString& message, TopSnackBarOptions options) {
    if (context == nullptr) {
        return;
    }
    QWidget* overlay = options.overlay ? options.overlay : context->window();
    if (!overlay->isVisible()) {
        // Nothing to draw in yet: try again when it shows (dropped if the context goes first).
        new ShowWhenShown(context, overlay, message, std::move(options));
        return;
    }
    FlashSpec spec;
    spec.message = message;
    spec.title = options.title;
    spec.backgroundColor = options.backgroundColor;
    spec.icon = options.icon;
    spec.onTap = std::move(options.onTap);
    spec.actionLabel = options.actionLabel;
    // A given time is used unchanged, outside the 2.5 s to 6 s range if need be. The reading time
    // counts the title too, as both have to be read.
    spec.durationMs =
        options.durationMs
            ? *options.durationMs
            : Flash::readingTime(options.title.isEmpty() ? message
                                                         : options.title + QLatin1Char(' ') + message);
    show(context, overlay, std::move(spec));
}

void showTopErrorSnackBar(QWidget* context, const QString& message, const QString& actionLabel,
                          std::function<void()> onTap) {
    // Checked here as well, because the theme is looked up through the context before
    // showTopSnackBar can test it.
    if (context == nullptr) {
        return;
    }
    TopSnackBarOptions options;
    options.actionLabel = actionLabel;
    options.backgroundColor = ThemeScope::of(context)->scheme.error;
    options.icon = Flash::errorIcon();
    options.onTap = std::move(onTap);
    // Reading time ends at 6000, so with an action label the result is exactly 8000. Without one,
    // a short text computed at 2500 stays for 4000.
    options.durationMs = std::max<qint64>(Flash::readingTime(message), actionLabel.isEmpty() ? 4000 : 8000);
    showTopSnackBar(context, message, std::move(options));
}

// Needs no null check of its own, as nothing uses the context before showTopSnackBar tests it.
void showTopInfoSnackBar(QWidget* context, const QString& message) {
    TopSnackBarOptions options;
    options.icon = Flash::infoIcon();
    showTopSnackBar(context, message, std::move(options));
}

void showTopSuccessSnackBar(QWidget* context, const QString& message) {
    if (context == nullptr) {
        return;
    }
    TopSnackBarOptions options;
    options.backgroundColor = zt(context).colors.success;
    options.icon = Flash::successIcon();
    showTopSnackBar(context, message, std::move(options));
}

}  // namespace zt
