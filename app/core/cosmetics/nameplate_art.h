#pragma once
// The painters of nameplates (built-in plates and picture nameplates), looked up by nameplate id.
// The nameplate sets register theirs at start; an id without a painter draws nothing.

#include <QRectF>
#include <QString>
#include <memory>

class QPainter;

namespace zt {

class NameplateArt {
public:
    virtual ~NameplateArt();
    // Paints the plate into `box` at `seconds` of the cosmetic clock; `radius` is its corner radius.
    virtual void paint(QPainter& painter, const QRectF& box, qreal radius, double seconds) const = 0;
    // Whether the plate moves (and so needs the clock to tick).
    virtual bool animates() const { return false; }
};

// The painter of a nameplate id; null when there is none.
const NameplateArt* nameplateArtFor(const QString& id);

// Adds (or with null removes) the painter of an id.
void registerNameplateArt(const QString& id, std::shared_ptr<const NameplateArt> art);

}  // namespace zt
