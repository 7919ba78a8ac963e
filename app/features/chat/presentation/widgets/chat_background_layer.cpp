/*
 * Paints the chat's background picture and runs its fades from a single-shot timer that is
 * re-armed only while something moves. A new address moves the current paint to the outgoing slot
 * and starts another; each tick drops an outgoing paint whose time is up and asks for the next
 * frame. Changes go through `pictureChanged`, which makes the cached image stale and leaves a
 * `pictureSettled` signal owed, and `tick` emits it once nothing moves. Painting also ticks, which
 * picks up changes that only asked for a repaint.
 */
#include "features/chat/presentation/widgets/chat_background_layer.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>

#include "core/cosmetics/step_image.h"
#include "core/images/app_images.h"
#include "core/images/instant_image.h"
#include "core/theme/theme_scope.h"
#include "core/utils/bool_notifier.h"
#include "libs/async/clock.h"

namespace zt {

namespace {

constexpr qint64 kFrameMs = 16;

}  // namespace

ChatBackgroundLayer::ChatBackgroundLayer(async::Clock& clock, QWidget* parent)
    : QWidget(parent), clock_(clock), step_(std::make_unique<cosmetics::StepImage>(this)) {
    setObjectName(QStringLiteral("chat-background"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    ticker_ = clock_.createTimer([this] { tick(); });
    // The picture is composed into one image and drawn from it until something marks it changed (a
    // new picture, a fade step, the opacity, the size or the theme).
    held_ = new BoolNotifier(true, this);
    step_->setHeld(held_);
}

// Defined here because the header only forward-declares the types its unique_ptr members delete.
ChatBackgroundLayer::~ChatBackgroundLayer() = default;

std::unique_ptr<InstantImagePaint> ChatBackgroundLayer::makePaint(const QString& url) const {
    InstantImageOptions options;
    options.fit = ImageFit::cover;
    options.alignment = Qt::AlignCenter;
    // The tint is fixed when the paint is made, so a theme change has to make a new paint.
    const bool dark = ThemeScope::of(this)->isDark();
    options.color = dark ? QColor(0, 0, 0, 128) : QColor(255, 255, 255, 77);
    options.colorBlendMode = QPainter::CompositionMode_Darken;
    const double width = std::max(1, window() ? window()->width() : this->width());
    auto paint = std::make_unique<InstantImagePaint>(
        AppImages::background(url, width, cosmetics::StepImage::ratioOf(this)), options, clock_);
    // The cast lets the callback change the layer although this method is const; the QPointer
    // covers a callback that comes after the layer is deleted.
    const QPointer<ChatBackgroundLayer> self(const_cast<ChatBackgroundLayer*>(this));
    paint->setOnChanged([self] {
        if (self) {
            self->pictureChanged();
            self->update();
            self->tick();
        }
    });
    return paint;
}

void ChatBackgroundLayer::setChat(const Chat& chat) {
    const std::optional<QString> url = chat.currentBackgroundImage();
    // Handled before the address test, so a change of opacity alone redraws without starting a
    // cross-fade.
    if (chat.backgroundOpacity != opacity_) {
        opacity_ = chat.backgroundOpacity;
        pictureChanged();
        update();
    }
    if (url == url_) {
        return;
    }
    url_ = url;
    const qint64 now = clock_.monotonicMs();
    // Only one outgoing picture is kept. Going from A to B and 200 ms later to C drops A at once
    // and fades from B.
    previous_ = std::move(current_);
    previous_.since = now;
    current_ = Shown{};
    if (url_) {
        current_.paint = makePaint(*url_);
        current_.since = now;
        current_.paint->start(nullptr, false);
    }
    pictureChanged();
    update();
    tick();
}

bool ChatBackgroundLayer::showsPicture() const {
    return current_.paint && current_.paint->shown() != nullptr && !current_.paint->failed();
}

void ChatBackgroundLayer::pictureChanged() {
    step_->markChanged();
    unsettled_ = true;
}

void ChatBackgroundLayer::tick() {
    const qint64 now = clock_.monotonicMs();
    bool moving = false;
    if (previous_.paint && now - previous_.since >= kCrossFadeMs) {
        previous_ = Shown{};
    }
    moving = moving || previous_.paint != nullptr;
    // A current picture counts as moving for its first 500 ms even with no outgoing one, and for
    // as long as its own paint says it moves.
    moving =
        moving || (current_.paint && (now - current_.since < kCrossFadeMs || current_.paint->moving(now)));
    if (moving) {
        step_->markChanged();
        update();
        if (!ticker_->isActive()) {
            ticker_->startSingleShot(kFrameMs);
        }
    } else if (unsettled_) {
        // Cleared before the signal, so a slot that changes the picture again leaves a new signal
        // owed.
        unsettled_ = false;
        Q_EMIT pictureSettled();
    }
}

void ChatBackgroundLayer::paintPicture(QPainter& painter, qint64 nowMs) {
    const QRectF box = rect();
    auto layer = [&](const Shown& shown, double weight) {
        if (!shown.paint || weight <= 0) {
            return;
        }
        painter.save();
        painter.setOpacity(std::clamp(opacity_, 0.0, 1.0) * weight);
        shown.paint->paint(painter, box, nowMs);
        painter.restore();
    };
    const bool crossing = previous_.paint != nullptr;
    // 125 ms into a cross-fade `in` is 0.25; at an opacity of 0.8 the old picture is drawn at 0.6
    // and the new one at 0.2.
    const double in = crossing ? std::clamp(double(nowMs - current_.since) / kCrossFadeMs, 0.0, 1.0) : 1.0;
    layer(previous_, 1.0 - in);
    layer(current_, in);
}

void ChatBackgroundLayer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const qint64 now = clock_.monotonicMs();
    step_->paint(painter, rect(), [this, now](QPainter& p) { paintPicture(p, now); });
    // Resizing and theme changes do not tick themselves; this call starts their frames or, if
    // nothing moves, tells that the picture has settled.
    if (ticker_ && !ticker_->isActive()) {
        tick();
    }
}

void ChatBackgroundLayer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    pictureChanged();
    // A wider window may need a larger decode of the same picture.
    if (url_ && current_.paint) {
        const double width = std::max(1, window() ? window()->width() : this->width());
        image_cache::ProviderPtr sized =
            AppImages::background(*url_, width, cosmetics::StepImage::ratioOf(this));
        // Replaced only when the new width leads to a different provider. The paint and its start
        // time stay, so resizing begins no cross-fade.
        if (!sized->sameAs(*current_.paint->provider())) {
            current_.paint->setProvider(std::move(sized));
        }
    }
}

void ChatBackgroundLayer::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && url_) {
        // The tint follows the theme's brightness.
        current_.paint = makePaint(*url_);
        current_.paint->start(nullptr, false);
        pictureChanged();
        update();
    }
}

}  // namespace zt
