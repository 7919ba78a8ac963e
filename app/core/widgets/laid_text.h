#pragma once
// A paragraph laid out by a QTextLayout, held as values: its text, font and formats, each a copy of
// its own, and where its lines went. A layout's fonts and shaped glyphs belong to the thread that laid
// it out (a painter fills a font engine's glyph cache without a lock), so a worker that is to draw the
// same paragraph (a bubble's first still baked off the UI thread) lays it out again from these values,
// in its own font engines, line for line as the original was: the same glyphs at the same places.
//
//     const LaidText value(*row.text);                  // on the thread that owns the layout
//     worker: value.draw(painter, at);                  // what row.text->draw(&painter, at) draws

#include <QList>
#include <QPointF>
#include <QString>
#include <QTextCharFormat>
#include <QTextLayout>
#include <QTextOption>

class QPainter;

namespace zt {

class LaidText {
public:
    // Reads `layout` (laid out already) on the thread that owns it.
    explicit LaidText(const QTextLayout& layout);

    // Lays the paragraph out again on the calling thread and draws it as `QTextLayout::draw` does at
    // `at`. Reads the value only, so any thread may draw it.
    void draw(QPainter& painter, QPointF at) const;
    int lineCount() const { return int(lines_.size()); }

private:
    struct Line {
        qreal width = 0;
        QPointF position;
        bool leadingIncluded = false;
    };
    QString text_;
    // The layout's font, kept as a format's font properties: the font a draw makes from them shares
    // nothing with the fonts of the thread that laid it out.
    QTextCharFormat font_;
    QList<QTextLayout::FormatRange> formats_;
    QTextOption option_;
    QList<Line> lines_;
};

}  // namespace zt
