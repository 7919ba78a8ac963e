/*
 * Supplies what surrounds an AI draft request: the gates it passes, the language it is written in,
 * the failure notices, the first price question and the widget that draws a price. The runAiDraft
 * template asks the consent gate before the first request, the credits gate after a refusal for
 * credits, and shows a notice for the other draft failures. Two pieces of state outlive a call:
 * the process-wide pointer to swapped gates, and the stored flag that a price was once accepted.
 * The draft service and the preferences are looked up in the locator when needed, so their absence
 * is an ordinary case.
 */
#include "core/ai_draft/draft_runner.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPushButton>

#include "core/ai_consent/ai_consent_gates.h"
#include "core/ai_consent/ai_features_service.h"
#include "core/navigation/overlays.h"
#include "core/theme/theme_scope.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/glyphs.h"
#include "features/shop/presentation/insufficient_credits_dialog.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/locator/locator.h"
#include "libs/prefs/preferences.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// Not owned. Null means the standard gates are in force.
const AiDraftGates* gSwapped = nullptr;

// Built on the first call and kept until the program ends, so the reference handed out by
// current() does not dangle.
const AiDraftGates& standardGates() {
    static const AiDraftGates gates{
        [](QWidget* w) { return ensureAiConsent(w); },
        [](QWidget* w, qint64 cost) { return showInsufficientCreditsDialog(w, cost); }};
    return gates;
}

// Deprecated language subtags of the IANA registry and their preferred values (the ones a locale
// can still carry).
QString preferredLanguage(const QString& language) {
    static const QHash<QString, QString> preferred{
        {u"iw"_s, u"he"_s}, {u"in"_s, u"id"_s}, {u"ji"_s, u"yi"_s}, {u"jw"_s, u"jv"_s}, {u"mo"_s, u"ro"_s}};
    return preferred.value(language, language);
}

}  // namespace

// Cuts the locale name at the first "." and "@", then sets the case of each part by its shape.
// "iw_il.UTF-8" becomes "iw-il", then "he-IL"; "zh_hant_tw" becomes "zh-Hant-TW". Input with no
// parts left, such as an empty string or ".UTF-8", gives "und".
QString canonicalLanguageTag(const QString& tag) {
    // "@euro" and ".UTF-8" of system locale names are no part of a language tag.
    QStringList parts =
        tag.section(u'.', 0, 0).section(u'@', 0, 0).replace(u'_', u'-').split(u'-', Qt::SkipEmptyParts);
    if (parts.isEmpty()) {
        return u"und"_s;
    }
    parts[0] = preferredLanguage(parts[0].toLower());
    // Starts at 1 because part 0 is the language, which is already done. A four-character part
    // that begins with a digit, such as "1996", is no script and falls through to lower case;
    // "419" counts as a region.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        QString& p = parts[i];
        if (p.size() == 4 && p.at(0).isLetter()) {
            p = p.left(1).toUpper() + p.mid(1).toLower();  // script
        } else if (p.size() == 2 || (p.size() == 3 && p.at(0).isDigit())) {
            p = p.toUpper();  // region
        } else {
            p = p.toLower();
        }
    }
    return parts.join(u'-');
}

QString draftLanguage(const QWidget* context) {
    return canonicalLanguageTag(AppLocalizations::of(context).localeName());
}

// Asks the locator on every call, so a service registered or removed later is noticed. The pointer
// is borrowed from the locator and should not be kept.
AiDraftService* aiDraftServiceOrNull() {
    locator::Locator& registry = locator::locator();
    return registry.isRegistered<AiDraftService>() ? &registry.get<AiDraftService>() : nullptr;
}

bool aiDraftsShown() {
    return aiDraftServiceOrNull() != nullptr && aiFeaturesOn();
}

const AiDraftGates& AiDraftGates::current() {
    return gSwapped ? *gSwapped : standardGates();
}

// Keeps the pointer, not a copy. runAiDraft calls current() anew for each gate, so a swap made
// during a request already applies to its credits dialog.
void AiDraftGates::setCurrent(const AiDraftGates* gates) {
    gSwapped = gates;
}

namespace draft_notices {

void rateLimited(QWidget* context) {
    showTopInfoSnackBar(context, AppLocalizations::of(context).aiDraftRateLimited());
}

void failed(QWidget* context) {
    showTopErrorSnackBar(context, AppLocalizations::of(context).aiDraftFailed());
}

}  // namespace draft_notices

// The flag is written only after a yes, so a cancelled or dismissed dialog leaves the question to
// be asked again next time.
QCoro::Task<bool> confirmFirstSuggestion(QWidget* context, int price) {
    locator::Locator& registry = locator::locator();
    if (!registry.isRegistered<prefs::Preferences>()) {
        co_return true;
    }
    const QString seenKey = u"ai_suggest_price_seen"_s;
    if (registry.get<prefs::Preferences>().getBool(seenKey).value_or(false)) {
        co_return true;
    }
    const QPointer<QWidget> view(context);
    const async::SharedResult<QVariant> asked = showAppDialog(
        context,
        [view, price] {
            const AppLocalizations& texts = AppLocalizations::of(view.data());
            auto* dialog = new AppAlertDialog;
            const auto theme = ThemeScope::of(view.data());
            dialog->setIcon(Glyph::autoAwesome, 24, theme->scheme.primary);
            followTitle(dialog, &AppLocalizations::aiSuggestConfirmTitle);
            // The text contains the price, so it needs a maker that can build the sentence again
            // in another language; the maker carries its own copy of the number.
            dialog->setContent(
                followMadeText(dialogText(texts.aiSuggestConfirmBody(price), dialog),
                               [a = price](const AppLocalizations& t) { return t.aiSuggestConfirmBody(a); }));
            followMadeText(dialog->addAction(texts.cancel(), AppAlertDialog::Action::text,
                                             [dialog] { closeRoute(dialog, false); }),
                           &AppLocalizations::cancel);
            QPushButton* suggest = followMadeText(
                dialog->addAction(texts.aiSuggestConfirmAction(), AppAlertDialog::Action::filled,
                                  [dialog] { closeRoute(dialog, true); }),
                &AppLocalizations::aiSuggestConfirmAction);
            // The price sits in the button after its word.
            auto* row = new QHBoxLayout(suggest);
            row->setContentsMargins(0, 0, 12, 0);
            row->addStretch();
            auto* tag = new AiCreditPrice(price, suggest);
            // The price lies on top of the button. Letting mouse events through means a click on
            // the number still presses the button.
            tag->setAttribute(Qt::WA_TransparentForMouseEvents);
            row->addWidget(tag);
            // A push button works out its size hint from its own text and not from a layout placed
            // inside it, so the room for the price is added by hand. The 16 covers the right
            // margin of 12 and leaves 4 between word and price: hints of 90 and 30 give a minimum
            // of 136.
            suggest->setMinimumWidth(suggest->sizeHint().width() + tag->sizeHint().width() + 16);
            suggest->setObjectName(u"ai-suggest-confirm"_s);
            return dialog;
        },
        true, u"ai_suggest_confirm"_s);
    const QVariant answer = co_await asked;
    // A dialog closed without either button may give no value or one of another type; both count
    // as no.
    if (!answer.isValid() || answer.typeId() != QMetaType::Bool || !answer.toBool()) {
        co_return false;
    }
    // Looked up again because the dialog may have been open for a long time and the store may have
    // been unregistered meanwhile.
    if (registry.isRegistered<prefs::Preferences>()) {
        registry.get<prefs::Preferences>().setBool(seenKey, true);
    }
    co_return true;
}

AiCreditPrice::AiCreditPrice(int amount, QWidget* parent) : QWidget(parent), amount_(amount) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    diamond_ = new GlyphIcon(Glyph::diamondOutline, 14, std::nullopt, this);
    label_ = new QLabel(this);
    QFont bold = label_->font();
    bold.setBold(true);
    label_->setFont(bold);
    row->addWidget(diamond_);
    row->addWidget(label_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Must come last: refresh() uses both the icon and the label.
    refresh();
}

void AiCreditPrice::setAmount(int amount) {
    if (amount == amount_) {
        return;
    }
    amount_ = amount;
    refresh();
}

QString AiCreditPrice::text() const {
    return label_->text();
}

void AiCreditPrice::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::ParentChange) {
        refresh();
    }
}

// Brings icon, text and size in line with the amount. 0 hides the diamond and shows the word for
// free; 5 shows the diamond and "5".
void AiCreditPrice::refresh() {
    diamond_->setVisible(amount_ >= 1);
    // A price made before its screen is placed (a form builds its cards first) reads the word once
    // it is, and again in each new language.
    if (amount_ < 1) {
        followText(label_, &AppLocalizations::free);
    } else {
        label_->setText(QString::number(amount_));
    }
    // The size policy is fixed, and a price that no outer layout manages would keep its old size
    // when the text grows, for example from "5" to "120".
    adjustSize();
}

}  // namespace zt
