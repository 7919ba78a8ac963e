#pragma once
// A row of two to five joined segments of which one is selected (a choice between views or
// modes). The selected segment is filled and carries a check mark. Arrow keys move the selection
// while the control has the keyboard. Painted from the theme's segmented-button settings.

#include <QStringList>
#include <QWidget>

namespace zt {

class SegmentedButton : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 40;

    explicit SegmentedButton(QStringList segments, int selected = 0, QWidget* parent = nullptr);

    int selectedIndex() const { return selected_; }
    void setSelectedIndex(int index);
    int count() const { return static_cast<int>(segments_.size()); }
    // New labels for the same segments (a price that changed).
    void setSegments(QStringList segments);
    // The selected segment's check mark (on by default).
    void setShowCheckMark(bool show);
    // The segment under a point; -1 when none.
    int segmentAt(const QPoint& point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // A segment was chosen by the user (not when set from code).
    void selectionChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QRectF segmentRect(int index) const;
    QFont labelFont() const;
    void choose(int index);

    QStringList segments_;
    bool showCheckMark_ = true;
    int selected_;
    int hovered_ = -1;
};

}  // namespace zt
