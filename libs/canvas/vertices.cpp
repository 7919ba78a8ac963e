/*
 * Turns vertex lists into an immutable, shared batch of indexed triangles. Both public factories,
 * make and raw, bring their input to points and premultiplied colours and hand it to build, which
 * checks the lists against each other, unrolls the vertex mode into index triples and measures the
 * bounds. Inconsistent input ends in invalid, whose result carries only a message, so its lists
 * are empty. Nothing writes to the data once a Vertices holds it, which is why copies can share
 * it.
 */
#include "libs/canvas/vertices.h"

#include <algorithm>

#include "libs/canvas/canvas_log.h"

namespace zt::canvas {

struct Vertices::Data {
    // Empty means valid: isValid looks at nothing else, so a failure has to give a non-empty
    // reason.
    QString error;
    std::vector<QPointF> positions;
    std::vector<QPointF> tex;
    std::vector<Premul> colors;
    // Flat triples into positions. build has checked each index, so a reader can look positions up
    // without a range test.
    std::vector<int> triangles;
    QRectF bounds;
};

// An empty batch counts as valid: no error, no vertices and a null bounds rectangle.
Vertices::Vertices() : d_(std::make_shared<const Data>()) {}

Vertices::Vertices(std::shared_ptr<const Data> data) : d_(std::move(data)) {}

bool Vertices::isValid() const {
    return d_->error.isEmpty();
}
const QString& Vertices::error() const {
    return d_->error;
}
int Vertices::vertexCount() const {
    return int(d_->positions.size());
}
int Vertices::triangleCount() const {
    return int(d_->triangles.size() / 3);
}
bool Vertices::hasTextureCoordinates() const {
    return !d_->tex.empty();
}
bool Vertices::hasColors() const {
    return !d_->colors.empty();
}
const std::vector<QPointF>& Vertices::positions() const {
    return d_->positions;
}
const std::vector<QPointF>& Vertices::textureCoordinates() const {
    return d_->tex;
}
const std::vector<Premul>& Vertices::colors() const {
    return d_->colors;
}
const std::vector<int>& Vertices::triangles() const {
    return d_->triangles;
}
QRectF Vertices::bounds() const {
    return d_->bounds;
}

Vertices Vertices::build(VertexMode mode, std::vector<QPointF> positions, std::vector<QPointF> tex,
                         std::vector<Premul> colors, std::span<const quint16> indices, bool hasIndices) {
    auto d = std::make_shared<Data>();
    auto fail = [](const QString& why) { return invalid(why); };
    const size_t n = positions.size();
    if (!tex.empty() && tex.size() != n) {
        return fail(QStringLiteral("%1 texture coordinates for %2 vertices").arg(tex.size()).arg(n));
    }
    if (!colors.empty() && colors.size() != n) {
        return fail(QStringLiteral("%1 colours for %2 vertices").arg(colors.size()).arg(n));
    }
    // The vertex sequence the mode walks: the given indices, or 0, 1, 2 … n - 1 without them.
    std::vector<int> order;
    if (hasIndices) {
        order.resize(indices.size());
        quint16 highest = 0;
        for (size_t k = 0; k < indices.size(); ++k) {
            highest = std::max(highest, indices[k]);
            order[k] = int(indices[k]);
        }
        // The highest index settles the range check in one comparison. Only a failing list is
        // walked again, to name its first bad index: {0, 1, 3} with 3 vertices reports index 3.
        if (!indices.empty() && highest >= n) {
            for (quint16 i : indices) {
                if (i >= n) {
                    return fail(QStringLiteral("index %1 beyond the %2 vertices").arg(i).arg(n));
                }
            }
        }
    } else {
        order.resize(n);
        for (size_t i = 0; i < n; ++i) {
            order[i] = int(i);
        }
    }
    std::vector<int>& tris = d->triangles;
    switch (mode) {
        case VertexMode::Triangles:
            // An incomplete last triangle is dropped: 5 entries become 5 / 3 * 3 = 3, one
            // triangle.
            order.resize(order.size() / 3 * 3);
            tris = std::move(order);
            break;
        case VertexMode::TriangleStrip:
            // Written as i + 2 < size because size - 2 would wrap round for fewer than two
            // entries. Five entries give (0,1,2), (1,2,3), (2,3,4); the order within a triple is
            // not flipped for odd triangles.
            for (size_t i = 0; i + 2 < order.size(); ++i) {
                tris.insert(tris.end(), {order[i], order[i + 1], order[i + 2]});
            }
            break;
        case VertexMode::TriangleFan:
            // All triangles share the first entry: four entries give (0,1,2) and (0,2,3).
            for (size_t i = 1; i + 1 < order.size(); ++i) {
                tris.insert(tris.end(), {order[0], order[i], order[i + 1]});
            }
            break;
    }
    // Covers all positions, including ones no triangle uses, and must run before the list is moved
    // away below.
    if (n > 0) {
        double x0 = positions[0].x(), x1 = x0, y0 = positions[0].y(), y1 = y0;
        for (const QPointF& p : positions) {
            x0 = std::min(x0, p.x());
            x1 = std::max(x1, p.x());
            y0 = std::min(y0, p.y());
            y1 = std::max(y1, p.y());
        }
        d->bounds = QRectF(QPointF(x0, y0), QPointF(x1, y1));
    }
    d->positions = std::move(positions);
    d->tex = std::move(tex);
    d->colors = std::move(colors);
    return Vertices(d);
}

Vertices Vertices::make(VertexMode mode, std::vector<QPointF> positions,
                        std::vector<QPointF> textureCoordinates, std::vector<Color> colors,
                        std::vector<quint16> indices) {
    std::vector<Premul> premul;
    premul.reserve(colors.size());
    for (Color c : colors) {
        premul.push_back(Premul::fromColor(c));
    }
    // An empty index list means none was given, so the vertices are taken in order.
    const bool hasIndices = !indices.empty();
    return build(mode, std::move(positions), std::move(textureCoordinates), std::move(premul), indices,
                 hasIndices);
}

Vertices Vertices::invalid(const QString& why) {
    qCWarning(lcCanvas) << "Vertices not made:" << why;
    auto d = std::make_shared<Data>();
    d->error = why;
    return Vertices(d);
}

Vertices Vertices::raw(VertexMode mode, std::span<const float> positions,
                       std::span<const float> textureCoordinates, std::span<const qint32> colors,
                       std::span<const quint16> indices) {
    if (positions.size() % 2 != 0) {
        return invalid(QStringLiteral("odd number of position values (%1)").arg(positions.size()));
    }
    if (textureCoordinates.size() % 2 != 0) {
        return invalid(
            QStringLiteral("odd number of texture coordinate values (%1)").arg(textureCoordinates.size()));
    }
    // The parity checks above guarantee that 2 * i + 1 stays inside the span.
    std::vector<QPointF> pos(positions.size() / 2);
    for (size_t i = 0; i < pos.size(); ++i) {
        pos[i] = QPointF(positions[2 * i], positions[2 * i + 1]);
    }
    std::vector<QPointF> tex(textureCoordinates.size() / 2);
    for (size_t i = 0; i < tex.size(); ++i) {
        tex[i] = QPointF(textureCoordinates[2 * i], textureCoordinates[2 * i + 1]);
    }
    std::vector<Premul> premul(colors.size());
    for (size_t i = 0; i < colors.size(); ++i) {
        // The cast keeps the bits of a negative value: -65536 becomes 0xFFFF0000, opaque red.
        premul[i] = Premul::fromColor(Color(quint32(colors[i])));
    }
    // The indices are widened straight from the caller's storage, without a copy of their own first.
    return build(mode, std::move(pos), std::move(tex), std::move(premul), indices, !indices.empty());
}

}  // namespace zt::canvas
