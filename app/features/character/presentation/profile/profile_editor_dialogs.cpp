// The profile editor's dialogs and its add-section sheet.

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/navigation/overlays.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/dialog_parts.h"
#include "features/character/presentation/profile/profile_fields.h"
#include "features/character/presentation/profile/profile_sections_editor.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// A clickable line of the add-section sheet, at least 48 pixels high so that it is easy to hit.
class SheetRow : public QWidget {
public:
    SheetRow(std::function<void()> onClick, QWidget* parent) : QWidget(parent), onClick_(std::move(onClick)) {
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(48);
    }

protected:
    // A left button let go outside the row does nothing. The callback closes the sheet that owns
    // this row, so nothing may follow it here.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick_) {
            onClick_();
        }
    }

private:
    std::function<void()> onClick_;
};

}  // namespace

// Asks for a section title, starting from `initial`. It returns the text when the dialog was saved
// and nothing when it was cancelled or closed, so saving "Basics" unchanged still returns "Basics"
// and a caller can tell that from a cancel.
QCoro::Task<std::optional<QString>> showSectionTitleDialog(QWidget* context, QString title, QString initial) {
    // The dialog is built and answered inside callbacks, so the text travels through this shared
    // optional and not through the route's value.
    auto result = std::make_shared<std::optional<QString>>();
    const async::SharedResult<QVariant> shown = showAppDialog(
        context,
        [context, title, initial, result] {
            const AppLocalizations& l10n = AppLocalizations::of(context);
            auto* dialog = new AppAlertDialog;
            dialog->setObjectName(u"section-title-dialog"_s);
            dialog->setTitle(title);
            auto* field = followMadeText(
                new ProfileTextField(l10n.sectionTitle(), ProfileSectionsEditor::kTitleMax, 1, 1),
                &AppLocalizations::sectionTitle);
            field->lineEdit()->setObjectName(u"section-title-field"_s);
            field->setRequiredText(l10n.profileFieldRequired());
            field->setText(initial);
            dialog->setContent(field);
            // Shared by the Enter key and the Save button, so both check in the same way. A text
            // that fails `validate()` leaves the dialog open and the result unset; otherwise the
            // result is written before the close that wakes the coroutine.
            auto submit = [dialog, field, result] {
                if (field->validate()) {
                    *result = field->trimmed();
                    closeRoute(dialog, true);
                }
            };
            // With the dialog as context object the connection ends when the dialog is destroyed,
            // so `submit` can't run on a dead one.
            QObject::connect(field->lineEdit(), &QLineEdit::returnPressed, dialog, submit);
            // Closes without touching `result`, which is how a cancel comes out as no value.
            followMadeText(dialog->addAction(l10n.cancel(), AppAlertDialog::Action::text,
                                             [dialog] { closeRoute(dialog); }),
                           &AppLocalizations::cancel);
            followMadeText(dialog->addAction(l10n.save(), AppAlertDialog::Action::filled, submit),
                           &AppLocalizations::save);
            // Focus given to the dialog goes on to the text field, so the user can type at once.
            dialog->setFocusProxy(field->lineEdit());
            return dialog;
        },
        true, u"section_title"_s);
    co_await shown;
    co_return *result;
}

// Here the answer is the route's own value: true from the delete button, false from cancel.
QCoro::Task<bool> confirmDeleteSection(QWidget* context, QString sectionTitle) {
    const async::SharedResult<QVariant> shown = showAppDialog(
        context,
        [context, sectionTitle] {
            const AppLocalizations& l10n = AppLocalizations::of(context);
            auto* dialog = new AppAlertDialog;
            dialog->setObjectName(u"delete-section-dialog"_s);
            followTitle(dialog, &AppLocalizations::deleteSection);
            // The title is part of the sentence, so the lambda keeps a copy and can form the whole
            // text again after a language switch. The buttons need only their plain text member.
            dialog->setContent(followMadeText(
                dialogText(l10n.deleteSectionConfirmation(sectionTitle), nullptr),
                [a = sectionTitle](const AppLocalizations& t) { return t.deleteSectionConfirmation(a); }));
            followMadeText(dialog->addAction(l10n.cancel(), AppAlertDialog::Action::text,
                                             [dialog] { closeRoute(dialog, false); }),
                           &AppLocalizations::cancel);
            QPushButton* yes =
                followMadeText(dialog->addAction(l10n.delete_(), AppAlertDialog::Action::filled,
                                                 [dialog] { closeRoute(dialog, true); }),
                               &AppLocalizations::delete_);
            yes->setObjectName(u"delete-section-confirm"_s);
            return dialog;
        },
        true, u"delete_section"_s);
    const QVariant answer = co_await shown;
    // A dialog closed by other means may leave no valid value, and that counts as no: deletion
    // needs an explicit true.
    co_return answer.isValid() && answer.toBool();
}

// Offers the presets first and then the four section kinds for a custom section. It returns the
// picked entry, or nothing if the sheet is closed without a pick.
QCoro::Task<std::optional<SectionPreset>> showAddSectionSheet(QWidget* context,
                                                              QList<SectionPreset> presets) {
    auto result = std::make_shared<std::optional<SectionPreset>>();
    BottomSheetOptions options;
    options.showDragHandle = true;
    const async::SharedResult<QVariant> shown = showAppBottomSheet(
        context,
        [context, presets, result] {
            const AppLocalizations& l10n = AppLocalizations::of(context);
            const ZtTokens tokens = zt(context);
            auto* sheet = new QWidget;
            sheet->setObjectName(u"add-section-sheet"_s);
            auto* column = new QVBoxLayout(sheet);
            column->setContentsMargins(16, 4, 16, 16);
            column->setSpacing(0);
            // Captures by reference, which holds only because it is called while the builder is
            // still running. What a click needs later is copied into the row's own callback.
            auto row = [&](Glyph icon, const QString& title, const std::optional<QString>& hint,
                           SectionPreset answer, const QString& name) {
                // Writes the answer before closing, since the close resumes the coroutine that
                // reads it.
                auto* line = new SheetRow(
                    [sheet, result, answer] {
                        *result = answer;
                        closeRoute(sheet, true);
                    },
                    sheet);
                line->setObjectName(name);
                auto* h = new QHBoxLayout(line);
                h->setContentsMargins(4, 6, 4, 6);
                h->addWidget(new GlyphIcon(icon, 22, tokens.colors.ink, line));
                auto* texts = new QVBoxLayout;
                texts->setSpacing(0);
                texts->addWidget(new ClampedText(title, 1, 15, QFont::Normal, tokens.colors.ink, line));
                if (hint) {
                    texts->addWidget(
                        new ClampedText(*hint, 2, 12, QFont::Normal, tokens.colors.inkMuted, line));
                }
                h->addLayout(texts, 1);
                column->addWidget(line);
            };
            // A preset row returns the preset just as it was passed in, and shows no hint. These
            // rows all share one object name, so a search by name has to tell them apart by their
            // order.
            for (const SectionPreset& preset : presets) {
                row(kindIcon(preset.kind), preset.title, std::nullopt, preset, u"add-section-preset"_s);
            }
            // With no presets there is nothing above to separate, and the sheet begins with the
            // caption.
            if (!presets.isEmpty()) {
                auto* divider = new QFrame(sheet);
                divider->setObjectName(u"add-section-divider"_s);
                divider->setFrameShape(QFrame::HLine);
                column->addWidget(divider);
            }
            auto* caption = followMadeText(
                new ClampedText(l10n.customSection(), 1, 13, QFont::DemiBold, tokens.colors.inkMuted, sheet),
                &AppLocalizations::customSection);
            caption->setObjectName(u"add-section-custom-caption"_s);
            // The text paints over its whole widget: the room around it is the layout's.
            auto* captionBox = new QVBoxLayout;
            captionBox->setContentsMargins(4, 10, 4, 4);
            captionBox->addWidget(caption);
            column->addLayout(captionBox);
            // These rows carry an empty title and only the kind. Picking people, for example,
            // returns an empty title with `ProfileSectionKind::people`, while a preset brings its
            // own title along.
            for (const ProfileSectionKind kind : {ProfileSectionKind::facts, ProfileSectionKind::people,
                                                  ProfileSectionKind::timeline, ProfileSectionKind::text}) {
                row(kindIcon(kind), kindName(kind, l10n), kindHint(kind, l10n),
                    SectionPreset{QString(), kind}, u"add-section-kind-"_s + nameOf(kind));
            }
            return sheet;
        },
        options, u"add_section"_s);
    // Waits for the sheet to close; after that `result` no longer changes and can be copied out.
    co_await shown;
    co_return *result;
}

}  // namespace zt
