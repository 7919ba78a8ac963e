#include "core/widgets/laid_text.h"

#include <QPainter>

namespace zt {

namespace {

// A format with the same properties and a private part of its own: copies of a format share that
// part, and laying text out writes the resolved font into it.
QTextCharFormat ownCopy(const QTextCharFormat& format) {
    QTextCharFormat copy;
    const QMap<int, QVariant> properties = format.properties();
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
        copy.setProperty(it.key(), it.value());
    }
    return copy;
}

}  // namespace

LaidText::LaidText(const QTextLayout& layout) : text_(layout.text()), option_(layout.textOption()) {
    font_.setFont(layout.font());
    const QList<QTextLayout::FormatRange> formats = layout.formats();
    formats_.reserve(formats.size());
    for (const QTextLayout::FormatRange& range : formats) {
        formats_.append({range.start, range.length, ownCopy(range.format)});
    }
    lines_.reserve(layout.lineCount());
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        lines_.append({line.width(), line.position(), line.leadingIncluded()});
    }
}

void LaidText::draw(QPainter& painter, QPointF at) const {
    // Laying out writes into the formats it is given: it is given copies of its own, so the value is
    // only read, and its fonts are made on this thread.
    QTextLayout layout(text_, ownCopy(font_).font());
    QList<QTextLayout::FormatRange> formats;
    formats.reserve(formats_.size());
    for (const QTextLayout::FormatRange& range : formats_) {
        formats.append({range.start, range.length, ownCopy(range.format)});
    }
    layout.setFormats(formats);
    layout.setTextOption(option_);
    layout.beginLayout();
    for (const Line& laid : lines_) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLeadingIncluded(laid.leadingIncluded);
        line.setLineWidth(laid.width);
        line.setPosition(laid.position);
    }
    layout.endLayout();
    layout.draw(&painter, at);
}

}  // namespace zt
