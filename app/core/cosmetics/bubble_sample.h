#pragma once
// A complete sample bubble for pickers, previews and the shop: the bubble box (its colour, the
// theme's in-character colour when none is given, corners of 12 × the theme's radius scale, one soft
// shadow), the text in the theme's bubble ink at `fontSize` padded by 0.8 of it left and right and
// 0.53 of it above and below, and the decoration round it, never mirrored.
//
//     auto* sample = new BubbleSample(QStringLiteral("bubble.lace"), l10n.sampleText, std::nullopt, 15);
//
// The widget is the bubble grown by the decoration's overhang (12, 7, 12, 14), so nothing it paints
// is cut off. Large previews use font size 15, thumbnails 11 or 12 (and may pass `animate` false).
// UI thread only.

#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>

class QLabel;

namespace zt::cosmetics {

class BubbleDecoration;

class BubbleSample : public QWidget {
    Q_OBJECT

public:
    BubbleSample(std::optional<QString> bubbleId, const QString& text, std::optional<QColor> color,
                 double fontSize, bool animate = true, QWidget* parent = nullptr);

    BubbleDecoration* decoration() const { return decoration_; }
    QLabel* label() const { return label_; }
    // The bubble's fill as drawn now.
    QColor fill() const;
    // Corner radius of the box and of the decoration: 12 × the theme's radius scale.
    double radius() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void syncTheme();

    std::optional<QColor> color_;
    double fontSize_;
    QLabel* label_;
    BubbleDecoration* decoration_;
};

}  // namespace zt::cosmetics
