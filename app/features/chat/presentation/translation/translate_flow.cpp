/*
 * Runs a request to translate one message as coroutines that suspend while a dialog, a sheet or
 * the service answers. openTranslate asks for consent, then shows TranslateSheet, whose buttons
 * close it with a language and a mode, and hands the language to translateOne. That function turns
 * the service's result into a snack bar, a quota offer with a single retry, or nothing when the
 * message row shows the state itself. The context widget may be destroyed during a wait, so it is
 * held by QPointer and tested before further use. Consent is kept per account in the preferences,
 * while the function that opens web addresses is shared by the whole process.
 */
#include "features/chat/presentation/translation/translate_flow.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/navigation/overlays.h"
#include "core/theme/theme_scope.h"
#include "core/theme/zt_style.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/adaptive_button_row.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/floating_label_field.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/theme_follow.h"
#include "features/auth/presentation/widgets/terms_checkbox.h"
#include "features/chat/data/services/translation_service.h"
#include "features/chat/presentation/translation/translating_bar.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/prefs/keys.h"
#include "libs/prefs/preferences.h"

namespace zt {

namespace {

// Created on first use and returned by reference, so setUrlOpener can replace it. The privacy
// button reads it at click time, which means a replacement also reaches a dialog that is already
// open.
std::function<bool(const QUrl&)>& urlOpener() {
    static std::function<bool(const QUrl&)> opener = [](const QUrl& url) {
        return QDesktopServices::openUrl(url);
    };
    return opener;
}

QLabel* wrapped(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

}  // namespace

TranslateConsent::TranslateConsent(prefs::Preferences* store, QString accountId)
    : store_(store), accountId_(std::move(accountId)) {}

// Reading and writing both build the key here, so a stored consent is found again. Changing the
// prefix hides earlier grants, and accounts are asked anew.
QString TranslateConsent::keyFor(const QString& accountId) {
    return prefs::key(u"translate_consent_v1.", accountId);
}

bool TranslateConsent::isGranted() const {
    if (!store_ || accountId_.isEmpty())
        return false;
    return store_->getBool(keyFor(accountId_)).value_or(false);
}

void TranslateConsent::grant() {
    if (store_ && !accountId_.isEmpty())
        store_->setBool(keyFor(accountId_), true);
}

TranslateConsentDialog::TranslateConsentDialog(QUrl webBase, QWidget* parent) : AppAlertDialog(parent) {
    setObjectName(QStringLiteral("translate-consent"));
    const AppLocalizations& l10n = AppLocalizations::of(parent ? parent : this);
    // The shared pointer keeps the theme alive while the reference below is used in this
    // constructor.
    const std::shared_ptr<const ToolkitTheme> heldTheme = ThemeScope::of(parent ? parent : this);
    const ToolkitTheme& theme = *heldTheme;
    setIcon(Glyph::translate, 24, theme.scheme.primary);
    setTitle(l10n.translateConsentTitle());
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(
        followMadeText(wrapped(l10n.translateConsentBody(), body), &AppLocalizations::translateConsentBody));
    auto* privacy = new QPushButton(body);
    followText(privacy, &AppLocalizations::privacyPolicy);
    privacy->setObjectName(QStringLiteral("translate_consent_privacy"));
    privacy->setFlat(true);
    privacy->setCursor(Qt::PointingHandCursor);
    // The first two letters of the locale name choose the page's language: pt_BR gives pt. The
    // address is built once and copied into the click handler.
    const QUrl page = legalPageUrl(webBase, QStringLiteral("/privacy"), l10n.localeName().left(2));
    connect(privacy, &QPushButton::clicked, this, [page] {
        // Only a complete web address is handed to the browser.
        if (page.isValid() &&
            (page.scheme() == QLatin1String("https") || page.scheme() == QLatin1String("http")) &&
            !page.host().isEmpty())
            urlOpener()(page);
    });
    column->addWidget(privacy, 0, Qt::AlignLeft);
    setContent(body);
    // Both actions close the dialog with a bool. ensureTranslateConsent awaits that value and
    // stores the consent only for true.
    addAction(l10n.notificationsPromptNotNow(), AppAlertDialog::Action::text,
              [this] { closeRoute(this, false); });
    QPushButton* allow =
        addAction(l10n.aiConsentAllow(), AppAlertDialog::Action::filled, [this] { closeRoute(this, true); });
    allow->setObjectName(QStringLiteral("translate_consent_allow"));
}

// An empty opener restores the desktop's browser. The setting is shared, so it stays in force for
// later dialogs until it is set again.
void TranslateConsentDialog::setUrlOpener(std::function<bool(const QUrl&)> opener) {
    urlOpener() = opener ? std::move(opener) : [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

TranslateSheet::TranslateSheet(QString initialLanguage, bool isDirect, QWidget* parent)
    : QWidget(parent), target_(std::move(initialLanguage)), isDirect_(isDirect) {
    setObjectName(QStringLiteral("translate-sheet"));
    const AppLocalizations& l10n = AppLocalizations::of(parent ? parent : this);
    const std::shared_ptr<const ToolkitTheme> heldTheme = ThemeScope::of(parent ? parent : this);
    const ToolkitTheme& theme = *heldTheme;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 8, 24, 24);
    column->setSpacing(16);
    auto* header = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(glyphIcon(Glyph::translate, theme.scheme.primary, 24).pixmap(24, 24));
    header->addWidget(icon);
    auto* title = new QLabel(this);
    followText(title, &AppLocalizations::translateSheetTitle);
    title->setTextFormat(Qt::PlainText);
    QFont tf = title->font();
    tf.setPixelSize(22);
    title->setFont(tf);
    header->addWidget(title, 1);
    column->addLayout(header);
    auto* into =
        followMadeText(new FloatingLabelField(l10n.translateInto(), FloatingLabelField::dropDown, this),
                       &AppLocalizations::translateInto);
    language_ = into->comboBox();
    language_->setObjectName(QStringLiteral("translate_language"));
    for (const QString& code : TranslationService::languages())
        language_->addItem(translationLanguageName(l10n, code), code);
    // indexOf gives -1 for a language outside the list, and max turns that into 0, the first
    // entry.
    language_->setCurrentIndex(std::max(0, int(TranslationService::languages().indexOf(target_))));
    // Connected only after the list is filled and the start index set. Adding the first item
    // already moves the index from -1 to 0, which would overwrite target_ with the first language,
    // and setTarget would reach refreshHint while hint_ is still null.
    connect(language_, &QComboBox::currentIndexChanged, this, [this](int index) {
        const QString code = language_->itemData(index).toString();
        if (!code.isEmpty())
            setTarget(code);
    });
    column->addWidget(into);
    auto* buttons = new QWidget(this);
    auto* row = new AdaptiveButtonRow(12, 10, buttons);
    auto* automatic = new QPushButton(glyphIcon(Glyph::refresh, theme.scheme.primary, 18),
                                      l10n.translateNewMessages(), buttons);
    automatic->setObjectName(QStringLiteral("translate_new_messages"));
    auto* once = new QPushButton(glyphIcon(Glyph::translate, theme.scheme.onPrimary, 18),
                                 l10n.translateThisMessage(), buttons);
    once->setObjectName(QStringLiteral("translate_this_message"));
    // Turning on the translation of every new line is the lesser, outlined choice.
    automatic->setProperty(ZtStyle::kButtonKind, QStringLiteral("outlined"));
    once->setDefault(true);
    once->setProperty(ZtStyle::kButtonKind, QStringLiteral("filled"));
    row->addWidget(automatic);
    row->addWidget(once);
    // The answer is a list of two strings, language then mode, for example de and auto.
    // openTranslate reads it by position, so both buttons must keep this shape.
    connect(automatic, &QPushButton::clicked, this, [this] {
        closeRoute(this, QVariant::fromValue(QStringList{target_, QStringLiteral("auto")}));
    });
    connect(once, &QPushButton::clicked, this, [this] {
        closeRoute(this, QVariant::fromValue(QStringList{target_, QStringLiteral("once")}));
    });
    column->addWidget(buttons);
    hint_ = wrapped(QString(), this);
    hint_->setObjectName(QStringLiteral("translate_hint"));
    followRole(hint_, QPalette::WindowText, theme.scheme.onSurfaceVariant);
    QFont hf = hint_->font();
    hf.setPixelSize(12);
    hint_->setFont(hf);
    column->addWidget(hint_);
    refreshHint();
}

// Used by outside callers and by the combo box. Moving the index emits currentIndexChanged, which
// calls back here with the same code; by then the index matches, so the inner call only refreshes
// the hint and the recursion ends.
void TranslateSheet::setTarget(const QString& code) {
    if (code.isEmpty())
        return;
    target_ = code;
    const int index = language_->findData(code);
    if (index >= 0 && index != language_->currentIndex())
        language_->setCurrentIndex(index);
    refreshHint();
}

void TranslateSheet::refreshHint() {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    const QString name = translationLanguageName(l10n, target_);
    hint_->setText(isDirect_ ? l10n.translateNewMessagesHintDirect(name)
                             : l10n.translateNewMessagesHint(name));
}

// Message, names and services are taken by value because a coroutine keeps its own copies of such
// parameters across waits, when a caller's references might be gone. The widget and the service
// are not owned; their QPointers turn null on destruction.
QCoro::Task<> openTranslate(QWidget* context, bool isDirect, Message message, QStringList names,
                            TranslateFlowServices services) {
    const QPointer<QWidget> guard(context);
    const QPointer<TranslationService> translations(services.translations);
    if (!context || !translations)
        co_return;
    const bool consented = co_await ensureTranslateConsent(context, services.userId);
    if (!consented || !guard || !translations)
        co_return;
    const QString initial = translations->languageFor(message.chatId, appTranslationLanguage(guard));
    BottomSheetOptions sheet;
    sheet.scrollControlled = true;
    const async::SharedResult<QVariant> shown = showAppBottomSheet(
        guard, [initial, isDirect, guard] { return new TranslateSheet(initial, isDirect, guard); }, sheet,
        QStringLiteral("translate-sheet"));
    const QVariant answer = co_await shown;
    // An invalid answer converts to an empty list, so the size check ends the flow before either
    // element is read.
    const QStringList choice = answer.toStringList();
    if (!guard || !translations || choice.size() != 2)
        co_return;
    const TranslateChoice picked{choice[0], choice[1] == QLatin1String("auto")};
    // The automatic setting is for the chat. The message at hand is still requested on its own
    // below, so choosing auto does both.
    if (picked.autoTranslate) {
        co_await translations->setAuto(message.chatId, picked.language);
    }
    if (!guard)
        co_return;
    co_await translateOne(guard, message, picked.language, names, services);
}

// The retried flag bounds the recursion: the first call may sell a pack and call itself once with
// true, and that second call reports a used-up limit as a plain failure.
QCoro::Task<> translateOne(QWidget* context, Message message, QString language, QStringList names,
                           TranslateFlowServices services, bool retried) {
    const QPointer<QWidget> guard(context);
    const QPointer<TranslationService> translations(services.translations);
    if (!context || !translations)
        co_return;
    std::optional<MessageTranslation> outcome;
    bool failed = false;
    // An exception is only noted here, so that a thrown error reaches the user through the message
    // below, after the guard has been checked.
    try {
        QCoro::Task<MessageTranslation> asking = translations->translateNow(message, language, names);
        outcome = co_await std::move(asking);
    } catch (...) {
        failed = true;
    }
    if (!guard)
        co_return;
    const AppLocalizations& l10n = AppLocalizations::of(guard);
    if (failed || !outcome) {
        showTopErrorSnackBar(guard, l10n.translateFailed());
        co_return;
    }
    switch (outcome->status) {
        case TranslationStatus::same:
            showTopSnackBar(guard, l10n.translateAlreadyIn(translationLanguageName(l10n, language)));
            break;
        case TranslationStatus::limited:
            if (!retried && translations) {
                // When this gives false nothing more is shown, because offerMoreTranslations
                // reports a failed purchase itself and a declined offer needs no message.
                const bool bought = co_await offerMoreTranslations(guard, *translations, services.credits);
                if (bought && guard)
                    co_await translateOne(guard, message, language, names, services, true);
                break;
            }
            showTopErrorSnackBar(guard, l10n.translateFailed());
            break;
        case TranslationStatus::failed:
            showTopErrorSnackBar(guard, l10n.translateFailed());
            break;
        case TranslationStatus::translated:
        case TranslationStatus::pending:
            break;  // the row shows it with its footer
    }
}

}  // namespace zt
