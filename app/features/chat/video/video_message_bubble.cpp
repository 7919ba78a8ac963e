/*
 * Draws a video attachment in a message row out of stacked child widgets and turns taps into calls
 * on the player. setClip() binds a bubble to a clip; after that the player's changed signal runs
 * changed(), which reads a snapshot from shown() and sets the children's visibility, names and
 * painters. Bubbles on one player hear the same signal and compare their own id with the current
 * clip, so a bubble whose clip is no longer current falls back to its poster and play button.
 * place() does the geometry after a resize, a new clip or a changed corner radius.
 */
#include "features/chat/video/video_message_bubble.h"

#include <QDesktopServices>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include "core/errors/app_exception.h"
#include "core/images/app_images.h"
#include "core/images/instant_image.h"
#include "core/theme/theme_scope.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/progress_spinner.h"
#include "features/chat/presentation/widgets/bubble_strip.h"
#include "features/chat/video/video_full_screen.h"
#include "features/chat/video/video_icons.h"
#include "features/chat/video/video_playback.h"
#include "features/chat/voice/voice_waveform.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"

Q_LOGGING_CATEGORY(lcVideoBubble, "zt.chat.video.bubble")

namespace zt {

using namespace Qt::Literals::StringLiterals;
using std::chrono::milliseconds;

namespace {

constexpr int kCircle = 56;

QColor translucent(QColor c, double alpha) {
    c.setAlphaF(float(alpha));
    return c;
}

// The small text on a dark translucent rounded background.
class LengthChip final : public QWidget {
public:
    // Ignoring the mouse lets a tap on the chip reach the bubble below, which pauses or resumes.
    explicit LengthChip(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    // The chip sizes itself to its text, with 6 pixels on each side. The font has to be set before
    // the text is measured, and the caller has to position the chip again afterwards because its
    // size may have changed.
    void setText(const QString& text) {
        text_ = text;
        QFont f = font();
        f.setPixelSize(12);
        f.setWeight(QFont::DemiBold);
        setFont(f);
        resize(fontMetrics().horizontalAdvance(text_) + 12, 20);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 140));
        p.drawRoundedRect(QRectF(rect()), 6, 6);
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    QString text_;
};

// A theme may leave the container colour unset, which makes it invalid; the plain surface colour
// then stands in.
QColor backgroundOf(const ColorScheme& c) {
    return c.surfaceContainerHighest.isValid() ? c.surfaceContainerHighest : c.surface;
}

// The bubble's corners: the theme's radius for 12.
qreal cornerOf(const QWidget* bubble) {
    return zt(bubble).borderRadius(12);
}

// The 40-pixel movie outline on the background colour: no poster to show.
class NoPoster final : public QWidget {
public:
    explicit NoPoster(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The local shared pointer keeps the theme alive for as long as the scheme reference below
        // is used.
        const std::shared_ptr<const ToolkitTheme> heldTheme = ThemeScope::of(this);
        const ColorScheme& c = heldTheme->scheme;
        const qreal r = cornerOf(this);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), r, r);
        p.fillPath(box, backgroundOf(c));
        const QRectF icon(width() / 2.0 - 20, height() / 2.0 - 20, 40, 40);
        paintVideoIcon(p, VideoIcon::movie, icon,
                       c.onSurfaceVariant.isValid() ? c.onSurfaceVariant : c.onSurface);
    }
};

}  // namespace

// --- the picture ---------------------------------------------------------------------------------

VideoPictureView::VideoPictureView(VideoPlayback& playback, bool cover, QWidget* parent)
    : QWidget(parent), playback_(playback), cover_(cover) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // New frames arrive on their own signal and only repaint this widget, so the bubble's
    // changed() need not run for each of them. qOverload picks the update() without arguments.
    connect(&playback_, &VideoPlayback::frameChanged, this, qOverload<>(&QWidget::update));
}

void VideoPictureView::paintEvent(QPaintEvent*) {
    // Without a frame nothing is painted, and whatever lies below the view stays visible.
    const QImage frame = playback_.frame();
    if (frame.isNull()) {
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Qt does not clip a child to its parent's rounded shape, so the picture has to cut its own
    // corners.
    if (radius_ > 0) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), radius_, radius_);
        p.setClipPath(clip);
    }
    const FittedPicture fitted = fitPicture(QSizeF(frame.size()), QRectF(rect()),
                                            cover_ ? ImageFit::cover : ImageFit::contain, Qt::AlignCenter);
    p.drawImage(fitted.target, frame, fitted.source);
}

// --- small controls ------------------------------------------------------------------------------

VideoControlButton::VideoControlButton(Painter paint, QWidget* parent)
    : QAbstractButton(parent), paint_(std::move(paint)) {
    setCursor(Qt::PointingHandCursor);
}

// Painters capture their state by value; the owner passes a new one when that state changes, and
// the repaint makes it visible.
void VideoControlButton::setPainter(Painter paint) {
    paint_ = std::move(paint);
    update();
}

void VideoControlButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // An empty painter is allowed: the play buttons are created without one and get theirs from
    // their owner's changed().
    if (paint_) {
        paint_(p, QRectF(rect()), hovered_);
    }
}

void VideoControlButton::enterEvent(QEnterEvent* event) {
    // The hover flag is handed to the painter, so a change needs an explicit repaint to show.
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void VideoControlButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// --- the bubble ----------------------------------------------------------------------------------

std::function<bool(const QUrl&)>& VideoMessageBubble::externalOpener() {
    // Returned by reference to one static object: a function assigned here serves all bubbles
    // until another is assigned.
    static std::function<bool(const QUrl&)> open = [](const QUrl& url) {
        return QDesktopServices::openUrl(url);
    };
    return open;
}

// A missing or non-positive size counts as 16:9, which also avoids a division by zero. 1920x1080
// gives 240x135. 1080x1920 would be about 427 high, so it becomes 180x320. 500x3000 would be 53
// wide at that height and is widened to 120x320, which no longer has the video's shape.
QSizeF VideoMessageBubble::sizeFor(std::optional<int> width, std::optional<int> height) {
    const double ratio =
        width && height && *width >= 1 && *height >= 1 ? double(*width) / *height : 16.0 / 9.0;
    const double h = 240 / ratio;
    if (h > 320) {
        return {std::max(120.0, 320 * ratio), 320};
    }
    return {240, h};
}

VideoMessageBubble::VideoMessageBubble(QWidget* parent, VideoPlayback* playback)
    : QWidget(parent), playback_(playback ? *playback : VideoPlayback::instance()) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Siblings stack in the order they are created: the background first, then the picture, then
    // the controls. setClip() later slips the poster in below the picture.
    noPoster_ = new NoPoster(this);
    picture_ = new VideoPictureView(playback_, true, this);
    centre_ = new VideoControlButton({}, this);
    centre_->resize(kCircle, kCircle);
    // The ring stands on the primary circle: it takes the on-primary colour (set with the state).
    spinner_ = new ProgressSpinner(24, 2.5, std::nullopt, centre_);
    // The ring covers the middle of the button; without this it would take the clicks meant for
    // the button.
    spinner_->setAttribute(Qt::WA_TransparentForMouseEvents);
    spinner_->setGeometry((kCircle - 24) / 2, (kCircle - 24) / 2, 24, 24);
    length_ = new LengthChip(this);
    const auto chip = [](VideoIcon icon) {
        // The returned painter copies the icon, since it is called long after this constructor has
        // ended.
        return [icon](QPainter& p, const QRectF& r, bool hovered) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, hovered ? 170 : 130));
            p.drawRoundedRect(r, 8, 8);
            paintVideoIcon(p, icon, r.adjusted(6, 6, -6, -6), Qt::white);
        };
    };
    mute_ = new VideoControlButton(chip(VideoIcon::soundOn), this);
    full_ = new VideoControlButton(chip(VideoIcon::fullScreen), this);
    mute_->resize(30, 30);
    full_->resize(30, 30);
    const QPointer<VideoMessageBubble> self(this);
    connect(centre_, &QAbstractButton::clicked, this, [self] {
        if (!self) {
            return;
        }
        // The state is read at the moment of the click, so one connection serves all cases: a
        // failed clip goes to the system's player, a loading one ignores the tap, and otherwise
        // the clip is toggled.
        if (self->shown().failed) {
            async::detach(self->openInSystemPlayer(), u"VideoOpenOutside"_s);
        } else if (!self->shown().loading) {
            async::detach(self->tapPlay(), u"VideoPlay"_s);
        }
    });
    connect(mute_, &QAbstractButton::clicked, this, [self] {
        if (self) {
            async::detach(self->playback_.setMuted(!self->playback_.muted()), u"VideoMute"_s);
        }
    });
    connect(full_, &QAbstractButton::clicked, this, [self] {
        if (self) {
            async::detach(self->openFullScreen(), u"VideoFullScreen"_s);
        }
    });
    connect(&playback_, &VideoPlayback::changed, this, &VideoMessageBubble::changed);
}

VideoMessageBubble::~VideoMessageBubble() = default;

QSize VideoMessageBubble::sizeHint() const {
    return sizeFor(attachment_.width, attachment_.height).toSize() +
           QSize(0, shadow_ ? int(kBubbleShadowRoom) : 0);
}

void VideoMessageBubble::setClip(const Attachment& attachment, const QString& clipId, bool shadow) {
    // The list binds its rows' bubbles at every layout: the same clip again changes nothing (a repaint
    // here would paint the rows under the bubble, which lay the list out and bind again).
    if (clipId == id_ && shadow == shadow_ && attachment == attachment_)
        return;
    // Has to be worked out before attachment_ is overwritten. An unchanged thumbnail keeps its
    // loaded image when only the id, the shadow or other details differ.
    const bool samePoster = poster_ && attachment.thumbnailUrl == attachment_.thumbnailUrl;
    attachment_ = attachment;
    id_ = clipId;
    shadow_ = shadow;
    setObjectName(u"video-bubble-"_s + clipId);
    noPoster_->setObjectName(u"video-no-poster-"_s + clipId);
    length_->setObjectName(u"video-length-"_s + clipId);
    mute_->setObjectName(u"video-mute-"_s + clipId);
    full_->setObjectName(u"video-full-screen-"_s + clipId);
    followToolTip(full_, &AppLocalizations::videoFullScreen);
    followAccessibleName(full_, &AppLocalizations::videoFullScreen);
    if (!samePoster) {
        delete poster_;
        poster_ = nullptr;
        // A missing address and an empty one are treated alike: poster_ stays null and changed()
        // shows the movie outline.
        const QString thumb = attachment.thumbnailUrl.value_or(QString());
        if (!thumb.isEmpty()) {
            InstantImageOptions options;
            options.fit = ImageFit::cover;
            poster_ = new InstantImage(AppImages::attachment(thumb, 400), options, this);
            poster_->setAttribute(Qt::WA_TransparentForMouseEvents);
            const QPointer<VideoMessageBubble> self(this);
            // A failure can be reported after setClip() has returned, so changed() has to run
            // again to bring up the outline. The guarded pointer covers a bubble that is gone by
            // then.
            poster_->onError([self](const QString&) {
                if (self) {
                    self->changed();
                }
            });
            // A new child starts on top of its siblings and would hide the picture and the
            // controls.
            poster_->stackUnder(picture_);
        }
    }
    // place() comes first because a new poster has no geometry yet and changed() compares against
    // the radius that place() records.
    place();
    changed();
}

VideoMessageBubble::Shown VideoMessageBubble::shown() const {
    Shown s;
    // The empty id of a bubble that is not bound yet never counts as current.
    s.current = !id_.isEmpty() && playback_.isCurrent(id_);
    s.playing = s.current && playback_.playing();
    s.loading = s.current && (playback_.starting() || playback_.buffering());
    s.failed = s.current && playback_.failed();
    // Stays true during a pause, so the last frame remains visible under the play button.
    s.showing = s.current && playback_.initialized() && !s.failed;
    // The player's measured length wins over the one stated in the attachment. With neither,
    // duration stays empty.
    if (s.current && playback_.duration().count() > 0) {
        s.duration = playback_.duration();
    } else if (attachment_.durationMs) {
        s.duration = milliseconds(*attachment_.durationMs);
    }
    // Until playback has moved past zero the chip shows the whole length: a 42-second clip reads
    // 42 seconds, then the time played.
    if (s.current && playback_.position().count() > 0) {
        s.shownTime = playback_.position();
    } else {
        s.shownTime = s.duration;
    }
    return s;
}

QRect VideoMessageBubble::box() const {
    // With the shadow the widget is taller than the bubble by the shadow's room below it.
    return QRect(0, 0, width(), std::max(0, height() - (shadow_ ? int(kBubbleShadowRoom) : 0)));
}

// For a 240x135 box the centre button lands at (92, 39), the full-screen button at x 202 and the
// mute button at x 164. The radius is recorded so that changed() can tell when the theme has
// altered it.
void VideoMessageBubble::place() {
    const QRect all = box();
    const qreal r = cornerOf(this);
    placedRadius_ = r;
    noPoster_->setGeometry(all);
    if (poster_) {
        poster_->setGeometry(all);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(all), r, r);
        poster_->setClipPath(clip);
    }
    picture_->setGeometry(all);
    picture_->setCornerRadius(r);
    centre_->move((all.width() - kCircle) / 2, (all.height() - kCircle) / 2);
    length_->move(8, all.height() - 8 - length_->height());
    full_->move(all.width() - 8 - full_->width(), 8);
    mute_->move(full_->x() - 8 - mute_->width(), 8);
}

void VideoMessageBubble::resizeEvent(QResizeEvent*) {
    place();
}

// The branches are ordered by priority, since the flags can overlap: a failure hides the loading
// state, and loading hides playing, so a clip that buffers in mid-play shows the ring.
void VideoMessageBubble::changed() {
    const Shown s = shown();
    const AppLocalizations& l10n = AppLocalizations::of(this);
    noPoster_->setVisible(!poster_ || poster_->failed());
    picture_->setVisible(s.showing);
    // The colours are copied because the painters below keep them after this call, when the theme
    // may have been replaced.
    const QColor primary = ThemeScope::of(this)->scheme.primary;
    const QColor onPrimary = ThemeScope::of(this)->scheme.onPrimary;
    const QColor error = ThemeScope::of(this)->scheme.error;
    spinner_->setColor(onPrimary);
    spinner_->setVisible(s.loading && !s.failed);
    if (s.failed) {
        centre_->setObjectName(u"video-failed-"_s + id_);
        followToolTip(centre_, &AppLocalizations::videoOpenInPlayer);
        followAccessibleName(centre_, &AppLocalizations::videoOpenInPlayer);
        centre_->setPainter([primary, error](QPainter& p, const QRectF& r, bool) {
            p.setPen(Qt::NoPen);
            p.setBrush(translucent(primary, 0.9));
            p.drawEllipse(r);
            paintGlyph(p, Glyph::errorOutline, r.adjusted(14, 14, -14, -14), error);
        });
        centre_->show();
    } else if (s.loading) {
        centre_->setObjectName(u"video-loading-"_s + id_);
        centre_->setToolTip({});
        centre_->setPainter([primary](QPainter& p, const QRectF& r, bool) {
            p.setPen(Qt::NoPen);
            p.setBrush(translucent(primary, 0.9));
            p.drawEllipse(r);
        });
        centre_->show();
    } else if (s.playing) {
        // With the button hidden, a tap in the middle falls through to mouseReleaseEvent(), which
        // pauses the clip.
        centre_->hide();
    } else {
        centre_->setObjectName(u"video-play-"_s + id_);
        followToolTip(centre_, &AppLocalizations::voicePlay);
        QString description = l10n.dmVideo();
        if (s.duration) {
            description += u", "_s + formatVoiceDuration(*s.duration);
        }
        centre_->setAccessibleName(l10n.voicePlay() + u", "_s + description);
        centre_->setPainter([primary, onPrimary](QPainter& p, const QRectF& r, bool) {
            p.setPen(Qt::NoPen);
            p.setBrush(translucent(primary, 0.9));
            p.drawEllipse(r);
            paintGlyph(p, Glyph::play, r.adjusted(11, 11, -11, -11), onPrimary);
        });
        centre_->show();
    }
    if (s.shownTime) {
        static_cast<LengthChip*>(length_)->setText(formatVoiceDuration(*s.shownTime));
        // setText() has just resized the chip, so its distance from the bottom edge is worked out
        // anew.
        length_->move(8, box().height() - 8 - length_->height());
        length_->show();
    } else {
        length_->hide();
    }
    // Muting applies to the player and not to a clip, so the button appears just on the bubble
    // whose clip is current.
    const bool muteShown = s.current && !s.failed;
    mute_->setVisible(muteShown);
    if (muteShown) {
        const bool muted = playback_.muted();
        const QString label = muted ? l10n.videoUnmute() : l10n.videoMute();
        mute_->setToolTip(label);
        mute_->setAccessibleName(label);
        const VideoIcon icon = muted ? VideoIcon::soundOff : VideoIcon::soundOn;
        mute_->setPainter([icon](QPainter& p, const QRectF& r, bool hovered) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, hovered ? 170 : 130));
            p.drawRoundedRect(r, 8, 8);
            paintVideoIcon(p, icon, r.adjusted(6, 6, -6, -6), Qt::white);
        });
    }
    setCursor(s.showing ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // The corners follow the theme in effect.
    if (cornerOf(this) != placedRadius_) {
        place();
    }
    update();
}

void VideoMessageBubble::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const std::shared_ptr<const ToolkitTheme> heldTheme = ThemeScope::of(this);
    const ColorScheme& c = heldTheme->scheme;
    const qreal r = cornerOf(this);
    // Shadow and fill use box(), not the whole widget, so the shadow has its room below the
    // bubble.
    const QRectF bubble(box());
    if (shadow_) {
        paintBubbleShadow(p, bubble, r, c.shadow.isValid() ? c.shadow : QColor(Qt::black));
    }
    QPainterPath shape;
    shape.addRoundedRect(bubble, r, r);
    p.fillPath(shape, backgroundOf(c));
}

// Taps on the picture arrive here because the layers over the bubble ignore the mouse, while the
// buttons handle their own. The shadow's room below box() does not count as part of the bubble.
void VideoMessageBubble::mouseReleaseEvent(QMouseEvent* event) {
    // While the picture shows, a tap anywhere pauses or resumes.
    if (event->button() == Qt::LeftButton && shown().showing && box().contains(event->position().toPoint())) {
        async::detach(tapPlay(), u"VideoToggle"_s);
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

QCoro::Task<void> VideoMessageBubble::tapPlay() {
    co_await playback_.toggle(id_, attachment_.url);
}

QCoro::Task<void> VideoMessageBubble::openFullScreen() {
    const QPointer<VideoMessageBubble> self(this);
    // The id and attachment are copied because the row may bind this bubble to another clip, or
    // destroy it, while the player opens.
    const QString id = id_;
    const Attachment attachment = attachment_;
    QCoro::Task<void> opening = playback_.open(id, attachment.url);
    co_await std::move(opening);
    // Opening can take a while; if the bubble has been destroyed or hidden meanwhile, no
    // full-screen view appears.
    if (self && self->isVisible()) {
        co_await showVideoFullScreen(self, id, attachment);
    }
}

QCoro::Task<void> VideoMessageBubble::openInSystemPlayer() {
    const QUrl url(attachment_.url, QUrl::StrictMode);
    if (!url.isValid()) {
        co_return;
    }
    // Stays false when the address is refused, when the opener reports failure and when it throws,
    // so the three cases share the error message below.
    bool opened = false;
    // Only network videos are handed to the system: a message never opens a local file or program.
    if (isPlayableVideoUrl(attachment_.url)) {
        try {
            opened = externalOpener()(url);
        } catch (...) {
            const std::exception& error = caughtException();
            qCWarning(lcVideoBubble).noquote()
                << u"⚠️ Could not open the video: "_s + QString::fromUtf8(error.what());
        }
    }
    if (!opened && isVisible()) {
        showTopErrorSnackBar(this, AppLocalizations::of(this).videoPlaybackFailed());
    }
}

// --- the strip -----------------------------------------------------------------------------------

VideoBubbleStrip::VideoBubbleStrip(QWidget* parent) : QWidget(parent) {
    setObjectName(u"video-bubbles"_s);
    setAttribute(Qt::WA_TranslucentBackground);
}

// Runs again at each layout of the list, with bubbles_ as the working list that bubbles() hands
// out. Binding an unchanged clip ends at the first check in setClip(), which keeps repeated calls
// cheap.
void VideoBubbleStrip::bind(const QString& messageId, const QList<Attachment>& attachments,
                            const QList<QRectF>& boxes, bool shadow) {
    bindBubbles(bubbles_, this, messageId, attachments, boxes, shadow);
}

}  // namespace zt
