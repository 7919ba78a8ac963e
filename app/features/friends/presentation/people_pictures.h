#pragma once
// Round pictures of people for painted rows: the decoded picture at hand, or a load started once;
// `arrived` tells when a picture came (or failed) so the rows repaint. Paint code draws a picture it
// has, else the name's initial on the name's colour (`paintFace`). UI thread only.

#include <QHash>
#include <QImage>
#include <QObject>
#include <QRectF>
#include <QSet>
#include <QString>
#include <memory>

class QPainter;

namespace zt::image_cache {
class ImageStream;
}

namespace zt {

struct ZtTokens;

class PeoplePictures : public QObject {
    Q_OBJECT
public:
    explicit PeoplePictures(QObject* parent = nullptr);
    ~PeoplePictures() override;

    // The picture at `url` for a circle of `size` logical pixels; null while loading or after a failure.
    const QImage* picture(const QString& url, double size);

Q_SIGNALS:
    void arrived(const QString& url);

private:
    QHash<QString, QImage> pictures_;
    QHash<QString, std::shared_ptr<image_cache::ImageStream>> streams_;
    QSet<QString> failed_;
};

// A circle in `box`: the picture when there is one, else the name's initial.
void paintFace(QPainter& painter, const QRectF& box, const QString& name, const QImage* picture,
               const ZtTokens& tokens);

}  // namespace zt
