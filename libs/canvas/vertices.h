#pragma once
// A batch of triangles with per-vertex positions, optional texture coordinates and optional colours, as
// drawn by Canvas::drawVertices.
//
// Positions are in the canvas's local space. Texture coordinates, when given, are the local-space points
// at which the paint's shader is sampled (for an image shader without matrix: image pixels). Colours are
// not premultiplied on input; they are premultiplied and then interpolated across each triangle.
// Indices are 16-bit; strips and fans are unrolled into triangles once, at creation.
//
// A Vertices value is immutable and cheap to copy (its data is shared).

#include <QPointF>
#include <QRectF>
#include <QString>
#include <memory>
#include <span>
#include <vector>

#include "libs/canvas/blend.h"
#include "libs/canvas/canvas_types.h"
#include "libs/canvas/color.h"

namespace zt::canvas {

class Vertices {
public:
    Vertices();

    static Vertices make(VertexMode mode, std::vector<QPointF> positions,
                         std::vector<QPointF> textureCoordinates = {}, std::vector<Color> colors = {},
                         std::vector<quint16> indices = {});
    // Flat lists as painters keep them: positions and texture coordinates as x, y pairs, colours as packed
    // 0xAARRGGBB (signed), indices 16-bit.
    static Vertices raw(VertexMode mode, std::span<const float> positions,
                        std::span<const float> textureCoordinates = {}, std::span<const qint32> colors = {},
                        std::span<const quint16> indices = {});

    // A batch made from inconsistent lists (odd coordinate counts, lists of different lengths, an index
    // beyond the last vertex) is invalid, draws nothing and says why.
    bool isValid() const;
    const QString& error() const;

    int vertexCount() const;
    int triangleCount() const;
    bool hasTextureCoordinates() const;
    bool hasColors() const;
    const std::vector<QPointF>& positions() const;
    const std::vector<QPointF>& textureCoordinates() const;
    const std::vector<Premul>& colors() const;
    // Three vertex indices per triangle.
    const std::vector<int>& triangles() const;
    QRectF bounds() const;

private:
    struct Data;
    explicit Vertices(std::shared_ptr<const Data> data);
    static Vertices invalid(const QString& why);
    static Vertices build(VertexMode mode, std::vector<QPointF> positions, std::vector<QPointF> tex,
                          std::vector<Premul> colors, std::span<const quint16> indices, bool hasIndices);
    std::shared_ptr<const Data> d_;
};

}  // namespace zt::canvas
