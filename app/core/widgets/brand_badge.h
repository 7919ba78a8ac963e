#pragma once
// A rounded square of the brand gradient with a mark drawn inside it: the badge above the sign-in
// form, the app lock cover and the update-required screen. `drawMark` paints after the square, in the
// badge's own coordinates, with the badge's tokens; the badge repaints with the theme.

#include <QWidget>
#include <functional>

class QPainter;

namespace zt {

struct ZtTokens;

class BrandBadge final : public QWidget {
public:
    using DrawMark = std::function<void(QPainter&, const ZtTokens&)>;

    // A fixed `side` × `side` square; `cornerRadius` before the theme's corner scaling.
    BrandBadge(int side, qreal cornerRadius, DrawMark drawMark, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal cornerRadius_;
    DrawMark drawMark_;
};

}  // namespace zt
