/*
 * Shows one picture over a darkened page, with buttons for saving and closing and an optional
 * caption and footer. The card that holds the picture is laid out as a widget but reaches the
 * screen as a snapshot, which paintEvent draws through cardTransform. A repeating ticker drives
 * the animation: popValue turns the clock into progress, and tick repaints and, at the end of a
 * closing, removes the route. Pointer and touchpad input change only the zoom and tilt that the
 * transform reads. The download is a coroutine that may outlive the viewer, so it checks for that
 * before it touches a member again.
 */
#include "core/images/image_viewer_dialog.h"

#include <QDateTime>
#include <QDir>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QToolButton>
#include <cmath>
#include <memory>

#include "core/errors/app_exception.h"
#include "core/images/app_images.h"
#include "core/images/generated_mark.h"
#include "core/images/instant_image.h"
#include "core/navigation/navigator.h"
#include "core/navigation/overlays.h"
#include "core/navigation/route.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/effects.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/label_face.h"
#include "core/widgets/progress_spinner.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/clock.h"

namespace zt {

namespace {

// About 60 repaints a second.
constexpr qint64 kTickMs = 16;
constexpr qreal kCardRadius = 16;
// The backdrop fades as the route of a dialog page would.
constexpr double kBackdropFadeMs = 150;

class RoundButton : public QToolButton {
public:
    RoundButton(Glyph glyph, const QString& tip, QWidget* parent) : QToolButton(parent) {
        setToolTip(tip);
        setFixedSize(40, 40);
        setIcon(glyphIcon(glyph, Qt::white, 24));
        setIconSize(QSize(24, 24));
        setCursor(Qt::PointingHandCursor);
        setAutoRaise(true);
    }

protected:
    // Paints the disc and icon itself without the base class, so no style frame appears. With the
    // icon taken away, as during a download, the bare disc remains.
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgbF(0, 0, 0, 0.5));
        p.drawEllipse(QRectF(rect()));
        p.end();
        if (!icon().isNull()) {
            QPainter i(this);
            // 8 px off each side of the 40 px button leaves the 24 px icon.
            icon().paint(&i, rect().adjusted(8, 8, -8, -8));
        }
        (void)event;
    }
};

// The card: the picture's corners and shadow; the picture (or its wait and failure) inside.
class ImageCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        effects::paintBoxShadow(p, QRectF(rect()), kCardRadius,
                                BoxShadow{QColor::fromRgbF(0, 0, 0, 0.5), {}, 30, 10});
    }
};

}  // namespace

// A content type, when there is one, decides alone: "image/bmp" gives png even if the address ends
// in .gif. The address counts only when the type is empty.
QString downloadExtension(const QString& contentType, const QUrl& url) {
    if (!contentType.isEmpty()) {
        // As sent: "IMAGE/GIF" is not a GIF here.
        if (contentType.contains(QLatin1String("jpeg")) || contentType.contains(QLatin1String("jpg"))) {
            return QStringLiteral("jpg");
        }
        if (contentType.contains(QLatin1String("gif"))) {
            return QStringLiteral("gif");
        }
        if (contentType.contains(QLatin1String("webp"))) {
            return QStringLiteral("webp");
        }
        return QStringLiteral("png");
    }
    // Only the path is looked at, so "/a.JPG?w=2" gives jpg.
    const QString path = url.path().toLower();
    if (path.endsWith(QLatin1String(".jpg")) || path.endsWith(QLatin1String(".jpeg"))) {
        return QStringLiteral("jpg");
    }
    if (path.endsWith(QLatin1String(".gif"))) {
        return QStringLiteral("gif");
    }
    if (path.endsWith(QLatin1String(".webp"))) {
        return QStringLiteral("webp");
    }
    return QStringLiteral("png");
}

ImageViewerDialog::ImageViewerDialog(ImageViewerOptions options, QWidget* parent, async::Clock* clock)
    : QWidget(parent), options_(std::move(options)), clock_(clock ? *clock : async::defaultClock()) {
    setObjectName(QStringLiteral("image-viewer"));
    const AppLocalizations& l10n = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);

    // The card is never shown itself: it is rendered through the pop-in, zoom and tilt transform,
    // and the dialog takes the pointer for it.
    card_ = new ImageCard(this);
    card_->setObjectName(QStringLiteral("image-viewer-card"));
    card_->setAttribute(Qt::WA_DontShowOnScreen);
    InstantImageOptions fit;
    fit.fit = ImageFit::contain;
    // The raw provider decodes the picture at its own size. It has no parent yet because the card
    // or the frame for generated pictures takes it over below.
    image_ = new InstantImage(AppImages::raw(options_.imageUrl), fit, nullptr, &clock_);
    image_->setObjectName(QStringLiteral("image-viewer-image"));
    image_->setErrorPainter([](QPainter& p, const QRectF& box) {
        paintGlyph(p, Glyph::errorOutline, QRectF(box.center() - QPointF(24, 24), QSizeF(48, 48)), Qt::white);
    });
    // The card's size follows the picture's, so a picture that arrives or fails needs a new layout
    // as well as a repaint.
    connect(image_, &InstantImage::changed, this, [this] {
        layoutParts();
        update();
    });
    QWidget* picture = image_;
    if (options_.generated) {
        picture = new GeneratedMarked(image_, GeneratedMarked::kViewerSide, GeneratedMarked::kViewerInset);
    }
    marked_ = picture;
    marked_->setParent(card_);
    // Created after the picture got its parent, so it stacks above it.
    spinner_ = new ProgressSpinner(24, 2, Qt::white, card_);

    buttons_ = new QWidget(this);
    auto* row = new QHBoxLayout(buttons_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    download_ = followMadeText(new RoundButton(Glyph::download, l10n.imageDownload(), buttons_),
                               &AppLocalizations::imageDownload);
    download_->setObjectName(QStringLiteral("image-viewer-download"));
    close_ = followMadeText(new RoundButton(Glyph::clear, l10n.close(), buttons_), &AppLocalizations::close);
    close_->setObjectName(QStringLiteral("image-viewer-close"));
    row->addWidget(download_);
    row->addWidget(close_);
    connect(download_, &QToolButton::clicked, this, [this] {
        // The viewer is a parameter and not a capture: a parameter is copied into the coroutine's
        // frame, while a capture would die with the lambda at the end of this click.
        auto run = [](QPointer<ImageViewerDialog> self) -> QCoro::Task<void> {
            co_await self->downloadImage();
        };
        QCoro::connect(run(this), this, [] {});
    });
    // The viewer's own close, which plays the closing animation; QWidget's would hide the widget
    // at once.
    connect(close_, &QToolButton::clicked, this, [this] { close(); });

    if (options_.caption) {
        captionBox_ = new QWidget(this);
        captionBox_->setObjectName(QStringLiteral("image-viewer-caption"));
        auto* box = new QHBoxLayout(captionBox_);
        box->setContentsMargins(16, 12, 16, 12);
        // At most two lines, the second cut with an ellipsis.
        caption_ = new ClampedText(*options_.caption, 2, 16, QFont::Medium, QColor(Qt::white), captionBox_);
        caption_->setAlignment(Qt::AlignHCenter);
        box->addWidget(caption_);
        captionBox_->setAttribute(Qt::WA_StyledBackground, true);
        captionBox_->setStyleSheet(QStringLiteral(
            "#image-viewer-caption { background: rgba(0,0,0,153); border: 1px solid rgba(255,255,255,26); "
            "border-radius: 12px; }"));
    }
    if (options_.footer) {
        options_.footer->setParent(this);
    }

    ticker_ = clock_.createTimer([this] { tick(); });
    // Set before the ticker starts, because popValue and tick measure from it.
    popStartMs_ = clock_.monotonicMs();
    ticker_->startRepeating(kTickMs);
    layoutParts();
}

// downloadImage holds its own share of this flag and reads it after its wait, when the members may
// be gone.
ImageViewerDialog::~ImageViewerDialog() {
    *alive_ = false;
}

// Fills the window it lies in; the fixed size serves a viewer that is its own window.
QSize ImageViewerDialog::sizeHint() const {
    if (const QWidget* top = window(); top && top != this) {
        return top->size();
    }
    return QSize(900, 700);
}

// Linear progress from 0 (gone) to 1 (open); the callers put their own easing on it. Closing runs
// from popFrom_ down to 0 in the full kPopMs: closed at 0.4, the value is 0.2 half way through.
double ImageViewerDialog::popValue() const {
    const double t = std::clamp(double(clock_.monotonicMs() - popStartMs_) / kPopMs, 0.0, 1.0);
    return closing_ ? popFrom_ * (1 - t) : popFrom_ + (1 - popFrom_) * t;
}

// An empty card must not fly, since cardTransform divides by its width and height.
bool ImageViewerDialog::flies() const {
    return options_.heroTag && options_.heroFrom && !options_.heroFrom->isEmpty() && !card_->size().isEmpty();
}

// Works around the card's centre as the origin; paintEvent adds the move to where that centre
// lies.
QTransform ImageViewerDialog::cardTransform() const {
    QTransform t;
    if (flies()) {
        // From the picture's place on screen to the card's, ease-out cubic (back the same way).
        const double e = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(popValue());
        // heroFrom is in screen coordinates and the card's geometry in the dialog's, so it is
        // mapped before the two are compared.
        const QRectF from(mapFromGlobal(options_.heroFrom->topLeft()), QSizeF(options_.heroFrom->size()));
        const QRectF to(card_->geometry());
        const QPointF offset = (from.center() - to.center()) * (1 - e);
        // A picture 100 wide flying to a card 400 wide starts at 0.25 and is at 0.625 when e is
        // 0.5. Width and height scale apart, so at the start the card covers the source box even
        // if the shapes differ.
        const double sx = from.width() / to.width() + (1 - from.width() / to.width()) * e;
        const double sy = from.height() / to.height() + (1 - from.height() / to.height()) * e;
        constexpr double kToDegrees = 180.0 / M_PI;
        // QTransform puts each new step before the earlier ones: the card is scaled first, then
        // turned, then moved. The offset therefore stays in dialog pixels.
        t.translate(offset.x(), offset.y());
        t.rotate(-0.01 * tilt_.y() * kToDegrees, Qt::XAxis);
        t.rotate(0.01 * tilt_.x() * kToDegrees, Qt::YAxis);
        t.scale(sx * zoom_, sy * zoom_);
        return t;
    }
    // This curve runs a little past 1 and settles back, which gives the pop its bounce.
    const double pop = QEasingCurve(QEasingCurve::OutBack).valueForProgress(popValue());
    // Qt sees the plane from 1024 px (a perspective of about 0.001); angles of 0.01 rad per pixel of
    // tilt.
    constexpr double kDegrees = 180.0 / M_PI;
    // A vertical drag turns the card about the horizontal axis and a horizontal drag about the
    // vertical one; 10 px of tilt are 0.1 rad, about 5.7 degrees.
    t.rotate(-0.01 * tilt_.y() * kDegrees, Qt::XAxis);
    t.rotate(0.01 * tilt_.x() * kDegrees, Qt::YAxis);
    t.scale(pop * zoom_, pop * zoom_);
    return t;
}

void ImageViewerDialog::tick() {
    // Not clamped, unlike popValue; only its reaching 1 matters here.
    const double t = double(clock_.monotonicMs() - popStartMs_) / kPopMs;
    applyOpacity();
    update();
    // The spinner is seen only through the snapshot in paintEvent, so repainting must go on after
    // the pop-in until the picture is there or has failed.
    const bool waiting = !image_->hasPicture() && !image_->failed();
    if (t >= 1 && (!waiting || closing_)) {
        ticker_->cancel();
        // The route goes only after the closing animation has run out, and the ticker is already
        // cancelled by then.
        if (closing_) {
            closeRoute(this);
        }
    }
}

void ImageViewerDialog::applyOpacity() {
    // Serves as a switch, not as a fade: the curve squares the progress, so the parts show once
    // popValue is above 0.1.
    const double opacity = QEasingCurve(QEasingCurve::InQuad).valueForProgress(popValue());
    for (QWidget* part : {buttons_, static_cast<QWidget*>(captionBox_), options_.footer}) {
        if (part) {
            part->setVisible(opacity > 0.01);
        }
    }
}

QSize ImageViewerDialog::cardMaxSize() const {
    return QSize(int(width() * 0.9), int(height() * 0.8));
}

// Sizes the card to the picture and places everything around it. It reads the current picture and
// dialog size afresh, so it can be called again at any time after construction.
void ImageViewerDialog::layoutParts() {
    const QSize max = cardMaxSize();
    QSize cardSize = max;
    if (const auto& shown = image_->state().shown()) {
        // With at most 900 × 640, a picture of 1800 × 640 becomes 900 × 320. One of 300 × 200
        // would be enlarged here, so the check below gives it back its own size.
        cardSize = shown->size().scaled(max, Qt::KeepAspectRatio);
        if (shown->size().width() <= max.width() && shown->size().height() <= max.height()) {
            cardSize = shown->size();
        }
    }
    card_->setGeometry(
        QRect(QPoint((width() - cardSize.width()) / 2, (height() - cardSize.height()) / 2), cardSize));
    marked_->setGeometry(card_->rect());
    QPainterPath clip;
    clip.addRoundedRect(QRectF(card_->rect()), kCardRadius, kCardRadius);
    // The clip is in the image's own coordinates, which match the card's because the picture fills
    // it from the corner.
    image_->setClipPath(clip);
    spinner_->move((card_->width() - spinner_->width()) / 2, (card_->height() - spinner_->height()) / 2);
    spinner_->setVisible(!image_->hasPicture() && !image_->failed());
    buttons_->adjustSize();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    buttons_->move(rtl ? 16 : width() - 16 - buttons_->width(), 16);
    // 24 px free on either side; a dialog narrower than 48 px gives width 0, not a negative one.
    const QRect bottom(24, 0, std::max(0, width() - 48), 0);
    int y = height() - 24;
    for (QWidget* part : {options_.footer, static_cast<QWidget*>(captionBox_)}) {
        if (!part) {
            continue;
        }
        const int h =
            part->hasHeightForWidth() ? part->heightForWidth(bottom.width()) : part->sizeHint().height();
        part->setGeometry(bottom.left(), y - h, bottom.width(), h);
    }
    (void)y;
}

void ImageViewerDialog::resizeEvent(QResizeEvent*) {
    layoutParts();
}

void ImageViewerDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // A flying picture stays whole while the backdrop darkens under it; under a picture that pops in
    // the backdrop fades in over the first moments (and out over the last ones when closing).
    const bool flying = flies();
    // The product turns the progress back into milliseconds of the pop-in: at 75 the backdrop has
    // half its shade, from 150 on the full one.
    const double shade = flying ? popValue() : std::min(1.0, popValue() * kPopMs / kBackdropFadeMs);
    p.fillRect(rect(), QColor::fromRgbF(0, 0, 0, float(0.9 * shade)));
    // The card is drawn through the transform: its widgets stay where layout put them (they take the
    // input), the painting follows the pop-in, the zoom and the tilt.
    if (image_->hasPicture() != !spinner_->isHidden()) {
        layoutParts();
    }
    const QPointF centre = QRectF(card_->geometry()).center();
    // grab renders the card with its children although it is never on screen itself.
    const QImage snapshot = card_->grab().toImage();
    QTransform t;
    t.translate(centre.x(), centre.y());
    // The left factor applies first: the card is turned and scaled around its centre, then moved
    // to its place.
    t = cardTransform() * t;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setOpacity(flying ? 1.0 : QEasingCurve(QEasingCurve::InQuad).valueForProgress(popValue()));
    p.setTransform(t);
    // Drawn with its middle on the origin, the point that cardTransform turns and scales about.
    p.drawImage(QPointF(-card_->width() / 2.0, -card_->height() / 2.0), snapshot);
}

void ImageViewerDialog::mousePressEvent(QMouseEvent* event) {
    // A press on the picture starts a one-pointer drag (the tilt); a tap beside it closes.
    if (card_->geometry().contains(event->position().toPoint())) {
        dragging_ = true;
        scaleStart(event->position());
        return;
    }
    close();
}

void ImageViewerDialog::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_) {
        // Scale 1 with one pointer leaves the zoom alone and changes only the tilt.
        scaleUpdate(event->position(), 1, 1);
    }
}

void ImageViewerDialog::mouseReleaseEvent(QMouseEvent*) {
    if (dragging_) {
        dragging_ = false;
        scaleEnd();
    }
}

bool ImageViewerDialog::event(QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        auto* e = static_cast<QNativeGestureEvent*>(event);
        if (e->gestureType() == Qt::BeginNativeGesture) {
            scaleStart(e->position());
        } else if (e->gestureType() == Qt::ZoomNativeGesture) {
            // The gesture reports a step, not a total: at zoom 1.2 a value of 0.1 gives 1.32. Two
            // pointers keep the tilt as it is.
            scaleUpdate(e->position(), zoom_ * (1 + e->value()), 2);
        } else if (e->gestureType() == Qt::EndNativeGesture) {
            scaleEnd();
        }
        // Every native gesture is taken here, also the kinds not handled above, so none reaches
        // the base class.
        return true;
    }
    return QWidget::event(event);
}

void ImageViewerDialog::scaleStart(QPointF focal) {
    lastFocal_ = focal;
    zoom_ = 1;
}

// The tilt adds up the moves since the last end and is held within kMaxTilt on both axes. The zoom
// is replaced by the given scale, so the caller must pass the total.
void ImageViewerDialog::scaleUpdate(QPointF focal, double scale, int pointers) {
    zoom_ = std::clamp(scale, kMinZoom, kMaxZoom);
    if (pointers == 1) {
        const QPointF moved = tilt_ + (focal - lastFocal_);
        tilt_ =
            QPointF(std::clamp(moved.x(), -kMaxTilt, kMaxTilt), std::clamp(moved.y(), -kMaxTilt, kMaxTilt));
    }
    // Updated for a pinch as well, so a drag that follows does not jump by the distance the
    // fingers moved.
    lastFocal_ = focal;
    update();
}

// Both return to rest at once, without an animation.
void ImageViewerDialog::scaleEnd() {
    zoom_ = 1;
    tilt_ = QPointF();
    update();
}

void ImageViewerDialog::close() {
    // A second call would restart the closing from its present point and delay the end.
    if (closing_) {
        return;
    }
    // Read before the next two lines, because popValue depends on both fields they set. A viewer
    // closed during its pop-in thus shrinks from where it is, without a jump.
    popFrom_ = popValue();
    closing_ = true;
    popStartMs_ = clock_.monotonicMs();
    // The ticker may have stopped after the opening. From here tick ends the viewer.
    ticker_->startRepeating(kTickMs);
}

// Saves the picture's bytes as the server sent them. Failures inside the try become text, and the
// outcome is shown only if the viewer still stands afterwards.
QCoro::Task<void> ImageViewerDialog::downloadImage() {
    if (downloading_) {
        co_return;
    }
    downloading_ = true;
    download_->setEnabled(false);
    download_->setIcon(QIcon());
    auto* wait = new ProgressSpinner(24, 2, Qt::white, download_);
    // Centres the 24 px spinner on the 40 px button.
    wait->move(8, 8);
    wait->show();
    QPointer<ImageViewerDialog> self(this);
    // A share of its own, so the flag can still be read after the viewer is destroyed.
    std::shared_ptr<bool> alive = alive_;
    const QString url = options_.imageUrl;
    QString failure;
    QString savedIn;
    try {
        const QUrl address(url);
        if (!image_cache::isWebAddress(address)) {
            throw std::runtime_error("Failed to download image");
        }
        if (!fetch_) {
            // Made on the first download and kept with the fetcher for later ones; a fetcher
            // already set is used as it is.
            network_ = std::make_unique<QNetworkAccessManager>();
            fetch_ = [network = network_.get()](QUrl a) { return image_cache::plainGet(*network, a); };
        }
        image_cache::Fetcher fetch = fetch_;
        // Copied before the wait, since the member may be gone when the answer comes.
        std::optional<QString> fixedFolder = folder_;
        const image_cache::FetchAnswer answer = co_await fetch(address);
        if (answer.status != 200) {
            throw std::runtime_error("Failed to download image");
        }
        const QString extension = downloadExtension(answer.contentType, address);
        // The time in milliseconds keeps downloads made one after another from taking the same
        // name.
        const QString name =
            QStringLiteral("zantu_%1.%2").arg(QDateTime::currentMSecsSinceEpoch()).arg(extension);
        QString folder =
            fixedFolder.value_or(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
        // Without a download folder the documents folder is used; it is created if it does not
        // exist.
        if (folder.isEmpty()) {
            folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        }
        if (folder.isEmpty() || !QDir().mkpath(folder)) {
            throw std::runtime_error("no folder to save into");
        }
        // QSaveFile writes beside the target and renames on commit, so a failed or short write
        // leaves no half picture under the final name.
        QSaveFile file(folder + QLatin1Char('/') + name);
        if (!file.open(QIODevice::WriteOnly) || file.write(answer.body) != answer.body.size() ||
            !file.commit()) {
            throw std::runtime_error(file.errorString().toStdString());
        }
        savedIn = folder;
    } catch (...) {
        failure = caughtFailureText();
    }
    // The saved file stays, but there is nobody to tell. The spinner needs no delete here, as it
    // went with its button.
    if (!*alive || !self) {
        co_return;
    }
    const AppLocalizations& l10n = AppLocalizations::of(self.data());
    // An empty text stands for success.
    if (failure.isEmpty()) {
        showTopSuccessSnackBar(self, l10n.imageSavedToDownloads(savedIn));
    } else {
        showTopErrorSnackBar(self, l10n.failedToDownloadImage(failure));
    }
    delete wait;
    self->downloading_ = false;
    self->download_->setEnabled(true);
    self->download_->setIcon(glyphIcon(Glyph::download, Qt::white, 24));
}

// Finishes when the viewer's route has closed, so a caller can wait for that. Without a context or
// a navigator it returns at once and shows nothing.
QCoro::Task<void> openImageViewer(QWidget* context, ImageViewerOptions options) {
    Navigator* navigator = context ? Navigator::of(context) : nullptr;
    if (!navigator) {
        co_return;
    }
    // The route's builder runs from the navigator and reads the context through this guard; if the
    // context is gone, the viewer is built without a parent.
    QPointer<QWidget> guard(context);
    // A layer over the whole page, not a dialog card inset from the edges: the viewer's backdrop is
    // the page's, and it runs its own pop-in and closing.
    auto route = std::make_unique<OverlayRoute>(
        RouteSettings{QStringLiteral("image_viewer"), {}},
        [guard, options]() -> QWidget* {
            // Built under the caller for its catalogue; the route takes it over.
            return new ImageViewerDialog(options, guard.data());
        },
        0, 0);
    async::SharedResult<QVariant> closed = navigator->push(std::move(route));
    co_await closed;
}

}  // namespace zt
