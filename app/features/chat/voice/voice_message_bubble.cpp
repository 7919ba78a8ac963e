/*
 * Draws an audio clip as a small player and turns mouse and keyboard input into calls on a
 * playback shared by all bubbles. The bubble keeps no play state of its own: shown() derives it
 * afresh from the playback and the attachment, and painting, tooltips, cursor and input all read
 * that result. Input starts a detached coroutine on the playback, whose changed signal comes back
 * to changed(), which refreshes the spinner timer, the accessible name and the picture. The part
 * rectangles all derive from box(), so what is painted and what reacts to a click stay in step. A
 * strip class at the end binds a row's attachments to a set of such bubbles.
 */
#include "features/chat/voice/voice_message_bubble.h"

#include <QCache>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "core/theme/theme_scope.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/glyphs.h"
#include "features/chat/presentation/widgets/bubble_strip.h"
#include "features/chat/voice/voice_icons.h"
#include "features/chat/voice/voice_playback.h"
#include "features/chat/voice/voice_waveform.h"
#include "l10n/app_localizations.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"

namespace zt {

namespace {

// In a full box of 264 the waveform begins at 10 + 40 + 10 = 60 and ends at 254, so it is 194
// wide.
constexpr double kPadX = 10;
constexpr double kPadY = 8;
constexpr double kPlay = 40;
constexpr double kGap = 10;
constexpr double kWaveHeight = 28;
constexpr double kTimeHeight = 16;
constexpr double kShadowRoom = kBubbleShadowRoom;

// Sized in pixels because the text must fit the fixed 16-pixel time row. chipRect() measures with
// the same font the chip is painted in; the two must stay alike or the text won't fit its chip.
QFont smallFont(QFont f, QFont::Weight weight = QFont::Normal) {
    f.setPixelSize(12);
    f.setWeight(weight);
    return f;
}

// The bubble's box with its border and soft shadow, drawn once per size, colours and pixel ratio (a
// playing bubble repaints on every position change; the box never changes then).
QImage frameImage(const QSizeF& size, bool shadow, const ColorScheme& c, qreal radius, qreal ratio) {
    // One cache for all bubbles, holding at most 16 pictures at the default cost of 1 each; the
    // least recently used goes first.
    static QCache<QString, QImage> cache(16);
    // Themes may leave these colours unset; an invalid colour falls back to the plain surface here
    // and to black for the shadow.
    const QColor fill = c.surfaceContainerHighest.isValid() ? c.surfaceContainerHighest : c.surface;
    const QColor shade = c.shadow.isValid() ? c.shadow : QColor(Qt::black);
    // Every input that alters the picture must be part of the key. A new one used in the drawing
    // but left out here would bring back pictures made for other values.
    const QString key = QStringLiteral("%1x%2@%3/%4/%5/%6/%7/%8")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(ratio)
                            .arg(shadow)
                            .arg(fill.rgba())
                            .arg(c.outlineVariant.rgba())
                            .arg(shade.rgba())
                            .arg(radius);
    if (const QImage* hit = cache.object(key))
        return *hit;
    // The extra height is there with or without a shadow, so the box lies at the same place in
    // both cases. The minimum of 1×1 keeps the image valid for painting when the widget has no
    // size yet.
    const QSizeF whole(size.width(), size.height() + kShadowRoom);
    auto* image =
        new QImage((whole * ratio).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image->setDevicePixelRatio(ratio);
    image->fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is copied and handed to the cache.
        QPainter p(image);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the 1-pixel border line exactly on pixels: a width of 264 is
        // stroked from 0.5 to 263.5.
        const QRectF b = QRectF(QPointF(0, 0), size).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal r = std::min<qreal>(radius, b.height() / 2);
        if (shadow)
            paintBubbleShadow(p, b, r, shade);
        p.setBrush(fill);
        p.setPen(QPen(c.outlineVariant, 1));
        p.drawRoundedRect(b, r, r);
    }
    // Copied before the insert, because the cache takes ownership and may delete the object at any
    // later insert. The copy shares its pixels, so it costs little.
    const QImage out = *image;
    cache.insert(key, image);
    return out;
}

}  // namespace

// Null arguments fall back to the process-wide playback and the default clock. Both are kept as
// references, so whatever is passed in must outlive the bubble.
VoiceMessageBubble::VoiceMessageBubble(QWidget* parent, VoicePlayback* playback, async::Clock* clock)
    : QWidget(parent),
      playback_(playback ? *playback : VoicePlayback::instance()),
      clock_(clock ? *clock : async::defaultClock()) {
    // Without tracking, moves would arrive only while a button is held, and the cursor couldn't
    // change on hover.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    // Every bubble hears every change of the shared playback, also when another clip is concerned;
    // that is how a bubble learns that it is no longer the current one.
    QObject::connect(&playback_, &VoicePlayback::changed, this, &VoiceMessageBubble::changed);
    // The timer only asks for a repaint; the angle of the spinner comes from the clock in
    // paintEvent().
    spin_ = clock_.createTimer([this] { update(); });
}

VoiceMessageBubble::~VoiceMessageBubble() = default;

void VoiceMessageBubble::setClip(const Attachment& attachment, const QString& playbackId, bool shadow) {
    // The list binds its rows' bubbles at every layout: the same clip again changes nothing (a repaint
    // here would paint the rows under the bubble, which lay the list out and bind again).
    if (playbackId == id_ && shadow == shadow_ && attachment == attachment_)
        return;
    attachment_ = attachment;
    id_ = playbackId;
    shadow_ = shadow;
    setObjectName(QStringLiteral("voice-bubble-") + playbackId);
    changed();
}

bool VoiceMessageBubble::playable() const {
    const QUrl url(attachment_.url, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QStringLiteral("http") || scheme == QStringLiteral("https"));
}

// The playback's state counts only while this clip is the current one; otherwise just the length
// stored in the attachment remains.
VoiceMessageBubble::Shown VoiceMessageBubble::shown() const {
    Shown s;
    s.current = playback_.isCurrent(id_);
    std::optional<std::chrono::milliseconds> own;
    if (attachment_.durationMs)
        own = std::chrono::milliseconds(*attachment_.durationMs);
    if (s.current) {
        s.playing = playback_.playing();
        s.loading = playback_.loading();
        s.failed = playback_.failed();
        // The attachment's own length fills in until the player reports one, since starting a clip
        // clears the playback's duration.
        s.duration = playback_.duration() ? playback_.duration() : own;
        s.position = playback_.position();
    } else {
        s.duration = own;
    }
    // Comes after the playback's state and overrides it, so an unplayable address shows as failed
    // with no chip and no progress.
    if (!playable()) {
        s = Shown{};
        s.duration = own;
        s.failed = true;
    }
    // A zero length would divide by zero, so progress stays 0 then. The clamp covers a position
    // past the stated length.
    if (s.duration && s.duration->count() > 0)
        s.progress = std::clamp(double(s.position.count()) / double(s.duration->count()), 0.0, 1.0);
    if (!s.duration)
        s.time = QStringLiteral("-:--");
    else
        s.time = formatVoiceDuration(s.position.count() > 0 ? s.position : *s.duration);
    s.speedChip = s.current && !s.failed;
    return s;
}

QSize VoiceMessageBubble::sizeHint() const {
    return {kMaxWidth, kHeight + int(kShadowRoom)};
}

// A widget larger than the limits doesn't enlarge the box, which stays at the top left; a smaller
// one shrinks it.
QRectF VoiceMessageBubble::box() const {
    return {0, 0, std::min<double>(width(), kMaxWidth), std::min<double>(height(), kHeight)};
}

// Centred vertically: in a box 62 high the button runs from y = 11 to 51.
QRectF VoiceMessageBubble::playRect() const {
    const QRectF b = box();
    return {b.left() + kPadX, b.center().y() - kPlay / 2, kPlay, kPlay};
}

// The waveform, a gap of 2 and the time row are centred as one block: (62 - 46) / 2 puts the top
// at 8. In a very narrow widget the width stops at 0 instead of turning negative.
QRectF VoiceMessageBubble::waveRect() const {
    const QRectF b = box();
    const double left = playRect().right() + kGap;
    const double top = b.top() + (b.height() - (kWaveHeight + 2 + kTimeHeight)) / 2;
    return {left, top, std::max(0.0, b.right() - kPadX - left), kWaveHeight};
}

// Right-aligned under the waveform with 6 pixels on each side of the text. The width follows the
// current speed text, so the clickable area changes along with it.
QRectF VoiceMessageBubble::chipRect() const {
    const QRectF w = waveRect();
    const QString text = voiceSpeedText(playback_.speed());
    const double textWidth = QFontMetricsF(smallFont(font(), QFont::DemiBold)).horizontalAdvance(text);
    const double chipWidth = textWidth + 12;
    return {w.right() - chipWidth, w.bottom() + 2, chipWidth, kTimeHeight};
}

// Names the action a press would do, not the present state, and gives the full length instead of
// the position, so the text doesn't change with every tick.
QString VoiceMessageBubble::accessibleText() const {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    const Shown s = shown();
    QString text = (s.playing ? l10n.voicePause() : l10n.voicePlay()) + QStringLiteral(", ") + l10n.dmAudio();
    if (s.duration)
        text += QStringLiteral(", ") + formatVoiceDuration(*s.duration);
    return text;
}

void VoiceMessageBubble::changed() {
    const Shown s = shown();
    // Position changes come often; starting the timer only when it is idle keeps them from
    // beginning its interval again each time.
    if (s.loading && !spin_->isActive())
        spin_->startRepeating(50);
    else if (!s.loading)
        spin_->cancel();
    setAccessibleName(accessibleText());
    update();
}

void VoiceMessageBubble::paintEvent(QPaintEvent*) {
    const auto theme = ThemeScope::of(this);
    const ColorScheme& c = theme->scheme;
    const ZtTokens tokens = zt(this);
    const Shown s = shown();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    // The ratio comes from the device painted on, so rendering into an image of another ratio gets
    // its own sharp frame.
    p.drawImage(QPointF(0, 0), frameImage(box().size(), shadow_, c, tokens.borderRadius(24),
                                          p.device() ? p.device()->devicePixelRatioF() : 1.0));

    const QRectF play = playRect();
    if (s.failed) {
        paintGlyph(p, Glyph::errorOutline, play.adjusted(8, 8, -8, -8), c.error);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(c.primary);
        p.drawEllipse(play);
        if (s.loading) {
            // One turn per second: 250 ms into a second gives 90 degrees. Qt counts arcs in
            // sixteenths of a degree, with negative angles running clockwise, and the arc spans
            // three quarters of the circle.
            const double turn = double(clock_.monotonicMs() % 1000) / 1000.0 * 360.0;
            p.setPen(QPen(c.onPrimary, 2.5, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            p.drawArc(play.adjusted(12, 12, -12, -12), int(-turn * 16), 270 * 16);
        } else if (s.playing) {
            paintVoiceIcon(p, VoiceIcon::pause, play.adjusted(7, 7, -7, -7), c.onPrimary);
        } else {
            paintGlyph(p, Glyph::play, play.adjusted(7, 7, -7, -7), c.onPrimary);
        }
    }

    QColor idle = c.onSurfaceVariant;
    idle.setAlphaF(0.35f);
    // A missing and an empty waveform are treated alike: 64 low, equal bars, so there is still
    // something to seek on.
    const QList<int> bars = attachment_.waveform && !attachment_.waveform->isEmpty()
                                ? *attachment_.waveform
                                : QList<int>(64, kFlatLevel);
    paintVoiceWaveform(p, waveRect(), {bars, idle, c.primary, s.progress, false});

    const QRectF w = waveRect();
    const QRectF timeRow(w.left(), w.bottom() + 2, w.width(), kTimeHeight);
    p.setFont(smallFont(font()));
    p.setPen(c.onSurfaceVariant);
    p.drawText(timeRow, Qt::AlignLeft | Qt::AlignVCenter, s.time);
    if (s.speedChip) {
        const QRectF chip = chipRect();
        p.setPen(Qt::NoPen);
        p.setBrush(c.secondaryContainer);
        const qreal cr = std::min<qreal>(tokens.borderRadius(10), chip.height() / 2);
        p.drawRoundedRect(chip, cr, cr);
        p.setFont(smallFont(font(), QFont::DemiBold));
        p.setPen(c.onSecondaryContainer);
        p.drawText(chip, Qt::AlignCenter, voiceSpeedText(playback_.speed()));
    }
}

// Does nothing without a known, non-zero length, as a fraction of it would have no meaning. In a
// full box x = 157 gives (157 - 60) / 194 = 0.5. Values outside 0 to 1, from a drag past either
// end, are clamped by VoicePlayback::seek().
void VoiceMessageBubble::seekTo(double x) {
    const Shown s = shown();
    if (!playable() || !s.duration || s.duration->count() == 0)
        return;
    const QRectF w = waveRect();
    const double fraction = w.width() > 0 ? (x - w.left()) / w.width() : 0;
    async::detach(playback_.seek(id_, attachment_.url, *s.duration, fraction), QStringLiteral("VoiceBubble"));
}

void VoiceMessageBubble::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPointF at = event->position();
    const Shown s = shown();
    if (playRect().contains(at)) {
        if (!s.failed)
            async::detach(playback_.toggle(id_, attachment_.url), QStringLiteral("VoiceBubble"));
    } else if (s.speedChip && chipRect().contains(at)) {
        async::detach(playback_.cycleSpeed(), QStringLiteral("VoiceBubble"));
    } else if (waveRect().contains(at)) {
        // The press only arms the drag; the seek follows on the next move or on release.
        dragging_ = true;
    }
    event->accept();
}

void VoiceMessageBubble::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    // Not limited to the waveform's area: once begun, a drag goes on seeking wherever the pointer
    // is.
    if (dragging_)
        seekTo(at.x());
    updateCursor(at);
}

void VoiceMessageBubble::mouseReleaseEvent(QMouseEvent* event) {
    // Only the left button ends a drag, so releasing another one meanwhile leaves it going.
    if (dragging_ && event->button() == Qt::LeftButton) {
        dragging_ = false;
        // A tap ends where it began; a drag already sought on every move and ends at its last place.
        seekTo(event->position().x());
    }
    event->accept();
}

void VoiceMessageBubble::keyPressEvent(QKeyEvent* event) {
    // The play button for the keyboard: Space or Enter toggles, like a click on it.
    if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !shown().failed) {
        async::detach(playback_.toggle(id_, attachment_.url), QStringLiteral("VoiceBubble"));
        return;
    }
    // Other keys, and the toggle keys on a failed clip, go to the base class, so a parent can
    // still handle them.
    QWidget::keyPressEvent(event);
}

void VoiceMessageBubble::leaveEvent(QEvent* event) {
    unsetCursor();
    QWidget::leaveEvent(event);
}

// Must follow the conditions of mousePressEvent() and seekTo(), so that the hand appears only
// where a click does something.
void VoiceMessageBubble::updateCursor(QPointF at) {
    const Shown s = shown();
    const bool onPlay = playRect().contains(at) && !s.failed;
    const bool onChip = s.speedChip && chipRect().contains(at);
    const bool onWave = waveRect().contains(at) && playable() && s.duration && s.duration->count() > 0;
    if (onPlay || onChip || onWave)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

// The parts are painted and not widgets of their own, so the tip is chosen here by position. Over
// the rest of the bubble an open tip is hidden.
bool VoiceMessageBubble::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const AppLocalizations& l10n = AppLocalizations::of(this);
        const Shown s = shown();
        QString tip;
        if (playRect().contains(help->pos()))
            tip = s.failed ? l10n.voicePlaybackFailed() : (s.playing ? l10n.voicePause() : l10n.voicePlay());
        else if (s.speedChip && chipRect().contains(help->pos()))
            tip = l10n.voiceSpeed();
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QWidget::event(event);
}

// --- the strip of a row ----------------------------------------------------------------------------

VoiceBubbleStrip::VoiceBubbleStrip(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("voice-bubbles"));
    // Lets the row behind show through between the bubbles.
    setAttribute(Qt::WA_TranslucentBackground);
}

void VoiceBubbleStrip::bind(const QString& messageId, const QList<Attachment>& attachments,
                            const QList<QRectF>& boxes, bool shadow) {
    bindBubbles(bubbles_, this, messageId, attachments, boxes, shadow);
}

}  // namespace zt
