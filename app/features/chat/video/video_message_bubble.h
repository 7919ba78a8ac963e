#pragma once
// A video attachment in a message row: the poster sized to the video's shape, a round play control,
// the length, and once it plays the moving picture in place, with mute and full-screen buttons. All
// playback goes through VideoPlayback; the bubble only draws that player's state for its clip id
// ("<message id>/<attachment id>") and forwards taps.
//
//     auto* bubble = new VideoMessageBubble(parent);
//     bubble->setClip(attachment, messageId + '/' + attachment.id, true);
//     bubble->resize(VideoMessageBubble::sizeFor(attachment.width, attachment.height).toSize());
//
// A clip that cannot play offers "Open in your video player"; only http(s) addresses are handed to
// the system, anything else shows "This video can't be played.". UI thread only.

#include <qcoro/qcorotask.h>

#include <QAbstractButton>
#include <QUrl>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>

#include "features/chat/domain/attachment.h"

namespace zt {

class InstantImage;
class ProgressSpinner;
class VideoPlayback;

// The current clip's picture, scaled to cover (the bubble) or to fit (the full screen).
class VideoPictureView : public QWidget {
    Q_OBJECT
public:
    VideoPictureView(VideoPlayback& playback, bool cover, QWidget* parent = nullptr);
    void setCornerRadius(double radius) { radius_ = radius; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VideoPlayback& playback_;
    bool cover_;
    double radius_ = 0;
};

// A round or rounded button that paints itself through a function (the bubble's small controls).
class VideoControlButton : public QAbstractButton {
    Q_OBJECT
public:
    using Painter = std::function<void(QPainter&, const QRectF&, bool hovered)>;
    VideoControlButton(Painter paint, QWidget* parent = nullptr);
    void setPainter(Painter paint);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Painter paint_;
    bool hovered_ = false;
};

class VideoMessageBubble : public QWidget {
    Q_OBJECT
public:
    explicit VideoMessageBubble(QWidget* parent = nullptr, VideoPlayback* playback = nullptr);
    ~VideoMessageBubble() override;

    // 240 wide at the video's shape (16:9 when unknown), at most 320 high, at least 120 wide.
    static QSizeF sizeFor(std::optional<int> width, std::optional<int> height);

    void setClip(const Attachment& attachment, const QString& clipId, bool shadow);
    const QString& clipId() const { return id_; }
    // The bubble within the widget: all of it, less the shadow's room below when it has one.
    QRect box() const;
    const Attachment& attachment() const { return attachment_; }

    struct Shown {
        bool current = false;
        bool playing = false;
        bool loading = false;
        bool failed = false;
        bool showing = false;
        std::optional<std::chrono::milliseconds> duration;
        std::optional<std::chrono::milliseconds> shownTime;
    };
    Shown shown() const;

    // The taps of its controls.
    QCoro::Task<void> tapPlay();
    QCoro::Task<void> openFullScreen();
    QCoro::Task<void> openInSystemPlayer();

    // How a URL is handed to the system's player (QDesktopServices by default; tests replace it).
    static std::function<bool(const QUrl&)>& externalOpener();

    // The bubble's size, with the shadow's room below when it has one.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void changed();
    void place();

    VideoPlayback& playback_;
    Attachment attachment_;
    QString id_;
    bool shadow_ = false;
    InstantImage* poster_ = nullptr;
    QWidget* noPoster_ = nullptr;
    VideoPictureView* picture_ = nullptr;
    VideoControlButton* centre_ = nullptr;
    ProgressSpinner* spinner_ = nullptr;
    QWidget* length_ = nullptr;
    VideoControlButton* mute_ = nullptr;
    VideoControlButton* full_ = nullptr;
    QString lengthText_;
    qreal placedRadius_ = -1;  // the corner radius the children were placed with
};

// The strip a message row borrows while on screen: one bubble per video attachment, placed over
// the boxes the row's layout gave them.
class VideoBubbleStrip : public QWidget {
    Q_OBJECT
public:
    explicit VideoBubbleStrip(QWidget* parent = nullptr);
    void bind(const QString& messageId, const QList<Attachment>& attachments, const QList<QRectF>& boxes,
              bool shadow);
    QList<VideoMessageBubble*> bubbles() const { return bubbles_; }

private:
    QList<VideoMessageBubble*> bubbles_;
};

}  // namespace zt
