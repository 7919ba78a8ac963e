#pragma once
// A scrolling column of widgets (padded 16 on every side) whose content can be fetched again: F5,
// or "Refresh" in its context menu, runs `onRefresh` while a small spinner shows at the top. A
// request while a refresh runs joins the running one. The column always scrolls when its content
// is taller than the view.
//
// F5 reaches the column from anywhere in its window while it is shown and its route is on top.

#include <qcoro/qcorotask.h>

#include <QScrollArea>
#include <functional>

#include "libs/async/shared_result.h"

class QAction;
class QVBoxLayout;

namespace zt {

class ProgressSpinner;

class RefreshableColumn : public QScrollArea {
    Q_OBJECT

public:
    using OnRefresh = std::function<QCoro::Task<>()>;

    static constexpr int kPadding = 16;
    static constexpr qreal kStrokeWidth = 2.5;

    explicit RefreshableColumn(OnRefresh onRefresh, QWidget* parent = nullptr);

    void addWidget(QWidget* widget);
    QVBoxLayout* column() const { return column_; }

    // Runs the refresh (or joins the running one) and completes when it has finished. A failure
    // of `onRefresh` is logged and ends the refresh; it does not reach the caller.
    QCoro::Task<> refresh();
    bool isRefreshing() const { return running_.isValid() && !running_.isReady(); }

    QAction* refreshAction() const { return action_; }
    ProgressSpinner* indicator() const { return spinner_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QCoro::Task<> run();
    void placeIndicator();

    OnRefresh onRefresh_;
    QVBoxLayout* column_;
    QAction* action_;
    ProgressSpinner* spinner_;
    async::SharedResult<void> running_;
};

}  // namespace zt
