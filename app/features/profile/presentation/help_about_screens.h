#pragma once
// Two pages the profile screen opens. Help & Feedback: a bug report sent to the service with the
// device and the build attached (at most 2000 characters; the text stays after a failure and is
// cleared after a success), or an e-mail to support. About: the product, its version once it is
// known, a note about its maker and the legal links (the terms and the privacy policy on the web
// site in the interface language); the privacy-choices row appears only when advertising asks for it,
// which is asked up to six times a second apart.

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>

#include "core/app_update/app_version.h"
#include "core/services/auth/browser_sign_in.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace zt::async {
class Clock;
}

namespace zt {

class CreditsPageFrame;
class ProgressSpinner;

struct HelpFeedbackServices {
    // Sends the report (trimmed text, language tag); throws when it was not taken.
    std::function<QCoro::Task<void>(QString description, QString languageTag)> submitReport;
    // Opens a mailto address; false when nothing could. Empty: the desktop's URL handler.
    std::function<bool(const QUrl&)> openMail;

    // The bug report service of the process-wide locator.
    static HelpFeedbackServices fromLocator();
};

// "mailto:<address>?subject=Zantux Feedback".
QUrl feedbackMailUrl(const QString& supportAddress);

class HelpFeedbackScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxReportLength = 2000;

    explicit HelpFeedbackScreen(HelpFeedbackServices services, QWidget* parent = nullptr);
    ~HelpFeedbackScreen() override;

    // Pushes the screen on the navigator of `context`; completes when it is closed.
    static QCoro::Task<void> open(QWidget* context);

    QPlainTextEdit* reportField() const { return report_; }
    QPushButton* submitButton() const { return submit_; }
    bool isSubmitting() const { return submitting_; }

    // What the submit button and the e-mail row do.
    void submit();
    void sendEmail();

private:
    QCoro::Task<void> runSubmit(QString text);
    void updateSubmit();
    void limitReport();

    HelpFeedbackServices services_;
    CreditsPageFrame* frame_;
    QPlainTextEdit* report_;
    QLabel* counter_;
    QPushButton* submit_;
    ProgressSpinner* spinner_;
    bool submitting_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

struct AboutServices {
    // Whether advertising needs a privacy-choices entry; empty: it never does.
    std::function<QCoro::Task<bool>()> privacyOptionsRequired;
    // Opens the advertising consent form.
    std::function<void(QWidget* context)> showPrivacyOptions;
    // The running build; empty: AppVersion::current() at once.
    std::function<QCoro::Task<AppVersion>()> packageInfo;
    UrlLauncher launcher;           // empty: the external browser
    QUrl webBase;                   // the public web site (WEB_APP_URL)
    QString companyName;            // the maker, after "©"
    async::Clock* clock = nullptr;  // none: the default clock

    static AboutServices fromLocator();
};

class AboutScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPrivacyQueries = 6;
    static constexpr qint64 kPrivacyQueryGapMs = 1000;

    explicit AboutScreen(AboutServices services, QWidget* parent = nullptr);
    ~AboutScreen() override;

    static QCoro::Task<void> open(QWidget* context);

    // Empty until the package information has loaded.
    QString versionText() const;
    bool privacyRowShown() const;
    // The address a legal row opens ("terms" or "privacy"), in the interface language.
    QUrl legalUrl(const QString& page) const;
    void openLegal(const QString& page);

private:
    QCoro::Task<void> loadPackageInfo();
    QCoro::Task<void> loadPrivacyOptions();

    AboutServices services_;
    QLabel* version_;
    QWidget* privacyDivider_;
    QWidget* privacyRow_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zt
