#pragma once
// A profile banner: the picture in a wide box, placed by its framing, cross-fading between states,
// under a soft dark gradient.
//
//     auto* banner = new ProfileBanner;
//     banner->setUrl(appearance.bannerUrl);  banner->setFraming(appearance.bannerFraming);
//
// States (each with its key, and a 220 ms cross-fade whenever the key changes): no picture while an
// upload is pending → the surface container colour ("pending"); no picture otherwise → the
// placeholder, or a gradient from primary to tertiary (secondary) ("fallback"); a picture → the
// picture framed ("banner:" + url, or "image" for a picture given directly, which wins over the
// url). A picture that cannot be loaded shows the fallback. A change of framing alone only moves the
// picture. The picture comes through the picture caches (AppImages::banner at the asked width × the
// zoom): one already decoded shows at once, a later one fades in over the loading surface.

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

#include "core/cosmetics/banner_framing.h"
#include "libs/image_cache/image_pipeline.h"

class QVariantAnimation;

namespace zt {

// The picture of a banner drawn at its framing: with the picture covering the box at the framing's
// alignment and scaled by its zoom about that point, which lands it at `imageRect`; clipped to the box.
class FramedBanner {
public:
    static void paint(QPainter& painter, const QRectF& box, const QImage& picture,
                      const BannerFraming& framing);
};

class ProfileBanner : public QWidget {
    Q_OBJECT

public:
    static constexpr int kFadeMs = 220;

    explicit ProfileBanner(QWidget* parent = nullptr);

    void setUrl(const std::optional<QString>& url);
    void setPlaceholder(QWidget* placeholder);
    // The logical width the picture is asked for (340 everywhere).
    void setRequestWidth(double width) { requestWidth_ = width; }
    // A width the picture is always asked for, whatever the zoom (the saved banner on the framing
    // screen); none: the request width times the zoom.
    void setFixedRequestWidth(std::optional<double> width) { fixedRequestWidth_ = width; }
    // The logical width the picture is asked for now.
    double askedWidth() const { return fixedRequestWidth_.value_or(requestWidth_ * framing().zoom); }
    void setPending(bool pending);
    void setFraming(const std::optional<BannerFraming>& framing);
    // Rounds the top corners (a banner at the top of a rounded card); 0: square.
    void setTopCornerRadius(double radius);
    // A picture given directly (a banner being uploaded); wins over the url.
    void setImage(const std::optional<QImage>& image);

    // "pending", "fallback", "image" or "banner:" + url.
    QString contentKey() const;
    BannerFraming framing() const { return framing_.value_or(BannerFraming{}); }
    bool loaded() const { return !picture_.isNull(); }
    // The size in pixels of the picture shown (the given one, else the loaded one); empty before.
    QSize pictureSize() const;

Q_SIGNALS:
    // A picture arrived (loaded from the url or given directly).
    void pictureReady(QSize size);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void contentChanged();
    image_cache::ProviderPtr provider() const;
    void load();
    void take(const image_cache::ImageStream& stream, bool fade);
    void paintContent(QPainter& painter, const QString& key, const QImage& picture);

    void applyMask();

    std::optional<QString> url_;
    double topRadius_ = 0;
    QPointer<QWidget> placeholder_;
    double requestWidth_ = 340;
    std::optional<double> fixedRequestWidth_;
    bool pending_ = false;
    std::optional<BannerFraming> framing_;
    std::optional<QImage> image_;
    QImage picture_;                                    // the loaded picture of `url_`
    std::shared_ptr<image_cache::ImageStream> stream_;  // the load under way
    std::optional<QString> loadingKey_;                 // the picture asked for last
    bool failed_ = false;
    QString shownKey_;
    QString previousKey_;
    QImage previousPicture_;
    double fade_ = 1.0;
    QVariantAnimation* fader_ = nullptr;
    std::shared_ptr<int> generation_ = std::make_shared<int>(0);
};

}  // namespace zt
