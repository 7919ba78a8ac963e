/*
 * Runs a save that may be refused for its content and turns the refusal into a question to the
 * user, or tells the user why a character was refused. In saveListedEdit() the answer feeds back
 * into the loop: accepting the 18+ offer fills the extra settings and saves again.
 * showCharacterRefusalDialog() only informs and returns once its dialog is closed.
 */
#include "features/world/presentation/listed_edits.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/navigation/overlays.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/toggles.h"
#include "features/chat/roles/presentation/roles_ui.h"
#include "features/world/presentation/listing_refusal_dialog.h"
#include "l10n/app_localizations.h"

namespace zt {

QCoro::Task<std::optional<Chat>> saveListedEdit(QWidget* context, bool offerMature, ListedSave save) {
    const QPointer<QWidget> guard(context);
    std::optional<QJsonObject> extra;
    // At most one retry as mature: a second refusal is explained without the offer and ends.
    while (true) {
        // Carries the refusal out of the handler, since C++ does not allow co_await inside a catch
        // block and the dialog has to be awaited.
        std::optional<ContentRefusal> refusal;
        try {
            QCoro::Task<Chat> attempt = save(extra);
            Chat chat = co_await std::move(attempt);
            co_return chat;
        } catch (const ContentRefusalException& e) {
            refusal = e.refusal();
        }
        if (!guard) {
            co_return std::nullopt;
        }
        // extra doubles as the mark of a retry: empty on the first pass, set on the second, so the
        // offer cannot come twice.
        const bool offer = offerMature && !extra;
        QCoro::Task<bool> explained = showListingRefusalDialog(guard, *refusal, offer, /*edit=*/true);
        const bool accepted = co_await std::move(explained);
        if (!guard || !accepted) {
            co_return std::nullopt;
        }
        extra = QJsonObject{{QStringLiteral("mature"), true}};
    }
}

QCoro::Task<> showCharacterRefusalDialog(QWidget* context, ContentRefusal refusal, bool createdChat,
                                         bool several) {
    if (!context) {
        co_return;
    }
    const AppLocalizations& texts = AppLocalizations::of(context);
    const auto [body, title] = characterRefusalText(texts, refusal, createdChat, several);
    const bool needs18 = refusal.reason == RefusalReason::needs18Plus;
    const QString ok = texts.ok();
    const QColor iconColour = needs18 ? zt(context).colors.primary : zt(context).colors.danger;
    const QColor ink = zt(context).colors.ink;
    const async::SharedResult<QVariant> shown = showAppDialog(context, [=] {
        auto* dialog = new AppAlertDialog;
        dialog->setObjectName(QStringLiteral("character-refusal-dialog"));
        dialog->setIcon(needs18 ? Glyph::eighteenPlus : Glyph::personOff, 24, iconColour);
        // A QLabel guesses the format by default, and a title with tags in it would be rendered as
        // rich text.
        dialog->titleLabel()->setTextFormat(Qt::PlainText);
        dialog->setTitle(title);
        dialog->setContent(new ClampedText(body, 12, 14, QFont::Normal, ink));
        dialog->addAction(ok, AppAlertDialog::Action::filled, [dialog] { closeRoute(dialog, true); });
        return dialog;
    });
    co_await shown;
}

}  // namespace zt
