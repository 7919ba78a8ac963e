#pragma once
// The chat's background picture behind the conversation: pinned to the top, full width and as tall as
// the window, cover-fitted and centred at the chat's background opacity, darkened with black at 50 %
// in a dark theme or white at 30 % in a light one. A new picture cross-fades over 500 ms from the one
// before (pictures are told apart by their address); a picture fades in over 180 ms unless it is ready
// within 64 ms; while loading, or when it cannot be loaded, nothing shows. The composed picture is
// kept as one image and drawn again until it changes, so a scrolling list above it costs one blit.
//
//     auto* layer = new ChatBackgroundLayer(clock, body);
//     layer->setChat(chat);                       // after every change of the chat
//
// Time comes from the injectable clock. UI thread only.

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

#include "features/chat/domain/chat.h"

namespace zt::async {
class Clock;
class Timer;
}  // namespace zt::async

namespace zt::cosmetics {
class StepImage;
}

namespace zt {

class BoolNotifier;
class InstantImagePaint;

class ChatBackgroundLayer : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kCrossFadeMs = 500;

    explicit ChatBackgroundLayer(async::Clock& clock, QWidget* parent = nullptr);
    ~ChatBackgroundLayer() override;

    void setChat(const Chat& chat);
    const std::optional<QString>& pictureUrl() const { return url_; }
    // Whether a picture shows now (loaded, not failed).
    bool showsPicture() const;

Q_SIGNALS:
    // What the layer shows changed (a picture loaded, another chosen, the size or theme changed) and
    // has come to rest: told once when its fades end, never while it moves, so whatever is made from
    // the picture (a blur behind the rows) is made again then.
    void pictureSettled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Shown {
        std::unique_ptr<InstantImagePaint> paint;
        qint64 since = 0;  // when it began to cross-fade in (or out)
    };
    std::unique_ptr<InstantImagePaint> makePaint(const QString& url) const;
    void paintPicture(QPainter& painter, qint64 nowMs);
    // What the layer shows changed: drawn anew, and `pictureSettled` owed once it comes to rest.
    void pictureChanged();
    void tick();

    async::Clock& clock_;
    std::optional<QString> url_;
    double opacity_ = 1;
    Shown current_;
    Shown previous_;
    std::unique_ptr<async::Timer> ticker_;
    std::unique_ptr<cosmetics::StepImage> step_;
    BoolNotifier* held_ = nullptr;
    // Changed since `pictureSettled` was last told.
    bool unsettled_ = true;
};

}  // namespace zt
