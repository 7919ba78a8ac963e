/*
 * Builds the folder menu and runs the folder dialogs and sheets as coroutines: a call opens a
 * surface, waits until its route closes, then turns the result into a plain value. Answers travel
 * back in two ways. Button and tile choices go through closeRoute as a QVariant, where an invalid
 * one means the surface closed without a choice. The typed name and the list of failed chats are
 * instead written by a callback into a shared variable, which has to happen before the route
 * closes because the waiting coroutine reads it right after. The builders reach the context widget
 * through a QPointer, since they are handed over as callbacks.
 */
#include "core/widgets/folders/folder_dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

#include "core/navigation/overlays.h"
#include "core/navigation/route.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/text_rules.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/theme_follow.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

void paintButtonText(QPushButton* button, const QColor& colour) {
    followRole(button, QPalette::ButtonText, colour);
}

// A choice of the delete dialog: icon, title, detail lines, an outline of radius 12.
QPushButton* choice(Glyph icon, const QString& title, const QStringList& details,
                    std::optional<QColor> colour, const ZtTokens& tokens, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    // HexArgb keeps the alpha of the line colour, which a plain name() would drop. Both values go
    // into one arg() call, so the second cannot be substituted into text brought in by the first.
    setThemedStyleSheet(button, [](const ZtTokens& t) {
        return u"QPushButton { border: 1px solid %1; border-radius: %2px; text-align: left; }"_s.arg(
            t.colors.line.name(QColor::HexArgb), QString::number(int(t.borderRadius(12))));
    });
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(16);
    // Without a colour the title takes the normal ink and the icon the muted one; a given colour,
    // such as danger, paints both. The detail lines stay muted either way.
    const QColor ink = colour.value_or(tokens.colors.ink);
    row->addWidget(new GlyphIcon(icon, 24, colour.value_or(tokens.colors.inkMuted), button), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* heading = new ClampedText(title, 2, 15, QFont::DemiBold, ink, button);
    // The text lies on top of the button, so mouse events have to pass through it for the whole
    // row to act as one click target.
    heading->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(heading);
    if (!details.isEmpty()) {
        auto* detail =
            new ClampedText(details.join(u'\n'), 4, 13, QFont::Normal, tokens.colors.inkMuted, button);
        detail->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(detail);
    }
    row->addLayout(column, 1);
    // A QPushButton computes its size hint from its own text and icon, which are empty here, and
    // not from the layout put inside it. The explicit minimum gives the row its height: 52 for a
    // title alone, 72 with details.
    button->setMinimumHeight(details.isEmpty() ? 52 : 72);
    return button;
}

}  // namespace

// The order of the array is the order in the menu. The chosen action is recognised by its data, an
// int to cast back to FolderAction, so the translated label plays no part. The same int ends the
// object name: rename gives "folder-menu-0" and delete_ gives "folder-menu-3", so reordering the
// enum renames the actions.
void folderMenuItems(QMenu* menu, const QWidget* context) {
    const AppLocalizations& texts = AppLocalizations::of(context);
    const struct {
        FolderAction action;
        QString label;
    } entries[] = {{FolderAction::rename, texts.renameFolder()},
                   {FolderAction::moveUp, texts.moveUp()},
                   {FolderAction::moveDown, texts.moveDown()},
                   {FolderAction::delete_, texts.deleteFolder()}};
    for (const auto& entry : entries) {
        QAction* action = menu->addAction(entry.label);
        action->setData(int(entry.action));
        action->setObjectName(u"folder-menu-"_s + QString::number(int(entry.action)));
        if (entry.action == FolderAction::delete_) {
            action->setIcon(glyphIcon(Glyph::deleteOutline, zt(context).colors.danger, 18));
        }
    }
}

FolderNameDialog::FolderNameDialog(const QString& initial, std::function<void(QString)> onConfirm,
                                   QWidget* context)
    : AppAlertDialog(context), onConfirm_(std::move(onConfirm)) {
    setObjectName(u"folder-name-dialog"_s);
    const AppLocalizations& texts = AppLocalizations::of(context);
    // An initial name is the one thing that tells renaming from creating; it decides both the
    // title and the label of the confirm button.
    const bool renaming = !initial.isEmpty();
    setTitle(renaming ? texts.renameFolder() : texts.newFolder());
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    field_ = new QLineEdit(initial, content);
    field_->setObjectName(u"folder-name-field"_s);
    followPlaceholder(field_, &AppLocalizations::folderNameHint);
    field_->setMinimumWidth(280);
    column->addWidget(field_);
    auto* counter = new QLabel(content);
    counter->setObjectName(u"folder-name-counter"_s);
    counter->setAlignment(Qt::AlignRight);
    counter->setTextFormat(Qt::PlainText);
    column->addWidget(counter);
    setContent(content);
    // Cancelling closes the route without calling onConfirm_, so showFolderNameDialog finds its
    // answer still unset.
    addAction(texts.cancel(), Action::text, [this] { closeRoute(this); });
    confirm_ = addAction(renaming ? texts.save() : texts.create(), Action::filled, [this] { confirm(); });
    confirm_->setObjectName(u"folder-name-confirm"_s);
    // Holds the last accepted text. It is shared because connect() stores its own copy of the
    // refresh lambda, while the direct call below runs the original; both must see the same text.
    auto kept = std::make_shared<QString>(initial);
    auto refresh = [this, counter, kept] {
        // The limit counts what the user sees as characters: a 41st one is refused.
        if (TextRules::count(field_->text()) > ChatFolderEdits::kMaxNameGraphemes) {
            // setText would emit textChanged and run this lambda again from inside itself, so
            // signals are blocked while the previous text is put back. The counter and button are
            // updated below anyway, from the restored text.
            const QSignalBlocker block(field_);
            field_->setText(*kept);
        }
        *kept = field_->text();
        counter->setText(
            u"%1/%2"_s.arg(TextRules::count(field_->text())).arg(ChatFolderEdits::kMaxNameGraphemes));
        // Uses the same cleanedName() that confirm() checks, so the button is enabled exactly when
        // confirming would go through.
        confirm_->setEnabled(!cleanedName().isEmpty());
    };
    connect(field_, &QLineEdit::textChanged, this, refresh);
    connect(field_, &QLineEdit::returnPressed, this, [this] { confirm(); });
    // The initial text was set before the signal was connected, so the counter and the button
    // state need this first run. It has to come after confirm_ is assigned, because the lambda
    // uses it.
    refresh();
    // The dialog is not on screen yet while its constructor runs, so taking the focus waits for
    // the next turn of the event loop. The field is both the timer's context and a QPointer, so
    // nothing runs on it once it is gone.
    QTimer::singleShot(0, field_, [f = QPointer<QLineEdit>(field_)] {
        if (f) {
            f->setFocus();
        }
    });
}

QString FolderNameDialog::cleanedName() const {
    return ChatFolderEdits::cleanName(field_->text());
}

// Reached from the button and from the Return key. Return works even while the button is disabled,
// hence the check for an empty name here, which leaves the dialog open. The callback runs before
// closeRoute so that the name is stored by the time the waiting coroutine resumes.
void FolderNameDialog::confirm() {
    const QString name = cleanedName();
    if (name.isEmpty()) {
        return;
    }
    if (onConfirm_) {
        onConfirm_(name);
    }
    closeRoute(this);
}

QCoro::Task<std::optional<QString>> showFolderNameDialog(QWidget* context, QString initial) {
    // Shared between this coroutine and the dialog's callback; it stays empty unless confirm()
    // delivers a name.
    auto answer = std::make_shared<std::optional<QString>>();
    const QPointer<QWidget> guard(context);
    async::SharedResult<QVariant> closed = showAppDialog(
        context,
        [=]() -> QWidget* {
            return new FolderNameDialog(
                initial, [answer](QString name) { *answer = std::move(name); }, guard.data());
        },
        true, u"folder_name"_s);
    co_await closed;
    const std::optional<QString> result = *answer;
    co_return result;
}

// Offers one or two choices depending on the counts, which serve only for the wording. With joined
// 2 and owned 3 the second choice is titled with the total 5, and its details list the 3 owned
// chats before the 2 joined ones. With both at 0 only the folder-only choice appears, without a
// detail line, because there are no chats to decide about.
QCoro::Task<std::optional<DeleteFolderChoice>> showDeleteFolderDialog(QWidget* context, ChatFolder folder,
                                                                      int joined, int owned) {
    const QPointer<QWidget> guard(context);
    async::SharedResult<QVariant> closed = showAppDialog(
        context,
        [=]() -> QWidget* {
            const AppLocalizations& texts = AppLocalizations::of(guard.data());
            const ZtTokens tokens = zt(guard.data());
            auto* dialog = new AppAlertDialog(guard.data());
            dialog->setObjectName(u"delete-folder-dialog"_s);
            followTitle(dialog,
                        [a = folder.name](const AppLocalizations& t) { return t.deleteFolderTitle(a); });
            auto* content = new QWidget(dialog);
            auto* column = new QVBoxLayout(content);
            column->setContentsMargins(0, 4, 0, 0);
            column->setSpacing(4);
            const int total = joined + owned;
            QStringList onlyDetail;
            if (total > 0) {
                onlyDetail.append(texts.deleteFolderOnlyDetail());
            }
            QPushButton* only =
                choice(Glyph::folderOff, texts.deleteFolderOnly(), onlyDetail, std::nullopt, tokens, content);
            only->setObjectName(u"delete-folder-only"_s);
            QObject::connect(only, &QPushButton::clicked, dialog,
                             [dialog] { closeRoute(dialog, int(DeleteFolderChoice::folderOnly)); });
            column->addWidget(only);
            if (total > 0) {
                QStringList details;
                if (owned > 0) {
                    details.append(texts.deleteFolderOwnedDetail(owned));
                }
                if (joined > 0) {
                    details.append(texts.deleteFolderJoinedDetail(joined));
                }
                QPushButton* with = choice(Glyph::deleteForever, texts.deleteFolderWithChats(total), details,
                                           tokens.colors.danger, tokens, content);
                with->setObjectName(u"delete-folder-with-chats"_s);
                QObject::connect(with, &QPushButton::clicked, dialog,
                                 [dialog] { closeRoute(dialog, int(DeleteFolderChoice::withChats)); });
                column->addWidget(with);
            }
            dialog->setContent(content);
            // Closes without a value, which leaves the result invalid and so reads as no choice
            // below.
            followMadeText(dialog->addAction(texts.cancel(), AppAlertDialog::Action::text,
                                             [dialog] { closeRoute(dialog); }),
                           &AppLocalizations::cancel);
            return dialog;
        },
        true, u"delete_folder"_s);
    const QVariant chosen = co_await closed;
    // folderOnly has the value 0, so the test must be for validity and not for a non-zero number;
    // otherwise choosing to delete only the folder would look like cancelling.
    if (!chosen.isValid()) {
        co_return std::nullopt;
    }
    // A valid value other than withChats falls back to folderOnly, the choice that does not take
    // the chats along.
    co_return chosen.toInt() == int(DeleteFolderChoice::withChats) ? DeleteFolderChoice::withChats
                                                                   : DeleteFolderChoice::folderOnly;
}

// Names what will happen to the chats. For example joined 3 and owned 0 gives "leave", joined 0
// and owned 2 gives "delete", and joined 3 with owned 2 gives the combined label. Owned is tested
// first, so two zeros also give "leave".
QString deleteFolderChatsAction(const AppLocalizations& texts, int joined, int owned) {
    if (owned == 0) {
        return texts.leave();
    }
    return joined == 0 ? texts.delete_() : texts.deleteAndLeave();
}

QCoro::Task<bool> confirmDeleteFolderChats(QWidget* context, int joined, int owned) {
    const QPointer<QWidget> guard(context);
    async::SharedResult<QVariant> closed = showAppDialog(
        context,
        [=]() -> QWidget* {
            const AppLocalizations& texts = AppLocalizations::of(guard.data());
            const ZtTokens tokens = zt(guard.data());
            auto* dialog = new AppAlertDialog(guard.data());
            dialog->setObjectName(u"delete-folder-chats-dialog"_s);
            followTitle(dialog, &AppLocalizations::deleteFolderConfirmTitle);
            // Paragraphs for a count of zero are left out, while the warning that it cannot be
            // undone is added regardless and comes last. Owned 2 and joined 1 make three
            // paragraphs; owned 0 and joined 1 make two.
            QStringList parts;
            if (owned > 0) {
                parts.append(texts.deleteFolderOwnedDetail(owned));
            }
            if (joined > 0) {
                parts.append(texts.deleteFolderJoinedDetail(joined));
            }
            parts.append(texts.cantBeUndone());
            auto* body = new QLabel(parts.join(u"\n\n"_s), dialog);
            body->setObjectName(u"delete-folder-chats-body"_s);
            body->setTextFormat(Qt::PlainText);
            body->setWordWrap(true);
            dialog->setContent(body);
            followMadeText(dialog->addAction(texts.cancel(), AppAlertDialog::Action::text,
                                             [dialog] { closeRoute(dialog, false); }),
                           &AppLocalizations::cancel);
            QPushButton* yes =
                dialog->addAction(deleteFolderChatsAction(texts, joined, owned), AppAlertDialog::Action::text,
                                  [dialog] { closeRoute(dialog, true); });
            yes->setObjectName(u"delete-folder-chats-confirm"_s);
            paintButtonText(yes, tokens.colors.danger);
            return dialog;
        },
        true, u"delete_folder_chats"_s);
    const QVariant answer = co_await closed;
    // Cancel answers false and a closing without a value leaves the result invalid; both count as
    // no, so only the confirm button yields true.
    co_return answer.isValid() && answer.toBool();
}

FolderRemovalProgress::FolderRemovalProgress(QList<Chat> chats, FolderChatRemoval remove,
                                             std::function<void(QList<Chat>)> onDone, QWidget* context)
    : AppAlertDialog(context),
      chats_(std::move(chats)),
      remove_(std::move(remove)),
      onDone_(std::move(onDone)) {
    setObjectName(u"folder-removal-progress"_s);
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    label_ = new QLabel(content);
    label_->setObjectName(u"folder-removal-label"_s);
    label_->setTextFormat(Qt::PlainText);
    column->addWidget(label_);
    bar_ = new QProgressBar(content);
    bar_->setTextVisible(false);
    // The bar runs in thousandths instead of chats, so its range stays fixed whatever the length
    // of the list.
    bar_->setRange(0, 1000);
    column->addWidget(bar_);
    setContent(content);
    refresh();
}

// Shows done_ against the full list, truncated to whole thousandths: 1 of 3 chats gives 333, 3 of
// 3 gives 1000. An empty list is shown as full, which also avoids dividing by zero.
void FolderRemovalProgress::refresh() {
    label_->setText(AppLocalizations::of(this).removingFolderChats(done_, chats_.size()));
    bar_->setValue(chats_.isEmpty() ? 1000 : int(1000.0 * done_ / chats_.size()));
}

void FolderRemovalProgress::showEvent(QShowEvent* event) {
    AppAlertDialog::showEvent(event);
    // A widget can receive a show event more than once, for instance after being hidden, so the
    // flag makes sure the removal starts a single time. The work starts here and not in the
    // constructor because it uses the dialog's route.
    if (!started_) {
        started_ = true;
        if (Route* route = Route::of(this)) {
            route->setDismissible(false);
        }
        async::detach(work(), u"FolderRemoval"_s);
    }
}

// Handles one chat at a time: the next removal starts only after the previous one has finished or
// failed. An empty list skips the loop, reports no failures and closes straight away.
QCoro::Task<> FolderRemovalProgress::work() {
    // The dialog may be destroyed while a removal is awaited. The list and the removal function
    // are therefore copied into the coroutine's own frame, where they outlive the dialog, and
    // `self` is tested after each wait before a member is touched. The copy of `remove` matters
    // for a coroutine lambda too, since its captures live in the function object.
    const QPointer<FolderRemovalProgress> self(this);
    const QList<Chat> chats = chats_;
    const FolderChatRemoval remove = remove_;
    for (const Chat& chat : chats) {
        std::optional<QString> failure;
        try {
            QCoro::Task<std::optional<QString>> step = remove(chat);
            failure = co_await std::move(step);
        } catch (const std::exception& e) {
            // Exceptions are turned into a failure like a returned text, so one chat that throws
            // does not stop the ones after it. Only the presence of a failure counts below; its
            // text is not shown.
            failure = QString::fromUtf8(e.what());
        } catch (...) {
            failure = u"failed"_s;
        }
        if (!self) {
            co_return;  // the dialog went: the remaining chats stay untouched
        }
        if (failure) {
            failed_.append(chat);
        }
        // Failed chats are counted too, so the bar reaches its end even when some could not be
        // removed.
        ++done_;
        refresh();
    }
    // The failures are handed over before closeRoute, as runFolderChatRemoval reads them once the
    // route has closed. The route is made dismissible again first, undoing what showEvent set.
    if (onDone_) {
        onDone_(failed_);
    }
    if (Route* route = Route::of(this)) {
        route->setDismissible(true);
    }
    closeRoute(this);
}

QCoro::Task<QList<Chat>> runFolderChatRemoval(QWidget* context, QList<Chat> chats, FolderChatRemoval remove) {
    // Filled by the dialog's callback at the end of the work; it stays empty when each chat went.
    auto failed = std::make_shared<QList<Chat>>();
    const QPointer<QWidget> guard(context);
    async::SharedResult<QVariant> closed = showAppDialog(
        context,
        [=]() -> QWidget* {
            return new FolderRemovalProgress(
                chats, remove, [failed](QList<Chat> f) { *failed = std::move(f); }, guard.data());
        },
        false, u"folder_removal"_s);
    co_await closed;
    const QList<Chat> result = *failed;
    co_return result;
}

// Answers a folder id or kNewFolderChoice through the same string, so a caller has to compare with
// kNewFolderChoice before using the answer as an id.
QCoro::Task<std::optional<QString>> showChooseFolderSheet(QWidget* context,
                                                          std::optional<QString> currentFolderId,
                                                          ChatFolderSet set,
                                                          std::function<QString(int)> countLabel) {
    const QPointer<QWidget> guard(context);
    BottomSheetOptions options;
    options.showDragHandle = true;
    async::SharedResult<QVariant> closed = showAppBottomSheet(
        context,
        [=]() -> QWidget* {
            const AppLocalizations& texts = AppLocalizations::of(guard.data());
            const ZtTokens tokens = zt(guard.data());
            auto* sheet = new QWidget;
            sheet->setObjectName(u"choose-folder-sheet"_s);
            auto* column = new QVBoxLayout(sheet);
            column->setContentsMargins(0, 0, 0, 12);
            column->setSpacing(0);
            auto* title = followMadeText(
                new ClampedText(texts.chooseFolder(), 1, 16, QFont::Medium, tokens.colors.ink, sheet),
                &AppLocalizations::chooseFolder);
            // The text draws from its own left edge: the room around it is the layout's.
            auto* titleRow = new QVBoxLayout;
            titleRow->setContentsMargins(20, 0, 20, 8);
            titleRow->addWidget(title);
            column->addLayout(titleRow);
            // Builds one row and adds it to the column. It captures by reference and may be called
            // only while the sheet is being built; the click handler inside outlives that, so it
            // holds its own copies of the sheet pointer and the answer.
            auto tile = [&](Glyph icon, const QString& name, const QString& subtitle, const QString& key,
                            const QString& answer) {
                auto* button = new QPushButton(sheet);
                button->setObjectName(key);
                button->setFlat(true);
                button->setCursor(Qt::PointingHandCursor);
                button->setStyleSheet(u"QPushButton { border: none; text-align: left; }"_s);
                auto* row = new QHBoxLayout(button);
                row->setContentsMargins(20, 8, 20, 8);
                row->setSpacing(16);
                row->addWidget(new GlyphIcon(icon, 24, tokens.colors.inkMuted, button));
                // Within this lambda `texts` is the column of labels and hides the translations of
                // the same name outside.
                auto* texts = new QVBoxLayout;
                texts->setSpacing(0);
                auto* nameLine = new ClampedText(name, 1, 15, QFont::Normal, tokens.colors.ink, button);
                nameLine->setAttribute(Qt::WA_TransparentForMouseEvents);
                texts->addWidget(nameLine);
                if (!subtitle.isEmpty()) {
                    auto* sub =
                        new ClampedText(subtitle, 1, 13, QFont::Normal, tokens.colors.inkMuted, button);
                    sub->setAttribute(Qt::WA_TransparentForMouseEvents);
                    texts->addWidget(sub);
                }
                row->addLayout(texts, 1);
                button->setMinimumHeight(subtitle.isEmpty() ? 48 : 60);
                QObject::connect(button, &QPushButton::clicked, sheet,
                                 [sheet, answer] { closeRoute(sheet, answer); });
                column->addWidget(button);
            };
            for (const ChatFolder& folder : set.folders) {
                // Without a current folder id nothing is skipped and the whole set is listed.
                if (currentFolderId && folder.id == *currentFolderId) {
                    continue;
                }
                const int count = int(folder.chatIds.size());
                // A missing countLabel is an empty std::function, which must not be called, so it
                // is tested first and the chat wording is used instead.
                tile(Glyph::folder, folder.name,
                     countLabel ? countLabel(count) : texts.folderChatCount(count),
                     u"choose-folder-"_s + folder.id, folder.id);
            }
            // The size counts the whole set, including the current folder that was skipped above.
            // With kMaxFolders folders the entry is gone although one row fewer is listed.
            if (set.folders.size() < ChatFolderEdits::kMaxFolders) {
                tile(Glyph::createNewFolder, texts.newFolder(), QString(), u"choose-folder-new"_s,
                     QString::fromLatin1(kNewFolderChoice));
            }
            return sheet;
        },
        options, u"choose_folder"_s);
    const QVariant chosen = co_await closed;
    // An empty string counts as no choice, just like closing the sheet, so a returned answer is
    // never empty.
    if (!chosen.isValid() || chosen.toString().isEmpty()) {
        co_return std::nullopt;
    }
    co_return chosen.toString();
}

}  // namespace zt
