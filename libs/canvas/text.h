#pragma once
// Laid-out text for the canvas: a paragraph shaped once by QTextLayout, drawn as glyph runs or, where a
// paint asks for more than a plain colour (a stroke, a shader, a blend mode, a blur), as glyph outlines.
//
// Sizes are pixels of the canvas's local space (a 64-pixel font is 64 units tall whatever the screen).
// A paragraph is immutable and cheap to copy.

#include <QGlyphRun>
#include <QPainterPath>
#include <QPointF>
#include <QString>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "libs/canvas/color.h"
#include "libs/canvas/paint.h"

namespace zt::canvas {

enum class TextAlign { Left, Right, Center };

struct TextStyle {
    Color color{0xFF000000u};
    QString fontFamily;  // empty: the application font's family
    double fontSize = 14;
    int fontWeight = 400;  // 100 … 900
    bool italic = false;
    double letterSpacing = 0;
    // Line height as a multiple of the font size; nothing: the font's own line spacing.
    std::optional<double> height;
    // Draws the glyphs with this paint instead of the colour (for example a stroke for outlined text).
    std::optional<Paint> foreground;

    bool operator==(const TextStyle&) const = default;
};

class Paragraph {
public:
    // Lays out `text` in lines no wider than `maxWidth` (unbounded by default: one line per hard break).
    Paragraph(const QString& text, const TextStyle& style, TextAlign align = TextAlign::Left,
              double maxWidth = std::numeric_limits<double>::infinity());

    const QString& text() const;
    const TextStyle& style() const;
    // The layout width: `maxWidth` when bounded, else the longest line.
    double width() const;
    double height() const;
    double longestLine() const;
    int lineCount() const;
    // The first line's baseline, from the top.
    double alphabeticBaseline() const;

    // Glyph runs positioned from the paragraph's top-left corner at (0, 0).
    const std::vector<QGlyphRun>& glyphRuns() const;
    // The glyph outlines at the same positions (non-zero fill).
    const QPainterPath& outline() const;

private:
    struct Data;
    std::shared_ptr<const Data> d_;
};

}  // namespace zt::canvas
