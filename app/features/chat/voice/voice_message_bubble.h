#pragma once
// A voice message as a compact player: a round play button, the clip's waveform as a progress bar
// that a click or a drag seeks on, the time, and while the clip is current a speed chip. Every
// bubble shares the one VoicePlayback, so starting one stops any other. Message rows build it for
// audio attachments with the id "<message id>/<attachment id>", the media history with
// "media-history/<message id>/<attachment id>".
//
//     auto* bubble = new VoiceMessageBubble(parent);
//     bubble->setClip(attachment, MessageAttachments::playbackId(messageId, attachment.id), true);
//
// It plays only http and https addresses: anything else a message carries shows the failed state
// and opens nothing (local files reach the player only from the record strip's own clip).
// Painted in one pass (no child widgets), so the list can pool it over its rows. UI thread only.

#include <QWidget>
#include <chrono>
#include <memory>
#include <optional>

#include "features/chat/domain/attachment.h"

namespace zt::async {
class Clock;
class Timer;
}  // namespace zt::async

namespace zt {

class VoicePlayback;

class VoiceMessageBubble : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 264;
    static constexpr int kHeight = 62;
    static constexpr int kFlatLevel = 12;

    explicit VoiceMessageBubble(QWidget* parent = nullptr, VoicePlayback* playback = nullptr,
                                async::Clock* clock = nullptr);
    ~VoiceMessageBubble() override;

    void setClip(const Attachment& attachment, const QString& playbackId, bool shadow);
    const QString& playbackId() const { return id_; }

    // What it shows now (derived from the playback on every change).
    struct Shown {
        bool playing = false;
        bool loading = false;
        bool failed = false;
        bool current = false;
        std::optional<std::chrono::milliseconds> duration;
        std::chrono::milliseconds position{0};
        double progress = 0;
        QString time;  // "m:ss" or "-:--"
        bool speedChip = false;
    };
    Shown shown() const;
    // Whether the address may be played at all (http or https).
    bool playable() const;

    // Parts, in widget coordinates.
    QRectF box() const;
    QRectF playRect() const;
    QRectF waveRect() const;
    QRectF chipRect() const;
    QString accessibleText() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void changed();
    void seekTo(double x);
    void updateCursor(QPointF at);

    VoicePlayback& playback_;
    async::Clock& clock_;
    Attachment attachment_;
    QString id_;
    bool shadow_ = false;
    bool dragging_ = false;
    std::unique_ptr<async::Timer> spin_;
};

// The voice bubbles of one message row, placed where the row laid out its audio attachments.
class VoiceBubbleStrip : public QWidget {
    Q_OBJECT
public:
    explicit VoiceBubbleStrip(QWidget* parent = nullptr);
    // `boxes` in this widget's coordinates, one per attachment.
    void bind(const QString& messageId, const QList<Attachment>& attachments, const QList<QRectF>& boxes,
              bool shadow);
    QList<VoiceMessageBubble*> bubbles() const { return bubbles_; }

private:
    QList<VoiceMessageBubble*> bubbles_;
};

}  // namespace zt
