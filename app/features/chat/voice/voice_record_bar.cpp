/*
 * Drives one voice recording from capture to sending in a strip that swaps between a live face and
 * a review face. The phase decides what is shown: setPhase() stores it and refresh() redraws from
 * it, from the recorder and from the shared player. The buttons start stop(), send(), discard()
 * and preview() as detached coroutines, which check a guard after their awaits because the strip
 * may be destroyed meanwhile. stop() leaves its result in clip_, which review, preview and sending
 * then use. The recorder is not started here, so it has to be handed over already running.
 */
#include "features/chat/voice/voice_record_bar.h"

#include <QAccessible>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedLayout>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "core/theme/theme_scope.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "features/chat/voice/voice_icons.h"
#include "features/chat/voice/voice_playback.h"
#include "features/chat/voice/voice_waveform.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/async/guard.h"

namespace zt {

namespace {

// One count for the whole process, raised by each strip's constructor and lowered by its
// destructor. A count and not a flag, since a new strip may exist before the old one is gone.
int& captures() {
    static int count = 0;
    return count;
}

constexpr qint64 kDotHalfMs = 900;

// The recording dot: 10 × 10 in the error colour, its opacity running 0.35 → 1 → 0.35, 900 ms each way.
class RecordingDot final : public QWidget {
public:
    RecordingDot(async::Clock& clock, QWidget* parent) : QWidget(parent), clock_(clock) {
        setFixedSize(10, 10);
        since_ = clock.monotonicMs();
    }
    // The phase comes from the clock and not from counted frames, so late or dropped repaints do
    // not change the pace. At 450 ms f is 0.5 and the opacity 0.675; at 1350 ms, on the way down,
    // (1800 - 1350) / 900 gives the same.
    double opacityNow() const {
        const qint64 t = (clock_.monotonicMs() - since_) % (2 * kDotHalfMs);
        const double f = t < kDotHalfMs ? double(t) / kDotHalfMs : double(2 * kDotHalfMs - t) / kDotHalfMs;
        return 0.35 + 0.65 * f;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(opacityNow());
        p.setPen(Qt::NoPen);
        p.setBrush(ThemeScope::of(this)->scheme.error);
        p.drawEllipse(QRectF(rect()));
    }

private:
    async::Clock& clock_;
    qint64 since_ = 0;
};

class Panel final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        const auto theme = ThemeScope::of(this);
        QColor fill = theme->scheme.surfaceContainerHighest.isValid() ? theme->scheme.surfaceContainerHighest
                                                                      : theme->scheme.surface;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        // Half the height is the limit, which makes the ends half circles at most: a panel 44
        // pixels high gets a radius of 22 or less.
        const qreal r = std::min<qreal>(zt(this).borderRadius(24), height() / 2.0);
        p.drawRoundedRect(QRectF(rect()), r, r);
    }
};

// The key becomes the object name, which the style sheet in applyTheme() uses to select the send
// button.
QToolButton* iconButton(const QString& key, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(key);
    b->setAutoRaise(true);
    b->setIconSize(QSize(24, 24));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QFont figures(QFont f, int pixelSize, QFont::Weight weight) {
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

}  // namespace

int VoiceRecordBar::captureCount() {
    return captures();
}

void VoiceRecordBar::addCapture() {
    ++captures();
}

// Stops at zero, so one removal too many cannot make the count negative and hide the next capture.
void VoiceRecordBar::removeCapture() {
    captures() = std::max(0, captures() - 1);
}

// Takes over the recorder, which may be null, but only refers to the playback and the clock, so
// both must outlive the strip. Without hooks for them, the process-wide player and the default
// clock are used.
VoiceRecordBar::VoiceRecordBar(std::unique_ptr<VoiceRecorder> recorder, Hooks hooks, QWidget* parent)
    : QWidget(parent),
      recorder_(std::move(recorder)),
      hooks_(std::move(hooks)),
      playback_(hooks_.playback ? *hooks_.playback : VoicePlayback::instance()),
      clock_(hooks_.clock ? *hooks_.clock : async::defaultClock()) {
    setObjectName(QStringLiteral("voice-record-bar"));
    // A hint of 43.6 becomes 44; one of 32 is raised to 40, the height of the send button and of
    // the spinner.
    const int height = int(std::lround(hooks_.heightHint.value_or(44)));
    setFixedHeight(std::max(height, 40));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    discard_ = iconButton(QStringLiteral("voice-discard"), this);
    row->addWidget(discard_);

    panel_ = new Panel(this);
    // The order of adding matters: refresh() picks the live face as index 0 and the review face as
    // index 1.
    faces_ = new QStackedLayout(panel_);
    auto* live = new QWidget(panel_);
    auto* liveRow = new QHBoxLayout(live);
    liveRow->setContentsMargins(14, 0, 14, 0);
    liveRow->setSpacing(0);
    dot_ = new RecordingDot(clock_, live);
    liveRow->addWidget(dot_);
    liveRow->addSpacing(8);
    elapsed_ = new QLabel(live);
    elapsed_->setObjectName(QStringLiteral("voice-elapsed"));
    liveRow->addWidget(elapsed_);
    liveRow->addSpacing(10);
    liveWave_ = new VoiceWaveformView(live, 24);
    liveRow->addWidget(liveWave_, 1);
    faces_->addWidget(live);

    auto* review = new QWidget(panel_);
    auto* reviewRow = new QHBoxLayout(review);
    reviewRow->setContentsMargins(6, 0, 14, 0);
    reviewRow->setSpacing(0);
    previewPlay_ = iconButton(QStringLiteral("voice-preview-play"), review);
    previewPlay_->setIconSize(QSize(22, 22));
    reviewRow->addWidget(previewPlay_);
    reviewWave_ = new VoiceWaveformView(review, 24);
    reviewRow->addWidget(reviewWave_, 1);
    reviewRow->addSpacing(8);
    reviewTime_ = new QLabel(review);
    reviewTime_->setObjectName(QStringLiteral("voice-review-time"));
    reviewRow->addWidget(reviewTime_);
    faces_->addWidget(review);
    row->addWidget(panel_, 1);

    stop_ = iconButton(QStringLiteral("voice-stop"), this);
    row->addWidget(stop_);
    send_ = iconButton(QStringLiteral("voice-send"), this);
    send_->setIconSize(QSize(20, 20));
    send_->setFixedSize(40, 40);
    row->addWidget(send_);
    // Has the same fixed size as the send button and takes its place while sending, so the row
    // does not shift.
    spinner_ = new ProgressSpinner(24, 2.5, std::nullopt, this);
    spinner_->setFixedSize(40, 40);
    spinner_->hide();
    row->addWidget(spinner_);

    QObject::connect(discard_, &QToolButton::clicked, this,
                     [this] { async::detach(discard(), QStringLiteral("VoiceRecordBar")); });
    QObject::connect(stop_, &QToolButton::clicked, this,
                     [this] { async::detach(stop(), QStringLiteral("VoiceRecordBar")); });
    QObject::connect(send_, &QToolButton::clicked, this,
                     [this] { async::detach(send(), QStringLiteral("VoiceRecordBar")); });
    QObject::connect(previewPlay_, &QToolButton::clicked, this,
                     [this] { async::detach(preview(), QStringLiteral("VoiceRecordBar")); });

    // Start: one more capture, playback changes, the recorder's levels, the 200 ms tick.
    addCapture();
    // The connection is kept so that the destructor can cut it before it stops the player.
    playbackSubscription_ = QObject::connect(&playback_, &VoicePlayback::changed, this, [this] {
        refresh();
        checkPreviewFailure();
    });
    if (recorder_) {
        levelSubscription_ =
            QObject::connect(recorder_.get(), &VoiceRecorder::loudness, this, [this](int level) {
                levels_.append(level);
                refresh();
            });
    }
    tick_ = clock_.createTimer([this] { tick(); });
    tick_->startRepeating(kTickMs);
    // Repaints 20 times a second, 36 frames for each 1800 ms cycle, and skips the work while the
    // review face hides the dot.
    dotFrame_ = clock_.createTimer([this] {
        if (dot_->isVisible())
            dot_->update();
    });
    dotFrame_->startRepeating(50);
    applyTheme();
}

// Timers and connections go first: stopping the player may emit changed(), which must not reach
// refresh() while the strip is being taken down.
VoiceRecordBar::~VoiceRecordBar() {
    removeCapture();
    tick_.reset();
    dotFrame_.reset();
    QObject::disconnect(levelSubscription_);
    QObject::disconnect(playbackSubscription_);
    // The player is shared and would go on playing the preview after the strip is gone. A clip
    // started elsewhere has another id and is left alone.
    if (playback_.isCurrent(kPreviewId))
        async::detach(playback_.stop(), QStringLiteral("VoiceRecordBar"));
    if (!recorder_)
        return;
    // The recorder outlives the strip until its cancel and dispose are done.
    std::shared_ptr<VoiceRecorder> recorder(recorder_.release());
    // Only these two phases still need a cancel. In the discarding phase discard() has already
    // called it, and in review the recording has ended.
    const bool live = phase_ == Phase::recording || phase_ == Phase::stopping;
    // The lambda captures nothing and gets its values as parameters, because the coroutine keeps
    // its parameters alive across awaits, while captures would vanish with the temporary lambda.
    async::detach(
        [](std::shared_ptr<VoiceRecorder> r, bool cancelFirst) -> QCoro::Task<void> {
            if (cancelFirst)
                co_await r->cancel();
            co_await r->dispose();
        }(std::move(recorder), live),
        QStringLiteral("VoiceRecordBar"));
}

QSize VoiceRecordBar::sizeHint() const {
    return {480, height()};
}

void VoiceRecordBar::setPhase(Phase phase) {
    phase_ = phase;
    refresh();
}

// Several paths end here, among them failure, a recording too short, sending and discarding. The
// flag is set before the hook runs, so a nested call returns at once and the owner is told only
// once.
void VoiceRecordBar::close() {
    if (closed_)
        return;
    closed_ = true;
    if (hooks_.onClose)
        hooks_.onClose();
}

void VoiceRecordBar::tick() {
    if (!shown() || phase_ != Phase::recording || !recorder_)
        return;
    // Checked once per tick, so a recording can run over the limit by about one interval. stop()
    // leaves the recording phase before its first await, which keeps the next tick from showing
    // the message again.
    if (recorder_->elapsed().count() < kMaxRecordingUs) {
        refresh();
        return;
    }
    showTopInfoSnackBar(this, AppLocalizations::of(this).voiceMaxLengthReached());
    async::detach(stop(), QStringLiteral("VoiceRecordBar"));
}

// Outside the recording phase it returns the clip already held, if there is one. An empty result
// means that the recording failed or was too short, or that the strip has gone from view.
QCoro::Task<std::optional<VoiceClip>> VoiceRecordBar::stop() {
    if (phase_ != Phase::recording)
        co_return clip_;
    async::Guard guard(this);
    setPhase(Phase::stopping);
    std::optional<VoiceClip> clip;
    try {
        clip = co_await recorder_->stop();
    } catch (const VoiceRecorderException&) {
        if (guard && shown()) {
            showTopErrorSnackBar(this, AppLocalizations::of(this).voiceRecordingFailed());
            close();
        }
        co_return std::nullopt;
    }
    // Nobody is left to review or send the clip, so it is discarded here instead of being left
    // behind.
    if (!guard || !shown()) {
        if (clip)
            co_await clip->discard();
        co_return std::nullopt;
    }
    if (clip) {
        clip_ = clip;
        setPhase(Phase::review);
        co_return clip;
    }
    showTopInfoSnackBar(this, AppLocalizations::of(this).voiceTooShort());
    close();
    co_return std::nullopt;
}

// The clip is taken by value, so the coroutine has its own copy during the wait. On failure with
// the strip still shown, this reports, discards and closes, so callers only have to return.
QCoro::Task<bool> VoiceRecordBar::ready(VoiceClip clip) {
    async::Guard guard(this);
    const bool ok = co_await clip.waitUntilReady(clock_);
    if (ok)
        co_return true;
    if (guard && shown()) {
        showTopErrorSnackBar(this, AppLocalizations::of(this).voiceRecordingFailed());
        co_await clip.discard();
        if (guard)
            close();
    }
    co_return false;
}

// Works from both faces: while recording it first stops and sends the result in one go, otherwise
// it takes the reviewed clip. The flag blocks a second click during the waits that come before the
// sending phase is set.
QCoro::Task<void> VoiceRecordBar::send() {
    if (sendingGuard_)
        co_return;
    async::Guard guard(this);
    sendingGuard_ = true;
    // Lowers the flag on every way out, exceptions included, but only while the strip still
    // exists. The guard is declared earlier and so is destroyed later, which keeps the reference
    // valid here.
    struct Clear {
        async::Guard& guard;
        VoiceRecordBar* bar;
        ~Clear() {
            if (guard)
                bar->sendingGuard_ = false;
        }
    } clear{guard, this};

    std::optional<VoiceClip> clip;
    if (phase_ == Phase::recording) {
        clip = co_await stop();
        if (!guard)
            co_return;
    } else {
        clip = clip_;
    }
    if (!clip || !shown())
        co_return;
    const bool ok = co_await ready(*clip);
    if (!guard || !ok)
        co_return;
    if (playback_.isCurrent(kPreviewId))
        co_await playback_.stop();
    if (!guard || !shown())
        co_return;
    setPhase(Phase::sending);
    bool sent = false;
    if (hooks_.onSend)
        sent = co_await hooks_.onSend(*clip);
    if (!guard)
        co_return;
    if (sent) {
        if (shown()) {
            co_await clip->discard();
            if (guard)
                close();
        }
        co_return;
    }
    // A send that did not succeed, or a missing hook, keeps the clip and returns to review, where
    // it can be sent again.
    setPhase(Phase::review);
}

QCoro::Task<void> VoiceRecordBar::discard() {
    if (phase_ == Phase::discarding)
        co_return;
    async::Guard guard(this);
    // The preview stops before the clip is discarded, so the player does not keep using a source
    // that is being removed.
    if (playback_.isCurrent(kPreviewId))
        co_await playback_.stop();
    if (!guard)
        co_return;
    if (phase_ == Phase::recording) {
        setPhase(Phase::discarding);
        co_await recorder_->cancel();
        if (!guard)
            co_return;
    }
    if (clip_)
        co_await clip_->discard();
    if (guard)
        close();
}

QCoro::Task<void> VoiceRecordBar::preview() {
    if (phase_ != Phase::review || checking_ || !clip_)
        co_return;
    async::Guard guard(this);
    // Blocks further clicks only while the clip is being checked. It is cleared before the toggle,
    // so the next click can pause.
    checking_ = true;
    const VoiceClip clip = *clip_;
    const bool ok = co_await ready(clip);
    if (!guard)
        co_return;
    checking_ = false;
    if (!ok || !shown())
        co_return;
    // Each attempt may show its own error. Both the changed() handler and the check after the
    // toggle look for a failure, and the flag keeps them to one message.
    failureShown_ = false;
    co_await playback_.toggle(kPreviewId, clip.localSource());
    if (guard)
        checkPreviewFailure();
}

void VoiceRecordBar::checkPreviewFailure() {
    if (!shown() || failureShown_ || !playback_.isCurrent(kPreviewId) || !playback_.failed())
        return;
    failureShown_ = true;
    showTopErrorSnackBar(this, AppLocalizations::of(this).voiceRecordingFailed());
}

void VoiceRecordBar::refresh() {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    // A missing clip forces the live face whatever the phase, so everything after the early return
    // below can rely on clip_ holding a value.
    const bool liveFace =
        phase_ == Phase::recording || phase_ == Phase::stopping || phase_ == Phase::discarding || !clip_;
    faces_->setCurrentIndex(liveFace ? 0 : 1);
    discard_->setEnabled(phase_ != Phase::stopping && phase_ != Phase::sending &&
                         phase_ != Phase::discarding);
    stop_->setVisible(liveFace);
    stop_->setEnabled(phase_ == Phase::recording);
    const bool sending = phase_ == Phase::sending;
    send_->setVisible(!sending);
    spinner_->setVisible(sending);
    send_->setEnabled(phase_ != Phase::stopping && phase_ != Phase::discarding);

    const auto theme = ThemeScope::of(this);
    if (liveFace) {
        elapsed_->setText(
            formatVoiceDuration(recorder_ ? recorder_->elapsed() : std::chrono::microseconds(0)));
        liveWave_->setLook({levels_, theme->scheme.primary, std::nullopt, 0, true});
        return;
    }
    const bool current = playback_.isCurrent(kPreviewId);
    const bool playing = current && playback_.playing();
    previewPlay_->setIcon(playing ? voiceIcon(VoiceIcon::pause, theme->scheme.primary, 22)
                                  : glyphIcon(Glyph::play, theme->scheme.primary, 22));
    previewPlay_->setToolTip(playing ? l10n.voicePause() : l10n.voicePlay());
    previewPlay_->setEnabled(phase_ != Phase::sending);
    // The player's own duration wins once it is known; until then, or while another clip is
    // current, the recorded one is used.
    const auto duration = current && playback_.duration() ? *playback_.duration()
                                                          : std::chrono::milliseconds(clip_->durationMs);
    const auto position = current ? playback_.position() : std::chrono::milliseconds(0);
    QColor idle = theme->scheme.onSurfaceVariant;
    idle.setAlphaF(0.35f);
    // The played share: 1000 of 4000 ms gives 0.25. A duration of zero gives 0 instead of a
    // division by zero.
    reviewWave_->setLook({clip_->waveform, idle, theme->scheme.primary,
                          duration.count() > 0 ? double(position.count()) / double(duration.count()) : 0,
                          false});
    // Shows the position once playback has moved off zero, also when paused, and otherwise the
    // whole length. A finished clip goes back to position 0 and so shows its length again.
    reviewTime_->setText(formatVoiceDuration(current && position.count() > 0 ? position : duration));
}

void VoiceRecordBar::applyTheme() {
    // Each colour follows the theme in effect (the app's, a chat's above the bar) by itself.
    setThemedIcon(discard_, Glyph::deleteOutline, &ThemeColors::inkMuted, 24);
    followToolTip(discard_, &AppLocalizations::voiceDiscard);
    followTheme(
        stop_,
        [stop = stop_](const ZtTokens& t) {
            stop->setIcon(voiceIcon(VoiceIcon::stopCircle, t.colors.primary, 24));
        },
        "icon");
    followToolTip(stop_, &AppLocalizations::voiceStopRecording);
    setThemedIcon(send_, Glyph::send, &ThemeColors::onPrimary, 20);
    followToolTip(send_, &AppLocalizations::chatPictureSend);
    // The radius of 20 is half of the fixed 40 pixel size, which makes the button a circle.
    setThemedStyleSheet(send_, [](const ZtTokens& t) {
        return QStringLiteral(
                   "QToolButton#voice-send { background: %1; border-radius: 20px; }"
                   "QToolButton#voice-send:disabled { background: %2; }")
            .arg(t.colors.primary.name(QColor::HexArgb), t.colors.ink.lighter(300).name(QColor::HexArgb));
    });
    followAccessibleName(spinner_, &AppLocalizations::voiceSending);
    followAccessibleName(panel_, &AppLocalizations::voiceRecordingNow);
    paintRole(elapsed_, QPalette::WindowText, &ThemeColors::ink);
    elapsed_->setFont(figures(font(), 14, QFont::DemiBold));
    paintRole(reviewTime_, QPalette::WindowText, &ThemeColors::inkMuted);
    reviewTime_->setFont(figures(font(), 13, QFont::Normal));
    // The waves and the play button's icon are drawn from the theme as the state is shown.
    followTheme(
        this, [this](const ZtTokens&) { refresh(); }, "state");
}

void VoiceRecordBar::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
}

}  // namespace zt
