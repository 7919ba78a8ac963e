#pragma once
// One network picture shown large over a dark backdrop: a 400 ms pop-in, pinch zoom (0.5 to 3) and a
// slight tilt that follows a one-pointer drag (at most 0.3 radians about each axis), an optional
// caption and footer, and two round buttons: download into the downloads folder, and close.
//
//     co_await openImageViewer(this, {.imageUrl = url, .caption = text, .generated = true});
//
// - A picture opened from where it stood (a hero tag and its place) flies from that place to the
//   middle while the backdrop darkens, and back when the viewer closes.
// - A tap beside the picture closes (the pop-in plays backwards first); a tap on it does not.
// - Download: a plain GET (no service headers) of a web address only, a status other than 200 fails;
//   the file "zantu_<ms>.<ext>" goes into the downloads folder, else the documents folder; the
//   extension comes from the content type as sent (case-sensitive), else from the URL's path.
//   One download at a time; a download that ends after the dialog closed writes its file quietly.
// UI thread only.

#include <qcoro/qcorotask.h>

#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "libs/image_cache/cache_manager.h"

class QLabel;
class QNetworkAccessManager;
class QToolButton;

namespace zt::async {
class Clock;
class Timer;
}  // namespace zt::async

namespace zt {

class ClampedText;
class InstantImage;
class ProgressSpinner;

// "jpg", "gif", "webp" or "png".
// An empty content type counts as none.
QString downloadExtension(const QString& contentType, const QUrl& url);

struct ImageViewerOptions {
    QString imageUrl;
    std::optional<QString> heroTag;
    std::optional<QString> caption;
    QWidget* footer = nullptr;  // the dialog takes it
    bool generated = false;
    // With a hero tag: where the picture stood on screen (global), so that it flies from there to its
    // place in the viewer as the viewer opens, and back as it closes, instead of popping in.
    std::optional<QRect> heroFrom;
};

class ImageViewerDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kPopMs = 400;
    static constexpr double kMinZoom = 0.5;
    static constexpr double kMaxZoom = 3.0;
    static constexpr double kMaxTilt = 30;

    // `clock` defaults to the default clock.
    explicit ImageViewerDialog(ImageViewerOptions options, QWidget* parent = nullptr,
                               async::Clock* clock = nullptr);
    ~ImageViewerDialog() override;

    QSize sizeHint() const override;

    // Gestures (pointer events call these; tests too).
    void scaleStart(QPointF focal);
    void scaleUpdate(QPointF focal, double scale, int pointers);
    void scaleEnd();
    QPointF tilt() const { return tilt_; }
    double zoom() const { return zoom_; }
    // The pop-in's progress 0..1 (1 when shown, back to 0 while closing).
    double popValue() const;
    QTransform cardTransform() const;

    QCoro::Task<void> downloadImage();
    bool downloading() const { return downloading_; }
    void close();

    QToolButton* downloadButton() const { return download_; }
    QToolButton* closeButton() const { return close_; }
    QWidget* card() const { return card_; }
    InstantImage* image() const { return image_; }
    ClampedText* captionLabel() const { return caption_; }

    // Tests: where downloads are fetched from (the default is a plain GET of its own).
    void setFetchForTests(image_cache::Fetcher fetch) { fetch_ = std::move(fetch); }
    // Tests: the folder downloads go to instead of the platform's.
    void setFolderForTests(std::optional<QString> folder) { folder_ = std::move(folder); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void layoutParts();
    // The picture flies from where it stood rather than popping in.
    bool flies() const;
    void tick();
    void applyOpacity();
    QSize cardMaxSize() const;

    ImageViewerOptions options_;
    async::Clock& clock_;
    std::unique_ptr<async::Timer> ticker_;
    std::unique_ptr<QNetworkAccessManager> network_;
    qint64 popStartMs_ = 0;
    double popFrom_ = 0;
    bool closing_ = false;
    QPointF tilt_;
    QPointF lastFocal_;
    double zoom_ = 1;
    bool dragging_ = false;
    bool downloading_ = false;
    image_cache::Fetcher fetch_;
    std::optional<QString> folder_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    QWidget* card_ = nullptr;
    InstantImage* image_ = nullptr;
    QWidget* marked_ = nullptr;
    QWidget* buttons_ = nullptr;
    QToolButton* download_ = nullptr;
    QToolButton* close_ = nullptr;
    ProgressSpinner* spinner_ = nullptr;
    ClampedText* caption_ = nullptr;
    QWidget* captionBox_ = nullptr;
};

QCoro::Task<void> openImageViewer(QWidget* context, ImageViewerOptions options);

}  // namespace zt
