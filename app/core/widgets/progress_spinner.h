#pragma once
// The indeterminate circular progress mark: an arc that grows, shrinks and turns while work runs.
// Drawn in the theme's progress colour unless given one. It animates only while shown.

#include <QColor>
#include <QWidget>
#include <optional>

class QVariantAnimation;

namespace zt {

class ProgressSpinner : public QWidget {
    Q_OBJECT

public:
    // `diameter` and `strokeWidth` in logical pixels.
    explicit ProgressSpinner(int diameter = 20, qreal strokeWidth = 2,
                             std::optional<QColor> colour = std::nullopt, QWidget* parent = nullptr);

    qreal strokeWidth() const { return strokeWidth_; }
    QColor effectiveColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    qreal strokeWidth_;
    std::optional<QColor> colour_;
    QVariantAnimation* turn_;
    double phase_ = 0;
};

}  // namespace zt
