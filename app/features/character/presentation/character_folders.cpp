/*
 * Turns characters into rows for the folder sheet, asks before a folder goes, and takes a
 * character through duplication. The sheet and the confirmation hand the user's answer back to the
 * awaiting caller, which has to act on it. Duplication acts by itself: it prepares the new name,
 * lets the shared duplicate run make the copy through the repository, then reports it, tells the
 * bloc and opens the form. Widgets and the bloc can disappear while that run waits, so they are
 * held through QPointer and tested again before use.
 */
#include "features/character/presentation/character_folders.h"

#include <QPointer>
#include <QPushButton>

#include "core/analytics/analytics.h"
#include "core/images/instant_image.h"
#include "core/navigation/navigator.h"
#include "core/navigation/overlays.h"
#include "core/purchases/slot_gate.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/display_text.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/duplicate_dialog.h"
#include "core/widgets/folders/add_to_folder_sheet.h"
#include "core/widgets/theme_follow.h"
#include "features/character/data/services/character_repository.h"
#include "features/character/presentation/bloc/character_bloc.h"
#include "features/character/presentation/form/character_form_screen.h"
#include "features/character/presentation/widgets/character_avatar.h"
#include "features/chat/presentation/pane/chat_pane_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

QList<FolderPickItem> characterPickItems(const QList<Character>& characters, MediaService* media) {
    QList<Character> sorted = characters;
    // A stable sort keeps characters whose names give equal sort keys in the order the caller gave
    // them.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Character& a, const Character& b) {
        return sortKey(a.name) < sortKey(b.name);
    });
    QList<FolderPickItem> items;
    items.reserve(sorted.size());
    for (const Character& c : std::as_const(sorted)) {
        FolderPickItem item;
        item.id = c.id;
        item.title = c.name;
        item.description = c.description;
        const QString name = c.name;
        const std::optional<QString> avatar = c.avatarImageId;
        // Name and avatar id are captured by value because `sorted` dies when this function
        // returns, while the item lives on. `media` is captured as a bare pointer, so it must
        // outlive the item. Each call makes a new widget without a parent, and whoever calls it
        // takes ownership.
        item.thumbnail = [media, name, avatar]() -> QWidget* {
            auto* face = new MediaAvatar(media);
            face->setAvatar({.name = name, .avatarImageId = avatar, .size = AvatarSize::medium});
            return face;
        };
        const QString description = c.description.value_or(QString());
        // A missing description is searched as empty text, so such a character can still be found
        // by its name.
        item.matches = [name, description](const QString& query) {
            return matchesSearch(name, query) || matchesSearch(description, query);
        };
        items.append(std::move(item));
    }
    return items;
}

QCoro::Task<std::optional<QStringList>> showAddCharactersToFolderSheet(QWidget* context,
                                                                       QList<Character> characters,
                                                                       ChatFolder folder,
                                                                       ChatFolderSet folderSet,
                                                                       MediaService* media) {
    const AppLocalizations& l10n = AppLocalizations::of(context);
    // The texts are built before the wait, so the `l10n` reference is not needed once the
    // coroutine resumes.
    AddToFolderSheet::Texts texts{l10n.searchCharacters(), l10n.addCharactersToFolderNothing(),
                                  l10n.addCharactersToFolderNoMatch()};
    QCoro::Task<std::optional<QStringList>> shown = showAddToFolderSheet(
        context, std::move(folder), std::move(folderSet), characterPickItems(characters, media), texts);
    co_return co_await std::move(shown);
}

QCoro::Task<bool> confirmDeleteCharacterFolder(QWidget* context, int characterCount, ChatFolder folder) {
    // The builder captures the folder and the count by value but `context` as a bare pointer, so
    // the widget must still be there when the dialog is built.
    const async::SharedResult<QVariant> shown = showAppDialog(
        context,
        [context, characterCount, folder] {
            const AppLocalizations& l10n = AppLocalizations::of(context);
            const ZtTokens tokens = zt(context);
            auto* dialog = new AppAlertDialog;
            dialog->setObjectName(u"delete-character-folder"_s);
            followTitle(dialog,
                        [a = folder.name](const AppLocalizations& t) { return t.deleteFolderTitle(a); });
            if (characterCount >= 1) {
                dialog->setContent(followMadeText(dialogText(l10n.deleteCharacterFolderBody(), nullptr),
                                                  &AppLocalizations::deleteCharacterFolderBody));
            }
            // Cancel closes the route with false and the confirming button with true. That value
            // is what the wait at the end receives.
            followMadeText(dialog->addAction(l10n.cancel(), AppAlertDialog::Action::text,
                                             [dialog] { closeRoute(dialog, false); }),
                           &AppLocalizations::cancel);
            QPushButton* yes =
                followMadeText(dialog->addAction(l10n.deleteFolder(), AppAlertDialog::Action::text,
                                                 [dialog] { closeRoute(dialog, true); }),
                               &AppLocalizations::deleteFolder);
            yes->setObjectName(u"delete-character-folder-confirm"_s);
            paintRole(yes, QPalette::ButtonText, &ThemeColors::danger);
            setThemedStyleSheet(yes, [](const ZtTokens& t) {
                return u"QPushButton { color: %1; }"_s.arg(t.colors.danger.name());
            });
            return dialog;
        },
        true, u"delete_character_folder"_s);
    const QVariant answer = co_await shown;
    // An invalid QVariant means that neither button gave an answer. It counts as no, so a folder
    // is not deleted by accident.
    co_return answer.isValid() && answer.toBool();
}

QCoro::Task<> duplicateCharacter(QWidget* context, Character character, QString via,
                                 CharacterFormSources sources) {
    // Everything the end needs is taken before the first wait.
    const QPointer<QWidget> guard(context);
    // The success notice is shown on the root navigator, so it can still appear when the widget
    // that asked for the copy has gone.
    const QPointer<QWidget> root(rootNavigatorOf(context));
    CharacterRepository* repository = sources.repository;
    const QPointer<CharacterBloc> holder(sources.characters);
    if (!repository || !context) {
        co_return;
    }
    const AppLocalizations& texts = AppLocalizations::of(context);
    // The name is settled once, before the run starts, so a repeated attempt asks for the same
    // copy name. It is given the form's own name limit.
    const QString name = duplicateName([&texts](const QString& n) { return texts.duplicateCopyName(n); },
                                       character.name, CharacterFormScreen::kNameMax);
    const QString id = character.id;
    // The request id comes from the run and is passed on unchanged. The repository pointer is
    // captured bare here and in the gate, so it must outlive the run.
    std::function<QCoro::Task<Character>(QString)> make = [repository, id, name](QString requestId) {
        return repository->duplicateCharacter(id, name, requestId);
    };
    // The widget to show on is a parameter and not the captured `context`, so the run decides
    // where the slot offer appears.
    std::function<QCoro::Task<bool>(QWidget*)> gate = [repository](QWidget* at) {
        SlotQuery query = [repository] { return repository->getCharacterSlots(); };
        SlotPurchase purchase = [repository](int cost, int packs) {
            return repository->purchaseCharacterSlots(cost, packs);
        };
        return ensureFreeSlot(at, characterSlotCopy(), query, purchase);
    };
    QCoro::Task<std::optional<Character>> run = runDuplicate<Character>(
        context, texts.duplicateCharacterTitle(character.name), texts.duplicateCharacterBody(), make, gate);
    const std::optional<Character> copy = co_await std::move(run);
    // No copy was made, so nothing is reported, added or opened.
    if (!copy) {
        co_return;
    }
    Analytics::characterDuplicated(via);
    if (holder) {
        holder->add(CharacterAdded{*copy});
    }
    if (guard) {
        // The form is detached so that the success notice below doesn't wait for it to close. The
        // lambda captures nothing on purpose: its closure is a temporary that is gone after this
        // statement, while parameters are kept in the coroutine's own frame.
        async::detach(
            [](QPointer<QWidget> at, CharacterFormSources s, Character c) -> QCoro::Task<> {
                if (!at) {
                    co_return;
                }
                QCoro::Task<std::optional<QString>> opened = openCharacterForm(at, s, c);
                co_await std::move(opened);
            }(guard, sources, *copy),
            u"DuplicatedCharacterForm"_s);
    }
    if (root) {
        showTopSuccessSnackBar(root, AppLocalizations::of(root.data()).duplicateDone(copy->name));
    }
}

}  // namespace zt
