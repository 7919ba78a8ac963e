#pragma once
// Translating one message on request: the one-time consent, the sheet that picks the language (and
// may turn on translation of the chat's new messages), the request with its outcomes, and the way
// through a used-up daily quota.
//
//     co_await openTranslate(this, isDirect, message, names, {&translations, &credits, userId});
//
// Every step checks after each wait that its context still lives and stops quietly when not.
// UI thread only.

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include "core/widgets/alert_dialog.h"
#include "features/chat/domain/message.h"

class QComboBox;
class QLabel;

namespace zt::prefs {
class Preferences;
}

namespace zt {

class AppLocalizations;
class CreditsService;
class TranslationService;

// The user's agreement to send texts for translation, per account ("translate_consent_v1." + id).
class TranslateConsent {
public:
    static constexpr int kVersion = 1;
    // Without a store or an account id consent counts as not given and cannot be stored.
    TranslateConsent(prefs::Preferences* store, QString accountId);

    static QString keyFor(const QString& accountId);
    bool isGranted() const;
    void grant();

private:
    prefs::Preferences* store_;
    QString accountId_;
};

// The consent dialog: true from "Allow", false from "Not now"; its privacy link opens the service's
// privacy page in the interface language.
class TranslateConsentDialog : public AppAlertDialog {
    Q_OBJECT
public:
    explicit TranslateConsentDialog(QUrl webBase, QWidget* parent = nullptr);
    // What opens an address (tests); none: the desktop's browser.
    static void setUrlOpener(std::function<bool(const QUrl&)> opener);
};

struct TranslateChoice {
    QString language;
    bool autoTranslate = false;
    bool operator==(const TranslateChoice&) const = default;
};

// The sheet: "Into" with the ten languages, "Translate new messages" and "Translate this message".
class TranslateSheet : public QWidget {
    Q_OBJECT
public:
    TranslateSheet(QString initialLanguage, bool isDirect, QWidget* parent = nullptr);
    const QString& target() const { return target_; }
    void setTarget(const QString& code);
    QComboBox* languageField() const { return language_; }

private:
    void refreshHint();
    QString target_;
    bool isDirect_;
    QComboBox* language_ = nullptr;
    QLabel* hint_ = nullptr;
};

struct TranslateFlowServices {
    TranslationService* translations = nullptr;
    CreditsService* credits = nullptr;
    QString userId;
    QUrl webBase;  // where the privacy page lives (WEB_APP_URL)
};

QCoro::Task<> openTranslate(QWidget* context, bool isDirect, Message message, QStringList names,
                            TranslateFlowServices services);
QCoro::Task<> translateOne(QWidget* context, Message message, QString language, QStringList names,
                           TranslateFlowServices services, bool retried = false);

}  // namespace zt
