/*
 * Builds the menu that opens over a held chat message and runs what the reader picks from it. The
 * rules come first as plain functions over the message and the reader's id, deciding which
 * options, reactions and trim apply. openMessageOptions gathers the facts, turns each allowed
 * option into a menu entry with its callback, adds the reaction bar and sender header, then waits
 * for the menu. Edit, delete and block each go through a dialog of their own, started from an
 * entry as a detached coroutine. Callbacks run long after the menu was built, so they hold copies
 * of the message and guarded pointers to the list, bloc and services.
 */
#include "features/chat/presentation/widgets/message_options.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/navigation/overlays.h"
#include "core/services/moderation_service.h"
#include "core/theme/theme_scope.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/utils/username_rules.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/theme_follow.h"
#include "features/character/presentation/bloc/character_info_bloc.h"
#include "features/chat/data/services/translation_service.h"
#include "features/chat/domain/message_text.h"
#include "features/chat/domain/reactions.h"
#include "features/chat/domain/recent_reactions.h"
#include "features/chat/media/chat_picture_jobs.h"
#include "features/chat/pictures/chat_picture_flow.h"
#include "features/chat/presentation/bloc/messages_bloc.h"
#include "features/chat/presentation/widgets/colour_emoji_highlighter.h"
#include "features/chat/presentation/widgets/message_hold_menu.h"
#include "features/chat/presentation/widgets/message_list_view.h"
#include "features/chat/presentation/widgets/message_presentation.h"
#include "features/chat/presentation/widgets/message_status_badge.h"
#include "features/chat/presentation/widgets/report_dialog.h"
#include "features/chat/presentation/widgets/row_pieces.h"
#include "features/chat/roles/data/chat_roles_store.h"
#include "features/friends/data/friends_service.h"
#include "l10n/app_localizations.h"
#include "libs/async/detach.h"

namespace zt {

namespace {

constexpr double kPreviewMargin = 21;
constexpr double kBarInset = 52;
// Counted in graphemes, the characters a reader sees, not in UTF-16 units.
constexpr int kReportedGraphemes = 400;

// An entry whose label is a catalogue text, read again by the open menu after a language switch.
HoldMenuAction entry(const AppLocalizations& texts, Glyph icon,
                     std::function<QString(const AppLocalizations&)> text, std::function<void()> onSelected,
                     std::optional<QColor> color = std::nullopt, QString key = {}) {
    // The label has to be read before the call below moves text into the action; afterwards the
    // function would be empty.
    QString label = text(texts);
    return HoldMenuAction{icon,  std::move(label), std::move(onSelected),
                          color, std::move(key),   std::move(text)};
}

// An unset or empty reader id owns nothing, even if the message's own userId is empty too.
bool isOwn(const Message& m, const std::optional<QString>& me) {
    return me && !me->isEmpty() && m.userId == *me;
}

// The row's reaction operation: nothing once the conversation is closed.
void toggleReaction(QPointer<MessagesBloc> messages, const Message& m, const QString& key, bool add) {
    // The guarded pointer turns null when the bloc is destroyed, and a bloc that still exists may
    // already be closed; both are checked, since a menu or picker can stay open past either.
    if (!messages || messages->isClosed())
        return;
    messages->add(MessageReactionRequested{m.chatId, m.messageId, key, add});
    // Only a reaction being added counts as recently used; taking one back leaves the recent list
    // as it was.
    if (add)
        RecentReactions::shared().used(key);
}

}  // namespace

// Decides whether the reader may delete a message. The writer, the person whose request triggered
// it and the chat owner may do so outright; anyone else needs a role that allows deleting messages
// of that author.
bool messageCanDelete(const Message& m, const std::optional<QString>& me, const QString& chatOwnerId,
                      const std::optional<ChatRoles>& roles) {
    // Two missing ids are no match: nobody signed in deletes nothing.
    if (!me || me->isEmpty())
        return false;
    if (m.userId == *me || (m.triggeredBy && *m.triggeredBy == *me) || chatOwnerId == *me)
        return true;
    // An AI line has no human author, so the role check is made against whoever triggered it. If
    // user A triggered the line, a moderator needs the permission over A. With no trigger recorded
    // the author stays empty and the role check is skipped.
    const QString author = m.userId == QLatin1String("ai") ? m.triggeredBy.value_or(QString()) : m.userId;
    if (!author.isEmpty() && roles)
        return roles->canOn(*me, RolePermission::deleteMessages, author);
    // Reached with no author to judge by or with no roles loaded, so missing roles refuse the
    // deletion.
    return false;
}

// The order of the appends is the order of the entries in the menu, because openMessageOptions
// walks this list as it stands. Reply is there for every message; the others depend on the facts,
// which the caller must have worked out beforehand.
QList<MessageOption> messageOptionsFor(const MessageOptionsFacts& f) {
    const Message& m = f.message;
    const bool own = isOwn(m, f.me);
    QList<MessageOption> out{MessageOption::reply};
    // A message that is only attachments, a roll or a game has no text to put on the clipboard.
    if (!m.content.isEmpty())
        out.append(MessageOption::copy);
    if (f.canTranslate)
        out.append(MessageOption::translate);
    if (f.hasInfo)
        out.append(MessageOption::info);
    // Editing changes text only, so a message carrying an attachment, a dice roll, a coin flip or
    // a game is left out even when it is the reader's own.
    if (own && m.attachments.isEmpty() && !m.diceRoll && !m.coinFlip && !m.game)
        out.append(MessageOption::edit);
    if (f.aiFeaturesOn && f.canPicture)
        out.append(MessageOption::pictureThis);
    if (messageCanDelete(m, f.me, f.chatOwnerId, f.roles))
        out.append(MessageOption::remove);
    // With no signed-in id nothing counts as own, so these two are offered then as well.
    if (!own) {
        out.append(MessageOption::report);
        out.append(MessageOption::block);
    }
    return out;
}

// Gives the amount to trim below the lifted preview. It is 18 for other people's messages and for
// those with reactions; an own message without reactions gives up the part its status badge
// reaches into. If the badge reached 6, the trim would be 12.
double messageHoldTrim(const Message& m, bool own) {
    if (!own || !m.reactions.isEmpty())
        return 18;
    const bool hasRoll = m.diceRoll || m.coinFlip;
    // The badge's reach depends on whether the text is shown as jumbo emoji, which needs a message
    // with no attachment and no roll. Surrounding spaces are trimmed before the test.
    const bool jumbo = m.attachments.isEmpty() && !hasRoll && JumboEmoji::of(m.content.trimmed()).has_value();
    return 18 - MessageStatusBadge::reach(jumbo);
}

// Reactions need a signed-in reader and a message that is neither deleted, still sending nor
// failed; an id starting with temp_ is refused too. A true result also guarantees that me holds a
// value, and openMessageOptions relies on that when it dereferences it.
bool messageCanReact(const Message& m, const std::optional<QString>& me) {
    return me && !me->isEmpty() && !m.deleted && !m.messageId.startsWith(QLatin1String("temp_")) &&
           m.status != MessageStatus::sending && m.status != MessageStatus::failed;
}

// Builds the description sent along with a block, quoting at most kReportedGraphemes characters of
// the message. The cut falls on a grapheme boundary, so a surrogate pair or a joined emoji is
// never split.
QString blockReportDescription(const QString& content) {
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, content);
    int count = 0;
    qsizetype cut = -1;
    // The finder starts at position 0, so the first step lands after the first grapheme and count
    // equals the graphemes passed. It returns -1 at the end of the text, which leaves cut at -1
    // for shorter messages.
    while (graphemes.toNextBoundary() >= 0) {
        if (++count == kReportedGraphemes) {
            cut = graphemes.position();
            break;
        }
    }
    QString text = content;
    // The ellipsis appears only if something was dropped. For 401 plain letters the cut is 400 and
    // the last letter gives way to it; for exactly 400 the cut equals the size and the text stays
    // whole.
    if (cut >= 0 && cut < content.size())
        text = content.left(cut) + QStringLiteral("…");
    return QStringLiteral("Blocked by the reader over this message: \"") + text + QLatin1Char('"');
}

// Asks for a new text and sends the edit from the save button. The message is taken by value
// because the coroutine and the dialog's callbacks outlive the call that started them.
QCoro::Task<> showEditMessageDialog(QWidget* context, Message message, QPointer<MessagesBloc> messages) {
    if (!context)
        co_return;
    // The texts are copied into strings here, so the builder below captures those and needs
    // neither the context nor the localizations object.
    const AppLocalizations& l10n = AppLocalizations::of(context);
    const QString title = l10n.editMessage();
    const QString hint = l10n.enterMessage();
    const QString cancel = l10n.cancel();
    const QString save = l10n.save();
    const async::SharedResult<QVariant> shown = showAppDialog(context, [=] {
        auto* dialog = new AppAlertDialog;
        dialog->setObjectName(QStringLiteral("edit-message-dialog"));
        dialog->setTitle(title);
        auto* field = new QPlainTextEdit;
        field->setObjectName(QStringLiteral("edit-message-field"));
        field->setPlainText(message.content);
        field->setPlaceholderText(hint);
        field->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        new ColourEmojiHighlighter(field->document());
        dialog->setContent(field);
        // The field is as tall as its lines, wrapped ones too, from one to six, as the composer is;
        // past six the text scrolls. The dialog grows with it.
        const auto fit = [field, dialog] {
            // A plain text edit's document reports its height in lines, not pixels, with wrapped
            // lines counted. Nine lines are clamped to 6, and an empty field still gets 1.
            const int lines = std::clamp(int(std::ceil(field->document()->size().height())), 1, 6);
            const QMargins m = field->contentsMargins();
            // Lines are turned into pixels and the margins and frame added. With a line spacing of
            // 20, a document margin of 4, a frame of 1 and no contents margins, three lines give
            // 60 + 8 + 2 = 70.
            const int height = lines * field->fontMetrics().lineSpacing() +
                               int(2 * field->document()->documentMargin()) + 2 * field->frameWidth() +
                               m.top() + m.bottom();
            // Resizing the field can lay the document out again and bring the signal back here;
            // doing nothing when the height already fits lets that settle.
            if (field->minimumHeight() != height || field->maximumHeight() != height) {
                field->setFixedHeight(height);
                dialog->updateGeometry();
            }
        };
        // This covers both typing and a change of width that wraps lines differently. With the
        // field as context object, the connection ends when the field is destroyed.
        QObject::connect(field->document()->documentLayout(),
                         &QAbstractTextDocumentLayout::documentSizeChanged, field, fit);
        // The signal reports later changes only, so the starting text needs this first call.
        fit();
        field->setFocus();
        dialog->addAction(cancel, AppAlertDialog::Action::text, [dialog] { closeRoute(dialog); });
        QPushButton* ok =
            dialog->addAction(save, AppAlertDialog::Action::filled, [dialog, field, message, messages] {
                const QString text = field->toPlainText().trimmed();
                // Text that is blank after trimming, or equal to the current content, sends
                // nothing. The dialog closes in every case, also when the conversation has gone in
                // the meantime.
                if (!text.isEmpty() && text != message.content && messages && !messages->isClosed())
                    messages->add(MessageEditRequested{message.chatId, message.messageId, text});
                closeRoute(dialog);
            });
        ok->setObjectName(QStringLiteral("edit-message-save"));
        return dialog;
    });
    // The result is not needed, since the save button has already done the work; the wait only
    // keeps the coroutine running until the dialog closes.
    const QVariant done = co_await shown;
    Q_UNUSED(done);
}

// Works like the edit dialog: the request is sent from the confirm button itself, and the awaited
// result is ignored. Cancelling closes the dialog and sends nothing.
QCoro::Task<> showDeleteMessageConfirmation(QWidget* context, Message message,
                                            QPointer<MessagesBloc> messages) {
    if (!context)
        co_return;
    const AppLocalizations& l10n = AppLocalizations::of(context);
    const QString title = l10n.deleteMessage();
    const QString body = l10n.deleteMessageConfirmation();
    const QString cancel = l10n.cancel();
    const QString remove = l10n.delete_();
    // Copied by value, as the builder needs the colours and must not depend on the context for
    // them.
    const ToolkitTheme theme = *ThemeScope::of(context);
    const async::SharedResult<QVariant> shown = showAppDialog(context, [=] {
        auto* dialog = new AppAlertDialog;
        dialog->setObjectName(QStringLiteral("delete-message-dialog"));
        dialog->setTitle(title);
        auto* text = new QLabel(body);
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        dialog->setContent(text);
        dialog->addAction(cancel, AppAlertDialog::Action::text, [dialog] { closeRoute(dialog); });
        QPushButton* yes =
            dialog->addAction(remove, AppAlertDialog::Action::filled, [dialog, message, messages] {
                // The bloc may have closed while the question was on screen; the dialog then goes
                // away without a request.
                if (messages && !messages->isClosed())
                    messages->add(MessageDeleteRequested{message.chatId, message.messageId});
                closeRoute(dialog);
            });
        yes->setObjectName(QStringLiteral("delete-message-confirm"));
        followRole(yes, QPalette::Button, theme.scheme.error);
        followRole(yes, QPalette::ButtonText, theme.scheme.onError);
        return dialog;
    });
    const QVariant done = co_await shown;
    Q_UNUSED(done);
}

// Here the buttons only answer yes or no and the work follows after the dialog: first the block,
// then a report of the message, then the notice. The moderation service is a plain pointer, so it
// has to stay alive until the coroutine ends; the friends service and the context are guarded.
QCoro::Task<> showBlockConfirmation(QWidget* context, Message message, std::optional<QString> participantName,
                                    QPointer<FriendsService> friends, ModerationService* moderation) {
    if (!context)
        co_return;
    const QPointer<QWidget> guard(context);
    // One name serves the question, the report and the closing notice, so a missing or empty one
    // is replaced once, here.
    const QString name =
        participantName && !participantName->isEmpty() ? *participantName : QStringLiteral("this user");
    const AppLocalizations& l10n = AppLocalizations::of(context);
    const QString title = l10n.blockUser();
    const QString body = l10n.blockUserConfirmation(name);
    const QString cancel = l10n.cancel();
    const QString block = l10n.block();
    const ZtTokens tokens = zt(context);
    const ToolkitTheme theme = *ThemeScope::of(context);
    const async::SharedResult<QVariant> shown = showAppDialog(context, [=] {
        auto* dialog = new AppAlertDialog;
        dialog->setObjectName(QStringLiteral("block-user-dialog"));
        dialog->setTitle(title);
        auto* text = new QLabel(body);
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        dialog->setContent(text);
        dialog->addAction(cancel, AppAlertDialog::Action::text, [dialog] { closeRoute(dialog, false); });
        QPushButton* yes =
            dialog->addAction(block, AppAlertDialog::Action::filled, [dialog] { closeRoute(dialog, true); });
        yes->setObjectName(QStringLiteral("block-user-confirm"));
        followRole(yes, QPalette::Button, tokens.colors.warning);
        followRole(yes, QPalette::ButtonText, theme.scheme.onTertiary);
        return dialog;
    });
    const QVariant answer = co_await shown;
    // A dialog closed without an answer yields an invalid variant, which reads as false, so only
    // the confirm button leads on to the block. The context and the friends service are checked
    // again because either may have gone during the wait.
    if (!guard || answer.toBool() != true || !friends)
        co_return;
    try {
        QCoro::Task<void> blocking = friends->blockUser(message.userId);
        co_await std::move(blocking);
    } catch (...) {
        // A failed block ends here: no report is sent and no success notice shown. The guard
        // decides only whether there is still a widget to show the error on.
        if (guard)
            showTopErrorSnackBar(guard, AppLocalizations::of(guard).blockFailed());
        co_return;
    }
    // Sent only after the block has succeeded, and skipped when there is no moderation service.
    if (moderation) {
        ModerationReport report;
        report.chatId = message.chatId;
        report.contentId = message.messageId;
        report.contentType = QStringLiteral("message");
        report.reason = QStringLiteral("other");
        report.reportedUserId = message.userId;
        report.reportedUsername = name;
        report.description = blockReportDescription(message.content);
        try {
            QCoro::Task<QString> sending = moderation->submitReport(report);
            const QString id = co_await std::move(sending);
            Q_UNUSED(id);
        } catch (...) {
            // The block stands; the report that goes with it is a courtesy.
        }
    }
    // Shown even if the report failed, because the block itself went through.
    if (guard)
        showTopSnackBar(guard, AppLocalizations::of(guard).userBlocked(name));
}

// Gathers everything the hold menu needs, opens it and waits until it is done. The message and env
// are taken by value, so both live in the coroutine's frame for as long as it runs.
QCoro::Task<> openMessageOptions(MessageListView* list, Message message, MessageOptionsEnv env) {
    if (!list)
        co_return;
    const QPointer<MessageListView> view(list);
    const AppLocalizations& l10n = AppLocalizations::of(list);
    // A reference into env, which stays valid across the wait because env belongs to this
    // coroutine.
    const std::optional<QString>& me = env.me;
    const bool own = isOwn(message, me);
    const bool isAi = message.userId == QLatin1String("ai");

    MessageOptionsFacts facts;
    facts.message = message;
    facts.me = me;
    facts.chatOwnerId = env.chatOwnerId;
    facts.roles = ChatRolesScope::read(list);
    // Info is for the reader's own messages that have a lasting id and did not fail, and only when
    // the caller supplied a handler.
    facts.hasInfo = env.onInfo && own && !message.messageId.startsWith(QLatin1String("temp_")) &&
                    message.status != MessageStatus::failed;
    facts.canTranslate = env.translations && TranslationService::canTranslate(message, me);
    facts.aiFeaturesOn = env.aiFeaturesOn && env.aiFeaturesOn();
    // While a picture of this message is still being painted, the option is withheld so that a
    // second job is not started from here.
    facts.canPicture =
        canPictureMessage(message, me) && !ChatPictureJobs::instance().isPainting(message.messageId);

    const auto participant = env.participants.constFind(message.userId);
    const std::optional<QString> participantName =
        participant != env.participants.cend() ? std::optional<QString>(participant->username) : std::nullopt;
    const QString unknown = l10n.unknownUser();
    // Resolves an id to a display name. The reader's own name comes from env and not from the
    // participants, so it works even if they are not listed; an id found in neither place is
    // passed on with the unknown-user text as fallback.
    const auto nameOf = [&](const QString& userId) {
        if (me && userId == *me)
            return sanitizeUsername(env.myUsername, unknown);
        const auto p = env.participants.constFind(userId);
        return sanitizeUsername(
            p != env.participants.cend() ? std::optional<QString>(p->username) : std::nullopt, unknown);
    };

    // The menu's callbacks fire later, when any of these objects may be gone; the guarded pointers
    // let each callback find that out.
    const QPointer<MessagesBloc> messages(env.messages);
    const QPointer<TranslationService> translations(env.translations);
    const QPointer<FriendsService> friends(env.friends);
    ModerationService* moderation = env.moderation;
    const ZtTokens tokens = zt(list);
    const ToolkitTheme theme = *ThemeScope::of(list);
    // canTranslate is true only when env.translations is set, so this condition also protects the
    // dereference.
    const std::optional<MessageTranslation> translation =
        facts.canTranslate ? env.translations->of(message.messageId) : std::nullopt;
    // A translation that is present but not finished counts as not translated, so the entry then
    // asks for one instead of toggling.
    const bool translated = translation && translation->status == TranslationStatus::translated;

    QList<HoldMenuAction> actions;
    // Each option gets exactly one entry, and the order given by messageOptionsFor is kept.
    for (const MessageOption option : messageOptionsFor(facts)) {
        HoldMenuAction a;
        switch (option) {
            case MessageOption::reply:
                a = entry(l10n, Glyph::undo, &AppLocalizations::reply, [onReply = env.onReply, message] {
                    if (onReply)
                        onReply(message);
                });
                break;
            case MessageOption::copy:
                a = entry(l10n, Glyph::copy, &AppLocalizations::copy, [view, message] {
                    QApplication::clipboard()->setText(message.content);
                    if (view)
                        showTopSnackBar(view, AppLocalizations::of(view).copiedToClipboard());
                });
                break;
            case MessageOption::translate:
                // The label depends on the state at the moment the menu was built: no finished
                // translation offers to translate, one being displayed offers the original, and
                // one hidden behind the original offers the translation. A language switch rereads
                // the words but keeps this choice.
                a = entry(
                    l10n, Glyph::translate,
                    [translated,
                     original = translated && translation->showingOriginal](const AppLocalizations& t) {
                        return translated
                                   ? (original ? t.translateShowTranslation() : t.translateShowOriginal())
                                   : t.translateSheetTitle();
                    },
                    [view, translations, translated, message, onTranslate = env.onTranslate] {
                        // A finished translation is only flipped between its two texts; otherwise
                        // the request goes to the caller's handler.
                        if (translated) {
                            if (translations)
                                translations->toggleOriginal(message.messageId);
                        } else if (view && onTranslate) {
                            onTranslate(message);
                        }
                    },
                    std::nullopt, QStringLiteral("message-translate-option"));
                break;
            case MessageOption::info:
                a = entry(
                    l10n, Glyph::infoOutline, &AppLocalizations::messageInfoAction,
                    [onInfo = env.onInfo, message] {
                        if (onInfo)
                            onInfo(message);
                    },
                    std::nullopt, QStringLiteral("message-info-option"));
                break;
            case MessageOption::edit:
                // The entry's callback is an ordinary function and cannot wait, so the dialog
                // coroutine is detached to run by itself. The same goes for picture, delete and
                // block.
                a = entry(l10n, Glyph::editNote, &AppLocalizations::edit, [view, message, messages] {
                    if (view)
                        async::detach(showEditMessageDialog(view, message, messages),
                                      QStringLiteral("EditMessage"));
                });
                break;
            case MessageOption::pictureThis:
                a = entry(
                    l10n, Glyph::autoAwesome, &AppLocalizations::chatPicturePictureThis,
                    [view, message, messages] {
                        if (view)
                            async::detach(pictureThis(view, messages.data(), message),
                                          QStringLiteral("PictureThis"));
                    },
                    std::nullopt, QStringLiteral("message-picture-this"));
                break;
            case MessageOption::remove:
                a = entry(
                    l10n, Glyph::deleteOutline, &AppLocalizations::delete_,
                    [view, message, messages] {
                        if (view)
                            async::detach(showDeleteMessageConfirmation(view, message, messages),
                                          QStringLiteral("DeleteMessage"));
                    },
                    theme.scheme.error);
                break;
            case MessageOption::report:
                a = entry(l10n, Glyph::errorOutline, &AppLocalizations::report,
                          [view, message, participantName, moderation] {
                              if (view)
                                  showReportDialog(view,
                                                   ReportDialog::Fields::forMessage(message, participantName),
                                                   moderation);
                          });
                break;
            case MessageOption::block:
                a = entry(
                    l10n, Glyph::block, &AppLocalizations::blockUser,
                    [view, message, participantName, friends, moderation] {
                        if (view)
                            async::detach(
                                showBlockConfirmation(view, message, participantName, friends, moderation),
                                QStringLiteral("BlockUser"));
                    },
                    tokens.colors.warning);
                break;
        }
        actions.append(a);
    }

    HoldMenuOptions options;
    options.barInset = kBarInset;
    // Uses the same own flag as the menu call below, so the trim matches the side the message is
    // shown on.
    options.previewBottomTrim = messageHoldTrim(message, own);
    if (messageCanReact(message, me)) {
        // messageCanReact has already established that me is set. A reader who has not reacted
        // gets an empty list.
        const QStringList mine = message.reactions.value(*me);
        HoldMenuReactions reactions;
        reactions.offered = offeredReactions(mine, RecentReactions::shared().current());
        reactions.chosen = QSet<QString>(mine.begin(), mine.end());
        // Picking toggles against the reactions held when the menu opened: a key already in mine
        // is sent with add false, any other with add true.
        reactions.onPick = [messages, message, mine](const QString& key) {
            toggleReaction(messages, message, key, !mine.contains(key));
        };
        reactions.onMore = [view, messages, message, mine] {
            if (!view)
                return;
            // The lambda takes its data as parameters and captures nothing, because the lambda
            // object dies at the end of this statement while its coroutine runs on. Parameters are
            // kept in the coroutine's frame; captures would be left dangling after the first wait.
            async::detach(
                [](QPointer<MessageListView> at, QPointer<MessagesBloc> bloc, Message m,
                   QStringList given) -> QCoro::Task<> {
                    QCoro::Task<std::optional<QString>> picking = showReactionPicker(at);
                    const std::optional<QString> key = co_await std::move(picking);
                    // No key means the picker was closed without a choice. A key the reader had
                    // already given is taken back, as in the bar.
                    if (key && at)
                        toggleReaction(bloc, m, *key, !given.contains(*key));
                }(view, messages, message, mine),
                QStringLiteral("ReactionPicker"));
        };
        options.reactions = reactions;
    }
    // The reader's own messages get no header; for others it names the sender and lists the
    // details.
    if (!own) {
        MessageSenderHeader header;
        header.ai = isAi;
        std::optional<QString> characterName;
        // The character may not be available at this point; the name then stays unset and the
        // header falls back to the general AI text.
        if (message.characterId && env.characterInfo)
            if (const std::optional<Character> c = env.characterInfo->getCachedOrLoad(*message.characterId))
                characterName = c->name;
        // Only AI lines with a recorded trigger say who asked for them.
        const std::optional<QString> askedBy =
            isAi && message.triggeredBy ? std::optional<QString>(nameOf(*message.triggeredBy)) : std::nullopt;
        // The participant's name, else the one the line carries.
        const QString listed =
            participant != env.participants.cend()
                ? sanitizeUsername(std::optional<QString>(participant->username), QString())
                : QString();
        // For a person, a name that comes out empty from the participants gives way to the
        // username stored in the message, and after that to the unknown-user text.
        header.senderName = isAi ? characterName.value_or(l10n.messageWrittenByAi())
                                 : (!listed.isEmpty() ? listed : sanitizeUsername(message.username, unknown));
        if (!isAi && participant != env.participants.cend())
            header.picture = participant->profilePicture;
        const QString time = MessagePresentation::formatTimestamp(message.createdAt, l10n, l10n.localeName(),
                                                                  QDateTime::currentDateTime());
        header.details =
            messageSenderDetails(l10n, askedBy, characterName, time,
                                 MessagePresentation::typeLabel(message.messageType, isAi, &l10n));
        // Only a person's header can be tapped, and only if the caller can show profiles. Name and
        // picture are captured as they stand in the header.
        if (!isAi && env.showUserProfile)
            header.onTap = [view, show = env.showUserProfile, name = header.senderName,
                            picture = header.picture, userId = message.userId] {
                if (view)
                    show(view, name, picture, userId);
            };
        options.header = header;
    }

    const HoldPreviewBoundary boundary = list->bubbleBoundary(message.messageId);
    const QString id = message.messageId;
    // The menu reports lifting and lowering through this; it carries the id and a guarded list, so
    // a call that comes after the list is gone does nothing.
    const auto onLift = [view, id](bool lifted) {
        if (view)
            view->setLifted(id, lifted);
    };
    // Nothing above has suspended this coroutine, so the plain list pointer checked at the top is
    // still good here. After the wait it is not touched again.
    QCoro::Task<> menu = showMessageHoldMenu(list, actions, own, onLift, boundary, kPreviewMargin, options);
    co_await std::move(menu);
}

}  // namespace zt
