#pragma once
// Children placed left to right, wrapping into runs: `spacing` between the children of a run,
// `runSpacing` between runs, each run centred when asked. Hidden children take no room. As tall as its
// runs at the width it is given (height for width), so a column of it grows with the runs.
//
//     auto* chips = new FlowBox(8, 6, this);   // 8 px apart in a run, runs 6 px apart
//     chips->setCentred(true);
//     chips->add(new QPushButton(text));
//
// Children are laid out at their size hints. The least height is that of the runs at the width the box
// has (one run before it has been given one); a new width that changes it updates the geometry, so the
// layouts above learn it. A child whose size hint changes (a chip that grows a badge) is placed again
// at its new size. UI thread only.

#include <QList>
#include <QPointer>
#include <QWidget>

namespace zt {

class FlowBox : public QWidget {
    Q_OBJECT

public:
    FlowBox(int spacing, int runSpacing, QWidget* parent = nullptr);
    // Runs as far apart as the children of a run.
    explicit FlowBox(int spacing, QWidget* parent = nullptr);

    void add(QWidget* child);
    void setCentred(bool centred);
    const QList<QPointer<QWidget>>& items() const { return items_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The height of the runs at `width`; with `move` the children are placed too.
    int place(int width, bool move) const;

    int spacing_;
    int runSpacing_;
    bool centred_ = false;
    mutable int reportedHeight_ = -1;  // the least height last reported to a layout
    QList<QPointer<QWidget>> items_;
};

}  // namespace zt
