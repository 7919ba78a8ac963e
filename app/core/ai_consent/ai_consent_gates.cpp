/*
 * Runs the checks and dialogs that stand before an AI action. `ensureAiConsent` awaits
 * `ensureAiBirthdate`, which reduces the three results of `checkAiBirthdate` to yes or no, and
 * then looks for a stored consent. Dialogs hand back their closing value through `showAppDialog`,
 * but the birthdate dialog also stores the date in the content filter, so the age is read there
 * again afterwards. Widgets are held in a `QPointer` and services are looked up when needed, since
 * either may be gone after a wait.
 */
#include "core/ai_consent/ai_consent_gates.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "core/ai_consent/ai_features_service.h"
#include "core/content_filter/content_filter_service.h"
#include "core/content_filter/content_filter_views.h"
#include "core/navigation/overlays.h"
#include "core/theme/zt_style.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/dialog_parts.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"
#include "libs/dotenv/dotenv.h"
#include "libs/locator/locator.h"
#include "libs/prefs/keys.h"
#include "libs/prefs/preferences.h"

namespace zt {

namespace {

using namespace Qt::Literals::StringLiterals;

// Null when no store is registered. Callers differ on what that means: `isGranted` answers false,
// while `ensureAiConsent` skips the consent question.
prefs::Preferences* preferencesOrNull() {
    locator::Locator& registry = locator::locator();
    return registry.isRegistered<prefs::Preferences>() ? &registry.get<prefs::Preferences>() : nullptr;
}

ContentFilterService* filterOrNull() {
    locator::Locator& registry = locator::locator();
    return registry.isRegistered<ContentFilterService>() ? &registry.get<ContentFilterService>() : nullptr;
}

QString storedAccount(prefs::Preferences& preferences) {
    return preferences.getString(u"cached_user_id"_s).value_or(QString());
}

}  // namespace

// The version is part of the key, so raising `kVersion` leaves earlier grants unread and every
// account is asked again.
QString AiConsent::keyFor(const QString& accountId) {
    return prefs::key(u"ai_consent_v%1."_s.arg(kVersion), accountId);
}

bool AiConsent::isGranted() {
    prefs::Preferences* preferences = preferencesOrNull();
    if (!preferences) {
        return false;
    }
    const QString account = storedAccount(*preferences);
    // Without an account there is nobody the consent could belong to, so it counts as not given.
    if (account.isEmpty()) {
        return false;
    }
    return preferences->getBool(keyFor(account)).value_or(false);
}

QCoro::Task<void> AiConsent::grant() {
    prefs::Preferences* preferences = preferencesOrNull();
    if (!preferences) {
        co_return;
    }
    const QString account = storedAccount(*preferences);
    // With no stored account nothing is written. The action that asked still goes ahead, but
    // `isGranted` stays false and the next action asks again.
    if (!account.isEmpty()) {
        preferences->setBool(keyFor(account), true);
    }
}

void switchAiOffForUnder13() {
    locator::Locator& registry = locator::locator();
    if (!registry.isRegistered<AiFeaturesService>()) {
        return;
    }
    AiFeaturesService& service = registry.get<AiFeaturesService>();
    // Only a choice already off is left alone; undecided and unknown are turned off too. `choose`
    // changes the choice in memory and in the cache before it first waits, so the switch holds at
    // once and only the save runs detached.
    if (service.choice() != AiChoice::off) {
        async::detach(service.choose(false), u"AiFeatures"_s);
    }
}

QCoro::Task<AiBirthdate> checkAiBirthdate(QWidget* context) {
    const QPointer<QWidget> screen(context);
    ContentFilterService* filter = filterOrNull();
    // Without a filter or a signed-in account there is no age to check, so this step lets the
    // action pass.
    if (!filter || !filter->userId()) {
        co_return AiBirthdate::allowed;
    }
    if (const std::optional<int> age = filter->age()) {
        // The limit is inclusive: 13 passes, 12 is refused.
        if (*age >= 13) {
            co_return AiBirthdate::allowed;
        }
        // Comes before the dialog and outside the screen check, so AI goes off even if the screen
        // has already closed.
        switchAiOffForUnder13();
        if (screen) {
            const async::SharedResult<QVariant> refusal = showAppDialog(
                screen.data(), [screen] { return new AiBirthdateDialog(true, screen.data()); }, true,
                u"ai_birthdate"_s);
            // The closing value is ignored; the wait only holds the caller back until the refusal
            // has been dismissed.
            co_await refusal;
        }
        co_return AiBirthdate::under13;
    }
    if (!filter->synced()) {
        co_return AiBirthdate::allowed;  // the account's state is not read yet: never ask blindly
    }
    if (!screen) {
        co_return AiBirthdate::cancelled;
    }
    // Copied before the wait, because the account may change or sign out while the dialog is open.
    const QString account = *filter->userId();
    const async::SharedResult<QVariant> asked = showAppDialog(
        screen.data(), [screen] { return new AiBirthdateDialog(false, screen.data()); }, true,
        u"ai_birthdate"_s);
    const QVariant answer = co_await asked;
    ContentFilterService* after = filterOrNull();
    // A signed-out filter has an empty id, which also differs from the copied one. An age entered
    // for one account therefore never lets another one through.
    if (!after || after->userId() != std::optional<QString>(account)) {
        co_return AiBirthdate::cancelled;
    }
    const std::optional<int> age = after->age();
    // Must come before the look at `answer`: after a date giving age 12 the dialog closes with
    // false, and without this test that would be reported as a plain cancel.
    if (age && *age < 13) {
        co_return AiBirthdate::under13;
    }
    // Both are needed: an age that can be read back, and a dialog closed with true. One closed
    // without a value gives an invalid answer and counts as cancelled.
    if (age && answer.isValid() && answer.toBool()) {
        co_return AiBirthdate::allowed;
    }
    co_return AiBirthdate::cancelled;
}

QCoro::Task<bool> ensureAiBirthdate(QWidget* context) {
    QCoro::Task<AiBirthdate> checking = checkAiBirthdate(context);
    const AiBirthdate answer = co_await std::move(checking);
    co_return answer == AiBirthdate::allowed;
}

QCoro::Task<bool> ensureAiConsent(QWidget* context) {
    if (!aiFeaturesOn()) {
        co_return false;
    }
    const QPointer<QWidget> screen(context);
    QCoro::Task<bool> age = ensureAiBirthdate(context);
    const bool ageAllows = co_await std::move(age);
    // The age step may have waited on a dialog, so the screen is checked again before it becomes
    // the parent of the next one.
    if (!ageAllows || !screen) {
        co_return false;
    }
    // The store is tested first because `isGranted` is also false without one, which would
    // otherwise bring up the question on every action.
    if (preferencesOrNull() && !AiConsent::isGranted()) {
        const async::SharedResult<QVariant> asked = showAppDialog(
            screen.data(), [screen] { return new AiConsentDialog(screen.data()); }, true, u"ai_consent"_s);
        const QVariant answer = co_await asked;
        // Anything but an explicit true stops the action. Nothing is stored for a no, so the next
        // action asks again.
        if (!answer.isValid() || !answer.toBool()) {
            co_return false;
        }
        QCoro::Task<void> granting = AiConsent::grant();
        co_await std::move(granting);
    }
    co_return true;
}

// All trailing slashes of the base are dropped before the path is added: "BASE//" with language
// "de" gives "BASE/privacy?lang=de". An unset or blank base gives an empty URL, which the click
// handler does not open.
QUrl AiConsentDialog::privacyAddress(const QString& language) {
    const QString base = dotenv::env().get(u"WEB_APP_URL"_s, QString()).trimmed();
    if (base.isEmpty()) {
        return {};
    }
    QString trimmed = base;
    while (trimmed.endsWith(QLatin1Char('/'))) {
        trimmed.chop(1);
    }
    return QUrl(trimmed + u"/privacy?lang="_s + QString::fromLatin1(QUrl::toPercentEncoding(language)));
}

AiConsentDialog::AiConsentDialog(QWidget* parent) : AppAlertDialog(parent) {
    setObjectName(u"ai_consent"_s);
    const AppLocalizations& l10n = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);
    setIcon(Glyph::autoAwesome);
    setTitle(l10n.aiConsentTitle());

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(
        followMadeText(dialogText(l10n.aiConsentBody(), body), &AppLocalizations::aiConsentBody));
    column->addLayout(iconRow(Glyph::forumOutline, l10n.aiConsentSentChat(), body));
    column->addLayout(iconRow(Glyph::editNote, l10n.aiConsentSentTyped(), body));
    column->addLayout(iconRow(Glyph::imageOutline, l10n.aiConsentSentPictures(), body));
    column->addSpacing(6);
    column->addWidget(
        followMadeText(dialogText(l10n.aiConsentPromise(), body, true), &AppLocalizations::aiConsentPromise));
    privacy_ = new QPushButton(body);
    followText(privacy_, &AppLocalizations::privacyPolicy);
    privacy_->setObjectName(u"ai_consent_privacy"_s);
    privacy_->setProperty(ZtStyle::kButtonKind, u"text"_s);
    privacy_->setCursor(Qt::PointingHandCursor);
    column->addWidget(privacy_, 0, Qt::AlignLeft);
    setContent(body);

    const QString language = l10n.localeName();
    connect(privacy_, &QPushButton::clicked, this, [language] {
        const QUrl address = privacyAddress(language);
        if (address.isValid() && !address.isEmpty()) {
            QDesktopServices::openUrl(address);
        }
    });
    // The order of the two `addAction` calls matters: `notNowButton` and `allowButton` find their
    // buttons by position, 0 and 1.
    addAction(l10n.notNow(), Action::text, [this] {
        closeRoute(this, false);
    })->setObjectName(u"ai_consent_not_now"_s);
    addAction(l10n.aiConsentAllow(), Action::filled, [this] {
        closeRoute(this, true);
    })->setObjectName(u"ai_consent_allow"_s);
}

// Creates all three buttons once and leaves it to `build` to show those that fit, so an open
// dialog can turn from the question into the refusal. Cancel and Close both close with false, and
// only `enter` closes with true.
AiBirthdateDialog::AiBirthdateDialog(bool refused, QWidget* parent)
    : AppAlertDialog(parent), refused_(refused) {
    setObjectName(u"ai_birthdate"_s);
    const AppLocalizations& l10n = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);
    setIcon(Glyph::cakeOutline);
    cancel_ = addAction(l10n.cancel(), Action::text, [this] { closeRoute(this, false); });
    cancel_->setObjectName(u"ai_birthdate_cancel"_s);
    enter_ = addAction(l10n.aiBirthdateEnter(), Action::filled,
                       [this] { async::detach(enter(), u"AiBirthdate"_s); });
    enter_->setObjectName(u"ai_birthdate_enter"_s);
    close_ = addAction(l10n.close(), Action::filled, [this] { closeRoute(this, false); });
    close_->setObjectName(u"ai_birthdate_refused_ok"_s);
    build();
}

// Runs from the constructor and again from `enter` after a date under 13. It takes everything from
// `refused_`, which must be set beforehand.
void AiBirthdateDialog::build() {
    const AppLocalizations& l10n =
        AppLocalizations::of(parentWidget() ? static_cast<QObject*>(parentWidget()) : this);
    setTitle(refused_ ? l10n.aiFeaturesTitle() : l10n.aiBirthdateTitle());
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(dialogText(refused_ ? l10n.contentFilterUnder13() : l10n.aiBirthdateBody(), body));
    setContent(body);
    cancel_->setVisible(!refused_);
    enter_->setVisible(!refused_);
    close_->setVisible(refused_);
    close_->setDefault(refused_);
    enter_->setDefault(!refused_);
}

// Close is left enabled: it is hidden while the question shows, and once the refusal shows it must
// work.
void AiBirthdateDialog::setBusy(bool busy) {
    busy_ = busy;
    cancel_->setEnabled(!busy);
    enter_->setEnabled(!busy);
}

// Picks a date, stores it in the filter and acts on the age that comes back. The dialog may be
// destroyed during either wait, so `self` is checked before any member is touched.
QCoro::Task<> AiBirthdateDialog::enter() {
    const QPointer<AiBirthdateDialog> self(this);
    // A second click during a run leaves here without touching `busy_`, which belongs to the first
    // run.
    if (busy_) {
        co_return;
    }
    setBusy(true);
    QCoro::Task<std::optional<QDate>> picking = showBirthdatePicker(this, std::nullopt);
    const std::optional<QDate> picked = co_await std::move(picking);
    if (!self) {
        co_return;
    }
    ContentFilterService* filter = filterOrNull();
    // With no date picked, or no filter to store it in, the dialog stays open and its buttons work
    // again for another try.
    if (!picked || !filter) {
        setBusy(false);
        co_return;
    }
    QCoro::Task<int> storing = filter->setBirthdate(*picked);
    const int age = co_await std::move(storing);
    if (!self) {
        co_return;
    }
    // Under 13 the dialog stays open and is rebuilt as the refusal. From 13 on it closes with
    // true, and `checkAiBirthdate` reads the stored age again.
    if (age < 13) {
        switchAiOffForUnder13();
        refused_ = true;
        build();
    } else {
        closeRoute(this, true);
    }
    // Closing the route may take the dialog with it, so the pointer is checked once more.
    if (self) {
        setBusy(false);
    }
}

}  // namespace zt
