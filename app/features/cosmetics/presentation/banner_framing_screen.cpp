/*
 * Turns drags, pinches, slider moves and resets into one framing and shows it live on a preview
 * card. Raw mouse and touch events enter through eventFilter(), become a focal point and a scale
 * in the banner's own coordinates, and pass through BannerGesture, which answers with a new
 * framing or with nothing. Each change ends in sync(), which writes framing_ and busy_ out to the
 * banner, the controls and the route. confirm() holds busy_ while the caller's coroutine runs, and
 * busy_ is what stops the slider, the reset and the gestures from changing the framing under it.
 */
#include "features/cosmetics/presentation/banner_framing_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QTouchEvent>
#include <QVBoxLayout>
#include <cmath>

#include "core/layout/content_box.h"
#include "core/navigation/navigator.h"
#include "core/navigation/navigator_utils.h"
#include "core/navigation/route.h"
#include "core/theme/theme_scope.h"
#include "core/theme/toolkit_theme.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/profile_banner.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "features/cosmetics/presentation/customize_views.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"

namespace zt {

namespace {

// Caps both the app bar and the body, so that the two stay lined up in a wide window.
constexpr double kMaxWidth = 720;
// The slider works in hundredths of zoom.
constexpr int kSliderSteps = 100;

// The zoom slider in the primary colour over the outline-variant rest of its track (the theme's
// usual rest is the controls panel's own colour), following theme changes.
void tintSlider(QSlider* slider) {
    // Read from the parent and not from the slider, which carries a theme of its own after the
    // first call; a later theme change has to start from the surrounding theme again.
    const std::shared_ptr<const ToolkitTheme> base = ThemeScope::of(slider->parentWidget());
    if (!base) {
        return;
    }
    // The base theme is shared and const, so the two track colours are changed on a copy that only
    // the slider gets.
    auto theme = std::make_shared<ToolkitTheme>(*base);
    theme->slider.activeTrack = base->scheme.primary;
    theme->slider.inactiveTrack = base->scheme.outlineVariant;
    ThemeScope::install(slider, std::move(theme));
}

}  // namespace

// ---- BannerGesture ----

void BannerGesture::start(QPointF focal, double zoom) {
    // The zoom is kept for the whole gesture because update() gets a scale measured from its
    // start: begun at zoom 1.5, a scale of 1.2 gives 1.8 however many updates came between.
    lastFocal_ = focal;
    startZoom_ = zoom;
}

// Works out the next framing without touching the screen's state: the caller passes in the current
// framing and stores the answer itself.
std::optional<BannerFraming> BannerGesture::update(QPointF focal, int pointers, double scale, QSizeF box,
                                                   const BannerFraming& framing,
                                                   std::optional<QSizeF> pictureSize, bool busy) {
    // The point moves on even when the update is then refused, so movement made while busy is
    // dropped and not saved up. With focal x at 100, then 130 while busy, then 135, the last
    // update pans by 5 and not by 35.
    const std::optional<QPointF> previous = lastFocal_;
    lastFocal_ = focal;
    if (!pictureSize || !previous || busy) {
        return std::nullopt;
    }
    BannerFraming next = framing;
    // One pointer only moves: a recogniser may report a scale for it all the same.
    if (pointers > 1) {
        next = next.copyWith(std::nullopt, std::nullopt, startZoom_ * scale);
    }
    // The pan comes after the zoom, so that it is worked out for the framing as already zoomed. It
    // is the step since the last update, while the zoom is counted from the start of the gesture.
    next = next.panned(focal - *previous, box, *pictureSize);
    // An unchanged framing counts as no update, which spares the caller a sync().
    if (next == framing) {
        return std::nullopt;
    }
    return next;
}

// ---- BannerFramingScreen ----

BannerFramingScreen::BannerFramingScreen(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), framing_(options_.initial) {
    // framing_ is copied from options_.initial in the initialiser list; this relies on options_
    // being declared before framing_ in the class.
    setObjectName(QStringLiteral("banner-framing-screen"));
    build();
    // A picked picture's size is known at once. For a saved banner it arrives later, through the
    // banner's pictureReady signal.
    if (options_.image && !options_.image->isNull()) {
        setPictureSize(options_.image->size());
    }
}

// Pushes the page and waits for the route's result, which confirm() sets by popping with the
// framing. The options are moved through the closure into the page, so the closure can build one
// page only, and the asking widget is held by a guard in case it is gone by the time the page is
// made.
QCoro::Task<QVariant> BannerFramingScreen::open(QWidget* context, Options options) {
    async::SharedResult<QVariant> shown = NavigatorUtils::pushPage(
        context, kRouteName, [from = QPointer<QWidget>(context), options = std::move(options)]() mutable {
            // Made under the asking widget for its texts; the route takes it over.
            return new BannerFramingScreen(std::move(options), from.data());
        });
    QVariant result = co_await shown;
    co_return result;
}

// Makes the widgets from top to bottom and fills in their state with a single sync() at the end.
// Called once, by the constructor.
void BannerFramingScreen::build() {
    const ZtTokens t = zt(this);
    setAutoFillBackground(true);
    paintRole(this, QPalette::Window, &ThemeColors::bg);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(this);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 8, 8, 8);
    auto* back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("banner-framing-back"));
    back->setAutoRaise(true);
    setThemedIcon(back, Glyph::arrowBack, &ThemeColors::ink, 24);
    back->setIconSize(QSize(24, 24));
    back->setFixedSize(40, 40);
    connect(back, &QToolButton::clicked, this, [this] {
        if (busy_) {
            return;  // leaving is refused while the confirm runs
        }
        if (Navigator* navigator = Navigator::of(this)) {
            navigator->pop();
        }
    });
    backButton_ = back;
    barRow->addWidget(back);
    auto* title = new QLabel(bar);
    followText(title, &AppLocalizations::positionBanner);
    QFont f = title->font();
    f.setPixelSize(20);
    f.setBold(true);
    title->setFont(f);
    barRow->addWidget(title, 1);
    column->addWidget(new ContentAppBar(kMaxWidth, bar, std::nullopt, this));

    auto* body = new QWidget;
    auto* inner = new QVBoxLayout(body);
    inner->setContentsMargins(16, 8, 16, 16);
    inner->setSpacing(12);
    auto* hint = new QLabel(body);
    followText(hint, &AppLocalizations::positionBannerHint);
    hint->setObjectName(QStringLiteral("banner-framing-hint"));
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignCenter);
    paintRole(hint, QPalette::WindowText, &ThemeColors::inkMuted);
    inner->addWidget(hint);

    // Made without a parent: it goes into the caller's card or, with no cardBuilder, straight into
    // the fitted preview.
    banner_ = new ProfileBanner;
    banner_->setObjectName(QStringLiteral("banner-framing-banner"));
    banner_->setRequestWidth(340);
    banner_->setFraming(framing_);
    banner_->setImage(options_.image);
    // The address is used only when no image was given at all.
    if (!options_.image) {
        banner_->setFixedRequestWidth(options_.fetchWidth);
        banner_->setUrl(options_.url);
    }
    banner_->setCursor(Qt::SizeAllCursor);
    // Qt delivers touch events only to widgets that ask for them; without this a pinch would not
    // reach the event filter.
    banner_->setAttribute(Qt::WA_AcceptTouchEvents);
    banner_->installEventFilter(this);
    // setPictureSize() does not redraw, so the preview is told here. It is created further down,
    // hence the null check for a signal that comes earlier.
    connect(banner_, &ProfileBanner::pictureReady, this, [this](QSize size) {
        setPictureSize(size);
        if (fitted_ != nullptr) {
            fitted_->update();
        }
    });
    QWidget* card = options_.cardBuilder ? options_.cardBuilder(banner_) : banner_;
    // A card made transparent for the mouse would keep presses from the banner inside it as well,
    // so the attribute is cleared whatever the builder set.
    card->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    // Centred and scaled down to fit; while scaled the gestures reach the banner through it.
    fitted_ = new FittedPreview(card, true, 0, body);
    fitted_->setObjectName(QStringLiteral("banner-framing-card"));
    // Reports moves with no button held, which eventFilter() needs to switch the cursor over the
    // scaled banner.
    fitted_->setMouseTracking(true);
    fitted_->setAttribute(Qt::WA_AcceptTouchEvents);
    fitted_->installEventFilter(this);
    inner->addWidget(fitted_, 1);

    auto* controls = new QWidget(body);
    controls->setObjectName(QStringLiteral("banner-framing-controls"));
    controls->setAutoFillBackground(true);
    followRole(controls, QPalette::Window,
               t.colors.surfaceMuted.isValid() ? t.colors.surfaceMuted : t.colors.surface);
    auto* panel = new QVBoxLayout(controls);
    panel->setContentsMargins(16, 12, 16, 12);
    auto* zoomRow = new QHBoxLayout;
    auto* out = new QLabel(controls);
    setThemedPixmap(out, Glyph::remove, &ThemeColors::inkMuted, 20);
    zoomRow->addWidget(out);
    slider_ = new QSlider(Qt::Horizontal, controls);
    slider_->setObjectName(QStringLiteral("banner-framing-zoom"));
    // 100 to 400, a zoom of 1 to 4; a slider value of 250 is a zoom of 2.5.
    slider_->setRange(kSliderSteps, 4 * kSliderSteps);
    followToolTip(slider_, &AppLocalizations::bannerZoom);
    connect(slider_, &QSlider::valueChanged, this, [this](int value) {
        const double zoom = double(value) / kSliderSteps;
        // Differences under half a step are only the slider's rounding. A pinched zoom of 1.234
        // shows as 123; that value reads back as 1.23, which is 0.004 away, and leaves the finer
        // zoom alone. One real step, to 124, is 0.006 away and counts.
        if (std::abs(zoom - framing_.zoom) >= 0.5 / kSliderSteps) {
            setZoom(zoom);
        }
    });
    zoomRow->addWidget(slider_, 1);
    tintSlider(slider_);
    // The slider is the connection's context, so the connection ends with it and the captured
    // pointer is not used after that.
    connect(&ThemeScope::app(), &ThemeScope::appThemeChanged, slider_,
            [slider = slider_] { tintSlider(slider); });
    auto* in = new QLabel(controls);
    setThemedPixmap(in, Glyph::add, &ThemeColors::inkMuted, 20);
    zoomRow->addWidget(in);
    reset_ = new QPushButton(controls);
    followText(reset_, &AppLocalizations::resetPosition);
    reset_->setObjectName(QStringLiteral("banner-framing-reset"));
    reset_->setProperty(ZtStyle::kButtonKind, QStringLiteral("text"));
    connect(reset_, &QPushButton::clicked, this, &BannerFramingScreen::reset);
    zoomRow->addWidget(reset_);
    panel->addLayout(zoomRow);
    note_ = new QLabel(controls);
    note_->setObjectName(QStringLiteral("banner-framing-note"));
    note_->setWordWrap(true);
    note_->setAlignment(Qt::AlignCenter);
    setThemedStyleSheet(note_, [](const ZtTokens& tokens) {
        return QStringLiteral("color: %1; font-size: 12px;").arg(tokens.colors.inkMuted.name());
    });
    panel->addWidget(note_);
    confirm_ = new QPushButton(options_.confirmLabel, controls);
    confirm_->setObjectName(QStringLiteral("banner-framing-confirm"));
    confirm_->setProperty(ZtStyle::kButtonKind, QStringLiteral("filled"));
    confirm_->setMinimumHeight(48);
    // A slot cannot wait for a coroutine, so confirm() runs detached.
    connect(confirm_, &QPushButton::clicked, this,
            [this] { async::detach(confirm(), QStringLiteral("BannerFraming")); });
    panel->addWidget(confirm_);
    inner->addWidget(controls);

    column->addWidget(new ContentBox(kMaxWidth, body, this), 1);
    sync();
}

void BannerFramingScreen::setPictureSize(QSizeF size) {
    // Empty sizes are turned away, so pictureSize_ is either unknown or has a positive width and
    // height, and a known size is never cleared again.
    if (size.isEmpty() || pictureSize_ == size) {
        return;
    }
    pictureSize_ = size;
}

bool BannerFramingScreen::resetEnabled() const {
    // Both the button's state and the check in reset() come from here, so the two cannot disagree.
    return !busy_ && !framing_.isCenter();
}

void BannerFramingScreen::setZoom(double zoom) {
    // The slider is disabled while busy, but this can also be called directly, so the check is
    // made here too.
    if (busy_) {
        return;
    }
    framing_ = framing_.copyWith(std::nullopt, std::nullopt, zoom);
    sync();
}

void BannerFramingScreen::reset() {
    if (!resetEnabled()) {
        return;
    }
    framing_ = BannerFraming{};
    sync();
}

// Runs the caller's onConfirm once at a time: a second call while busy returns at once, and so
// does a call with no onConfirm set. The framing popped at the end is the one that was handed
// over, since the slider, the reset and the gestures are refused in between.
QCoro::Task<void> BannerFramingScreen::confirm() {
    if (busy_ || !options_.onConfirm) {
        co_return;
    }
    // The screen may be destroyed during the wait. After it, members may be touched only once this
    // guard has been checked; until then only locals are used.
    QPointer<BannerFramingScreen> self(this);
    busy_ = true;
    // Before the wait, so that the spinner shows and leaving is refused from the first moment.
    sync();
    bool ok = false;
    // A copy: the caller's coroutine lives in this closure, and the screen (with its options) may go
    // while it runs.
    const std::function<QCoro::Task<bool>(BannerFraming)> onConfirm = options_.onConfirm;
    try {
        auto answer = onConfirm(framing_);
        ok = co_await answer;
    } catch (...) {
        // Busy is cleared before the exception goes on, otherwise the page would stay disabled and
        // could not be left.
        if (self) {
            self->busy_ = false;
            self->sync();
        }
        throw;  // the screen stays open; the app's error handler hears of it
    }
    if (!self) {
        co_return;
    }
    // Cleared before the pop, so that sync() has made the route dismissible again by the time it
    // is left.
    busy_ = false;
    sync();
    if (ok) {
        if (Route* route = Route::of(this); route != nullptr && route->navigator() != nullptr) {
            route->navigator()->pop(QVariant::fromValue(framing_));
        }
    }
}

void BannerFramingScreen::gestureStart(QPointF focal) {
    gesture_.start(focal, framing_.zoom);
}

void BannerFramingScreen::gestureUpdate(QPointF focal, int pointers, double scale) {
    // The banner's unscaled size, in the same coordinates as the focal point, even when the card
    // is drawn smaller.
    const QSizeF box = banner_ != nullptr ? QSizeF(banner_->size()) : QSizeF(340, 140);
    if (auto next = gesture_.update(focal, pointers, scale, box, framing_, pictureSize_, busy_)) {
        framing_ = *next;
        sync();
    }
}

void BannerFramingScreen::gestureEnd() {
    gesture_.end();
}

// The mouse counts as one pointer with a scale of 1; touches are reduced to their mean point and
// their spread. Returning true consumes the event, false lets the watched widget have it as well.
bool BannerFramingScreen::eventFilter(QObject* watched, QEvent* event) {
    // A scaled card is drawn by the fitted preview, which gets the pointer: its positions are mapped
    // into the banner's coordinates, and only those over the banner start a gesture.
    const bool throughPreview = fitted_ != nullptr && watched == fitted_ && fitted_->scale() < 1;
    if (watched != banner_ && !throughPreview) {
        return QWidget::eventFilter(watched, event);
    }
    // Two steps: toChild() goes from the preview to the card, then mapFrom() from the card to the
    // banner. mapFrom() requires the banner to sit inside the card, so a cardBuilder has to place
    // it there.
    auto toBanner = [&](QPointF position) {
        return throughPreview ? QPointF(banner_->mapFrom(fitted_->child(), fitted_->toChild(position)))
                              : position;
    };
    auto onBanner = [&](QPointF position) { return QRectF(banner_->rect()).contains(toBanner(position)); };
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (!onBanner(e->position())) {
                return false;
            }
            // Moves pan only after a press that landed on the banner. The drag itself may then
            // leave it, since moves are not checked against its bounds.
            pressed_ = true;
            gestureStart(toBanner(e->position()));
            return true;
        }
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (throughPreview && !(e->buttons() & Qt::LeftButton)) {
                // The banner's move cursor, where the banner is drawn.
                if (onBanner(e->position())) {
                    fitted_->setCursor(Qt::SizeAllCursor);
                } else {
                    fitted_->unsetCursor();
                }
                // Not consumed: this was only a hover.
                return false;
            }
            if (pressed_ && (e->buttons() & Qt::LeftButton)) {
                gestureUpdate(toBanner(e->position()), 1, 1);
            }
            return true;
        }
        case QEvent::MouseButtonRelease:
            if (pressed_) {
                pressed_ = false;
                gestureEnd();
            }
            return true;
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd: {
            auto* e = static_cast<QTouchEvent*>(event);
            const QList<QEventPoint>& points = e->points();
            if (points.isEmpty() || event->type() == QEvent::TouchEnd) {
                gestureEnd();
                touchStart_.reset();
                return true;
            }
            // The focal point is the mean of the touches and the span their mean distance from it.
            // Fingers at x 100 and 200 on one height give a focal x of 150 and a span of 50;
            // spread to 75 and 225 the span is 75 and the scale 1.5, so a gesture begun at zoom
            // 1.2 reaches 1.8.
            QPointF focal;
            for (const QEventPoint& point : points) {
                focal += toBanner(point.position());
            }
            focal /= double(points.size());
            double span = 0;
            for (const QEventPoint& point : points) {
                span += QLineF(toBanner(point.position()), focal).length();
            }
            span /= double(points.size());
            // The gesture starts afresh when the number of fingers changes. A second finger at x
            // 200 beside one at 100 moves the mean from 100 to 150, and without the restart the
            // picture would jump by those 50. A stored span above 0 stands for two fingers and 0
            // for one, so three or more restart at every event and move nothing.
            if (!touchStart_ || points.size() != int(touchSpan_ > 0 ? 2 : 1)) {
                touchStart_ = focal;
                touchSpan_ = points.size() > 1 ? span : 0;
                gestureStart(focal);
                return true;
            }
            const double scale = touchSpan_ > 0 && span > 0 ? span / touchSpan_ : 1;
            gestureUpdate(focal, int(points.size()), scale);
            return true;
        }
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

// Can be called at any time and as often as needed: it only copies the current state to the
// widgets and skips those not made yet.
void BannerFramingScreen::sync() {
    const AppLocalizations& texts = AppLocalizations::of(this);
    if (banner_ != nullptr) {
        banner_->setFraming(framing_);
    }
    if (fitted_ != nullptr) {
        fitted_->update();  // a scaled card shows the new framing at once
    }
    if (slider_ != nullptr) {
        // Without the blocker the new value would come back through valueChanged as if the user
        // had moved the slider, and could replace the exact zoom by a rounded one.
        const QSignalBlocker block(slider_);
        slider_->setValue(int(std::lround(framing_.zoom * kSliderSteps)));
        slider_->setEnabled(!busy_);
        slider_->setAccessibleName(texts.bannerZoom() + u' ' + QString::number(framing_.zoom, 'f', 1) + u'×');
    }
    if (reset_ != nullptr) {
        reset_->setEnabled(resetEnabled());
    }
    if (note_ != nullptr) {
        // While busy only busyNote counts: if it is absent the line is hidden, even when there is
        // a normal note.
        const std::optional<QString>& text = busy_ ? options_.busyNote : options_.note;
        note_->setText(text.value_or(QString()));
        note_->setVisible(text.has_value());
    }
    if (confirm_ != nullptr) {
        confirm_->setEnabled(!busy_);
        confirm_->setText(busy_ ? QString() : options_.confirmLabel);
        // Looked up among the button's children, so that repeated calls while busy do not add a
        // second one. It is centred by hand over the emptied label: on a button of 100 by 48 the
        // spinner of 20 goes to (40, 14).
        auto* spinner = confirm_->findChild<ProgressSpinner*>();
        if (busy_ && spinner == nullptr) {
            spinner = new ProgressSpinner(20, 2, std::nullopt, confirm_);
            spinner->move((confirm_->width() - 20) / 2, (confirm_->height() - 20) / 2);
            spinner->show();
        } else if (!busy_ && spinner != nullptr) {
            spinner->deleteLater();
        }
    }
    if (backButton_ != nullptr) {
        backButton_->setEnabled(!busy_);
    }
    // Escape and the back button are refused while the confirm runs.
    if (Route* route = Route::of(this)) {
        route->setDismissible(!busy_);
    }
}

}  // namespace zt
