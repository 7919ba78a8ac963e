#pragma once
// Lays out the action buttons of a dialog, sheet or card. When every button fits at an equal
// share of the width, they stand side by side, each stretched to that share; when any one does
// not, all of them stack at the full width in reverse order, so the last button (the main action)
// ends up on top. The decision is taken from the buttons' own widths at layout time, so it
// follows fonts and translations without breakpoints.
//
//     auto* row = new AdaptiveButtonRow(12, 10);
//     row->addWidget(cancel);
//     row->addWidget(confirm);   // on top when stacked
//
// n buttons in a width W with spacing s have a cell width of (W − s × (n − 1)) / n. A button fits
// when its natural width is at most the cell width. In a row every button is exactly the cell
// width and centred vertically against the tallest; stacked ones are W wide, `runSpacing` apart.

#include <QLayout>
#include <QList>

namespace zt {

class AdaptiveButtonRow : public QLayout {
    Q_OBJECT

public:
    explicit AdaptiveButtonRow(double spacing = 12, double runSpacing = 10, QWidget* parent = nullptr);
    ~AdaptiveButtonRow() override;

    double buttonSpacing() const { return spacing_; }
    double runSpacing() const { return runSpacing_; }
    // Store the value and lay out again only when it differs (a NaN always differs).
    void setButtonSpacing(double spacing);
    void setRunSpacing(double runSpacing);

    // Whether every button fits side by side in `width`; an unbounded or NaN width always fits.
    bool fitsInRow(double width) const;
    // Each button's box for a layout `width` wide starting at the origin, in child order.
    QList<QRect> boxesFor(int width) const;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // The width at which every button fits side by side, and the height there.
    QSize sizeHint() const override;
    // The width of the stacked arrangement.
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    double cellWidth(double width) const;
    static int naturalWidth(QLayoutItem* item);
    static int heightAt(QLayoutItem* item, int width);

    QList<QLayoutItem*> items_;
    double spacing_;
    double runSpacing_;
};

}  // namespace zt
