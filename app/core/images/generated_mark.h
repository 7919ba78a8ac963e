#pragma once
// The small round mark of a picture the service drew with AI, and the frame that lays it over a
// picture at the bottom end corner (the bottom right in left-to-right text, the bottom left in
// right-to-left text). Message rows and the picture sheet use side 22 and inset 6, the full-screen
// viewer side 30 and inset 10. The mark is one accessible image, "Generated picture"; the icon inside
// it is not announced.
//
//     auto* marked = new GeneratedMarked(picture, GeneratedMarked::kRowSide, GeneratedMarked::kRowInset);

#include <QRectF>
#include <QWidget>

class QPainter;

namespace zt {

// The mark's look, for rows that paint it themselves.
void paintGeneratedMark(QPainter& painter, const QRectF& box);
// Where the mark sits in a picture of `picture` box.
QRectF generatedMarkBox(const QRectF& picture, double side, double inset, Qt::LayoutDirection direction);

class GeneratedMark : public QWidget {
    Q_OBJECT
public:
    explicit GeneratedMark(double side, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

class GeneratedMarked : public QWidget {
    Q_OBJECT
public:
    static constexpr double kRowSide = 22;
    static constexpr double kRowInset = 6;
    static constexpr double kViewerSide = 30;
    static constexpr double kViewerInset = 10;

    GeneratedMarked(QWidget* child, double side, double inset, QWidget* parent = nullptr);

    QWidget* child() const { return child_; }
    GeneratedMark* mark() const { return mark_; }
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void place();

    QWidget* child_;
    GeneratedMark* mark_;
    double side_;
    double inset_;
};

}  // namespace zt
