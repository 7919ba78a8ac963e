#pragma once
// Automatic translation of a chat as the chat screen offers it: the strip above the composer while the
// chat is translated, turning it on (consent, then the language) or off, and the offer of a paid pack
// when the day's free translations are used.
//
//     auto* bar = new TranslatingBar(chatId, translations);      // no room while nothing is translated
//     co_await setChatTranslation(this, translations, chatId, true);
//     const bool bought = co_await offerMoreTranslations(this, translations, credits);
//
// Each operation checks after every wait that its context still lives and stops quietly when not.
// UI thread only.

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace zt {

class AppLocalizations;
class CreditsService;
class TranslationService;

class TranslatingBar : public QWidget {
    Q_OBJECT
public:
    TranslatingBar(QString chatId, TranslationService& translations, QWidget* parent = nullptr);

    QLabel* label() const { return label_; }
    QPushButton* turnOffButton() const { return turnOff_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    QString chatId_;
    QPointer<TranslationService> translations_;
    QLabel* label_ = nullptr;
    QPushButton* turnOff_ = nullptr;
};

// The catalogue's name of a translation language; the code itself for any other code.
QString translationLanguageName(const AppLocalizations& texts, const QString& code);
// The interface language when it is a translation language, else "en".
QString appTranslationLanguage(const QWidget* context);

// True when the signed-in user agreed before ("translate_consent_v1.<user id>"), else after asking.
QCoro::Task<bool> ensureTranslateConsent(QWidget* context, QString userId);
// Off: stops the chat's automatic translation. On: after consent, asks for the language (the chat's
// last one preselected) and translates new lines into it; dismissing changes nothing.
QCoro::Task<> setChatTranslation(QWidget* context, TranslationService& translations, QString chatId, bool on,
                                 QString userId);
// Offers a pack of translations for credits; true when one was bought.
QCoro::Task<bool> offerMoreTranslations(QWidget* context, TranslationService& translations,
                                        CreditsService* credits);

}  // namespace zt
