#pragma once
// The strip the composer shows instead of its input row while a voice message is recorded: the
// live level and elapsed time, stop, listen to the recording, delete it, or send it (also straight
// from recording, in one press). It owns the started recorder and disposes it.
//
//     auto* bar = new VoiceRecordBar(std::move(recorder), {
//         .onSend = [this](VoiceClip clip) { return sendVoiceMessage(std::move(clip)); },
//         .onClose = [this] { removeVoiceBar(); }}, this);
//
// - Phases: recording → stopping → review → sending → closed; recording → discarding → closed.
// - While a strip exists the process-wide capture count is raised (chat sounds stay silent); it
//   never goes below 0.
// - A recording ends by itself at 5 minutes (checked on the 200 ms tick) and waits in review.
// - Every failure the user sees is one of three snackbars: the recording failed, too short, the
//   5-minute limit. A send that answers false returns to review silently.
// - Each step after an await checks that the strip is still shown. UI thread only.

#include <qcoro/qcorotask.h>

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "features/chat/voice/voice_recorder.h"

class QLabel;
class QStackedLayout;
class QToolButton;

namespace zt::async {
class Clock;
class Timer;
}  // namespace zt::async

namespace zt {

class ProgressSpinner;
class VoicePlayback;
class VoiceWaveformView;

class VoiceRecordBar : public QWidget {
    Q_OBJECT
public:
    enum class Phase { recording, stopping, review, sending, discarding };

    struct Hooks {
        std::function<QCoro::Task<bool>(VoiceClip)> onSend;
        std::function<void()> onClose;
        std::optional<double> heightHint;   // the composer's input row; 44 when absent
        VoicePlayback* playback = nullptr;  // default: the process's
        async::Clock* clock = nullptr;      // default: the default clock
    };

    static constexpr qint64 kTickMs = 200;
    static constexpr qint64 kMaxRecordingUs = 300'000'000;
    static inline const QString kPreviewId = QStringLiteral("voice-preview");

    VoiceRecordBar(std::unique_ptr<VoiceRecorder> recorder, Hooks hooks, QWidget* parent = nullptr);
    ~VoiceRecordBar() override;

    // Open strips and camera screens.
    static int captureCount();
    static void addCapture();
    static void removeCapture();

    Phase phase() const { return phase_; }
    const QList<int>& displayLevels() const { return levels_; }
    const std::optional<VoiceClip>& clip() const { return clip_; }
    bool closed() const { return closed_; }

    // What the buttons do (the buttons call these).
    QCoro::Task<void> send();
    QCoro::Task<std::optional<VoiceClip>> stop();
    QCoro::Task<void> discard();
    QCoro::Task<void> preview();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<bool> ready(VoiceClip clip);
    void close();
    bool shown() const { return !closed_; }
    void tick();
    void setPhase(Phase phase);
    void refresh();
    void checkPreviewFailure();
    void applyTheme();

    std::unique_ptr<VoiceRecorder> recorder_;
    Hooks hooks_;
    VoicePlayback& playback_;
    async::Clock& clock_;
    Phase phase_ = Phase::recording;
    QList<int> levels_;
    std::optional<VoiceClip> clip_;
    bool closed_ = false;
    bool sendingGuard_ = false;
    bool checking_ = false;
    bool failureShown_ = false;
    std::unique_ptr<async::Timer> tick_;
    std::unique_ptr<async::Timer> dotFrame_;
    QMetaObject::Connection levelSubscription_;
    QMetaObject::Connection playbackSubscription_;

    QToolButton* discard_ = nullptr;
    QWidget* panel_ = nullptr;
    QStackedLayout* faces_ = nullptr;
    QWidget* dot_ = nullptr;
    QLabel* elapsed_ = nullptr;
    VoiceWaveformView* liveWave_ = nullptr;
    QToolButton* previewPlay_ = nullptr;
    VoiceWaveformView* reviewWave_ = nullptr;
    QLabel* reviewTime_ = nullptr;
    QToolButton* stop_ = nullptr;
    QToolButton* send_ = nullptr;
    ProgressSpinner* spinner_ = nullptr;
};

}  // namespace zt
