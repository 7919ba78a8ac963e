/*
 * Draws a face in layers: the widget paints the name's initial itself, and a child picture view
 * lies over it. In CharacterAvatar, setAvatar() leads to rebuild(), which makes the view; an error
 * goes through failed() and retry() back to rebuild() once per picture. MediaAvatar wraps such a
 * face: setAvatar() leads to resolve(), which takes the object from memory or starts fetch(), and
 * redraw() hands the outcome to the face, the shade and the spinner. Both coroutines can outlive
 * their widget or its inputs, so after waiting they check that their work is still wanted before
 * they touch any member.
 */
#include "features/character/presentation/widgets/character_avatar.h"

#include <qcoro/qcorotimer.h>

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QTimer>
#include <QUrl>

#include "core/errors/app_exception.h"
#include "core/images/app_images.h"
#include "core/images/instant_image.h"
#include "core/theme/contrast.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/display_text.h"
#include "core/widgets/progress_spinner.h"
#include "features/character/data/character_log.h"
#include "libs/async/detach.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// The shape is centred in `box` and sized by `radius` alone, so a larger box leaves a margin.
// Whether `cornerRadius` is present decides the form, not its value: 0.0 gives a square with sharp
// corners, and only an absent one gives the circle.
QPainterPath shapeOf(const QRectF& box, double radius, std::optional<double> cornerRadius) {
    const QRectF face(box.center() - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius));
    QPainterPath path;
    if (cornerRadius) {
        path.addRoundedRect(face, *cornerRadius, *cornerRadius);
    } else {
        path.addEllipse(face);
    }
    return path;
}

// The shade of the loading avatar: a half-black circle over the initial, or, with a corner radius, the
// muted square in its place.
class LoadingShade : public QWidget {
public:
    explicit LoadingShade(QWidget* parent) : QWidget(parent) {
        // The shade covers the whole avatar, and without this it would take the clicks meant for
        // what lies below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    double radius = 20;
    std::optional<double> cornerRadius;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(cornerRadius ? zt(this).colors.surfaceMuted : QColor(0, 0, 0, 128));
        painter.drawPath(shapeOf(rect(), radius, cornerRadius));
    }
};

QSize squareOf(double radius) {
    // Rounded up so that the shape is not cut off: a radius of 18.2 needs 36.4 px and gets 37.
    const int side = int(std::ceil(2 * radius));
    return {side, side};
}

}  // namespace

// ---- The initial ----

bool _Initial::isBlank(const QString& name) {
    // A name made of spaces is not blank here: a single space sums to 32 and takes palette entry
    // 2.
    return name.isEmpty() || name == "?"_L1;
}

QColor _Initial::colorOf(const QString& name) {
    // The position in this table is what a name maps to, so reordering it recolours existing
    // names, and its length has to agree with the modulus below. "ab" sums to 97 + 98 = 195 and
    // takes entry 5.
    static const QColor palette[] = {
        QColor(0xFF2196F3), QColor(0xFF4CAF50), QColor(0xFFFF9800), QColor(0xFF9C27B0), QColor(0xFFF44336),
        QColor(0xFF009688), QColor(0xFF3F51B5), QColor(0xFFE91E63), QColor(0xFF00BCD4), QColor(0xFFFFC107)};
    quint64 sum = 0;
    for (const QChar unit : name) {
        sum += unit.unicode();
    }
    return palette[sum % 10];
}

QColor _Initial::backgroundOf(const QString& name, const ZtTokens& tokens) {
    return isBlank(name) ? tokens.colors.surfaceMuted : colorOf(name);
}

QColor _Initial::letterColorOf(const QString& name, const ZtTokens& tokens) {
    // The same test as in backgroundOf(), so the letter and its ground change together. A blank
    // name has no palette colour to contrast with.
    if (isBlank(name)) {
        return tokens.colors.inkMuted;
    }
    // The toolkit's brightness estimate: dark when (L + 0.05)² is at most 0.15.
    const double l = relativeLuminance(colorOf(name));
    // Solved for l, the limit is about 0.337. With l = 0.29 the square is 0.1156 and the letter is
    // white; with l = 0.59 it is about 0.41 and the letter is the translucent black.
    const bool dark = (l + 0.05) * (l + 0.05) <= 0.15;
    QColor black(Qt::black);
    black.setAlphaF(0.87);
    return dark ? QColor(Qt::white) : black;
}

void _Initial::paint(QPainter& painter, const QRectF& box, const QString& name, double radius,
                     std::optional<double> cornerRadius, const ZtTokens& tokens) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(backgroundOf(name, tokens));
    painter.drawPath(shapeOf(box, radius, cornerRadius));
    QFont font = painter.font();
    // A radius of 20 gives 16 px. The lower bound matters for tiny radii, because Qt does not
    // accept a pixel size of 0.
    font.setPixelSize(qMax(1, int(std::round(0.8 * radius))));
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.setPen(letterColorOf(name, tokens));
    painter.drawText(box, Qt::AlignCenter, initialOf(name));
    painter.restore();
}

void _Initial::paintUnder(QPainter& painter, const QRectF& box, const InstantImagePaint* picture,
                          const QString& name, qint64 nowMs, const ZtTokens& tokens) {
    const auto initial = [&](QPainter& p, const QRectF& at) {
        // The radius comes from the rectangle passed in, so the circle fills whatever area the
        // picture asks for.
        paint(p, at, name, at.width() / 2, std::nullopt, tokens);
    };
    if (!picture) {
        initial(painter, box);
        return;
    }
    painter.save();
    QPainterPath round;
    round.addEllipse(box);
    // Intersecting keeps a clip the caller has already set; replacing it would let a partly
    // scrolled row paint outside its list.
    painter.setClipPath(round, Qt::IntersectClip);
    picture->paint(painter, box, nowMs, initial, initial);
    painter.restore();
}

// ---- CharacterAvatar ----

CharacterAvatar::CharacterAvatar(QWidget* parent) : QWidget(parent) {
    setObjectName(u"character-avatar"_s);
    setFixedSize(squareOf(inputs_.radius));
}

CharacterAvatar::~CharacterAvatar() = default;

bool CharacterAvatar::isValidUrl(const std::optional<QString>& url) {
    return url && !url->isEmpty() && AppImages::isFetchable(QUrl(*url));
}

void CharacterAvatar::setAvatar(const Inputs& inputs) {
    // Equal inputs are not enough to stop here: with a valid address but no view, the call goes on
    // and builds one.
    if (inputs == inputs_ && (image_ || !isValidUrl(inputs.imageUrl))) {
        return;
    }
    // Compared before inputs_ is overwritten. A new name or radius alone does not renew the retry,
    // so a picture that has used it up does not get another.
    const bool pictureChanged = inputs.imageUrl != inputs_.imageUrl || inputs.cacheKey != inputs_.cacheKey;
    inputs_ = inputs;
    setFixedSize(squareOf(inputs_.radius));
    if (pictureChanged) {
        retryCount_ = 0;
        retryPending_ = false;
    }
    rebuild();
}

QSize CharacterAvatar::sizeHint() const {
    return squareOf(inputs_.radius);
}

void CharacterAvatar::rebuild() {
    if (image_) {
        // Deleted later because this can run while the old view is still inside a callback.
        // Clearing image_ at once means that image() no longer returns it.
        image_->deleteLater();
        image_ = nullptr;
    }
    if (isValidUrl(inputs_.imageUrl)) {
        // A fresh view per attempt: a retry loads the picture afresh.
        image_ = new InstantImage(
            AppImages::avatar(*inputs_.imageUrl, 2 * inputs_.radius, devicePixelRatioF(), inputs_.cacheKey),
            this);
        image_->setGeometry(rect());
        image_->setClipPath(shapeOf(rect(), inputs_.radius, inputs_.cornerRadius));
        image_->onError([this](const QString& error) { failed(error); });
        image_->show();
    }
    update();
}

void CharacterAvatar::failed(const QString& error) {
    // One retry per picture: the flag blocks a second start while the first waits, and the count
    // blocks another once it has run. After that the initial stays.
    if (retryCount_ >= 1 || retryPending_) {
        return;
    }
    retryPending_ = true;
    characterLog(u"Image load failed for "_s + inputs_.imageUrl.value_or(QString()) + u": "_s + error);
    async::detach(retry(*inputs_.imageUrl, inputs_.cacheKey), u"CharacterAvatar"_s);
}

QCoro::Task<> CharacterAvatar::retry(QString url, std::optional<QString> cacheKey) {
    // The avatar may be destroyed during either wait, so from there on members are reached through
    // `self`. The address and key are parameters by value for the same reason.
    QPointer<CharacterAvatar> self(this);
    // After the next frame: the failed view has been drawn with the initial by then.
    QTimer frame;
    frame.setSingleShot(true);
    frame.start(0);
    // The timer itself is awaited: awaiting its private timeout signal binds a reference to the
    // null argument Qt passes for it.
    co_await frame;
    co_await AppImages::evict(url, cacheKey);
    // The flag covers a change from A to B and back to A: the address matches again, but
    // setAvatar() has lowered the flag and the old retry stops.
    if (!self || self->inputs_.imageUrl != url || self->inputs_.cacheKey != cacheKey ||
        !self->retryPending_) {
        co_return;
    }
    // Set before rebuild(), so that a failure of the new view finds the retry already spent.
    self->retryCount_ = 1;
    self->retryPending_ = false;
    self->rebuild();
}

void CharacterAvatar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    _Initial::paint(painter, rect(), inputs_.name, inputs_.radius, inputs_.cornerRadius, zt(this));
}

void CharacterAvatar::resizeEvent(QResizeEvent*) {
    if (image_) {
        image_->setGeometry(rect());
        image_->setClipPath(shapeOf(rect(), inputs_.radius, inputs_.cornerRadius));
    }
}

// ---- MediaAvatar ----

MediaAvatar::MediaAvatar(MediaService* media, QWidget* parent)
    : QWidget(parent), media_(media), face_(new CharacterAvatar(this)), shade_(new LoadingShade(this)) {
    setObjectName(u"media-avatar"_s);
    shade_->hide();
    setFixedSize(squareOf(radius()));
    redraw();
}

MediaAvatar::~MediaAvatar() = default;

double MediaAvatar::radius() const {
    return inputs_.radius.value_or(diameterOf(inputs_.size) / 2);
}

QSize MediaAvatar::sizeHint() const {
    return squareOf(radius());
}

void MediaAvatar::setAvatar(const Inputs& inputs) {
    const bool idChanged = inputs.avatarImageId != inputs_.avatarImageId;
    // A first call without an id equals the default inputs, so the id comparison alone would not
    // lead to resolve().
    const bool first = !resolvedOnce_;
    resolvedOnce_ = true;
    inputs_ = inputs;
    setFixedSize(squareOf(radius()));
    if (idChanged || first) {
        // Raised before resolve(), because fetch() remembers the number it starts with. If img1
        // was asked for under 1 and img2 makes it 2, a late answer for img1 is dropped.
        ++*generation_;
        resolve();
    }
    redraw();
}

// Needs an object known to be pending. While the request is still running object_ is empty, so
// isLoading() is true and the plain initial shows.
bool MediaAvatar::showsLoadingAvatar() const {
    return inputs_.avatarImageId && !inputs_.avatarImageId->isEmpty() && !error_ && object_ &&
           object_->status == MediaStatus::pending;
}

void MediaAvatar::resolve() {
    const std::optional<QString> id = inputs_.avatarImageId;
    if (!id || id->isEmpty() || !media_) {
        object_.reset();
        loading_ = false;
        error_.reset();
        return;
    }
    const std::optional<MediaObject> cached = media_->getCachedMediaObject(*id);
    // A pending object in memory is not final, so it is asked for again. Failed and deleted ones
    // count as finished, and redraw() decides what they look like.
    if (cached && cached->status != MediaStatus::pending) {
        object_ = cached;
        loading_ = false;
        error_.reset();
        return;
    }
    characterLog(u"Loading avatar "_s + *id + u" for "_s + inputs_.name);
    object_.reset();
    // Set before fetch() starts: a QCoro task runs at once up to its first wait, and a fetch that
    // ended there would have its `false` overwritten.
    loading_ = true;
    error_.reset();
    async::detach(fetch(*id), u"MediaAvatar"_s);
}

QCoro::Task<> MediaAvatar::fetch(QString imageId) {
    QPointer<MediaAvatar> self(this);
    const std::weak_ptr<int> alive = generation_;
    const int generation = *generation_;
    std::optional<MediaObject> object;
    std::optional<QString> error;
    try {
        object = co_await media_->getMediaObjectWithRetry(imageId);
    } catch (...) {
        const std::exception& e = caughtException();
        error = failureText(e);
    }
    const std::shared_ptr<int> current = alive.lock();
    if (!self || !current || *current != generation) {
        co_return;
    }
    object_ = object;
    error_ = error;
    loading_ = false;
    redraw();
}

void MediaAvatar::redraw() {
    CharacterAvatar::Inputs face{inputs_.name, std::nullopt, radius(), inputs_.cornerRadius, std::nullopt};
    const bool hasId = inputs_.avatarImageId && !inputs_.avatarImageId->isEmpty();
    // A deleted object passes this test and keeps its picture; a pending or failed one leaves the
    // face with its initial.
    if (hasId && !error_ && object_ && object_->status != MediaStatus::pending &&
        object_->status != MediaStatus::failed) {
        face.imageUrl = object_->cdnUrl;
        face.cacheKey = inputs_.avatarImageId;
    }
    face_->setAvatar(face);
    face_->setGeometry(rect());
    const bool loadingAvatar = showsLoadingAvatar();
    // With a corner radius the loading variant has no initial under it.
    face_->setVisible(!loadingAvatar || !inputs_.cornerRadius);
    auto* shade = static_cast<LoadingShade*>(shade_);
    shade->radius = radius();
    shade->cornerRadius = inputs_.cornerRadius;
    shade->setGeometry(rect());
    shade->setVisible(loadingAvatar);
    shade->raise();
    const QColor ink = inputs_.cornerRadius ? zt(this).colors.inkMuted : QColor(Qt::white);
    const int side = qMax(4, int(std::round(0.8 * radius())));
    // Built on first need and again when the ink or the size differs, since both are given at
    // construction. A radius of 20 gives a side of 16.
    if (loadingAvatar && (!spinner_ || spinner_->effectiveColor() != ink || spinner_->width() != side)) {
        delete spinner_;
        spinner_ = new ProgressSpinner(side, 2, ink, this);
    }
    if (spinner_) {
        spinner_->setGeometry((width() - side) / 2, (height() - side) / 2, side, side);
        spinner_->setVisible(loadingAvatar);
        // Raised after the shade, which would otherwise cover it.
        spinner_->raise();
    }
    update();
}

void MediaAvatar::resizeEvent(QResizeEvent*) {
    redraw();
}

}  // namespace zt
