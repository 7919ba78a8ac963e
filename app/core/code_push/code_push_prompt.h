#pragma once
// Telling the user that a downloaded code-push patch is ready: the full-window page "code_push_update"
// with an optional release note, "Restart now" and "Later", shown once per patch and release.
//
//     CodePushPrompt prompt(controller, navigatorGetter, calmMoment, noteFor, restarter, 15'000);
//     prompt.start();        // after the controller's first check was started
//     prompt.maybeShow();    // on every return to the front
//
// Contract:
// - The page never interrupts: it opens only when the navigator exists and the calm-moment test
//   holds; otherwise `maybeShow` runs again every `retryMs` until it does (one timer at most).
// - The patch is recorded as shown before the page is pushed, so a crash while it is open does
//   not show it again; `showing` keeps a second page from opening.
// - `dispose` stops listening and the retry timer. UI thread only.

#include <qcoro/qcorotask.h>

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "libs/async/shared_result.h"

class QLabel;
class QPushButton;

namespace zt::async {
class Clock;
class Timer;
}  // namespace zt::async

namespace zt {

class CodePushController;
class Navigator;

// Restarts the application so that a downloaded patch takes effect.
class AppRestarter {
public:
    virtual ~AppRestarter();
    // Whether a new copy was started (it then replaces this one).
    virtual QCoro::Task<bool> restart() = 0;
};

// Asks the desktop host to start the app again (the window channel's "relaunch"). A failure is
// logged and gives false.
class ProcessRestarter final : public AppRestarter {
public:
    QCoro::Task<bool> restart() override;
};

class CodePushPage final : public QWidget {
    Q_OBJECT

public:
    CodePushPage(std::optional<QString> note, bool canRestart, std::shared_ptr<AppRestarter> restarter,
                 QWidget* parent = nullptr);

    bool restarting() const { return restarting_; }
    QPushButton* restartButton() const { return restart_; }
    QPushButton* laterButton() const { return later_; }
    QLabel* body() const { return body_; }

    void restart();

Q_SIGNALS:
    void laterPressed();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static QCoro::Task<void> runRestart(QPointer<CodePushPage> self, std::shared_ptr<AppRestarter> restarter);
    void applyTexts();

    std::optional<QString> note_;
    bool canRestart_;
    std::shared_ptr<AppRestarter> restarter_;
    bool restarting_ = false;
    QLabel* title_ = nullptr;
    QLabel* body_ = nullptr;
    QLabel* reopen_ = nullptr;
    QPushButton* restart_ = nullptr;
    QPushButton* later_ = nullptr;
};

// Pushes the page on `navigator` as the full-window route "code_push_update"; the result settles
// when it is closed. `noteFor` is asked with the page's language code.
async::SharedResult<QVariant> showCodePushPage(Navigator* navigator,
                                               std::function<std::optional<QString>(QString)> noteFor,
                                               std::shared_ptr<AppRestarter> restarter);

class CodePushPrompt {
public:
    using NavigatorGetter = std::function<Navigator*()>;
    using CalmTest = std::function<bool()>;
    using NoteFor = std::function<std::optional<QString>(qint64 patch, QString language)>;

    CodePushPrompt(CodePushController& controller, NavigatorGetter navigator, CalmTest moment,
                   NoteFor noteFor, std::shared_ptr<AppRestarter> restarter, qint64 retryMs,
                   async::Clock* clock = nullptr);
    ~CodePushPrompt();

    qint64 retryMs() const { return retryMs_; }
    bool showing() const { return showing_; }
    bool retrying() const;

    void start();
    void maybeShow();
    void dispose();

private:
    void stopRetry();

    CodePushController& controller_;
    NavigatorGetter navigator_;
    CalmTest moment_;
    NoteFor noteFor_;
    std::shared_ptr<AppRestarter> restarter_;
    qint64 retryMs_;
    async::Clock& clock_;
    std::unique_ptr<async::Timer> retryTimer_;
    QMetaObject::Connection listening_;
    bool showing_ = false;
    bool started_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zt
