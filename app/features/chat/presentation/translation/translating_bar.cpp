/*
 * Shows whether a chat is being translated automatically and runs the dialogs that change it.
 * TranslatingBar listens to the service's notifier for its chat and redraws from the value there,
 * so its button only asks the service to switch off and the notifier brings the change back.
 * setChatTranslation goes through ensureTranslateConsent and a language list before it writes the
 * setting. offerMoreTranslations sells a pack, checking the credit balance first and topping it up
 * if needed. The dialogs answer through closeRoute with a QVariant, and the coroutines awaiting it
 * act only on the value they expect.
 */
#include "features/chat/presentation/translation/translating_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/navigation/overlays.h"
#include "core/services/credits_service.h"
#include "core/theme/theme_scope.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/theme_follow.h"
#include "features/chat/data/services/translation_service.h"
#include "features/chat/presentation/translation/translate_flow.h"
#include "features/shop/presentation/insufficient_credits_dialog.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"
#include "libs/dotenv/dotenv.h"
#include "libs/locator/locator.h"
#include "libs/prefs/preferences.h"

namespace zt {

TranslatingBar::TranslatingBar(QString chatId, TranslationService& translations, QWidget* parent)
    : QWidget(parent), chatId_(std::move(chatId)), translations_(&translations) {
    setObjectName(QStringLiteral("translating_bar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 6, 8, 6);
    row->setSpacing(8);
    auto* icon = new QLabel(this);
    const std::shared_ptr<const ToolkitTheme> heldTheme = ThemeScope::of(this);
    const ToolkitTheme& theme = *heldTheme;
    icon->setPixmap(glyphIcon(Glyph::translate, theme.scheme.onSecondaryContainer, 16).pixmap(16, 16));
    row->addWidget(icon);
    label_ = new QLabel(this);
    label_->setTextFormat(Qt::PlainText);
    QFont labelMedium = label_->font();  // the label-medium style
    labelMedium.setPixelSize(12);
    labelMedium.setWeight(QFont::Medium);
    label_->setFont(labelMedium);
    followRole(label_, QPalette::WindowText, theme.scheme.onSecondaryContainer);
    // Ignoring the label's width hint lets a long language text shrink with the bar instead of
    // forcing it wider; the stretch of 1 then gives it the space left over.
    label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(label_, 1);
    turnOff_ = new QPushButton(AppLocalizations::of(this).contentFilterTurnOff(), this);
    turnOff_->setObjectName(QStringLiteral("translating_bar_off"));
    turnOff_->setFlat(true);
    turnOff_->setCursor(Qt::PointingHandCursor);
    row->addWidget(turnOff_);
    // The click handler cannot wait, so the task is detached. An empty optional means no automatic
    // translation.
    connect(turnOff_, &QPushButton::clicked, this, [this] {
        if (translations_) {
            async::detach(translations_->setAuto(chatId_, std::nullopt), QStringLiteral("TranslatingBarOff"));
        }
    });
    // The notifier reports only later changes, so refresh is also called once by hand to show the
    // state at construction.
    connect(&translations.autoFor(chatId_), &ChangeNotifier::changed, this, &TranslatingBar::refresh);
    refresh();
}

void TranslatingBar::refresh() {
    const std::optional<AutoTranslate> setting =
        translations_ ? translations_->autoFor(chatId_).value() : std::nullopt;
    if (!setting) {
        setVisible(false);
        return;
    }
    const AppLocalizations& texts = AppLocalizations::of(this);
    followText(label_, [a = translationLanguageName(texts, setting->target)](const AppLocalizations& t) {
        return t.translatingTo(a);
    });
    // Showing a widget without a parent would open it as a window of its own, so the bar stays as
    // it is until it has been placed.
    if (parentWidget()) {
        setVisible(true);
    }
}

void TranslatingBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ThemeScope::of(this)->scheme.secondaryContainer);
}

// A language added to the service's list needs a branch here as well, or the sheet and the dialog
// show its bare code.
QString translationLanguageName(const AppLocalizations& texts, const QString& code) {
    if (code == QLatin1String("en"))
        return texts.languageEnglish();
    if (code == QLatin1String("pt"))
        return texts.languagePortuguese();
    if (code == QLatin1String("es"))
        return texts.languageSpanish();
    if (code == QLatin1String("fr"))
        return texts.languageFrench();
    if (code == QLatin1String("de"))
        return texts.languageGerman();
    if (code == QLatin1String("it"))
        return texts.languageItalian();
    if (code == QLatin1String("ru"))
        return texts.languageRussian();
    if (code == QLatin1String("ja"))
        return texts.languageJapanese();
    if (code == QLatin1String("ko"))
        return texts.languageKorean();
    if (code == QLatin1String("zh"))
        return texts.languageChinese();
    return code;
}

// Only the first two letters count, so de_AT is looked up as de. A code the service does not list
// becomes en.
QString appTranslationLanguage(const QWidget* context) {
    const QString code = AppLocalizations::of(context).localeName().left(2);
    return TranslationService::languages().contains(code) ? code : QStringLiteral("en");
}

// The stored answer is read first, so an account that agreed is not asked again. With an empty
// userId nothing can be read or stored: the dialog comes up on each call, and agreeing holds for
// that call alone.
QCoro::Task<bool> ensureTranslateConsent(QWidget* context, QString userId) {
    locator::Locator& registry = locator::locator();
    if (!registry.isRegistered<prefs::Preferences>()) {
        co_return true;
    }
    TranslateConsent consent(&registry.get<prefs::Preferences>(), userId);
    if (consent.isGranted()) {
        co_return true;
    }
    const QPointer<QWidget> guard(context);
    QUrl webBase;
    if (dotenv::env().isLoaded()) {
        webBase = QUrl(dotenv::env().get(QStringLiteral("WEB_APP_URL"), QString()));
    }
    const async::SharedResult<QVariant> shown =
        showAppDialog(context, [webBase, guard] { return new TranslateConsentDialog(webBase, guard); });
    const QVariant answer = co_await shown;
    // An invalid answer reads as false. A refusal is not stored, so the question comes back at the
    // next attempt.
    if (!guard || answer.toBool() != true) {
        co_return false;
    }
    consent.grant();
    co_return true;
}

QCoro::Task<> setChatTranslation(QWidget* context, TranslationService& translations, QString chatId, bool on,
                                 QString userId) {
    const QPointer<TranslationService> service(&translations);
    // Switching off needs neither consent nor a language, so it is done before any dialog.
    if (!on) {
        co_await translations.setAuto(chatId, std::nullopt);
        co_return;
    }
    const QPointer<QWidget> guard(context);
    const bool consented = co_await ensureTranslateConsent(context, userId);
    if (!consented || !guard || !service) {
        co_return;
    }
    const QString preselected = service->languageFor(chatId, appTranslationLanguage(context));
    const AppLocalizations& texts = AppLocalizations::of(context);
    // Codes, names, title and colour are collected as plain values, so the dialog builder can copy
    // them and does not depend on the context widget.
    QList<QPair<QString, QString>> options;
    for (const QString& code : TranslationService::languages()) {
        options.append({code, translationLanguageName(texts, code)});
    }
    const QString title = texts.translateInto();
    const QColor checkColour = ThemeScope::of(context)->scheme.primary;
    const async::SharedResult<QVariant> shown = showAppDialog(context, [=] {
        auto* dialog = new AppAlertDialog;
        dialog->setTitle(title);
        auto* list = new QWidget;
        auto* column = new QVBoxLayout(list);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        for (const auto& [code, name] : options) {
            // The name, and after it the check of the language the chat would take.
            auto* option = new QPushButton(list);
            option->setObjectName(QStringLiteral("translate-into-") + code);
            option->setAccessibleName(name);
            option->setFlat(true);
            option->setCursor(Qt::PointingHandCursor);
            // A QPushButton takes its size from its own text and icon, not from a layout placed
            // inside it. Without this minimum the row could be cut off.
            option->setMinimumHeight(40);
            auto* line = new QHBoxLayout(option);
            line->setContentsMargins(16, 8, 16, 8);
            line->setSpacing(8);
            auto* text = new QLabel(name, option);
            text->setTextFormat(Qt::PlainText);
            // The label lies on top of the button; letting mouse events through makes a click on
            // the name count as a click on the option.
            text->setAttribute(Qt::WA_TransparentForMouseEvents);
            line->addWidget(text);
            if (code == preselected) {
                auto* check = new QLabel(option);
                check->setObjectName(QStringLiteral("translate-into-check"));
                check->setPixmap(glyphIcon(Glyph::check, checkColour, 18).pixmap(18, 18));
                check->setAttribute(Qt::WA_TransparentForMouseEvents);
                line->addWidget(check);
            }
            line->addStretch(1);
            // The loop's code refers into options, which belongs to the builder's closure. The
            // copy gives the click handler a value of its own that can outlive it.
            const QString picked = code;
            QObject::connect(option, &QPushButton::clicked, dialog,
                             [dialog, picked] { closeRoute(dialog, picked); });
            column->addWidget(option);
        }
        dialog->setContent(list);
        return dialog;
    });
    const QVariant answer = co_await shown;
    // Only a string is a choice. Any other answer leaves the chat's setting as it was.
    if (!guard || !service || answer.typeId() != QMetaType::QString) {
        co_return;
    }
    co_await service->setAuto(chatId, answer.toString());
}

QCoro::Task<bool> offerMoreTranslations(QWidget* context, TranslationService& translations,
                                        CreditsService* credits) {
    const QPointer<QWidget> guard(context);
    const QPointer<TranslationService> service(&translations);
    // The quota is read once, so the price in the text, on the button and in the balance check is
    // the same. While none is known, the defaults of TranslationQuota are used.
    const TranslationQuota quota = translations.quota().value().value_or(TranslationQuota{});
    const AppLocalizations& texts = AppLocalizations::of(context);
    const QString title = texts.translateLimitTitle();
    const QString body = texts.translateLimitBody(quota.dailyFree, quota.packSize, quota.packPrice);
    const QString notNow = texts.notificationsPromptNotNow();
    const QString buy = texts.translateLimitBuy(quota.packPrice);
    const async::SharedResult<QVariant> shown = showAppDialog(context, [=] {
        auto* dialog = new AppAlertDialog;
        dialog->setIcon(Glyph::translate);
        dialog->setTitle(title);
        auto* text = new QLabel(body);
        text->setWordWrap(true);
        dialog->setContent(text);
        dialog->addAction(notNow, AppAlertDialog::Action::text, [dialog] { closeRoute(dialog, false); });
        QPushButton* yes =
            dialog->addAction(buy, AppAlertDialog::Action::filled, [dialog] { closeRoute(dialog, true); });
        yes->setObjectName(QStringLiteral("translate_buy_more"));
        return dialog;
    });
    const QVariant answer = co_await shown;
    if (!guard || !service || answer.toBool() != true) {
        co_return false;
    }
    // One retry after a stale balance: the service may know of fewer credits than shown here.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            if (credits) {
                const qint64 balance = co_await credits->getBalance();
                if (!guard) {
                    co_return false;
                }
                // A balance equal to the price is enough. With a price of 50, a balance of 49
                // opens the top-up dialog and 50 goes straight to the purchase.
                if (balance < quota.packPrice) {
                    const bool topped = co_await showInsufficientCreditsDialog(guard, quota.packPrice);
                    if (!topped || !guard) {
                        co_return false;
                    }
                }
            }
            if (!service) {
                co_return false;
            }
            const TranslationQuota bought = co_await service->buyMore();
            if (credits) {
                credits->setBalance(std::nullopt);  // spent: the next read asks the service
                // Reloads the balance in the background so the result is not held up. The pointer
                // is a parameter, not a capture, because the coroutine keeps its parameters while
                // the temporary lambda is gone after this statement. Errors are dropped, since the
                // pack is already bought.
                async::detach(
                    [](QPointer<CreditsService> c) -> QCoro::Task<> {
                        try {
                            if (c) {
                                co_await c->getBalance();
                            }
                        } catch (...) {
                        }
                    }(credits),
                    QStringLiteral("TranslationsBalance"));
            }
            if (guard) {
                showTopSuccessSnackBar(guard,
                                       AppLocalizations::of(guard).translateMoreAdded(bought.packSize));
            }
            co_return true;
        } catch (const TranslationException& e) {
            // Only a refusal for lack of credits on attempt 0 goes round again: the cached balance
            // is cleared, the next getBalance asks anew, and the top-up dialog can appear. The
            // same refusal on attempt 1, or another error, leaves the loop.
            if (!e.notEnoughCredits() || attempt > 0) {
                break;
            }
            if (credits) {
                credits->setBalance(std::nullopt);  // the balance shown was stale
            }
        } catch (...) {
            break;
        }
    }
    // Reached only after a failed purchase; declining the offer or the top-up has already returned
    // without a message.
    if (guard) {
        showTopErrorSnackBar(guard, AppLocalizations::of(guard).translateFailed());
    }
    co_return false;
}

}  // namespace zt
