#pragma once
// The app lock's view, outermost around every page: while the lock is closed the pages take no
// keyboard focus, and while it covers, AppLockScreen ("app-lock-cover") stands over the whole window.
// The gate rebuilds on every `AppLock::changed` and opens the system prompt by itself once per
// engagement (`promptDue`); after that the user presses Unlock ("app-lock-unlock").

#include <QPointer>
#include <QWidget>
#include <optional>

#include "core/app_lock/app_lock.h"

class QLabel;
class QPushButton;

namespace zt {

class AppLockScreen final : public QWidget {
    Q_OBJECT
public:
    AppLockScreen(std::function<void()> onUnlock, QWidget* parent = nullptr);

    // What the screen shows: the lock's state.
    void setState(bool locked, bool checking, std::optional<AppLockProblem> problem);
    QPushButton* unlockButton() const { return unlock_; }
    QString problemText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* badge_;
    QLabel* title_;
    QLabel* body_;
    QPushButton* unlock_;
    QLabel* problem_;
};

class AppLockGate final : public QWidget {
    Q_OBJECT
public:
    // A null `lock`: the gate is only its child.
    AppLockGate(AppLock* lock, QWidget* child, QWidget* parent = nullptr);

    QWidget* child() const { return child_; }
    AppLockScreen* screen() const { return screen_; }
    void rebuild();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void promptIfDue();
    AppLockTexts unlockTexts() const;

    QPointer<AppLock> lock_;
    QPointer<QWidget> child_;
    QPointer<AppLockScreen> screen_;
    bool promptScheduled_ = false;
};

}  // namespace zt
