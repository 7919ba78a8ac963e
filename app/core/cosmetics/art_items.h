#pragma once
// Parts of the picture cosmetics' item records that ordinary screens use: the backdrop record of a
// picture nameplate (where its cover-cropped picture is anchored, its calm colour and text polarity)
// and the number check shared by the fits of picture cosmetics.

#include <QColor>
#include <QJsonObject>
#include <QJsonValue>

namespace zt {

struct BackdropFit {
    double focusX = 0.5;
    double focusY = 0.5;
    QColor calm;  // opaque
    bool dark = false;
    double calmStrength = 0.7;

    bool operator==(const BackdropFit&) const = default;

    // The object under "backdrop" of a nameplate picture item. Throws FormatException at the first
    // broken key: a wrong JSON type, a "calm" that is not "#" and six hexadecimal digits (message
    // "calm " and the value), or a number outside 0..1 ("1.5 is outside 0.0..1.0").
    static BackdropFit parse(const QJsonObject& json);
};

namespace art_items {
// The fits' number check: `value` must be a finite number within low..high inclusive. Throws
// FormatException "<number> is outside <low>..<high>" (bounds written as 0.0 and 1.0).
double checkedNumber(const QJsonValue& value, double low, double high);
}  // namespace art_items

}  // namespace zt
