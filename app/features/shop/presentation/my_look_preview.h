#pragma once
// What shop cosmetics look like on the signed-in user: the user's own name, picture, banner and
// profile text dressed in the cosmetics given (at most one per kind) and in nothing else; what the
// user wears now plays no part. One of three scenes, chosen by the focus: the profile card, a pair
// of chat bubbles, or the name on a nameplate.
//
//     new MyLookPreview({{CosmeticKind::border, u"border.frost"_s}}, LookFocus::card, 420, stage);
//
// The scene is centred in a box as wide as the smaller of the available width and `width`; the card
// is scaled down to fit it and never up (drawn as a still picture while scaled), the bubbles and the
// nameplate take the box width. The card follows the appearance service's `mine` (a plain banner
// fill and no bio without the service or before it loads). A read-only picture, hidden from
// accessibility; it takes no input.

#include <QHash>
#include <QString>
#include <QWidget>
#include <map>
#include <optional>

#include "core/cosmetics/cosmetics_catalog.h"

namespace zt {

struct ProfileAppearance;

enum class LookFocus { card, bubble, backdrop };

using LookWear = std::map<CosmeticKind, QString>;

class MyLookPreview : public QWidget {
    Q_OBJECT

public:
    static constexpr double kCardWidth = 340;

    MyLookPreview(LookWear wear, LookFocus focus, double width, QWidget* parent = nullptr);

    const LookWear& wear() const { return wear_; }
    LookFocus focus() const { return focus_; }
    // The card's scale in the current width (1 for the other scenes).
    double cardScale() const;
    // The scene widget ("shop-preview-card", "-bubble" or "-backdrop").
    QWidget* scene() const { return scene_; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    std::optional<QString> worn(CosmeticKind kind) const;
    QWidget* buildCard(const std::optional<ProfileAppearance>& appearance, bool known);
    QWidget* buildBubbles();
    QWidget* buildBackdrop();
    void place();

    LookWear wear_;
    LookFocus focus_;
    double width_;
    QWidget* scene_ = nullptr;
};

}  // namespace zt
