#pragma once
// The first-run tour: a full-window, paged introduction (welcome, characters, writing together,
// adding a character, AI characters when AI features are on, the World feed and its filters), each
// page with a sample screen beside or above its text, and a last page asking what to do first. The
// choice comes back as a TourAction; the main screen carries it out.
//
//     std::optional<TourAction> action = co_await showFirstRunTour(context, "profile", withAi);
//
// Contract:
// - Exactly one of an action, Skip, Escape or a pop from outside closes the tour; it sends one
//   analytics event ("tour_finished" with the action, or "tour_skipped" with the 1-based page) and
//   pops the route once.
// - Right and Left arrows page (held keys repeat), Escape skips on every page; the screen takes the
//   focus when it opens. A page change slides over 320 ms (ease-out), or jumps when motion is reduced.
// - 760 px and wider: the sample beside the text; narrower: above it. The bottom bar puts Back, the
//   dots and Next in one row from 440 px, else the dots above the buttons.

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "features/onboarding/tour_action.h"

class QLabel;
class QPushButton;

namespace zt::async {
class Clock;
}

namespace zt {

class TimedAnimation;
class TourService;

// The analytics name of an action ("character", "world", "chat", "explore").
QString tourActionName(TourAction action);

// Whether page changes and dots move, or jump: the platform's setting (PlatformMotion) unless a test
// set it here.
struct TourMotion {
    static bool reduced();
    static void setReduced(bool reduced);
};

// The bar above the pages: the app icon, "Zantux" and, while `onSkip` is set and shown, Skip.
class FirstRunTopBar final : public QWidget {
    Q_OBJECT

public:
    explicit FirstRunTopBar(std::function<void()> onSkip = {}, QWidget* parent = nullptr);
    QPushButton* skipButton() const { return skip_; }
    void setSkipVisible(bool visible);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyTexts();
    QLabel* name_ = nullptr;
    QPushButton* skip_ = nullptr;
};

// The page dots: one per page, the current one wide and in the primary colour.
class TourDots final : public QWidget {
    Q_OBJECT

public:
    // The dots move on `clock` (the app's when none).
    explicit TourDots(int count, QWidget* parent = nullptr, async::Clock* clock = nullptr);
    void setIndex(int index);
    int index() const { return index_; }
    // The current dot's share of the wide form (0…1) for dot `i` (animated).
    double emphasis(int i) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyTexts();
    int count_;
    int index_ = 0;
    int from_ = 0;
    double progress_ = 1;
    TimedAnimation* move_ = nullptr;
};

// The bar under the pages.
class TourBottomBar final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kOneRowWidth = 440;

    TourBottomBar(int count, std::function<void()> onBack, std::function<void()> onNext,
                  QWidget* parent = nullptr, async::Clock* clock = nullptr);
    void setIndex(int index);
    QPushButton* backButton() const { return back_; }
    QPushButton* nextButton() const { return next_; }
    TourDots* dots() const { return dots_; }
    bool oneRow() const { return oneRow_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void arrange();
    void applyTexts();
    int count_;
    int index_ = 0;
    bool oneRow_ = true;
    TourDots* dots_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* next_ = nullptr;
};

class FirstRunTour final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWideWidth = 760;
    static constexpr int kSlideMs = 320;

    // What the tour shares with whoever pushed it: whether it was closed, and on which page.
    struct Session {
        QString via;
        bool closed = false;
        int index = 0;
    };

    // The slide and the dots move on `clock` (the app's when none).
    FirstRunTour(QString via, bool withAi, QWidget* parent = nullptr, async::Clock* clock = nullptr);
    ~FirstRunTour() override;

    int count() const { return count_; }
    int index() const { return index_; }
    bool onLast() const { return index_ == count_ - 1; }
    bool closed() const { return session_->closed; }
    std::shared_ptr<Session> session() const { return session_; }
    // Whether page `i` lays out wide (the sample beside the text).
    bool pageIsWide(int i) const;
    QWidget* page(int i) const;
    FirstRunTopBar* topBar() const { return top_; }
    TourBottomBar* bottomBar() const { return bottom_; }
    // The pager's offset in pages (fractional while sliding).
    double offset() const { return offset_; }
    // Places the pager at `offset` as a frame of the slide shows it (the index stays).
    void showOffset(double offset) { setOffset(offset); }

    void goTo(int page);
    void next();
    void back();
    void finish(TourAction action);
    void skip();

Q_SIGNALS:
    // The route pops with the action (or without a value).
    void closeRequested(std::optional<zt::TourAction> action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildPages();
    void placePages();
    void setOffset(double offset);

    std::shared_ptr<Session> session_;
    bool withAi_;
    int count_;
    int index_ = 0;
    double offset_ = 0;
    QWidget* pager_ = nullptr;
    QList<QWidget*> pages_;
    FirstRunTopBar* top_ = nullptr;
    TourBottomBar* bottom_ = nullptr;
    TimedAnimation* slide_ = nullptr;
    double slideFrom_ = 0;
    double slideTo_ = 0;
};

// Pushes the tour on the root navigator as the full-window route "first_run_tour"; gives the action
// it was closed with, none when it was skipped or closed. A pop from outside counts as a skip.
QCoro::Task<std::optional<TourAction>> showFirstRunTour(QWidget* context, QString via, bool withAi);

// Once per account: asks `service` whether the tour is due (at most 6 s; slower counts as not due),
// runs `prepare` (the username step) when it is, shows the tour opened "first_sign_in" and records
// the completion whatever the tour returned. None when there is no service, the tour is not due or
// the context went away before the tour opened.
QCoro::Task<std::optional<TourAction>> showFirstRunTourIfDue(QWidget* context,
                                                             std::function<QCoro::Task<>(QWidget*)> prepare,
                                                             QString uid, TourService* service, bool withAi,
                                                             async::Clock* clock = nullptr);

}  // namespace zt
