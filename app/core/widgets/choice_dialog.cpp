/*
 * Turns a list of choices into an alert dialog and hands back the shared result of showing it.
 * Each button closes the dialog's route with the value it captured, and that value is the answer
 * the caller awaits.
 */
#include "core/widgets/choice_dialog.h"

#include <QPointer>
#include <QPushButton>

#include "core/navigation/overlays.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/theme_follow.h"

namespace zt {

async::SharedResult<QVariant> showChoiceDialog(QWidget* context, const QString& title, const QString& body,
                                               const QList<ChoiceButton>& buttons, const QString& name) {
    // The builder below may outlive the page that asked, so it holds a guarded pointer and takes
    // the tokens from the dialog itself once the page is gone.
    const QPointer<QWidget> guard(context);
    return showAppDialog(
        context,
        [guard, title, body, buttons] {
            auto* dialog = new AppAlertDialog;
            dialog->setTitle(title);
            dialog->setContent(dialogText(body, dialog));
            const ZtTokens tokens = zt(guard ? guard.data() : dialog);
            for (const ChoiceButton& choice : buttons) {
                QPushButton* button =
                    dialog->addAction(choice.label, AppAlertDialog::Action::text,
                                      [dialog, value = choice.value] { closeRoute(dialog, value); });
                if (!choice.key.isEmpty()) {
                    button->setObjectName(choice.key);
                }
                if (choice.tone != ChoiceTone::plain) {
                    followRole(
                        button, QPalette::ButtonText,
                        choice.tone == ChoiceTone::danger ? tokens.colors.danger : tokens.colors.warning);
                }
            }
            return dialog;
        },
        true, name);
}

}  // namespace zt
