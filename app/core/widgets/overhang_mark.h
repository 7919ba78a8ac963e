#pragma once
// A small mark (a count pill, a dot) that sits over a corner of an anchor widget and may reach
// beyond the anchor's edges. Qt clips every widget to its own box, so the mark lives beside the
// anchor in the anchor's parent, raised above it, and follows the anchor's position, size,
// visibility and parent. The anchor owns the mark: it goes away with the anchor.

#include <QPointer>
#include <QWidget>
#include <functional>

namespace zt {

class OverhangMark : public QObject {
    Q_OBJECT

public:
    // `place` gives the mark's top-left in the anchor's coordinates from the anchor's and the
    // mark's sizes.
    using Placement = std::function<QPoint(const QSize& anchor, const QSize& mark)>;

    OverhangMark(QWidget* anchor, QWidget* mark, Placement place);
    ~OverhangMark() override;

    QWidget* mark() const { return mark_; }
    // Shows or hides the mark (it also hides while the anchor is hidden).
    void setWanted(bool wanted);
    // Places the mark again (its size changed).
    void follow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> anchor_;
    QPointer<QWidget> mark_;
    Placement place_;
    bool wanted_ = true;
};

}  // namespace zt
