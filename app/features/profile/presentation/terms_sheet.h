#pragma once
// The blocking terms sheet and the overlay that raises it.
//
//     auto* terms = new TermsGateOverlay(gate, navigator, actions, root);   // directly around the pages
//
// TermsGateOverlay keeps the application's content in place beneath and rebuilds on every
// `TermsGate::changed`: while a status is pending, the content is taken out of keyboard focus and out
// of the accessibility tree, and an area named "terms_gate" covers it with a dimming barrier that
// cannot be dismissed and the TermsSheet. Only the gate dismisses the sheet (an agreement, a sign-out,
// a reset); the sheet never closes itself, and Escape stops at it.
//
// TermsSheet ("terms_sheet"): at most 640 px wide and 90 % of the height, anchored at the bottom
// centre; the barrier fades to 54 % black over 200 ms while the sheet slides up over 250 ms
// (ease-out cubic); under reduced motion both start at their end. Agreeing shows a spinner and, when
// the gate answers `failed`, the failure line. All times run on the injected clock.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QScrollArea;

namespace zt::async {
class Clock;
}

namespace zt {

class TermsGate;
class TimedAnimation;

// What the sheet's buttons ask of the application.
struct TermsSheetActions {
    std::function<void(QWidget* context)> deleteAccount;  // opens the delete-account dialog
    std::function<void(QWidget* context)> signOut;        // opens the sign-out dialog
    // Opens "<web>/<page>?lang=<language>" in the browser; the outcome is ignored.
    std::function<void(const QString& page, const QString& language)> openPage;
};

class TermsSheet final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 640;
    static constexpr double kMaxHeightShare = 0.9;

    TermsSheet(TermsGate& gate, TermsSheetActions actions, QWidget* parent = nullptr);

    bool isBusy() const { return busy_; }
    bool agreeFailed() const { return failed_; }
    QPushButton* agreeButton() const { return agree_; }

    // The height that shows everything at `width` (the overlay caps it).
    int preferredHeight(int width) const;
    // Runs the agreement, as the agree button does.
    void agree();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyTexts();
    void applyState();

    QPointer<TermsGate> gate_;
    TermsSheetActions actions_;
    bool busy_ = false;
    bool failed_ = false;
    QScrollArea* scroll_;
    QLabel* title_;
    QLabel* body_;
    QPushButton* termsLink_;
    QPushButton* privacyLink_;
    QLabel* failure_;
    QPushButton* agree_;
    QWidget* spinner_;
    QPushButton* delete_;
    QPushButton* signOut_;
};

class TermsGateOverlay final : public QWidget {
    Q_OBJECT
public:
    // A null `clock` is the default clock.
    TermsGateOverlay(TermsGate& gate, QWidget* child, TermsSheetActions actions, QWidget* parent = nullptr,
                     async::Clock* clock = nullptr);
    ~TermsGateOverlay() override;

    QWidget* child() const { return child_; }
    // The sheet while a status is pending, else null.
    TermsSheet* sheet() const { return sheet_; }
    // Whether entrances are shown at their end at once: the platform's setting (PlatformMotion)
    // unless a test set it here.
    static void setReducedMotion(bool reduced);
    static bool reducedMotion();

    // The barrier's opacity now (0 … 0.54) and the sheet's slide (0 hidden … 1 in place).
    double barrierOpacity() const;
    double slide() const;

    void rebuild();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QPointer<TermsGate> gate_;
    QPointer<QWidget> child_;
    TermsSheetActions actions_;
    async::Clock& clock_;
    QPointer<QWidget> area_;  // the "terms_gate" navigator
    QPointer<QWidget> barrier_;
    QPointer<TermsSheet> sheet_;
    std::unique_ptr<TimedAnimation> fade_;
    std::unique_ptr<TimedAnimation> slide_;
};

}  // namespace zt
