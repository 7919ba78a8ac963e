// Bringing a message into view: by id (loading the history around it when needed), by message, to
// the newest end, to the last in-character message; and the highlight that follows a jump.

#include <QTimer>

#include "core/utils/display_text.h"
#include "core/utils/top_snackbar.h"
#include "core/utils/username_rules.h"
#include "features/character/presentation/bloc/character_bloc.h"
#include "features/character/presentation/bloc/character_info_bloc.h"
#include "features/chat/presentation/bloc/chat_characters_bloc.h"
#include "features/chat/presentation/bloc/messages_bloc.h"
#include "features/chat/presentation/screens/chat_detail_screen.h"
#include "features/chat/presentation/screens/jump_to_author.h"
#include "features/chat/presentation/widgets/list_mover.h"
#include "features/chat/presentation/widgets/message_list_view.h"
#include "features/chat/presentation/widgets/participants_search.h"
#include "l10n/app_localizations.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/async/shared_result.h"
#include "libs/async/timeout.h"

namespace zt {

namespace {

constexpr qint64 kHighlightMs = 2000;
constexpr qint64 kOlderPageWaitMs = 5000;

const Message* findById(const QList<Message>& messages, const QString& id) {
    for (const Message& m : messages) {
        if (m.messageId == id) {
            return &m;
        }
    }
    return nullptr;
}

// The first state of `bloc` that passes `test`, waited for at most `ms`; false on time-out.
QCoro::Task<bool> firstStateWhere(MessagesBloc& bloc, QObject* context, async::Clock& clock, qint64 ms,
                                  std::function<bool(const MessagesState&)> test) {
    auto seen = std::make_shared<async::Completer<bool>>();
    const QMetaObject::Connection watch = bloc.listen(context, [seen, test](const MessagesState& state) {
        if (!seen->isCompleted() && test(state)) {
            seen->complete(true);
        }
    });
    const async::SharedResult<bool> result = seen->result();
    bool inTime = false;
    try {
        const std::optional<bool> settled = co_await async::waitAtMost(clock, ms, result);
        inTime = settled.has_value();
    } catch (...) {
        inTime = false;
    }
    QObject::disconnect(watch);
    co_return inTime;
}

}  // namespace

QCoro::Task<> ChatDetailScreen::scrollToMessageById(QString messageId) {
    const QPointer<ChatDetailScreen> self(this);
    if (!messagesBloc_) {
        co_return;
    }
    const AppLocalizations& texts = AppLocalizations::of(this);
    if (!findById(messagesBloc_->state().messages, messageId)) {
        showTopInfoSnackBar(this, texts.loadingHistory());
        messagesBloc_->add(MessagesJumpToMessageRequested{messageId});
        // Named before the co_await: GCC 12 destroys the captures of a lambda written inside a
        // co_await expression twice, which released the id's text once too often.
        const auto hasAsked = [messageId](const MessagesState& state) {
            return findById(state.messages, messageId) != nullptr;
        };
        const bool arrived =
            co_await firstStateWhere(*messagesBloc_, this, clock_, kAskedMessageWaitMs, hasAsked);
        Q_UNUSED(arrived);
        if (!self || !messagesBloc_) {
            co_return;
        }
    }
    const Message* found = findById(messagesBloc_->state().messages, messageId);
    if (!found) {
        showTopInfoSnackBar(this, AppLocalizations::of(this).messageNotFound());
        co_return;
    }
    scrollToMessage(*found);
}

void ChatDetailScreen::scrollToMessage(const Message& message) {
    const AppLocalizations& texts = AppLocalizations::of(this);
    if (message.deleted) {
        showTopInfoSnackBar(this, texts.thisMessageHasBeenDeleted());
        return;
    }
    // The list's own index: rows it leaves out (deleted, blocked) do not count. A state that has just
    // arrived may not have reached the list yet: it takes it first (the same state changes nothing).
    qsizetype index = list_ ? list_->rowForMessageId(message.messageId) : -1;
    if (index < 0 && list_ && messagesBloc_) {
        list_->setState(messagesBloc_->state());
        index = list_->rowForMessageId(message.messageId);
    }
    if (index < 0) {
        showTopInfoSnackBar(this, texts.messageNotFoundInCurrent());
        return;
    }
    highlight(message.messageId);
    const QPointer<ChatDetailScreen> self(this);
    QTimer::singleShot(0, this, [self, index] {
        if (self) {
            async::detach(self->mover_->moveTo(index, 0.3), QStringLiteral("ChatJumpMove"));
        }
    });
}

void ChatDetailScreen::highlight(const QString& messageId) {
    highlighted_ = messageId;
    if (list_) {
        list_->setHighlightedMessageId(messageId);
    }
    highlightTimer_->cancel();
    highlightTimer_->startSingleShot(kHighlightMs);
}

void ChatDetailScreen::scrollToBottom() {
    async::detach(mover_->moveTo(0, 0), QStringLiteral("ChatToBottom"));
}

QCoro::Task<> ChatDetailScreen::jumpToLastIc() {
    const QPointer<ChatDetailScreen> self(this);
    if (!messagesBloc_) {
        co_return;
    }
    auto candidate = [this]() -> std::optional<Message> {
        const QList<Message>& messages = messagesBloc_->state().messages;
        for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
            if (it->messageType == MessageType::ic && !it->deleted) {
                return *it;
            }
        }
        return std::nullopt;
    };
    std::optional<Message> found = candidate();
    while (!found && messagesBloc_->state().olderCached) {
        const QList<Message> before = messagesBloc_->state().messages;
        messagesBloc_->add(MessagesLoadMoreRequested{});
        // Named before the co_await, as above: destroyed twice, the copy released the bloc's list.
        const auto pagedIn = [before](const MessagesState& state) {
            return !state.messages.isSharedWith(before);
        };
        const bool paged = co_await firstStateWhere(*messagesBloc_, this, clock_, kOlderPageWaitMs, pagedIn);
        if (!self || !messagesBloc_ || !paged) {
            break;
        }
        found = candidate();
    }
    if (!self) {
        co_return;
    }
    if (!found) {
        showTopInfoSnackBar(this, AppLocalizations::of(this).messageNotFound());
        co_return;
    }
    scrollToMessage(*found);
}

QList<JumpAuthorEntry> ChatDetailScreen::jumpAuthorEntries() {
    const AppLocalizations& texts = AppLocalizations::of(this);
    QList<JumpAuthorEntry> people;
    if (messagesBloc_) {
        QList<ChatParticipant> active;
        for (const ChatParticipant& p : messagesBloc_->state().participants) {
            if (p.isActive) {
                active.append(p);
            }
        }
        // The creator first, then named members, then unnamed ones; by the name's sort key, then by id.
        active = participantsInOrder(active, currentChat_.createdBy);
        for (const ChatParticipant& p : active) {
            const QString trimmed = p.username.trimmed();
            const QString name = trimmed.isEmpty() || looksLikeUuid(trimmed) ? texts.unknownUser() : trimmed;
            people.append(JumpAuthorEntry{ChatAuthor{p.userId, name, false}, p.profilePicture, std::nullopt});
        }
    }
    QList<JumpAuthorEntry> characters;
    if (characters_) {
        QList<std::pair<QString, JumpAuthorEntry>> sorted;
        for (const ChatCharacter& c : characters_->state().characters) {
            std::optional<Character> known;
            if (sources_.ownCharacters) {
                for (const Character& own : sources_.ownCharacters->state().characters) {
                    if (own.id == c.characterId) {
                        known = own;
                    }
                }
            }
            if (!known && characterInfo_) {
                known = characterInfo_->getCachedOrLoad(c.characterId);
            }
            const QString name = known ? known->name : texts.loading();
            // A character not loaded yet sorts as the empty name, whatever its placeholder says.
            sorted.append({known ? sortKey(known->name) : QString(),
                           JumpAuthorEntry{ChatAuthor{c.characterId, name, true}, std::nullopt,
                                           known ? known->avatarImageId : std::nullopt}});
        }
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& item : sorted) {
            characters.append(item.second);
        }
    }
    return people + characters;
}

QCoro::Task<> ChatDetailScreen::jumpToLastMessageOf() {
    if (!messagesBloc_) {
        co_return;
    }
    const QPointer<ChatDetailScreen> self(this);
    QPointer<MessagesBloc> bloc(messagesBloc_.get());
    JumpToAuthorSeams seams;
    seams.lastMessageId = sources_.lastMessageId;
    seams.media = sources_.media;
    // The callbacks and the task are named: temporaries inside a co_await are destroyed twice by GCC 12.
    std::function<void(const QString&)> found = [self](const QString& id) {
        if (self) {
            async::detach(self->scrollToMessageById(id), QStringLiteral("ChatJumpToAuthor"));
        }
    };
    std::function<QList<Message>()> loaded = [bloc]() {
        return bloc ? bloc->state().messages : QList<Message>{};
    };
    QCoro::Task<> jump = zt::jumpToLastMessageOf(this, currentChat_.id, jumpAuthorEntries(), std::move(found),
                                                 std::move(loaded), seams);
    co_await std::move(jump);
}

}  // namespace zt
