#pragma once
// The application style: Fusion, with the standard controls drawn from the theme in effect for each
// widget (ThemeScope::of) — buttons, text inputs, check boxes, radio buttons, sliders, progress
// bars, tabs, menus and tooltips. It reads the theme at every draw, so a theme change needs only a
// repaint, never a re-polish.
//
// Button kinds: a QPushButton is an elevated button; set the dynamic property "ztButton" to
// "filled", "tonal", "outlined" or "text" for the others (a flat QPushButton is a text button). A QLineEdit
// with the dynamic property "ztError" set to true shows the error border. A button with the dynamic
// property "ztSideFromInk" set to true draws its outline in its own text colour (an outlined button
// "in the error colour"). A button with the dynamic property "ztRadius" (a number) has that designed
// corner radius, scaled by the theme's radius scale, instead of its kind's. Scroll bars have no arrow
// buttons: a rounded thumb on a clear track, darker while hovered or dragged.

#include <QProxyStyle>

namespace zt {

struct ToolkitTheme;
struct ButtonStyle;

class ZtStyle : public QProxyStyle {
    Q_OBJECT

public:
    ZtStyle();

    static inline const char* kButtonKind = "ztButton";
    static inline const char* kError = "ztError";
    static inline const char* kSideFromInk = "ztSideFromInk";
    static inline const char* kRadius = "ztRadius";
    // On a frameless line edit whose owner already insets it in a box it paints: no padding of its own
    // beside the text.
    static inline const char* kFlushText = "ztFlushText";

    void polish(QWidget* widget) override;
    void unpolish(QWidget* widget) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget = nullptr) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option,
                         const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;

    // The settings of a push button's kind under `theme`.
    static const ButtonStyle& buttonStyleOf(const ToolkitTheme& theme, const QWidget* button);
};

}  // namespace zt
