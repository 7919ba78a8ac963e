#pragma once
// Lays widgets out in as many equal columns as fit the offered width, cells at least
// `minCellWidth` wide and at most `maxColumns` of them (every screen passes 440, 2 and 0):
// - one column: the widgets stacked as they are, each at the full width;
// - more: rows of `count` cells in order, each cell top-aligned and equally wide with `spacing`
//   before every cell but the first; a short last row keeps the cell width of the rows above.
// The whole is as tall as its rows.

#include <QLayout>
#include <QList>

namespace zt {

class AdaptiveColumns : public QLayout {
    Q_OBJECT

public:
    explicit AdaptiveColumns(double minCellWidth = 440, int maxColumns = 2, double spacing = 0,
                             QWidget* parent = nullptr);
    ~AdaptiveColumns() override;

    // `columnsFor` of the width and cell width with at most `maxColumns`.
    static int columnsIn(double width, double cellWidth, int maxColumns = 3);

    // The column count for a width.
    int columnsFor(double width) const;
    // Each widget's box for a layout of `width` starting at the origin.
    QList<QRect> cellsFor(int width) const;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    static int heightOf(QLayoutItem* item, int width);

    QList<QLayoutItem*> items_;
    double minCellWidth_;
    int maxColumns_;
    double gap_;
};

}  // namespace zt
