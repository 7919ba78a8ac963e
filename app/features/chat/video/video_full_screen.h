#pragma once
// One chat video over the whole window on black: a close button, the picture at its own shape, play
// or pause, the position, a scrubber and the length. It keeps no playback state and draws the
// shared VideoPlayback, so closing it leaves the clip playing in its bubble.
//
//     co_await playback.open(id, attachment.url);          // continues the bubble's clip, with sound
//     co_await showVideoFullScreen(this, id, attachment);  // completes when it is closed

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>
#include <optional>

#include "features/chat/domain/attachment.h"

class QLabel;
class QSlider;

namespace zt {

class AppLocalizations;
class ProgressSpinner;
class VideoControlButton;
class VideoPictureView;
class VideoPlayback;

class VideoFullScreen : public QWidget {
    Q_OBJECT
public:
    // The texts come from `textsFrom` (the widget that opened it) until it has a parent of its own.
    VideoFullScreen(QString clipId, Attachment attachment, VideoPlayback* playback = nullptr,
                    QWidget* parent = nullptr, const QWidget* textsFrom = nullptr);

    struct Shown {
        bool current = false;
        bool ready = false;
        bool failed = false;
        qint64 totalMs = 0;
        qint64 shownMs = 0;
        double scrubber = 0;
    };
    Shown shown() const;

    QSlider* scrubber() const { return scrubber_; }
    VideoControlButton* playButton() const { return play_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void changed();
    void place();
    const AppLocalizations& texts() const;

    VideoPlayback& playback_;
    QString id_;
    Attachment attachment_;
    std::optional<double> drag_;
    QPointer<const QWidget> textsFrom_;
    VideoControlButton* close_ = nullptr;
    VideoPictureView* picture_ = nullptr;
    ProgressSpinner* spinner_ = nullptr;
    QLabel* failure_ = nullptr;
    VideoControlButton* play_ = nullptr;
    QLabel* position_ = nullptr;
    QSlider* scrubber_ = nullptr;
    QLabel* total_ = nullptr;
};

QCoro::Task<void> showVideoFullScreen(QWidget* context, QString clipId, Attachment attachment);

}  // namespace zt
