/*
 * Builds the full-screen video view and pushes it as a route that the caller can await. State
 * flows one way: the player's changed signal, a scrubber drag and its release all end in
 * changed(), which takes a snapshot from shown(), sets the child widgets from it and lays them out
 * through place(). User actions go the other way, as detached toggle and seek tasks on the player.
 * The one piece of state kept here is drag_, which overrides the player's position while the
 * handle is being moved.
 */
#include "features/chat/video/video_full_screen.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QSlider>
#include <cmath>

#include "core/navigation/navigator.h"
#include "core/navigation/overlays.h"
#include "core/navigation/route.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/progress_spinner.h"
#include "features/chat/video/video_icons.h"
#include "features/chat/video/video_message_bubble.h"
#include "features/chat/video/video_playback.h"
#include "features/chat/voice/voice_waveform.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;
using std::chrono::milliseconds;

namespace {

constexpr int kBar = 56;      // the close row and the control row
// One step is a thousandth of the clip: value 250 stands for 0.25, and on a 60-second clip a step
// is 60 ms.
constexpr int kScale = 1000;  // the scrubber's steps

}  // namespace

// A null player selects the shared instance. The player is held by reference, so it must outlive
// the view. Without a textsFrom widget the parent supplies the texts.
VideoFullScreen::VideoFullScreen(QString clipId, Attachment attachment, VideoPlayback* playback,
                                 QWidget* parent, const QWidget* textsFrom)
    : QWidget(parent),
      playback_(playback ? *playback : VideoPlayback::instance()),
      id_(std::move(clipId)),
      attachment_(std::move(attachment)),
      textsFrom_(textsFrom ? textsFrom : parent) {
    setObjectName(u"video-full-screen"_s);
    setFocusPolicy(Qt::StrongFocus);
    close_ = new VideoControlButton(
        [](QPainter& p, const QRectF& r, bool hovered) {
            if (hovered) {
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(255, 255, 255, 40));
                p.drawEllipse(r);
            }
            // The 44-pixel button less 10 on each side leaves a 24-pixel box, so the icon's
            // 24-unit grid maps one to one.
            paintVideoIcon(p, VideoIcon::close, r.adjusted(10, 10, -10, -10), Qt::white);
        },
        this);
    close_->setObjectName(u"video-full-screen-close"_s);
    followToolTip(close_, &AppLocalizations::close);
    followAccessibleName(close_, &AppLocalizations::close);
    close_->resize(44, 44);
    connect(close_, &QAbstractButton::clicked, this, [this] { closeRoute(this); });

    picture_ = new VideoPictureView(playback_, false, this);
    spinner_ = new ProgressSpinner(36, 3, QColor(Qt::white), this);
    failure_ = new QLabel(this);
    followText(failure_, &AppLocalizations::videoPlaybackFailed);
    failure_->setAlignment(Qt::AlignCenter);
    failure_->setStyleSheet(u"color: white;"_s);

    play_ = new VideoControlButton({}, this);
    play_->setObjectName(u"video-full-screen-play"_s);
    play_->resize(44, 44);
    connect(play_, &QAbstractButton::clicked, this,
            [this] { async::detach(playback_.toggle(id_, attachment_.url), u"VideoFullScreenPlay"_s); });
    position_ = new QLabel(this);
    total_ = new QLabel(this);
    for (QLabel* l : {position_, total_}) {
        l->setStyleSheet(u"color: white;"_s);
        l->setAlignment(Qt::AlignCenter);
    }
    scrubber_ = new QSlider(Qt::Horizontal, this);
    scrubber_->setObjectName(u"video-full-screen-scrubber"_s);
    scrubber_->setRange(0, kScale);
    scrubber_->setStyleSheet(
        u"QSlider::groove:horizontal { height: 4px; background: rgba(255,255,255,60); border-radius: 2px; }"
        "QSlider::sub-page:horizontal { background: white; border-radius: 2px; }"
        "QSlider::handle:horizontal { background: white; width: 14px; margin: -5px 0; border-radius: 7px; }"_s);
    // Qt emits sliderMoved only while the handle is held, so the position updates made by
    // changed() never arrive here. Moving the handle previews the time and does not seek yet.
    connect(scrubber_, &QSlider::sliderMoved, this, [this](int value) {
        drag_ = double(value) / kScale;
        changed();
    });
    connect(scrubber_, &QSlider::sliderReleased, this, [this] {
        // A press and release without a move leaves drag_ empty, so the slider's own value is
        // used. On a 60000 ms clip a release at 0.25 seeks to 15000 ms. drag_ has to be cleared
        // before changed() runs, or the view would stay at the dragged place instead of following
        // the player.
        const double at = drag_.value_or(double(scrubber_->value()) / kScale);
        drag_.reset();
        const qint64 total = shown().totalMs;
        async::detach(playback_.seek(milliseconds(std::llround(total * at))), u"VideoFullScreenSeek"_s);
        changed();
    });
    connect(&playback_, &VideoPlayback::changed, this, &VideoFullScreen::changed);
    changed();
}

// When the player holds another clip, the flags are false and the times zero. ready and failed
// exclude each other; with both false changed() shows the spinner.
VideoFullScreen::Shown VideoFullScreen::shown() const {
    Shown s;
    s.current = playback_.isCurrent(id_);
    s.failed = s.current && playback_.failed();
    s.ready = s.current && playback_.initialized() && !playback_.failed();
    s.totalMs = s.current ? playback_.duration().count() : 0;
    const qint64 position = s.current ? playback_.position().count() : 0;
    if (drag_) {
        s.scrubber = *drag_;
        s.shownMs = std::llround(s.totalMs * *drag_);
    } else {
        // A length still unknown gives 0 instead of a division by zero, and the clamp holds a
        // position slightly past the end at 1.0.
        s.scrubber = s.totalMs < 1 ? 0.0 : std::clamp(double(position) / s.totalMs, 0.0, 1.0);
        s.shownMs = position;
    }
    return s;
}

// Without a parent the view is in no widget tree that could supply texts, so the opener is asked.
// textsFrom_ turns null if the opener is destroyed, and the view then asks for itself.
const AppLocalizations& VideoFullScreen::texts() const {
    return AppLocalizations::of(parentWidget() || !textsFrom_ ? static_cast<const QWidget*>(this)
                                                              : textsFrom_.data());
}

void VideoFullScreen::changed() {
    const Shown s = shown();
    const AppLocalizations& l10n = texts();
    failure_->setVisible(s.failed);
    spinner_->setVisible(!s.failed && !s.ready);
    picture_->setVisible(!s.failed && s.ready);
    const bool playing = s.current && playback_.playing();
    play_->setEnabled(s.ready);
    play_->setToolTip(playing ? l10n.voicePause() : l10n.voicePlay());
    play_->setAccessibleName(play_->toolTip());
    const bool enabled = s.ready;
    // The painter captures the two flags by value, so it has to be replaced whenever they change.
    play_->setPainter([playing, enabled](QPainter& p, const QRectF& r, bool) {
        const QColor white = enabled ? QColor(Qt::white) : QColor(255, 255, 255, 97);
        const QRectF icon = r.adjusted(6, 6, -6, -6);
        if (playing) {
            paintVideoIcon(p, VideoIcon::pause, icon, white);
        } else {
            paintGlyph(p, Glyph::play, icon, white);
        }
    });
    scrubber_->setEnabled(s.ready && s.totalMs > 0);
    // While the handle is held its value belongs to the user; writing the player's position would
    // pull it from under the pointer.
    if (!scrubber_->isSliderDown()) {
        const QSignalBlocker quiet(scrubber_);
        scrubber_->setValue(int(std::lround(s.scrubber * kScale)));
    }
    position_->setText(formatVoiceDuration(milliseconds(s.shownMs)));
    total_->setText(formatVoiceDuration(milliseconds(s.totalMs)));
    // The layout depends on what was just set: the label widths follow their texts, and the
    // picture's shape follows the frame size the player reports.
    place();
    update();
}

void VideoFullScreen::place() {
    const int w = width();
    const int h = height();
    close_->move(w - close_->width() - 6, (kBar - close_->height()) / 2);
    // The picture gets what is left between the top and bottom rows; a window lower than 112
    // pixels leaves a height of 0, not a negative one.
    const QRect area(0, kBar, w, std::max(0, h - 2 * kBar));
    const QSize size = playback_.size();
    const double ratio =
        size.width() > 0 && size.height() > 0 ? double(size.width()) / size.height() : 16.0 / 9.0;
    // Fits by width first, then by height if that is too tall. In a 1000x700 window the area is
    // 1000x588: a 16:9 clip becomes 1000x562, while a 1080x1920 clip would be 1777 high and
    // becomes 330x588.
    QSize fitted(area.width(), int(area.width() / ratio));
    if (fitted.height() > area.height()) {
        fitted = QSize(int(area.height() * ratio), area.height());
    }
    picture_->setGeometry(QRect(
        QPoint(area.center().x() - fitted.width() / 2, area.center().y() - fitted.height() / 2), fitted));
    spinner_->move(area.center() - QPoint(spinner_->width() / 2, spinner_->height() / 2));
    failure_->setGeometry(area);
    const int row = h - kBar;
    play_->move(8, row + (kBar - play_->height()) / 2);
    // Both labels take the width of the wider text, so the scrubber is inset by the same label
    // width on both sides.
    const int labelWidth = std::max(position_->sizeHint().width(), total_->sizeHint().width()) + 12;
    // QRect::right() is the last pixel inside, so adding 4 leaves a gap of 3.
    position_->setGeometry(play_->geometry().right() + 4, row, labelWidth, kBar);
    total_->setGeometry(w - 12 - labelWidth, row, labelWidth, kBar);
    scrubber_->setGeometry(position_->geometry().right() + 4, row + (kBar - 24) / 2,
                           std::max(0, total_->x() - 4 - position_->geometry().right() - 4), 24);
}

void VideoFullScreen::resizeEvent(QResizeEvent*) {
    place();
}

void VideoFullScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
}

void VideoFullScreen::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        closeRoute(this);
        return;
    }
    QWidget::keyPressEvent(event);
}

// Returns at once, with nothing shown, when the context is null or has no navigator.
QCoro::Task<void> showVideoFullScreen(QWidget* context, QString clipId, Attachment attachment) {
    Navigator* navigator = context ? Navigator::of(context) : nullptr;
    if (!navigator) {
        co_return;
    }
    const auto theme = ThemeScope::of(context);
    // The route calls the builder by itself, so the opener is held through a guarded pointer and
    // the theme is taken beforehand.
    const QPointer<QWidget> from(context);
    auto route = std::make_unique<OverlayRoute>(
        RouteSettings{u"video-full-screen"_s, {}},
        [clipId, attachment, theme, from] {
            auto* view = new VideoFullScreen(clipId, attachment, nullptr, nullptr, from.data());
            ThemeScope::installFrom(view, from.data(), theme);
            // Escape reaches keyPressEvent() only when the view or one of its children has the
            // focus.
            view->setFocus();
            return view;
        },
        0, 0);
    async::SharedResult<QVariant> closed = navigator->push(std::move(route));
    co_await closed;
}

}  // namespace zt
