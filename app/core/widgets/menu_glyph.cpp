/*
 * Carries a glyph's number and size inside a QIcon by writing them into the icon's name, so code
 * that holds only the icon can read them back. menuGlyphIcon wraps an engine that paints the glyph
 * in a fallback colour and reports that name; menuGlyphOf parses it. The two sides share one
 * format and must change together.
 */
#include "core/widgets/menu_glyph.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QStringList>
#include <algorithm>

namespace zt {

namespace {

// A glyph that says what it is through its icon name, so the style can draw it in its own colour.
const QString kMenuGlyphPrefix = QStringLiteral("zt-menu-glyph:");

class MenuGlyphEngine : public QIconEngine {
public:
    MenuGlyphEngine(Glyph glyph, int size, QColor fallback) : glyph_(glyph), size_(size), fallback_(fallback) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        QColor colour = fallback_;
        if (mode == QIcon::Disabled) {
            // Scales the alpha instead of setting it, so a translucent fallback stays in
            // proportion: 0.5 becomes 0.19.
            colour.setAlphaF(colour.alphaF() * 0.38);
        }
        paintGlyph(*painter, glyph_, QRectF(rect), colour);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        // A new QPixmap has undefined contents, so it is cleared before the glyph is drawn.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = std::min(size.width(), size.height());
        return QSize(side, side);
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {QSize(size_, size_)}; }
    QString key() const override { return QStringLiteral("zt-menu-glyph"); }
    QIconEngine* clone() const override { return new MenuGlyphEngine(glyph_, size_, fallback_); }
    QString iconName() override {
        return kMenuGlyphPrefix + QString::number(int(glyph_)) + u':' + QString::number(size_);
    }

private:
    Glyph glyph_;
    int size_;
    QColor fallback_;
};

}  // namespace

QIcon menuGlyphIcon(Glyph glyph, int size, const QColor& fallback) {
    // QIcon takes ownership of the engine.
    return QIcon(new MenuGlyphEngine(glyph, size, fallback));
}

std::optional<MenuGlyph> menuGlyphOf(const QIcon& icon) {
    const QString name = icon.name();
    if (!name.startsWith(kMenuGlyphPrefix)) {
        return std::nullopt;
    }
    // For glyph number 5 at size 18 the name ends in "5:18" and splits into two parts. value()
    // tolerates a missing part, which then fails to read as a number.
    const QStringList parts = name.mid(kMenuGlyphPrefix.size()).split(u':');
    bool glyphRead = false;
    bool sizeRead = false;
    const int glyph = parts.value(0).toInt(&glyphRead);
    const int size = parts.value(1).toInt(&sizeRead);
    if (parts.size() != 2 || !glyphRead || !sizeRead) {
        return std::nullopt;
    }
    return MenuGlyph{Glyph(glyph), size};
}

}  // namespace zt
