/*
 * Puts the outcome of a rewarded ad into localized words and asks for the Petal consent choice. A
 * failure goes through adFailureMessage, and showAdFailure then picks the style of snack bar for
 * that text. The consent dialog closes its route with the chosen enumerator as an int, which
 * showPetalConsentDialog turns back into a PetalConsentChoice for the awaiting caller.
 */
#include "core/services/ads/ad_failure_message.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/navigation/overlays.h"
#include "core/platform/google_services.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/glyphs.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

QString adFailureMessage(const AppLocalizations& texts, AdRewardFailure failure, bool inRussia) {
    switch (failure) {
        case AdRewardFailure::noAdsAvailable:
            return inRussia ? texts.adNotAvailableInCountry(texts.earnCreditsTitle())
                            : texts.adNoAdsAvailable();
        case AdRewardFailure::network:
            return texts.adNetworkProblem();
        case AdRewardFailure::timeout:
            return texts.adTookTooLong();
        case AdRewardFailure::consentRequired:
            return texts.adPrivacyChoiceNeeded();
        case AdRewardFailure::notSignedIn:
            return texts.adSignInNeeded();
        case AdRewardFailure::couldNotShow:
            return texts.adCouldNotPlay();
        case AdRewardFailure::creditsPending:
            return texts.adCreditsPending();
        case AdRewardFailure::unavailable:
            return texts.adUnavailable();
    }
    // Reached only by a value outside the enumerators. With no default label in the switch,
    // compilers can warn when a new failure has no case.
    return texts.adUnavailable();
}

void showAdFailure(QWidget* context, AdRewardFailure failure) {
    // Texts and snack bar both hang on this widget, so with null the failure goes unshown.
    if (!context) {
        return;
    }
    const QString text =
        adFailureMessage(AppLocalizations::of(context), failure, GoogleServices::current().inRussia());
    // Pending credits may still arrive, so this one case is shown as information rather than as an
    // error.
    if (failure == AdRewardFailure::creditsPending) {
        showTopInfoSnackBar(context, text);
    } else {
        showTopErrorSnackBar(context, text);
    }
}

PetalConsentDialog::PetalConsentDialog(PetalConsentRequest request, QWidget* parent)
    : AppAlertDialog(parent) {
    setObjectName(u"petal-consent"_s);
    // Without a parent, texts and tokens are looked up from the dialog itself.
    const AppLocalizations& texts = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);
    const ZtTokens tokens = zt(parent ? parent : this);
    setIcon(Glyph::shield);
    setTitle(texts.petalConsentTitle());
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* words = new QLabel(body);
    followText(words, &AppLocalizations::petalConsentBody);
    words->setWordWrap(true);
    column->addWidget(words);
    // Capturing by reference is fine here because the helper runs only inside the constructor. The
    // click handler outlives it and therefore copies `choice`.
    auto button = [&](const QString& key, const QString& label, PetalConsentChoice choice) {
        // Only the button matching the current choice carries the check mark; the others get an
        // empty icon.
        const bool marked = request.current == choice;
        auto* b =
            new QPushButton(marked ? glyphIcon(Glyph::check, tokens.colors.ink, 18) : QIcon(), label, body);
        b->setObjectName(key);
        b->setProperty(ZtStyle::kButtonKind, u"tonal"_s);
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumHeight(44);
        connect(b, &QPushButton::clicked, this, [this, choice] { closeRoute(this, int(choice)); });
        column->addWidget(b);
        return b;
    };
    personalized_ = button(u"petal-consent-personalized"_s, texts.petalConsentPersonalized(),
                           PetalConsentChoice::personalized);
    nonPersonalized_ = button(u"petal-consent-non-personalized"_s, texts.petalConsentNonPersonalized(),
                              PetalConsentChoice::nonPersonalized);
    setContent(body);
}

QCoro::Task<std::optional<PetalConsentChoice>> showPetalConsentDialog(QWidget* context,
                                                                      PetalConsentRequest request) {
    // Becomes null if the widget is destroyed before the builder runs; the dialog is then built
    // without a parent.
    QPointer<QWidget> parent(context);
    async::SharedResult<QVariant> shown = showAppDialog(
        context, [request, parent] { return new PetalConsentDialog(request, parent); }, true,
        u"petal-consent"_s);
    const QVariant answer = co_await shown;
    // An invalid variant means the dialog closed without a choice. An enumerator equal to 0 still
    // arrives as a valid int, so testing validity rather than the number keeps the two apart.
    if (!answer.isValid()) {
        co_return std::nullopt;
    }
    co_return static_cast<PetalConsentChoice>(answer.toInt());
}

}  // namespace zt
