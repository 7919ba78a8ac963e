#pragma once
// The page of ways to earn free credits, drawn from the rewards state of RewardsService: the user's
// invite code with the friends who joined, a friend's invite the user may claim, and one row per
// social platform for a post about the app (a tap opens the post proof sheet). It keeps no copy of
// the state: every change the service announces (a refresh from anywhere, the reset at sign-out)
// rebuilds it. On this build it offers no advertisements and no device pairing; claims happen on
// phones.
//
//     co_await EarnCreditsScreen::open(this);  // returns to an open one instead of pushing another
//
// Refresh: F5 or the list's context menu stand in for the pull gesture. UI thread only.

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "features/rewards/presentation/post_proof_sheet.h"

class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace zt {

class RewardsService;
class CreditsPageFrame;

struct EarnCreditsServices {
    RewardsService* rewards = nullptr;
    // Opens the share dialog with the text; empty: the app's share sheet.
    std::function<QCoro::Task<void>(QWidget* context, QString text)> share;
    ScreenshotPicker pickScreenshot;  // empty: the file dialog

    static EarnCreditsServices fromLocator();
};

class EarnCreditsScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QString kRouteName = QStringLiteral("EarnCreditsScreen");

    explicit EarnCreditsScreen(EarnCreditsServices services, QWidget* parent = nullptr);
    ~EarnCreditsScreen() override;

    // Does nothing while this page is on top, pops back to it when it is lower in the stack, else
    // pushes it and settles when it is left.
    static QCoro::Task<void> open(QWidget* context);
    static QCoro::Task<void> open(QWidget* context, EarnCreditsServices services);

    bool loading() const { return loading_; }
    // Loads again (Retry, F5, the context menu).
    void reload();
    // The platform rows' ids in the order shown.
    QStringList shownPlatforms() const;
    // Copies the invite link and says so.
    void copyInvite();
    // Opens the proof sheet for that platform.
    void openPlatform(const QString& platformId);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QCoro::Task<void> load();
    QCoro::Task<void> share();
    QCoro::Task<void> sendProof(QString platformId);
    void rebuild();
    QWidget* inviteCard(QWidget* parent);
    QWidget* claimCard(QWidget* parent);
    QWidget* postsCard(QWidget* parent);

    EarnCreditsServices services_;
    bool loading_ = true;
    CreditsPageFrame* frame_ = nullptr;
    QWidget* body_ = nullptr;
    QStackedLayout* stack_ = nullptr;
    QWidget* spinner_ = nullptr;
    QWidget* failure_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* list_ = nullptr;
};

// How a post must say it was rewarded; shown on the earn page and in the proof sheet.
class DisclosureNote : public QWidget {
    Q_OBJECT
public:
    explicit DisclosureNote(QWidget* parent = nullptr);
};

}  // namespace zt
