#pragma once
// The frame the tour's sample screens sit in, and the small painted pieces they are made of.
//
// A preview is a still picture laid out at 320 logical pixels wide: `TourPreview::paint` draws it
// with a QPainter and answers its height. `TourStage` draws the panel, scales the preview uniformly
// to fit the panel's inner box (no cropping), and keeps the painted result as a pixmap per size,
// pixel ratio, theme and language, so a page change repaints a cached picture instead of laying out
// a tree of widgets. Previews take no input, run no timers and are hidden from accessibility (the
// page's own text says what they show); the user's text size does not change them.
//
//     auto* stage = new TourStage(tourPreview(TourPreviewKind::welcome), this);

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "core/theme/zt_tokens.h"

class QPainter;

namespace zt {

class AppLocalizations;

// How large the pictures inside a stage really appear: the inner box's width over 320, within
// 0.5 to 2.0.
struct TourScale {
    static constexpr double kDesignWidth = 320;
    static double forInnerWidth(double innerWidth);
};

// What a preview paints with: the painter set up at 320 logical pixels wide, the theme, the texts
// of the page's language and the scale the pictures are decoded for.
struct TourCanvas {
    QPainter& painter;
    const ZtTokens& tokens;
    const AppLocalizations& texts;
    QString language;
    double scale = 1;  // TourScale
    double devicePixelRatio = 1;
    QFont base;  // the family, at no particular size

    QFont font(double pixelSize, int weight = QFont::Normal, bool italic = false) const;
};

// One packaged sample picture.
struct TourPicture {
    static constexpr int kStep = 32;
    static constexpr int kMinWidth = 32;
    static constexpr int kMaxWidth = 1024;

    // The decode width in physical pixels: ceil(width × scale × ratio / 32) × 32, within 32…1024.
    static int decodeWidth(double width, double scale, double devicePixelRatio);
    // The asset decoded at that width with its aspect kept (kept for later pages); null when missing.
    static QImage decoded(const QString& asset, int width);
    // Draws the asset covering `box` (cropping what overflows), clipped to an ellipse or to a
    // rectangle with `cornerRadius`.
    static void paint(TourCanvas& canvas, const QString& asset, const QRectF& box, bool circular,
                      double cornerRadius = 0);
};

// The painted pieces, each at a position in the 320-wide design; each answers the height it took.
namespace tour_paint {

// Plain text wrapping at `width` (at most `maxLines`, the last one elided; 0: no limit).
double text(TourCanvas& c, const QRectF& box, const QString& text, const QFont& font, const QColor& colour,
            int maxLines = 0, double lineHeight = 1.25, Qt::Alignment align = Qt::AlignLeft);
// The height `text` would take at `width` (nothing is drawn).
double measure(TourCanvas& c, double width, const QString& text, const QFont& font, int maxLines = 0,
               double lineHeight = 1.25);
// One line, elided at the box's width, vertically centred in the box.
void line(TourCanvas& c, const QRectF& box, const QString& text, const QFont& font, const QColor& colour,
          Qt::Alignment align = Qt::AlignLeft);
// A circle of `colour` with the first grapheme of `name` at 0.45 × size, bold, in the colour that
// reads on it.
void initial(TourCanvas& c, const QRectF& box, const QString& name, const QColor& colour);
// The first grapheme cluster of a name ("" stays "").
QString firstGrapheme(const QString& name);
// A surface card with a thin line border and the soft shadow; returns the inner box.
void card(TourCanvas& c, const QRectF& box, double radius = 18);
// The numbered circle of the steps: 22 × 22 in `colour`, the number bold in the colour on it.
void stepNumber(TourCanvas& c, const QPointF& topLeft, int number, const QColor& colour);
// The highlight of the control a step talks about: a 2 px ring and a soft glow of the primary colour.
void highlight(TourCanvas& c, const QRectF& box, double radius);
// The message composer look-alike, 38 high: add icon, the speaker face (an avatar painter), the
// hint field and the send icon. `avatar` paints into the box it is given.
void composer(TourCanvas& c, const QRectF& row, const std::function<void(const QRectF&)>& avatar,
              bool highlighted, const QString& hint);
// A pill of `fill` with `label` (and an optional glyph painter before it); answers its width.
double pill(TourCanvas& c, const QPointF& at, double height, const QString& label, const QFont& font,
            const QColor& fill, const QColor& ink);
// An "on"/"off" switch in a box 32 high.
void switchAt(TourCanvas& c, const QRectF& box, bool on);
// A light tint of `colour` over the surface (the theme has no container tones for every colour).
QColor container(const ZtTokens& tokens, const QColor& colour, double strength = 0.28);

}  // namespace tour_paint

// One sample screen.
class TourPreview {
public:
    virtual ~TourPreview();
    // Paints at 320 logical pixels wide from (0, 0); answers the height used.
    virtual double paint(TourCanvas& canvas) const = 0;
    // Its height for these texts and theme (measured by painting into a recording).
    double height(const ZtTokens& tokens, const AppLocalizations& texts, const QString& language,
                  const QFont& base) const;
};

class TourStage final : public QWidget {
    Q_OBJECT

public:
    static constexpr double kPadding = 14;
    static constexpr double kRadius = 28;
    static constexpr double kShadowMargin = 12;

    explicit TourStage(std::shared_ptr<const TourPreview> preview, QWidget* parent = nullptr);

    // The inner box for a stage of `size`, and where the scaled preview sits in it.
    static QRectF innerBox(const QSizeF& size);
    static QRectF previewBox(const QRectF& inner, double previewHeight);
    // The scale pictures are decoded for in the current size.
    double tourScale() const;
    // How many times the preview was painted (each new size, theme or language paints it once).
    int paints() const { return paints_; }

    QSize sizeHint() const override { return QSize(360, 420); }
    QSize minimumSizeHint() const override { return QSize(120, 120); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap renderPreview(const QRectF& box, const ZtTokens& tokens);

    std::shared_ptr<const TourPreview> preview_;
    QPixmap cached_;
    QString cacheKey_;
    QString heightKey_;
    double height_ = 0;
    int paints_ = 0;
};

}  // namespace zt
