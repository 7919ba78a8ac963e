/*
 * Wraps a vertical layout in a scroll area and connects an F5 action to a coroutine that runs the
 * caller's callback. The action and outside callers both enter through refresh(), which starts
 * run() when no run is pending and then awaits the shared result in running_. run() shows the
 * spinner, awaits a copy of the callback, logs a failure and hides the spinner again. The spinner
 * lies over the viewport, so resizing has to centre it anew.
 */
#include "core/layout/refreshable_column.h"

#include <QAction>
#include <QEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <exception>

#include "core/navigation/navigation_log.h"
#include "core/navigation/route.h"
#include "core/widgets/progress_spinner.h"
#include "l10n/app_localizations.h"
#include "l10n/localizations.h"
#include "libs/async/detach.h"

namespace zt {

RefreshableColumn::RefreshableColumn(OnRefresh onRefresh, QWidget* parent)
    : QScrollArea(parent), onRefresh_(std::move(onRefresh)), action_(new QAction(this)) {
    setObjectName(QStringLiteral("refreshable-column"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget;
    inner->setObjectName(QStringLiteral("refreshable-column-content"));
    column_ = new QVBoxLayout(inner);
    column_->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    // The stretch takes up spare height and so keeps the widgets at the top; addWidget() relies on
    // it staying the last item.
    column_->addStretch(1);
    setWidget(inner);

    // The parent is the scroll area, not the inner widget, so the spinner stays in place while the
    // content scrolls.
    spinner_ = new ProgressSpinner(28, kStrokeWidth, std::nullopt, this);
    spinner_->hide();

    action_->setShortcut(QKeySequence(Qt::Key_F5));
    action_->setShortcutContext(Qt::WindowShortcut);
    // A column built without a parent may have no scope yet; changeEvent() then sets the text once
    // it is given one.
    if (LocalizationScope::nearest(this)) {
        action_->setText(AppLocalizations::of(this).refresh());
    }
    addAction(action_);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(action_, &QAction::triggered, this, [this] {
        // A column under a dialog or a page on top leaves the key to that route.
        if (Route* route = Route::of(this); route && !route->isCurrent()) {
            return;
        }
        async::detach(refresh(), QStringLiteral("RefreshableColumn"));
    });
}

void RefreshableColumn::addWidget(QWidget* widget) {
    // Inserts just before the stretch: an empty column has count 1, giving index 0, and one with
    // two widgets has count 3, giving index 2.
    column_->insertWidget(column_->count() - 1, widget);
}

QCoro::Task<> RefreshableColumn::refresh() {
    if (!isRefreshing()) {
        running_ = async::shared(run());
    }
    // The copy lives in this coroutine's frame, so the wait does not depend on the member, which a
    // later run may replace.
    const async::SharedResult<void> running = running_;
    co_await running;
}

QCoro::Task<> RefreshableColumn::run() {
    // The callback may outlast the column, so members are reached through this pointer after the
    // await.
    const QPointer<RefreshableColumn> self(this);
    spinner_->show();
    spinner_->raise();
    placeIndicator();
    try {
        if (onRefresh_) {
            // Awaiting a copy keeps the callable and its captures alive until its task ends, even
            // if the column is deleted meanwhile.
            OnRefresh call = onRefresh_;
            co_await call();
        }
    } catch (const std::exception& failure) {
        qCWarning(lcNavigation) << "Refresh failed:" << failure.what();
    } catch (...) {
        qCWarning(lcNavigation) << "Refresh failed";
    }
    if (self) {
        self->spinner_->hide();
    }
}

void RefreshableColumn::placeIndicator() {
    // A 400 wide column with a 28 wide spinner puts it at x = 186.
    spinner_->move((width() - spinner_->width()) / 2, kPadding);
}

void RefreshableColumn::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    placeIndicator();
}

void RefreshableColumn::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ParentChange && LocalizationScope::nearest(this)) {
        action_->setText(AppLocalizations::of(this).refresh());
    }
    QScrollArea::changeEvent(event);
}

}  // namespace zt
