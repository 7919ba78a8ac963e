#pragma once
// The faces of characters and users, drawn wherever one is shown.
//
//     auto* face = new CharacterAvatar;
//     face->setAvatar({.name = u"Wren"_s, .imageUrl = url, .radius = 20});           // a circle
//     auto* media = new MediaAvatar(&mediaService);
//     media->setAvatar({.name = c.name, .avatarImageId = c.avatarImageId, .size = AvatarSize::medium});
//
// CharacterAvatar draws the picture at `imageUrl` (http and https only; any other address, a relative
// one included, draws the initial and is never fetched), with the name's initial in the name's colour
// while it loads and when it fails; a failed picture is evicted and tried once more after the next
// frame. MediaAvatar resolves a media id to its CDN address through MediaService (from memory at
// once when the object is known and finished) and draws a CharacterAvatar of it, or the loading
// avatar while the object is still pending. Neither wears cosmetics. UI thread only.

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "core/services/media_service.h"
#include "core/widgets/avatar_size.h"

class QPainter;

namespace zt {

class InstantImage;
class InstantImagePaint;
class ProgressSpinner;
struct ZtTokens;

// The initial placeholder: the name's initial on the name's colour.
class _Initial {
public:
    // Empty and "?" count as blank.
    static bool isBlank(const QString& name);
    // The sum of the name's UTF-16 code units modulo 10 picks one of ten Material colours (500).
    static QColor colorOf(const QString& name);
    static QColor backgroundOf(const QString& name, const ZtTokens& tokens);
    static QColor letterColorOf(const QString& name, const ZtTokens& tokens);
    // A circle of `radius`, or a 2 × radius square with `cornerRadius`, centred in `box`.
    static void paint(QPainter& painter, const QRectF& box, const QString& name, double radius,
                      std::optional<double> cornerRadius, const ZtTokens& tokens);
    // The round face of a painted row: `picture` (clipped to the circle of `box`) fading in over the
    // initial, which stays while the picture loads, when it fails, and alone without a picture.
    static void paintUnder(QPainter& painter, const QRectF& box, const InstantImagePaint* picture,
                           const QString& name, qint64 nowMs, const ZtTokens& tokens);
};

class CharacterAvatar : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        QString name = {};
        std::optional<QString> imageUrl = {};
        double radius = 20;
        std::optional<double> cornerRadius = {};  // none: a circle
        std::optional<QString> cacheKey = {};
        bool operator==(const Inputs&) const = default;
    };

    explicit CharacterAvatar(QWidget* parent = nullptr);
    ~CharacterAvatar() override;

    void setAvatar(const Inputs& inputs);
    const Inputs& avatar() const { return inputs_; }

    // Whether the address is one the avatar loads.
    static bool isValidUrl(const std::optional<QString>& url);

    int retryCount() const { return retryCount_; }
    bool retryPending() const { return retryPending_; }
    // The picture view, while there is a valid address.
    InstantImage* image() const { return image_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void failed(const QString& error);
    QCoro::Task<> retry(QString url, std::optional<QString> cacheKey);

    Inputs inputs_;
    int retryCount_ = 0;
    bool retryPending_ = false;
    QPointer<InstantImage> image_;
};

class MediaAvatar : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        QString name = {};
        std::optional<QString> avatarImageId = {};
        AvatarSize size = AvatarSize::medium;
        std::optional<double> cornerRadius = {};
        std::optional<double> radius = {};  // overrides the size's
        bool operator==(const Inputs&) const = default;
    };

    // Without a media service every avatar is the initial.
    explicit MediaAvatar(MediaService* media, QWidget* parent = nullptr);
    ~MediaAvatar() override;

    void setAvatar(const Inputs& inputs);
    const Inputs& avatar() const { return inputs_; }
    double radius() const;

    bool isLoading() const { return loading_; }
    bool showsLoadingAvatar() const;
    const std::optional<MediaObject>& mediaObject() const { return object_; }
    CharacterAvatar* face() const { return face_; }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void resolve();
    QCoro::Task<> fetch(QString imageId);
    void redraw();

    MediaService* media_;
    Inputs inputs_;
    std::optional<MediaObject> object_;
    bool loading_ = false;
    std::optional<QString> error_;
    bool resolvedOnce_ = false;
    CharacterAvatar* face_;
    QWidget* shade_;
    QPointer<ProgressSpinner> spinner_;
    std::shared_ptr<int> generation_ = std::make_shared<int>(0);
};

}  // namespace zt
