#include "core/widgets/label_face.h"

#include <QEvent>
#include <QLabel>
#include <QPalette>
#include <cmath>

#include "core/layout/text_scale.h"
#include "core/widgets/theme_follow.h"

namespace zt {

namespace {

constexpr char kFacePixels[] = "zt_label_face_px";
// Found by its name: without a meta-object of its own, findChild<FaceScaler*> took any child object
// for the scaler (and a label with another child never got one).
constexpr char16_t kScalerName[] = u"zt_label_face_scaler";

// The face's pixel size at the text scale in force where the label stands.
void scaleFace(QLabel* label) {
    const int px = label->property(kFacePixels).toInt();
    if (px <= 0) {
        return;
    }
    const int scaled = std::max(1, int(std::lround(px * TextScale::of(label))));
    QFont f = label->font();
    if (f.pixelSize() != scaled) {
        f.setPixelSize(scaled);
        label->setFont(f);
    }
}

// Labels are made before they are placed in their window, so the scale is read again once the
// label is polished or shown there.
class FaceScaler : public QObject {
public:
    explicit FaceScaler(QLabel* label) : QObject(label), label_(label) {
        setObjectName(QString::fromUtf16(kScalerName));
        label->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == label_ && (event->type() == QEvent::Polish || event->type() == QEvent::Show)) {
            scaleFace(label_);
        }
        return false;
    }

private:
    QLabel* label_;
};

}  // namespace

void setLabelFace(QLabel* label, int px, QFont::Weight weight, const QColor& colour) {
    QFont f = label->font();
    f.setWeight(weight);
    label->setFont(f);
    if (label->findChild<QObject*>(QString::fromUtf16(kScalerName), Qt::FindDirectChildrenOnly) == nullptr) {
        new FaceScaler(label);
    }
    label->setProperty(kFacePixels, px);
    scaleFace(label);
    followRole(label, QPalette::WindowText, colour);
}

}  // namespace zt
