#pragma once
// A backdrop cosmetic (a nameplate) drawn behind any child, for example behind a character card.
// The item is drawn only when it can really be drawn as a nameplate; any other id draws just the
// child. The plate always animates on the cosmetic clock.

#include <QMarginsF>
#include <QWidget>
#include <optional>

namespace zt {

class NameplateDecoration;

class Backdrop : public QWidget {
    Q_OBJECT

public:
    // `radius`: the plate's corner radius (cards pass 12 × the theme's radius scale); absent: the
    // nameplate's own default. `clip`: clip the plate to its rounded rectangle.
    Backdrop(std::optional<QString> itemId, QWidget* child, QMarginsF padding = {},
             std::optional<qreal> radius = std::nullopt, bool clip = false, QWidget* parent = nullptr);

    // The id when it can be drawn: known to the cosmetics catalogue (or its picture cosmetics) as a
    // nameplate when the catalogue is registered, else when a nameplate painter exists for it.
    static std::optional<QString> drawable(const std::optional<QString>& itemId);

    NameplateDecoration* decoration() const { return decoration_; }

private:
    NameplateDecoration* decoration_;
};

}  // namespace zt
