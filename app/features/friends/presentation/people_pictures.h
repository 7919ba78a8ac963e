#pragma once
// Round pictures of people for painted rows, through PaintedPictures (the memory cache's budget, a
// back-off after a failure): the decoded picture at hand, or a load started; `arrived` tells when a
// picture came or failed (or a failed one may be asked for again) so the rows repaint. Paint code
// draws a picture it has, else the name's initial on the name's colour (`paintFace`). UI thread only.

#include <QImage>
#include <QObject>
#include <QRectF>
#include <QString>

#include "core/images/painted_pictures.h"

class QPainter;

namespace zt {

struct ZtTokens;

class PeoplePictures : public QObject {
    Q_OBJECT
public:
    explicit PeoplePictures(QObject* parent = nullptr);
    ~PeoplePictures() override;

    // The picture at `url` for a circle of `size` logical pixels; null while loading or after a failure.
    QImage picture(const QString& url, double size);

Q_SIGNALS:
    void arrived(const QString& url);

private:
    PaintedPictures pictures_;
};

// A circle in `box`: the picture when there is one, else the name's initial.
void paintFace(QPainter& painter, const QRectF& box, const QString& name, const QImage* picture,
               const ZtTokens& tokens);

}  // namespace zt
