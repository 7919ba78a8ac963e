/*
 * Runs one AI suggestion for one text field, from the click to the offer to undo it. The click
 * starts a coroutine that passes the consent gate and the first-use price question, turns busy,
 * awaits the request, clips the answer and replaces the field's text. refresh() derives the icon,
 * tooltip, spinner and enabled state from settings_, busy_ and the service's price, so a change to
 * one of these is followed by a call to it. The button or its field can be destroyed during an
 * await, so both are watched through QPointer and checked before use.
 */
#include "core/ai_draft/ai_suggest_button.h"

#include <QEvent>

#include "core/ai_consent/ai_features_service.h"
#include "core/ai_consent/ai_features_views.h"
#include "core/ai_draft/draft_fields.h"
#include "core/ai_draft/draft_runner.h"
#include "core/theme/theme_scope.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/progress_spinner.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

AiSuggestButton::AiSuggestButton(Settings settings, QWidget* parent)
    : QToolButton(parent), settings_(std::move(settings)), field_(settings_.field) {
    setObjectName(u"ai-suggest"_s);
    setAutoRaise(true);
    setIconSize(QSize(20, 20));
    setFixedSize(40, 40);
    spinner_ = new ProgressSpinner(18, 2, std::nullopt, this);
    spinner_->hide();
    connect(this, &QToolButton::clicked, this, [this] { async::detach(suggest(), u"Drafts"_s); });
    service_ = aiDraftServiceOrNull();
    if (service_) {
        connect(&service_->prices(settings_.kind), &ChangeNotifier::changed, this, &AiSuggestButton::refresh);
        if (aiFeaturesOn()) {
            async::detach(service_->refreshPrices(settings_.kind), u"Drafts"_s);
        }
    }
    refresh();
}

QWidget* AiSuggestButton::shown(Settings settings, QWidget* parent) {
    // The lambda owns a copy of the settings, so a call can build a fresh button after shown() has
    // returned.
    return new AiFeaturesBuilder(
        [settings](QWidget* context, bool on) -> QWidget* {
            if (!on || !aiDraftServiceOrNull()) {
                return nullptr;
            }
            return new AiSuggestButton(settings, context);
        },
        parent);
}

// Stores the wish instead of calling setEnabled(): refresh() enables the button only when this
// flag is set and no draft is running, so enabling it mid-draft takes effect once the draft ends.
void AiSuggestButton::setEnabledSetting(bool enabled) {
    settings_.enabled = enabled;
    refresh();
}

void AiSuggestButton::refresh() {
    refreshing_ = true;
    const auto theme = ThemeScope::of(this);
    const int price = service_ ? service_->prices(settings_.kind).value().field : AiDraftPrices{}.field;
    // From the catalogue the button follows: it is made before its form is placed.
    const CatalogueText tip = [price](const AppLocalizations& t) { return t.aiSuggestTooltip(price); };
    followToolTip(this, tip);
    followAccessibleName(this, tip);
    QColor ink = settings_.enabled ? theme->scheme.primary : theme->scheme.onSurfaceVariant;
    if (!settings_.enabled) {
        ink.setAlphaF(0.38);
    }
    setIcon(busy_ ? QIcon() : glyphIcon(Glyph::autoAwesome, ink, 20));
    spinner_->setVisible(busy_);
    setEnabled(settings_.enabled && !busy_);
    refreshing_ = false;
}

void AiSuggestButton::changeEvent(QEvent* event) {
    QToolButton::changeEvent(event);
    // refreshing_ keeps a palette or language event raised during refresh() from starting it
    // again.
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::LanguageChange) && !refreshing_) {
        refresh();
    }
}

void AiSuggestButton::resizeEvent(QResizeEvent* event) {
    QToolButton::resizeEvent(event);
    spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
}

void AiSuggestButton::put(const QString& text) {
    if (!field_) {
        return;
    }
    setEditorText(field_, text);
    if (settings_.onApplied) {
        settings_.onApplied();
    }
}

QCoro::Task<void> AiSuggestButton::suggest() {
    if (busy_ || !settings_.enabled || !settings_.request) {
        co_return;
    }
    // The coroutine can outlive the button, so no member is touched after an await until self is
    // found non-null.
    QPointer<AiSuggestButton> self(this);
    QCoro::Task<bool> asking = AiDraftGates::current().consent(this);
    const bool allowed = co_await std::move(asking);
    if (!allowed || !self) {
        co_return;
    }
    const int price = service_ ? service_->prices(settings_.kind).value().field : AiDraftPrices{}.field;
    QCoro::Task<bool> confirming = confirmFirstSuggestion(this, price);
    const bool confirmed = co_await std::move(confirming);
    if (!confirmed || !self) {
        co_return;
    }
    busy_ = true;
    refresh();
    // The copy sits in the coroutine frame, so the callable stays alive if the button is destroyed
    // while the draft runs.
    auto request = settings_.request;
    QCoro::Task<std::optional<QString>> running = runAiDraft<QString>(this, request);
    const std::optional<QString> answer = co_await std::move(running);
    if (!self) {
        co_return;
    }
    // Reset before the answer is looked at, so a missing answer, an empty one and a lost field
    // alike leave the button out of its busy state.
    busy_ = false;
    refresh();
    if (!answer) {
        co_return;
    }
    const QString suggestion = clipCharacters(answer->trimmed(), settings_.maxCharacters);
    if (suggestion.isEmpty()) {
        draft_notices::failed(this);
        co_return;
    }
    if (!field_) {
        co_return;
    }
    const QString before = editorText(field_);
    put(suggestion);
    const AppLocalizations& texts = AppLocalizations::of(this);
    const auto theme = ThemeScope::of(this);
    showTopSnackBar(this, texts.aiSuggestionAdded(),
                    {.actionLabel = texts.aiSuggestionUndo(),
                     .durationMs = kUndoMs,
                     .icon = glyphIcon(Glyph::autoAwesome, theme->scheme.onPrimary, 20),
                     .onTap = [self, suggestion, before] {
                         // An edit made after the suggestion, even one added space, makes the
                         // texts differ, and the tap then does nothing.
                         if (self && self->field_ && editorText(self->field_) == suggestion) {
                             self->put(before);
                         }
                     }});
}

}  // namespace zt
