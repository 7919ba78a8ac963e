#pragma once
// The one gate before every AI action, and its age step.
//
//     const bool mayGo = co_await ensureAiConsent(this);   // first step of every AI action
//     if (!mayGo) co_return;
//
// `ensureAiConsent` answers false at once, showing nothing, while AI features are off. Then the age
// step (`checkAiBirthdate`): a known age of 13 or more passes; under 13 switches AI off and shows the
// refusal; without an age the date of birth is asked for, but only once the content filter has read
// the account's state in this run (before that the action goes ahead). Last, the consent to send data
// to the outside AI service, asked once per account on this device ("ai_consent_v2." + account id).
//
// Every step after a wait checks that the calling screen (and its dialog) is still there; a screen
// that went away answers false. Services are looked up in the locator; missing ones are skipped.

#include <qcoro/qcorotask.h>

#include <QString>

#include "core/widgets/alert_dialog.h"

namespace zt {

enum class AiBirthdate { allowed, cancelled, under13 };

class AiConsent {
public:
    AiConsent() = delete;
    static constexpr int kVersion = 2;

    // "ai_consent_v2." + account id (made safe as a key).
    static QString keyFor(const QString& accountId);
    // False without a preferences store or a stored account ("cached_user_id").
    static bool isGranted();
    static QCoro::Task<void> grant();
};

QCoro::Task<bool> ensureAiConsent(QWidget* context);
QCoro::Task<bool> ensureAiBirthdate(QWidget* context);
QCoro::Task<AiBirthdate> checkAiBirthdate(QWidget* context);

// Sets AI off for a user under 13, without waiting for the save.
void switchAiOffForUnder13();

// "Allow an outside AI service?": closes with true for "Allow", false for "Not now".
class AiConsentDialog : public AppAlertDialog {
    Q_OBJECT
public:
    explicit AiConsentDialog(QWidget* parent = nullptr);
    QPushButton* allowButton() const { return actions().value(1); }
    QPushButton* notNowButton() const { return actions().value(0); }
    QPushButton* privacyButton() const { return privacy_; }

    // The privacy page: the web site's base (WEB_APP_URL) + "/privacy?lang=" + the language.
    static QUrl privacyAddress(const QString& language);

private:
    QPushButton* privacy_ = nullptr;
};

// Asks for the date of birth (or, refused, says AI needs 13 or more); closes with true when a date
// allowing AI was entered.
class AiBirthdateDialog : public AppAlertDialog {
    Q_OBJECT
public:
    explicit AiBirthdateDialog(bool refused, QWidget* parent = nullptr);

    bool refused() const { return refused_; }
    bool busy() const { return busy_; }
    QPushButton* enterButton() const { return enter_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* closeButton() const { return close_; }

private:
    void build();
    QCoro::Task<> enter();
    void setBusy(bool busy);

    bool refused_;
    bool busy_ = false;
    QPushButton* enter_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* close_ = nullptr;
};

}  // namespace zt
