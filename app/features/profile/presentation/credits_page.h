#pragma once
// What the credits pages share: the services they read (looked up once, at the edge), the page
// frame (an app bar with a back button, the title and an optional action, over a body no wider
// than 720), and the purchase success dialog.

#include <QString>
#include <QWidget>
#include <functional>

#include "core/services/auth/browser_sign_in.h"
#include "core/services/credits_service.h"
#include "core/widgets/glyphs.h"

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace zt::async {
class Clock;
}

namespace zt {

class ConnectivityService;
class IapService;

struct CreditsScreenServices {
    CreditsService* credits = nullptr;
    IapService* iap = nullptr;                    // none: no store purchases
    ConnectivityService* connectivity = nullptr;  // none: always online
    UrlLauncher launcher;                         // empty: the external browser
    async::Clock* clock = nullptr;                // none: the default clock

    // From the process-wide locator.
    static CreditsScreenServices fromLocator();
};

class CreditsPageFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMaxContentWidth = 720;

    CreditsPageFrame(const QString& title, QWidget* parent = nullptr);

    // Adds the bar's trailing icon button.
    QToolButton* addAction(Glyph glyph, const QString& tooltip, std::function<void()> onPressed);
    // The frame owns `body`, shown below the bar and capped at 720 wide.
    void setBody(QWidget* body);

    QLabel* titleLabel() const { return title_; }

private:
    QWidget* bar_;
    QLabel* title_;
    QVBoxLayout* column_;
    QWidget* body_ = nullptr;
};

// The dialog after a paid purchase: the credits added, the bonus they include, the new balance.
void showPurchaseSuccessDialog(QWidget* context, const PurchaseResult& result);

// A rounded chip in the warning colour with its text in bold: the bonus of a pack and of a purchase.
QLabel* bonusChip(const QString& text, QWidget* parent);

}  // namespace zt
