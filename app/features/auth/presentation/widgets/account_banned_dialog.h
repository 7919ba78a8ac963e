#pragma once
// The notice of a ban or a suspension, and the listener that shows it over the sign-in page.

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>

#include "core/moderation/account_ban.h"
#include "libs/async/shared_result.h"

class QLayout;
class QScrollArea;

namespace zt {

class AppLocalizations;

// The reason's text in the catalogue.
QString accountBanReasonText(AccountBanReason reason, const AppLocalizations& texts);
// The end of a suspension as the body shows it: the long date and the hours and minutes, local time.
QString accountBanEndText(const QDateTime& until, const QString& localeName);
// "mailto:" the support address with the subject "Zantux account".
QUrl supportMailUrl(const QString& supportAddress);

// The dialog's card: icon, title, body, reason, the moderators' note, the mistake line and the two
// actions. Its object name is "account_banned_dialog"; the actions are "account_banned_email" and
// "account_banned_close".
class AccountBannedDialog : public QWidget {
    Q_OBJECT
public:
    explicit AccountBannedDialog(AccountBan ban, QWidget* parent = nullptr);

    const AccountBan& ban() const { return ban_; }
    QString titleText() const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    // Opens the dialog over the navigator that holds `context`; settles when it closes.
    static async::SharedResult<QVariant> show(QWidget* context, const AccountBan& ban);

    // Opens mail links; tests replace it. Answers whether a program took the link.
    static void setMailOpener(std::function<bool(const QUrl&)> opener);

Q_SIGNALS:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void emailUs();

    static constexpr int kActionsGap = 20;

    AccountBan ban_;
    QWidget* body_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QLayout* actions_ = nullptr;
};

// Shows AccountBannedDialog for each ban reported to AccountBanNotice while `child` is on screen:
// one at a time, the next after the current one closed. A ban reported before the page appeared is
// shown once it is drawn; a ban pending when the listener goes away waits for the next listener.
class AccountBanNoticeListener : public QWidget {
    Q_OBJECT
public:
    explicit AccountBanNoticeListener(QWidget* child, QWidget* parent = nullptr);

    QWidget* child() const { return child_; }
    bool dialogOpen() const { return dialogOpen_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void changed();
    void showPending();
    static QCoro::Task<void> waitForDialog(QPointer<AccountBanNoticeListener> self,
                                           async::SharedResult<QVariant> closed);

    QPointer<QWidget> child_;
    bool dialogOpen_ = false;
    bool scheduled_ = false;
};

}  // namespace zt
