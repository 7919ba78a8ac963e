#pragma once
// Text that wraps onto at most `maxLines` lines and ends the last one with an ellipsis when it
// does not fit, as tall as the lines it shows at its width. It tells a halo baker its paragraph
// (halo_text.h): its style's shadows are the theme's text shadows.

#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>

#include "core/widgets/followed_colour.h"
#include "core/widgets/halo_text.h"

namespace zt {

class ClampedText : public QWidget, public HaloText {
    Q_OBJECT
    // Found by a text that follows the language (followMadeText).
    Q_PROPERTY(QString text READ text WRITE setText)

public:
    // `pixelSize` and `weight` set the font; `colour` absent: the palette's window-text colour; one of
    // the theme's colours stays that colour of the theme in effect (FollowedColour).
    ClampedText(QString text, int maxLines, int pixelSize = 14, QFont::Weight weight = QFont::Normal,
                std::optional<QColor> colour = std::nullopt, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(const QString& text);
    void setColor(std::optional<QColor> colour);
    int maxLines() const { return maxLines_; }
    void setMaxLines(int maxLines);
    // Where the lines stand across the width (left by default).
    void setAlignment(Qt::Alignment alignment);
    // Each line `factor` times the font's size tall (none: the font's own line spacing).
    void setLineHeight(std::optional<double> factor);
    std::optional<double> lineHeight() const { return lineHeight_; }
    // The lines shown at `width`, the last one elided when the text goes on.
    QStringList linesAt(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    HaloParagraph haloParagraph() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont textFont() const;
    // The layout alone (no colour, no shadows): what measuring needs.
    HaloParagraph paragraphAt(int width) const;

    QString text_;
    int maxLines_;
    int pixelSize_;
    QFont::Weight weight_;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    std::optional<double> lineHeight_;
    FollowedColour colour_;
};

}  // namespace zt
