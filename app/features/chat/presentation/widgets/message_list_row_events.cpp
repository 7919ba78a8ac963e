// What the message list does with its message rows' input and reports: taps on a row's pieces,
// let-go swipes, rows entering the viewport, and live updates that concern only some rows.
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QToolTip>

#include "core/images/image_viewer_dialog.h"
#include "core/services/chat_service.h"
#include "core/utils/bool_notifier.h"
#include "core/utils/username_rules.h"
#include "core/widgets/link_safety_dialog.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/painted_list_model.h"
#include "features/character/presentation/bloc/character_info_bloc.h"
#include "features/chat/data/services/translation_service.h"
#include "features/chat/domain/message_text.h"
#include "features/chat/domain/reactions.h"
#include "features/chat/media/chat_picture_jobs.h"
#include "features/chat/presentation/ai_reply/ai_more_button.h"
#include "features/chat/presentation/lines/chat_event_line.h"
#include "features/chat/presentation/lines/chat_line_details_sheet.h"
#include "features/chat/presentation/widgets/message_attachments.h"
#include "features/chat/presentation/widgets/message_list_view.h"
#include "features/chat/presentation/widgets/message_reactions.h"
#include "features/chat/presentation/widgets/message_row_layout.h"
#include "features/chat/presentation/widgets/message_row_services.h"
#include "features/chat/presentation/widgets/report_dialog.h"
#include "l10n/app_localizations.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"

namespace zt {

namespace {

// Connects the signals of the list and its services to handlers, and carries out what a tap, a
// hold, a swipe or a report asks for. Clicks arrive at rowClicked(), the viewport's raw mouse,
// tooltip and context menu events at eventFilter(), and each painted frame leads to the reports of
// displayed messages, the placing of the more button and the state of the animation clock. News
// about single messages goes through invalidateRows(), which replaces just the rows concerned,
// while a changed translation rebuilds the list. messageRowAt() gives null for an index out of
// range and for rows that are not messages, so its callers test only the pointer.
const MessageRow* messageRowAt(const PaintedListModel& model, qsizetype index) {
    if (index < 0 || index >= model.size())
        return nullptr;
    const PaintedRow& row = model.at(index);
    return row.kind == MessageListKinds::message ? &dataAs<MessageRow>(row) : nullptr;
}

}  // namespace

// To be called once, after the lists, their models and the dressed rows exist: a second call would
// connect everything twice and every tap would act twice. The services from the config are
// optional and are connected only when present. The view is the context of the lambdas, so they
// stop with it.
void MessageListView::wireRows() {
    if (MessageRowServices* services = config_.rowServices) {
        connect(services, &MessageRowServices::emojiLoaded, this, &MessageListView::emojiLoaded);
        // A picture that arrived only needs painting, so the viewport is updated and no row is
        // laid out again.
        connect(services, &MessageRowServices::pictureArrived, list_->viewport(),
                qOverload<>(&QWidget::update));
        connect(services, &MessageRowServices::picturesChanged, this, [this] {
            // Rows whose message is painted or revealed now, and those that showed a placeholder.
            const ChatPictureJobs& jobs = ChatPictureJobs::instance();
            // Collects, while the rows are walked, the messages being painted now. A message that
            // was in `painting_` and is no longer being painted matches one last time, which takes
            // its placeholder away. For example, m1 is painting at the first report and finished
            // at the second: both reports replace its row, a third does not unless it is revealed.
            QSet<QString> now;
            invalidateRows([&](const MessageRow& r) {
                const QString& id = r.message.messageId;
                const bool involved = jobs.isPainting(id) || jobs.isRevealed(id);
                if (jobs.isPainting(id))
                    now.insert(id);
                return involved || painting_.contains(id);
            });
            // Stored only after the walk, because the walk compares with the set of the report
            // before.
            painting_ = now;
        });
        connect(services, &MessageRowServices::characterPictureFound, this, [this](const QString& imageId) {
            // The lines spoken as a character with that picture.
            const std::function<std::optional<Character>(const QString&)>& character =
                config_.rowSources.character;
            invalidateRows([&](const MessageRow& r) {
                if (!r.message.characterId || !character)
                    return false;
                // The character is looked up when the report comes, since the row itself holds
                // only the character's id.
                const std::optional<Character> c = character(*r.message.characterId);
                return c && c->avatarImageId == imageId;
            });
        });
        connect(services, &MessageRowServices::previewArrived, this, [this](const QString& url) {
            // Only rows whose first link is that address: an answer for an address a row no longer
            // shows changes nothing.
            invalidateRows([&](const MessageRow& r) {
                // The first link decides and ends the search: a text with links A and B is
                // replaced for A's preview and left alone for B's.
                for (const LinkPiece& piece : splitLinks(r.message.content))
                    if (piece.link)
                        return piece.link->toString() == url;
                return false;
            });
        });
    }
    if (ChatService* chats = config_.chatService) {
        // A new name and a new picture are treated alike: the sender's rows are made new and read
        // both again.
        connect(chats, &ChatService::usernameUpdates, this,
                [this](const UsernameUpdateEvent& e) { senderChanged(e.userId); });
        connect(chats, &ChatService::profilePictureUpdates, this,
                [this](const ProfilePictureUpdateEvent& e) { senderChanged(e.userId); });
    }
    if (CharacterInfoBloc* info = config_.characterInfo) {
        // A character that arrives in the cache names the lines spoken as it.
        QPointer<CharacterInfoBloc> guard(info);
        connect(info, &CharacterInfoBloc::stateChanged, this, [this, guard] {
            if (!guard || !guard->state().character)
                return;
            // A copy of the id, so the comparison does not depend on the bloc's state while rows
            // are replaced. Rows without a character never match.
            const QString id = guard->state().character->id;
            invalidateRows([&](const MessageRow& r) { return r.message.characterId == id; });
        });
    }
    if (TranslationService* t = config_.translations) {
        connect(t, &TranslationService::translationChanged, this, &MessageListView::translationChanged);
        // Fires when automatic translation is switched for this chat. The rebuild shows or hides
        // translations, and the lines in view are asked for at once; when it was switched off,
        // askTranslations() returns without asking.
        connect(&t->autoFor(config_.chatId), &ChangeNotifier::changed, this, [this] {
            translationChanged();
            askTranslations();
        });
        // Asking after each frame covers lines that scrolled into view, for which no other signal
        // comes.
        connect(list_, &PaintedList::framePainted, this, &MessageListView::askTranslations);
    }
    // A person's look changed: their lines wear it (or stop wearing it).
    connect(dressed_, &DressedRows::lookChanged, this, &MessageListView::senderChanged);
    // Whether anything animated is in view can change with any frame, through scrolling or new
    // rows, so the clock is checked after each one.
    connect(list_, &PaintedList::framePainted, this, &MessageListView::syncWornClock);
    // The filter sees the viewport's events before the viewport does, which lets a finished hold
    // swallow the release that would otherwise count as a tap.
    list_->viewport()->installEventFilter(this);
    connect(list_, &PaintedList::rowClicked, this, &MessageListView::rowClicked);
    // The lines-only list has a model of its own, so its index must not be looked up in `model_`.
    connect(linesList_, &PaintedList::rowClicked, this, [this](qsizetype index, int part, QPointF) {
        if (index >= 0 && index < linesModel_->size())
            lineClicked(linesModel_->at(index), part);
    });
    connect(list_, &PaintedList::rowSwiped, this, &MessageListView::rowSwiped);
    connect(list_, &PaintedList::framePainted, this, &MessageListView::noteDisplayed);
    connect(list_, &PaintedList::framePainted, this, &MessageListView::placeMore);
    // The more button is a widget and not part of the painted row, so it has to be moved with
    // every scroll offset as well as after a frame.
    connect(list_, &PaintedList::offsetChanged, this, &MessageListView::placeMore);
    if (config_.aiReplyPending)
        connect(config_.aiReplyPending, &BoolNotifier::valueChanged, this, [this] {
            if (hasState_)
                rebuild();
        });
    // The rows that exist change with the model only: frames alone never need a new pruning.
    const auto rowsMoved = [this] { prunePending_ = true; };
    // The four signals only raise a flag, and noteDisplayed() does the work at the next frame. Ten
    // changes between two frames cost one walk over the rows.
    connect(model_, &PaintedListModel::rowsInserted, this, rowsMoved);
    connect(model_, &PaintedListModel::rowsRemoved, this, rowsMoved);
    connect(model_, &PaintedListModel::rowsChanged, this, rowsMoved);
    connect(model_, &PaintedListModel::modelReset, this, rowsMoved);
}

// Only the capsule of an event line takes taps. Serves both lists, so it is handed the row and not
// an index.
void MessageListView::lineClicked(const PaintedRow& row, int part) {
    if (row.kind != MessageListKinds::line || part != ChatEventLineKind::kCapsule)
        return;
    const ChatEventLine& line = dataAs<ChatEventLine>(row);
    ChatLineDetailsSources sources;
    // The lookup holds its own copy of the participants, so the sheet keeps working when a later
    // state replaces them.
    sources.participant = [people =
                               state_.participants](const QString& id) -> std::optional<ChatParticipant> {
        const auto it = people.constFind(id);
        return it == people.cend() ? std::nullopt : std::optional<ChatParticipant>(*it);
    };
    sources.characterName = config_.rowSources.characterName;
    // Takes a copy of the function, which may be empty; then no character has a picture.
    sources.characterAvatarImageId =
        [character = config_.rowSources.character](const QString& id) -> std::optional<QString> {
        const std::optional<Character> c = character ? character(id) : std::nullopt;
        return c ? c->avatarImageId : std::nullopt;
    };
    sources.openPerson = config_.onOpenPerson;
    sources.openCharacter = config_.onOpenCharacter;
    showChatLineDetails(this, config_.me, line.message, line.run, sources);
}

// `part` says which kind of piece was hit, and the layout's hit key says which one of them: an
// address, a mention, an attachment's index, an emoji's id or a message's id. The point is in the
// row's own coordinates. Event lines are handled first because their data is of another type.
void MessageListView::rowClicked(qsizetype index, int part, QPointF local) {
    if (index >= 0 && index < model_->size() && model_->at(index).kind == MessageListKinds::line) {
        lineClicked(model_->at(index), part);
        return;
    }
    const MessageRow* row = messageRowAt(*model_, index);
    // A row that is not laid out has no layout, and without one neither the key nor the boxes can
    // be found.
    const PaintedRowLayout* layout = list_->layoutOf(index);
    if (!row || !layout)
        return;
    const QString key = MessageRowKind::hitKey(*layout, local);
    const Message& m = row->message;
    switch (part) {
        case MessageRowKind::link: {
            const QUrl uri(key);
            if (config_.onOpenLink)
                config_.onOpenLink(uri);
            else
                async::detach(openLinkSafely(this, uri), QStringLiteral("MessageList"));
            break;
        }
        case MessageRowKind::mention:
            // The key is written as kind and id with a colon between, so a person and a character
            // with the same id are told apart. A key that matches no mention does nothing.
            for (const Mention& mention : m.mentions)
                if (mentionKindName(mention.kind) + QLatin1Char(':') + mention.id == key) {
                    openMention(mention, m);
                    break;
                }
            break;
        case MessageRowKind::avatar:
            openSender(*row, *layout);
            break;
        case MessageRowKind::failedBadge:
            // Where both exist, the handler from the config wins over the view's own; reactions
            // and displayed messages follow the same order.
            if (config_.onFailedTap)
                config_.onFailedTap(m);
            else if (failedTo_)
                failedTo_(m);
            break;
        case MessageRowKind::safetyReport:
            if (config_.onReport) {
                config_.onReport(m);
            } else {
                // A sender who is no longer among the participants is reported without a name.
                const auto p = state_.participants.constFind(m.userId);
                showReportDialog(
                    this,
                    ReportDialog::Fields::forMessage(
                        m, p == state_.participants.cend() ? std::nullopt : std::optional(p->username)),
                    config_.moderation);
            }
            break;
        case MessageRowKind::attachment: {
            // Where the picture stands on screen: the viewer flies it from there.
            std::optional<QRect> from;
            const int which = key.toInt();
            for (const AttachmentBox& b : static_cast<const MessageRowLayout&>(*layout).attachments)
                if (b.index == which) {
                    // The box is relative to its row, so the row's corner is added first and the
                    // result is then mapped to the screen. A box at (12, 40) in a row at (0, 300)
                    // stands at (12, 340) in the viewport.
                    const QRectF box = b.box.translated(list_->rowRect(index).topLeft());
                    from =
                        QRect(list_->viewport()->mapToGlobal(box.topLeft().toPoint()), box.size().toSize());
                }
            openAttachment(m, which, from);
            break;
        }
        case MessageRowKind::translationFooter:
            if (config_.translations)
                config_.translations->toggleOriginal(m.messageId);
            break;
        case MessageRowKind::emoji:
            // An emoji without a known address takes no tap, even when a handler is set.
            if (config_.onOpenEmoji && config_.rowSources.emojiUrl && config_.rowSources.emojiUrl(key))
                config_.onOpenEmoji(key, m);
            break;
        case MessageRowKind::replyPreview:
            // An empty key means there is no message to jump to.
            if (row->onJumpTo && !key.isEmpty())
                row->onJumpTo(key);
            break;
        case MessageRowKind::reaction: {
            // Reacting needs a known reader and a line the service has confirmed.
            const bool canReact = row->me && !m.deleted && !m.messageId.startsWith(QLatin1String("temp_")) &&
                                  m.status == MessageStatus::sent;
            // A tap toggles: it adds the reaction unless the reader already has the same one, in
            // which case it takes it back. A reader without reactions yields an empty value and so
            // adds. `canReact` must be tested first, since it guarantees that `me` is set before
            // it is read.
            const bool add = canReact && !m.reactions.value(*row->me).contains(key);
            if (canReact && config_.onReact)
                config_.onReact(m, key, add);
            else if (canReact && reactTo_)
                reactTo_(m, key, add);
            else
                showReactorsOf(*row);  // who reacted, when the reader may not react here
            break;
        }
        default:
            break;
    }
}

// The hold is looked at first, as it must be able to stop a release before anything else handles
// it. Returning true ends the event here; whatever is not handled goes on to the base class.
bool MessageListView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_->viewport() && holdEvent(event))
        return true;
    if (watched == list_->viewport() && event->type() == QEvent::ToolTip) {
        // Who plays a character, or who sent a player's narration, over its avatar and name.
        const QPoint at = static_cast<QHelpEvent*>(event)->pos();
        // Over empty space or an event line messageRowAt() gives null, the tip stays empty and any
        // tip still showing is hidden.
        const qsizetype index = list_->indexAt(at);
        const PaintedRowLayout* layout = messageRowAt(*model_, index) ? list_->layoutOf(index) : nullptr;
        const QString tip =
            layout ? MessageRowKind::toolTipAt(*layout, QPointF(at) - list_->rowRect(index).topLeft())
                   : QString();
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tip, list_->viewport());
        // Handled even without a text, so that no other tooltip takes its place.
        return true;
    }
    if (watched == list_->viewport() && event->type() == QEvent::ContextMenu) {
        const QPoint at = static_cast<QContextMenuEvent*>(event)->pos();
        const qsizetype index = list_->indexAt(at);
        const MessageRow* row = messageRowAt(*model_, index);
        const PaintedRowLayout* layout = row ? list_->layoutOf(index) : nullptr;
        if (row && layout) {
            const QRectF box = list_->rowRect(index);
            const QPointF local = QPointF(at) - box.topLeft();
            // The context menu over a reaction shows who reacted, anywhere else on the row it
            // opens the options. The bubble's rectangle is passed in the viewport's coordinates,
            // not the row's.
            if (rowKind_->hitTest(model_->at(index), *layout, local) == MessageRowKind::reaction)
                showReactorsOf(*row);
            else if (config_.onOptions)
                config_.onOptions(row->message,
                                  MessageRowKind::bubbleRect(*layout).translated(box.topLeft()));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// `onRemove` stays empty for a reader who may not react or when nobody would handle it, so the
// caller offers removal only where it can be carried out.
void MessageListView::showReactorsOf(const MessageRow& row) {
    // A copy, because `onRemove` is called later, when the row may have been replaced and its data
    // freed.
    const Message m = row.message;
    // The same condition as for a tap on a reaction in rowClicked(); change both together, or the
    // sheet would allow what the tap refuses.
    const bool canReact = row.me && !m.deleted && !m.messageId.startsWith(QLatin1String("temp_")) &&
                          m.status == MessageStatus::sent;
    std::function<void(const QString&)> onRemove;
    if (canReact && (config_.onReact || reactTo_))
        onRemove = [this, m](const QString& key) {
            if (config_.onReact)
                config_.onReact(m, key, false);
            else if (reactTo_)
                reactTo_(m, key, false);
        };
    // Copied for the lookup below, which must not refer to a state that may change while the sheet
    // is open.
    const QMap<QString, ChatParticipant> people = state_.participants;
    const QString unknown = AppLocalizations::of(this).unknownUser();
    showReactors(this, row.me, onRemove, m.reactions,
                 [people, unknown](const QString& userId) -> std::pair<QString, std::optional<QString>> {
                     const auto p = people.constFind(userId);
                     if (p == people.cend())
                         return {unknown, std::nullopt};
                     // A name that cannot be shown falls back to the text for an unknown user,
                     // while the picture is still used.
                     return {sanitizeUsername(p->username, unknown), p->profilePicture};
                 });
}

void MessageListView::rowSwiped(qsizetype index, double offset) {
    if (const MessageRow* row = messageRowAt(*model_, index))
        MessageRowKind::swiped(*row, offset);
}

void MessageListView::keepBubblesNear(std::pair<qsizetype, qsizetype> range) {
    // Decorated bubbles keep images of a few hundred KiB each: only the rows within a screen's worth
    // of the visible ones keep theirs, not every message the chat has loaded. Pruned again only once
    // the visible rows leave what was kept, so a scroll does not walk the rows on every frame.
    if (bubblesKept_ && range.first >= bubblesKept_->first && range.second <= bubblesKept_->second &&
        !prunePendingForBubbles_)
        return;
    prunePendingForBubbles_ = false;
    // The reach is at least a fixed number of rows and grows with the number of rows in view.
    // Suppose rows 40 to 49 are visible and the reach is 20: bubbles of rows 20 to 69 are kept and
    // 30 to 59 is remembered. Scrolling to 45 to 54 then returns at the top, scrolling to 52 to 61
    // prunes again.
    const qsizetype reach = std::max<qsizetype>(kBubbleReachRows, range.second - range.first + 1);
    const qsizetype first = std::max<qsizetype>(0, range.first - reach);
    const qsizetype last = std::min<qsizetype>(model_->size() - 1, range.second + reach);
    QSet<QString> keys;
    // Rows are named by motion key and not by index, because an index names another row once
    // messages arrive.
    for (qsizetype i = first; i <= last; ++i)
        if (const MessageRow* row = messageRowAt(*model_, i))
            keys.insert(row->motionKey);
    rowKind_->keepBubblesOnly(keys);
    // Kept rows stay kept until the visible ones pass half the reach beyond them.
    bubblesKept_ = std::pair(std::max<qsizetype>(0, range.first - reach / 2),
                             std::min<qsizetype>(model_->size() - 1, range.second + reach / 2));
}

// Runs after each frame and does two things in order: it first forgets what belongs to rows that
// have left, then reports messages that came into view and were not reported yet.
void MessageListView::noteDisplayed() {
    // The other pages show no message rows, so nothing is reported there; a pending pruning waits
    // until the list is back.
    if (page_ != Page::list)
        return;
    const auto range = list_->visibleRange();
    if (prunePending_) {
        // Walks every row: only after the rows changed, never on every frame of a scroll.
        prunePending_ = false;
        prunePendingForBubbles_ = true;  // indexes may have moved
        QSet<QString> keys;
        for (qsizetype i = 0; i < model_->size(); ++i)
            if (const MessageRow* row = messageRowAt(*model_, i))
                keys.insert(row->motionKey);
        // Drops what the row kind holds for rows that are gone; without this it would grow with
        // every message that ever passed through.
        rowKind_->keepOnly(keys);
        // erase() returns the next entry, so the loop moves on without a step of its own. A
        // message that leaves and returns later is reported again, as its entry is gone.
        for (auto it = displayed_.begin(); it != displayed_.end();)
            it = keys.contains(it.key()) ? std::next(it) : displayed_.erase(it);
    }
    // Tested only after the pruning, which is needed even when no row is visible.
    if (!range)
        return;
    keepBubblesNear(*range);
    const QRectF viewport(QPointF(0, 0), QSizeF(list_->viewport()->size()));
    for (qsizetype i = range->first; i <= range->second; ++i) {
        const MessageRow* row = messageRowAt(*model_, i);
        // Only rows inside the viewport count, not those laid out in the margin around it.
        if (!row || !list_->rowRect(i).intersects(viewport))
            continue;
        // The entry holds the message id under the motion key, which stays the same when a sent
        // message is confirmed. A row first reported as "temp_1" is therefore reported once more
        // when its id becomes "m9", and then no further.
        auto seen = displayed_.find(row->motionKey);
        if (seen != displayed_.end() && *seen == row->message.messageId)
            continue;
        // Noted before the handler runs, so a handler that leads back here does not report the
        // same message twice.
        displayed_.insert(row->motionKey, row->message.messageId);
        if (config_.onDisplayed)
            config_.onDisplayed(row->message);
        else if (displayedTo_)
            displayedTo_(row->message);
    }
}

// `from` is the picture's place on the screen, or empty when no box was found. An index outside
// the message's attachments does nothing.
void MessageListView::openAttachment(const Message& m, int index, std::optional<QRect> from) {
    if (index < 0 || index >= m.attachments.size())
        return;
    const Attachment& a = m.attachments[index];
    ImageViewerOptions options;
    options.imageUrl = a.url;
    options.heroTag = MessageAttachments::heroTag(a, m.messageId);
    options.heroFrom = from;
    switch (a.type) {
        case AttachmentType::image:
            // Only a file somebody chose has a name worth showing; a generated picture is marked
            // as such instead.
            if (!a.generated && !a.fileName.isEmpty())
                options.caption = a.fileName;
            options.generated = a.generated;
            break;
        case AttachmentType::gif:
            break;  // the whole GIF, not its preview
        case AttachmentType::sticker: {
            // A source without a scheme such as https cannot be loaded, so it counts as broken.
            const QString source = MessageAttachments::sourceOf(a);
            if (source.isEmpty() || QUrl(source).scheme().isEmpty())
                return;  // the broken sticker takes no taps
            if (config_.onOpenEmoji && !a.id.isEmpty() && config_.rowSources.emojiUrl &&
                config_.rowSources.emojiUrl(a.id.toLower())) {
                // A sticker that is a known emoji opens as that emoji and not as a picture. The id
                // is lower-cased for the lookup and for the handler alike.
                config_.onOpenEmoji(a.id.toLower(), m);
                return;
            }
            break;
        }
        default:
            return;
    }
    // Checked after the switch, so it holds for all types that open a viewer: without an address
    // there is nothing to show.
    if (options.imageUrl.isEmpty())
        return;
    if (config_.onOpenPicture)
        config_.onOpenPicture(options);
    else
        async::detach(openImageViewer(this, options), QStringLiteral("MessageList"));
}

// The kind of avatar the layout drew decides what opens, so a tap leads to what is seen. `base`
// must be a message row's layout, because it is cast without a check; the caller has made sure of
// the row's kind.
void MessageListView::openSender(const MessageRow& row, const PaintedRowLayout& base) {
    const auto& l = static_cast<const MessageRowLayout&>(base);
    const Message& m = row.message;
    const QString unknown = AppLocalizations::of(this).unknownUser();
    switch (l.avatarKind) {
        case AvatarKind::character: {
            if (!config_.onOpenCharacterCard || !m.characterId)
                return;
            CharacterCardRequest request;
            request.characterId = *m.characterId;
            // The message id is part of the tag because one character may speak several visible
            // lines, and each avatar needs a tag of its own.
            request.heroTag =
                QStringLiteral("character_avatar_") + *m.characterId + QLatin1Char('_') + m.messageId;
            request.isAi = m.userId == QLatin1String("ai");
            // The card says who plays the character, unless it is the AI or the reader.
            if (!request.isAi && !row.mine())
                request.player =
                    CharacterCardRequest::Player{row.senderName(unknown), row.senderPicture(), m.userId};
            config_.onOpenCharacterCard(request);
            return;
        }
        case AvatarKind::user:
        case AvatarKind::narrator:
            if (config_.onOpenPerson && !m.userId.isEmpty())
                config_.onOpenPerson(m.userId, row.senderName(unknown), row.senderPicture());
            return;
        case AvatarKind::fallback:
            return;  // nobody to show
    }
}

// Mentions of anything but a person are passed on whole with their message. For a person the name
// and picture are looked up first, so the handler gets current ones where they are known.
void MessageListView::openMention(const Mention& mention, const Message& m) {
    if (mention.kind != MentionKind::user) {
        if (config_.onOpenMention)
            config_.onOpenMention(mention, m);
        return;
    }
    if (!config_.onOpenPerson)
        return;
    // The conversation's participant, else the chat's cached participants; the name as written when
    // neither knows the person.
    std::optional<ChatParticipant> person;
    if (const auto p = state_.participants.constFind(mention.id); p != state_.participants.cend())
        person = *p;
    else if (config_.chatService)
        if (const auto cached = config_.chatService->getCachedParticipantsSync(m.chatId))
            for (const ChatParticipant& p : *cached)
                if (p.userId == mention.id) {
                    person = p;
                    break;
                }
    // A person who is not found, or whose name cannot be shown, appears under the name written in
    // the mention.
    const QString name =
        sanitizeUsername(person ? std::optional<QString>(person->username) : std::nullopt, mention.name);
    config_.onOpenPerson(mention.id, name, person ? person->profilePicture : std::nullopt);
}

// Opens the options after a long press without disturbing the list: press and move are watched but
// passed on, so scrolling and tapping still work. It returns true in one case, the release that
// ends a completed hold.
bool MessageListView::holdEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* e = static_cast<QMouseEvent*>(event);
            // Cleared at each press, so a hold whose release never arrived cannot swallow a later
            // tap.
            held_ = false;
            if (e->button() != Qt::LeftButton || !config_.onOptions)
                return false;
            holdAt_ = e->position().toPoint();
            hold_->startSingleShot(kHoldMs);
            return false;
        }
        case QEvent::MouseMove:
            // More than 8 px of movement, counted across plus down, makes the press a drag. A move
            // of 4 and 4 still holds, one of 5 and 4 cancels.
            if (hold_->isActive() &&
                (static_cast<QMouseEvent*>(event)->position().toPoint() - holdAt_).manhattanLength() > 8)
                hold_->cancel();
            return false;
        case QEvent::MouseButtonRelease:
            // A release before the time is up stops the timer; otherwise the options would open
            // after a short tap.
            hold_->cancel();
            if (held_) {
                held_ = false;
                return true;  // the hold opened the options: no tap follows
            }
            return false;
        default:
            return false;
    }
}

void MessageListView::placeMore() {
    // The row that offers more is the newest message, next to the footer.
    const MessageRow* row = messageRowAt(*model_, 1);
    // The cast relies on messageRowAt(): only a message row has this layout, and for any other row
    // at index 1 the layout is not asked for.
    const auto* layout = row ? static_cast<const MessageRowLayout*>(list_->layoutOf(1)) : nullptr;
    // The button is hidden and not deleted, so it can show again for the same message without
    // being made anew.
    if (page_ != Page::list || !row || !row->onMore || !layout || layout->more.isEmpty()) {
        if (more_)
            more_->hide();
        return;
    }
    // Both the label and the message count: when either changes, the old button is deleted and one
    // with the right name and action is made. The line break keeps the two parts apart.
    const QString key = layout->moreName + QLatin1Char('\n') + row->message.messageId;
    if (!more_ || moreFor_ != key) {
        delete more_;
        more_ = new AiMoreButton(layout->moreName, config_.modelSettings, row->onMore, list_->viewport());
        moreFor_ = key;
    }
    const QRectF box = layout->more.translated(list_->rowRect(1).topLeft());
    const QSize size = more_->sizeHint();
    more_->setGeometry(QRect(box.topLeft().toPoint(), size));
    // The row may be laid out beyond the edge of the viewport, where the button must not show.
    const bool inView = QRectF(list_->viewport()->rect()).intersects(QRectF(box.topLeft(), QSizeF(size)));
    more_->setVisible(inView);
}

// Asks `which` once for each message row, so a caller may gather information in it during the
// walk. Rows are replaced where they stand and their number stays the same, which is why walking
// by index works.
void MessageListView::invalidateRows(const std::function<bool(const MessageRow&)>& which) {
    for (qsizetype i = 0; i < model_->size(); ++i) {
        const MessageRow* row = messageRowAt(*model_, i);
        if (!row || !which(*row))
            continue;
        // A copy of the data is a new row to the list: it is laid out again, the others keep theirs.
        PaintedRow fresh = model_->at(i);
        // Copied before the replacement, since `row` points into the data that the model is about
        // to give up. The key stays as it was, so the list sees a changed row and not one leaving
        // and one entering.
        fresh.data = std::make_shared<MessageRow>(*row);
        model_->replace(i, fresh);
    }
}

void MessageListView::syncWornClock() {
    bool worn = false;
    if (const auto shown = list_->visibleRange())
        for (qsizetype i = shown->first; i <= shown->second && !worn; ++i)
            if (model_->at(i).kind == MessageListKinds::message)
                if (const PaintedRowLayout* layout = list_->layoutOf(i))
                    worn = MessageRowKind::wearsArt(*layout);
    // The clock runs only while a message row in range wears something that moves, so a chat
    // without decorations causes no steady repainting.
    wornClock_->setAnimating(worn);
}

void MessageListView::repaintWornArt() {
    const auto shown = list_->visibleRange();
    if (!shown)
        return;
    // The time the rows are painted at next, read once for the step.
    const std::optional<double> seconds = wornClock_->time().seconds();
    for (qsizetype i = shown->first; i <= shown->second; ++i) {
        if (model_->at(i).kind == MessageListKinds::message)
            repaintWornArtAt(i, seconds);
    }
}

// Repaints the decorated parts of one row and leaves its text alone. With `stepTo` the area
// shrinks to what differs at that time; without it no such narrowing is done. `bubbleArrived` says
// that a bubble's still came back.
void MessageListView::repaintWornArtAt(qsizetype index, std::optional<double> stepTo, bool bubbleArrived) {
    const PaintedRowLayout* layout = list_->layoutOf(index);
    if (!layout)
        return;
    const QPointF at = list_->rowRect(index).topLeft();
    // A bubble or an avatar waiting for its first stills shows nothing that moves: neither a step nor
    // the other piece's arrival paints it meanwhile.
    const PaintedRow& row = model_->at(index);
    const bool message = row.kind == MessageListKinds::message;
    const bool waits = message && dressed_->bubbles().waitingForBake(dataAs<MessageRow>(row).motionKey);
    const bool avatarWaits = message && rowKind_->avatarAlone(dataAs<MessageRow>(row).motionKey);
    // A bubble's still that came back changes the bubble alone: the avatar beside it stays as it was
    // last painted (its own stills and the steps paint it), save where the bubble reaches over it.
    const bool avatarLeft = avatarWaits || bubbleArrived;
    // Of a bubble whose frame for this step is drawn already, only where that frame or the ones shown
    // before it move.
    std::optional<QRectF> bubbleMoves;
    // Asked only for a step and only for a bubble that has its stills; in the other cases the
    // value stays empty.
    if (stepTo && message && !waits && MessageRowKind::wearsArt(*layout))
        bubbleMoves = dressed_->bubbles().stepRect(dataAs<MessageRow>(row).motionKey, *stepTo);
    // Of an avatar whose decoration's frame for this step is drawn already, only where it differs from
    // the frame shown.
    std::optional<QRectF> avatarMoves;
    const auto& l = static_cast<const MessageRowLayout&>(*layout);
    if (stepTo && message && !avatarLeft && (l.border || l.avatarEffect))
        avatarMoves = dressed_->wornAvatarStepRect(l.avatar, l.border, l.avatarEffect,
                                                   MessageRowKind::kAvatar / 2, wornClock_->time(), *stepTo);
    // The rectangles are relative to the row and are moved to its place. Rounding outwards and one
    // more pixel on each side cover the soft edges, which would otherwise leave traces of the
    // frame before.
    for (const QRectF& worn : MessageRowKind::wornRects(*layout, waits, avatarLeft, bubbleMoves, avatarMoves))
        list_->viewport()->update(worn.translated(at).toAlignedRect().adjusted(-1, -1, 1, 1));
}

// Repaints the visible avatars that wear exactly this pair. An empty id stands for none, so a row
// with the border and an effect does not match a call for the border alone.
void MessageListView::repaintWornAvatars(const std::optional<QString>& borderId,
                                         const std::optional<QString>& effectId) {
    const auto shown = list_->visibleRange();
    if (!shown)
        return;
    const DressedLooks& looks = dressed_->looks();
    for (qsizetype i = shown->first; i <= shown->second; ++i) {
        if (model_->at(i).kind != MessageListKinds::message)
            continue;
        const auto* layout = static_cast<const MessageRowLayout*>(list_->layoutOf(i));
        // Undecorated rows are skipped first: with both sides empty they could otherwise match a
        // pair of empty ids.
        if (!layout || (!layout->border && !layout->avatarEffect))
            continue;
        // What the row's avatar wears, as its paint asks for it.
        if (looks.known(layout->border, CosmeticKind::border) != borderId ||
            looks.known(layout->avatarEffect, CosmeticKind::avatarEffect) != effectId)
            continue;
        const QPointF at = list_->rowRect(i).topLeft();
        list_->viewport()->update(
            wornAvatarExtent(*layout).translated(at).toAlignedRect().adjusted(-1, -1, 1, 1));
    }
}

// Goes by the account that sent the message, so lines the person wrote as a character are made new
// too.
void MessageListView::senderChanged(const QString& userId) {
    invalidateRows([&](const MessageRow& r) { return r.message.userId == userId; });
}

void MessageListView::emojiLoaded(const QString& emojiId) {
    invalidateRows([&](const MessageRow& r) { return r.containsEmojiId(emojiId); });
}

// Describes where a message's bubble stands, in this view's coordinates, and how to picture it
// later. For a message that is not listed or not laid out, the result keeps its default values.
// The two functions in it may be called after the list has changed, so they find the row again
// each time.
HoldPreviewBoundary MessageListView::bubbleBoundary(const QString& messageId) const {
    HoldPreviewBoundary boundary;
    const qsizetype index = items_->rowForMessageId(messageId);
    const MessageRow* row = messageRowAt(*model_, index);
    const PaintedRowLayout* layout = row ? list_->layoutOf(index) : nullptr;
    if (!layout)
        return boundary;
    const QRectF bubble = MessageRowKind::bubbleRect(*layout);
    const QPointF viewportAt = list_->viewport()->mapTo(this, QPoint(0, 0));
    boundary.rect = bubble.translated(list_->rowRect(index).topLeft() + viewportAt);
    boundary.takesMargin = true;
    // The list is held by a pointer that turns null when it is deleted, the row kind by shared
    // ownership, and the row by its key. An index would point to another message as soon as a new
    // one arrives.
    const QPointer<PaintedList> list(list_);
    const std::shared_ptr<MessageRowKind> kind = rowKind_;
    const QString key = model_->at(index).key;
    boundary.capture = [list, kind, key](double margin) {
        const qsizetype at = list && list->model() ? list->model()->indexOf(key) : -1;
        const PaintedRowLayout* l = at >= 0 ? list->layoutOf(at) : nullptr;
        if (!l)
            return QImage();
        // The margin widens the picture on all four sides: with a margin of 8 a bubble of 200 by
        // 60 gives an area of 216 by 76.
        const QRectF area = MessageRowKind::bubbleRect(*l).adjusted(-margin, -margin, margin, margin);
        return list->snapshotPart(at, area,
                                  [kind](QPainter& p, const PaintedRow& r, const PaintedRowLayout& rl,
                                         const RowPaintContext& c) { kind->paintBubble(p, r, rl, c); });
    };
    const QPointer<const MessageListView> self(this);
    // Measured anew at each call, so it follows scrolling, while `rect` stays as it was when asked
    // for. Empty once the view or the list is gone or the row has left.
    boundary.onScreen = [self, list, key]() -> std::optional<QRectF> {
        const qsizetype at = self && list && list->model() ? list->model()->indexOf(key) : -1;
        const PaintedRowLayout* l = at >= 0 ? list->layoutOf(at) : nullptr;
        if (!l)
            return std::nullopt;
        const QPointF viewportAt = list->viewport()->mapTo(self.data(), QPoint(0, 0));
        return MessageRowKind::bubbleRect(*l).translated(list->rowRect(at).topLeft() + viewportAt);
    };
    return boundary;
}

void MessageListView::setLifted(const QString& messageId, bool lifted) {
    const qsizetype index = items_->rowForMessageId(messageId);
    const MessageRow* row = messageRowAt(*model_, index);
    if (!row)
        return;
    // Remembered under the motion key, so the mark survives a change of index and the message's
    // confirmation.
    rowKind_->setLifted(row->motionKey, lifted);
    list_->updateRow(index);
}

// Gathers changes: the first one queues a rebuild for the next turn of the event loop, and those
// that follow before it return at once. Twenty translations arriving together cause one rebuild.
void MessageListView::translationChanged() {
    if (translationRebuildQueued_ || !hasState_)
        return;
    translationRebuildQueued_ = true;
    const QPointer<MessageListView> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        // Cleared before the rebuild, so a change that happens during it queues another one and is
        // not lost.
        self->translationRebuildQueued_ = false;
        self->rebuild();
    });
}

// Asks for translations of the rows in the list's visible range only, never of the whole chat, and
// only while automatic translation is on here.
void MessageListView::askTranslations() {
    TranslationService* t = config_.translations;
    if (!t || page_ != Page::list || !t->autoFor(config_.chatId).value())
        return;
    const auto range = list_->visibleRange();
    if (!range)
        return;
    std::optional<QStringList> names;
    for (qsizetype i = range->first; i <= range->second; ++i) {
        const MessageRow* row = messageRowAt(*model_, i);
        if (!row || !TranslationService::canTranslate(row->message, config_.me))
            continue;
        // A translation that is pending or done is not asked for again; a failed one is. As this
        // runs after each frame, the test keeps the same line from being requested over and over.
        const std::optional<MessageTranslation> held = t->of(row->message.messageId);
        if (held && held->status != TranslationStatus::failed)
            continue;
        // The names are fetched when the first line needs them and reused for the rest, so a frame
        // with nothing to ask costs no lookup.
        if (!names)
            names = config_.translationNames ? config_.translationNames() : QStringList();
        // The service decides whether it is really queued (new enough, not paused, retries spaced).
        t->requestAuto(row->message, config_.me, *names);
    }
}

}  // namespace zt
