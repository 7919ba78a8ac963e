#pragma once
// Single-line texts laid out once and drawn again and again, for painted rows whose texts stay put
// while something else on them moves (a card on an animated nameplate repaints sixty times a second).
// Shaping and line breaking are most of what QPainter::drawText(rect, flags, text) costs; a prepared
// text keeps its laid-out line and draws it exactly where, and exactly as, drawText would, so the
// pixels are the same.

#include <QFont>
#include <QHash>
#include <QRectF>
#include <QString>
#include <list>
#include <memory>

class QPainter;
class QTextLayout;

namespace zt {

class PreparedTexts {
public:
    // At most `capacity` texts kept, the least recently drawn dropped first.
    explicit PreparedTexts(int capacity = 512);
    ~PreparedTexts();
    PreparedTexts(const PreparedTexts&) = delete;
    PreparedTexts& operator=(const PreparedTexts&) = delete;

    // What painter.drawText(box, flags, text) draws, with the painter's font, pen and layout
    // direction. Texts and flags a single kept line cannot stand for (line breaks, tabs, mnemonics,
    // length variants, wrapping or any flag beside the alignment; decorated fonts) go to drawText.
    void draw(QPainter& painter, const QRectF& box, int flags, const QString& text);

    int size() const { return int(entries_.size()); }
    // Texts laid out since the cache was made (a draw that found its text kept lays out none).
    int layouts() const { return layouts_; }

    // The UI thread's shared cache; painted rows of every list draw through it.
    static PreparedTexts& shared();

private:
    struct Key {
        QString text;
        QFont font;
        int direction = 0;
        int dpi = 0;  // a font's point size stands for a different pixel size on another device
        bool operator==(const Key& other) const {
            return direction == other.direction && dpi == other.dpi && text == other.text && font == other.font;
        }
    };
    friend size_t qHash(const Key& key, size_t seed) {
        return qHashMulti(seed, key.text, key.font, key.direction, key.dpi);
    }
    struct Entry {
        Key key;
        std::unique_ptr<QTextLayout> layout;
        qreal width = 0;    // the widest line's natural width
        qreal height = 0;   // the line's ascent and descent, unrounded
        qreal advance = 0;  // the line's horizontal advance
    };
    using Entries = std::list<Entry>;

    Entry& entryFor(const QString& text, const QFont& font, Qt::LayoutDirection direction, int dpi);

    int capacity_;
    Entries entries_;  // most recently drawn first
    QHash<Key, Entries::iterator> index_;
    int layouts_ = 0;
};

// Draws through the shared cache: a drop-in for painter.drawText(box, flags, text).
void drawPreparedText(QPainter& painter, const QRectF& box, int flags, const QString& text);

}  // namespace zt
