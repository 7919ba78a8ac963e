#include "core/widgets/prepared_text.h"

#include <QPainter>
#include <QTextLayout>

namespace zt {

namespace {

// What a single kept line can stand for. drawText turns carriage returns and tabs into spaces, line
// breaks into line separators and ampersands into mnemonics, and U+009C separates length variants;
// line and paragraph separators start new lines. Any flag beside the alignment changes how the text is
// laid out or clipped, justification lays it out anew, and decorated fonts draw their lines after the
// text: all of those stay with drawText.
bool preparable(int flags, const QString& text, const QFont& font) {
    if ((flags & ~int(Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask)) != 0 || (flags & Qt::AlignJustify)) {
        return false;
    }
    if (font.underline() || font.overline() || font.strikeOut()) {
        return false;
    }
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\r' || u == u'\n' || u == u'\t' || u == u'&' || u == u'\x9c' || u == QChar::LineSeparator ||
            u == QChar::ParagraphSeparator) {
            return false;
        }
    }
    return true;
}

// The alignment drawText works with: left unless told otherwise, left and right swapped in a
// right-to-left painter unless absolute.
int visualAlignment(Qt::LayoutDirection direction, int alignment) {
    if (!(alignment & Qt::AlignHorizontal_Mask)) {
        alignment |= Qt::AlignLeft;
    }
    if (!(alignment & Qt::AlignAbsolute) && (alignment & (Qt::AlignLeft | Qt::AlignRight))) {
        if (direction == Qt::RightToLeft) {
            alignment ^= (Qt::AlignLeft | Qt::AlignRight);
        }
        alignment |= Qt::AlignAbsolute;
    }
    return alignment;
}

}  // namespace

PreparedTexts::PreparedTexts(int capacity) : capacity_(std::max(1, capacity)) {}

PreparedTexts::~PreparedTexts() = default;

PreparedTexts& PreparedTexts::shared() {
    thread_local PreparedTexts texts;
    return texts;
}

PreparedTexts::Entry& PreparedTexts::entryFor(const QString& text, const QFont& font,
                                              Qt::LayoutDirection direction, int dpi) {
    Key key{text, font, int(direction), dpi};
    if (const auto found = index_.constFind(key); found != index_.constEnd()) {
        entries_.splice(entries_.begin(), entries_, found.value());
        return entries_.front();
    }
    if (int(entries_.size()) >= capacity_) {
        index_.remove(entries_.back().key);
        entries_.pop_back();
    }
    // Laid out as drawText lays out a line it does not wrap: left aligned in the painter's direction,
    // on a line wider than any text, its glyphs kept for drawing.
    Entry entry;
    entry.layout = std::make_unique<QTextLayout>(text, font);
    QTextOption option = entry.layout->textOption();
    option.setTextDirection(direction);
    option.setAlignment(Qt::AlignLeft);
    entry.layout->setTextOption(option);
    entry.layout->setCacheEnabled(true);
    entry.layout->beginLayout();
    QTextLine line = entry.layout->createLine();
    if (line.isValid()) {
        line.setLineWidth(0x01000000);
        line.setPosition(QPointF(0., 0.));
        entry.height = line.ascent() + line.descent();
        entry.width = line.naturalTextWidth();
        entry.advance = line.horizontalAdvance();
    }
    entry.layout->endLayout();
    entry.key = std::move(key);
    ++layouts_;
    entries_.push_front(std::move(entry));
    index_.insert(entries_.front().key, entries_.begin());
    return entries_.front();
}

void PreparedTexts::draw(QPainter& painter, const QRectF& box, int flags, const QString& text) {
    if (!painter.isActive() || text.isEmpty() || painter.pen().style() == Qt::NoPen) {
        return;
    }
    const QFont& font = painter.font();
    const Qt::LayoutDirection direction = painter.layoutDirection();
    const int tf = visualAlignment(direction, flags);
    // A right-aligned line of a right-to-left text moves by the width of its trailing spaces.
    const bool trailingSpace = text.back().isSpace();
    if (!preparable(flags, text, font) || ((tf & Qt::AlignRight) && trailingSpace)) {
        painter.drawText(box, flags, text);
        return;
    }
    const Entry& entry = entryFor(text, font, direction, painter.device()->logicalDpiY());
    if (entry.layout->lineCount() != 1) {
        painter.drawText(box, flags, text);
        return;
    }
    qreal yoff = 0;
    qreal xoff = 0;
    if (tf & Qt::AlignBottom) {
        yoff = box.height() - entry.height;
    } else if (tf & Qt::AlignVCenter) {
        yoff = (box.height() - entry.height) / 2;
    }
    if (tf & Qt::AlignRight) {
        xoff = box.width() - entry.width;
    } else if (tf & Qt::AlignHCenter) {
        xoff = (box.width() - entry.width) / 2;
    }
    // drawText clips to its box when what it lays out reaches past it.
    const bool clip = !box.contains(QRectF(box.x() + xoff, box.y() + yoff, entry.width, entry.height));
    if (clip) {
        painter.save();
        painter.setClipRect(box, Qt::IntersectClip);
    }
    xoff = 0;
    if (tf & Qt::AlignRight) {
        xoff = box.width() - entry.advance;
    } else if (tf & Qt::AlignHCenter) {
        xoff = (box.width() - entry.advance) / 2;
    }
    entry.layout->lineAt(0).draw(&painter, QPointF(box.x() + xoff, box.y() + yoff));
    if (clip) {
        painter.restore();
    }
}

void drawPreparedText(QPainter& painter, const QRectF& box, int flags, const QString& text) {
    PreparedTexts::shared().draw(painter, box, flags, text);
}

}  // namespace zt
