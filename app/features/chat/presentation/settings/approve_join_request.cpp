/*
 * Runs the approval of a join request from the choice of a place to the closing notice, and builds
 * the sheet in which that place is picked. The flow first fills the unset services, then asks for
 * a place if threads are offered, sends the approval, and goes through the slot gate for a second
 * try when the first one lacks a slot. In the sheet a tap travels from the row to the sheet's
 * `choose`, on to `onChosen`, which stores the answer and closes the route, and so wakes the
 * waiting coroutine. Widgets can be destroyed during any of these waits, so they are held through
 * QPointer and checked before further use.
 */
#include "features/chat/presentation/settings/approve_join_request.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <memory>

#include "core/images/instant_image.h"
#include "core/navigation/overlays.h"
#include "core/purchases/slot_gate.h"
#include "core/services/chat_service.h"
#include "core/services/slot_limit_reached_exception.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/glyphs.h"
#include "features/auth/domain/current_user.h"
#include "features/character/presentation/widgets/character_avatar.h"
#include "features/chat/data/repositories/chat_repository.h"
#include "features/chat/domain/chat_channels.h"
#include "features/chat/presentation/badges/thread_labels.h"
#include "features/chat/presentation/bloc/chats_bloc.h"
#include "features/chat/presentation/channels/channel_actions.h"
#include "features/chat/presentation/settings/open_thread.h"
#include "features/chat/roles/presentation/roles_ui.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"
#include "libs/prefs/preferences.h"

namespace zt {

namespace {

// Looks before it gets, so an unregistered service comes back as null and callers choose their own
// fallback. The pointer is borrowed from the registry and must not be deleted.
template <typename T>
T* registered() {
    locator::Locator& registry = locator::locator();
    return registry.isRegistered<T>() ? &registry.get<T>() : nullptr;
}

// A round tinted disc with a glyph: the leading picture of the two fixed choices.
QWidget* glyphDisc(Glyph glyph, const QColor& fill, const QColor& ink, QWidget* parent) {
    // A class local to a function cannot go through moc, so `Disc` has no signals or slots of its
    // own and only overrides painting.
    class Disc : public QWidget {
    public:
        Disc(Glyph glyph, QColor fill, QColor ink, QWidget* parent)
            : QWidget(parent), glyph_(glyph), fill_(std::move(fill)), ink_(std::move(ink)) {
            setFixedSize(44, 44);
        }

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(fill_);
            p.drawEllipse(rect());
            // Taking 11 off each side of the 44 pixel disc leaves a 22 pixel square for the glyph.
            paintGlyph(p, glyph_, QRectF(rect()).adjusted(11, 11, -11, -11), ink_);
        }

    private:
        Glyph glyph_;
        QColor fill_;
        QColor ink_;
    };
    return new Disc(glyph, fill, ink, parent);
}

}  // namespace

ApprovalServices ApprovalServices::withDefaults(QWidget* context) const {
    // Works on a copy and fills only the empty members, so a caller can replace one step and keep
    // the defaults for the rest. The defaults look up their services when they are called, not
    // here.
    ApprovalServices s = *this;
    if (!s.threadsOffered) {
        s.threadsOffered = []() -> QCoro::Task<bool> {
            ChatService* service = registered<ChatService>();
            if (!service) {
                co_return false;
            }
            try {
                QCoro::Task<ChatFeatures> asking = service->getFeatures();
                const ChatFeatures features = co_await std::move(asking);
                co_return features.threads;
            } catch (...) {
                // A failed features request counts as threads being off: the approval still goes
                // out, just without asking for a place.
                co_return false;
            }
        };
    }
    if (!s.userId) {
        s.userId = [] {
            locator::Locator& registry = locator::locator();
            if (!registry.isRegistered<prefs::Preferences>()) {
                return QString();
            }
            return getCurrentUserIdOrEmpty(std::nullopt, registry.get<prefs::Preferences>());
        };
    }
    if (!s.threadsOf) {
        // The list is read later, after the features have been awaited, when the widget may be
        // gone. In that case, or with no reachable chat list, there are no threads and the sheet
        // shows just its two fixed choices.
        const QPointer<QWidget> at(context);
        s.threadsOf = [at](const QString& chatId) {
            ChatsBloc* chats = at ? ChannelChatList::of(at) : nullptr;
            return chats ? ChatChannels::threadsFrom(chats->state().chats, chatId) : QList<Chat>();
        };
    }
    if (!s.freeSlot) {
        s.freeSlot = [](QWidget* at) -> QCoro::Task<bool> {
            ChatRepository* repository = registered<ChatRepository>();
            if (!repository) {
                // With no repository there is nothing to check or buy, so the gate answers yes and
                // the second approval decides the outcome.
                co_return true;
            }
            // Both functions hold the borrowed repository pointer, so it has to stay registered
            // until the gate has finished.
            SlotQuery query = [repository] { return repository->getChatSlots(); };
            SlotPurchase purchase = [repository](int cost, int packs) {
                return repository->purchaseChatSlot(cost, packs);
            };
            QCoro::Task<bool> gate = ensureFreeSlot(at, chatSlotCopy(), query, purchase);
            const bool yes = co_await std::move(gate);
            co_return yes;
        };
    }
    if (!s.openChat) {
        s.openChat = [](QWidget* at, const QString& chatId) {
            // `openChat` returns nothing that could be awaited, so the task is detached to run on
            // its own.
            async::detach(openThread(at, chatId), QStringLiteral("OpenThread"));
        };
    }
    if (!s.chooseInto) {
        s.chooseInto = [](QWidget* at, QString userId, QString username, QList<Chat> threads) {
            return showApproveIntoSheet(at, std::move(userId), std::move(username), std::move(threads));
        };
    }
    return s;
}

QCoro::Task<bool> approveJoinRequestFlow(QWidget* context, ApproveCall approve, QString chatId,
                                         QString username, ApprovalServices given) {
    // Taken before the first wait, because `context` is a plain pointer that cannot tell when its
    // widget is destroyed. After the waits only the guard may be used.
    const QPointer<QWidget> guard(context);
    // Kept in the coroutine's frame, so the function objects outlive the tasks they start.
    const ApprovalServices services = given.withDefaults(context);
    QCoro::Task<bool> offering = services.threadsOffered();
    const bool threads = co_await std::move(offering);
    std::optional<ApproveInto> target;
    if (threads) {
        if (!guard) {
            co_return false;
        }
        const QString userId = services.userId();
        QCoro::Task<std::optional<ApproveInto>> choosing =
            services.chooseInto(guard, userId, username, services.threadsOf(chatId));
        const std::optional<ApproveInto> chosen = co_await std::move(choosing);
        // A dismissed sheet and a vanished screen end the same way: nothing has been sent yet, so
        // the answer is false.
        if (!chosen || !guard) {
            co_return false;
        }
        // The chat itself becomes an empty target, so `approve` gets the same argument as when
        // threads are off.
        if (*chosen != ApproveInto::starter()) {
            target = chosen;
        }
    }

    std::optional<QString> placedIn;
    // The flag carries the failure out of the handler, because C++ does not allow `co_await`
    // inside a catch block and the gate has to be awaited.
    bool slotMissing = false;
    try {
        QCoro::Task<std::optional<QString>> first = approve(target);
        // Only the missing slot is caught. Any other exception leaves the coroutine here and is
        // rethrown to whoever awaits the flow.
        placedIn = co_await std::move(first);
    } catch (const SlotLimitReachedException&) {
        slotMissing = true;
    }
    if (slotMissing) {
        if (!guard) {
            co_return false;
        }
        QCoro::Task<bool> gate = services.freeSlot(guard);
        const bool freed = co_await std::move(gate);
        if (!freed || !guard) {
            co_return false;
        }
        // Sent with the same target, so the user is not asked for the place again. This call
        // stands outside the try block, so a second missing slot is not caught and cannot start
        // another round.
        QCoro::Task<std::optional<QString>> second = approve(target);
        placedIn = co_await std::move(second);
    }

    // The approval has gone through by now, so a vanished screen costs only the notice and the
    // answer is still true.
    if (guard) {
        const AppLocalizations& texts = AppLocalizations::of(guard);
        if (!placedIn) {
            showTopSnackBar(guard, texts.joinRequestApproved());
        } else {
            // An id that comes back without a target counts as a started chat. With an existing
            // thread as the target the text says joined, with a new thread it says started.
            const bool started = !target || target->isNew();
            const QString text =
                started ? texts.threadStartedFlash(username) : texts.threadJoinedFlash(username);
            const QString id = *placedIn;
            // The action can be tapped long after this coroutine has ended and its locals are
            // gone, so the handler gets its own copies of the function, the id and the guarded
            // widget.
            const auto open = services.openChat;
            const QPointer<QWidget> at = guard;
            showTopSnackBar(guard, text,
                            {.actionLabel = texts.worldOpen(),
                             .icon = glyphIcon(Glyph::callSplit, Qt::white),
                             .onTap = [open, at, id] {
                                 if (at && open) {
                                     open(at, id);
                                 }
                             }});
        }
    }
    co_return true;
}

QCoro::Task<std::optional<ApproveInto>> showApproveIntoSheet(QWidget* context, QString userId,
                                                             QString username, QList<Chat> threads) {
    // Shared between this coroutine and the sheet's handler, so it stays valid whichever of them
    // ends first. It is empty until a choice is made, which is also the answer for a dismissed
    // sheet.
    auto answer = std::make_shared<std::optional<ApproveInto>>();
    BottomSheetOptions options;
    options.scrollControlled = true;
    options.showDragHandle = true;
    options.heightFactor = std::nullopt;
    QPointer<QWidget> parent(context);
    async::SharedResult<QVariant> shown = showAppBottomSheet(
        context,
        [username, threads, userId, answer, parent]() {
            auto* sheet = new ApproveIntoSheet(username, threads, userId, parent);
            // The answer has to be written before the route closes, since closing ends the wait
            // below and the answer is read right after it.
            sheet->onChosen = [answer, sheet](const ApproveInto& into) {
                *answer = into;
                closeRoute(sheet, true);
            };
            return sheet;
        },
        options, QStringLiteral("approve-into"));
    // The route's own result is not used; only the shared answer tells a choice from a dismissal.
    co_await shown;
    std::optional<ApproveInto> chosen = *answer;
    co_return chosen;
}

// --- ApproveIntoChoice ---------------------------------------------------------------------------

ApproveIntoChoice::ApproveIntoChoice(QWidget* leading, const QString& title, const QString& subtitle,
                                     std::function<void()> onTap, bool highlighted, QWidget* parent)
    : QWidget(parent), onTap_(std::move(onTap)), highlighted_(highlighted) {
    const ZtTokens tokens = zt(parent ? parent : this);
    // An empty `onTap_` is the only mark of a choice that cannot be taken. It decides the cursor
    // here, the chevron or the dimming below, and whether a click does anything.
    setCursor(onTap_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setAccessibleName(title);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    if (leading) {
        // The picture arrives without a parent; from here on the row owns it and deletes it.
        leading->setParent(this);
        row->addWidget(leading, 0, Qt::AlignVCenter);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLabel = new ElidedLabel(title, 15, QFont::Bold, tokens.colors.ink, this);
    texts->addWidget(titleLabel);
    subtitle_ = plainLabel(subtitle, 13, QFont::Normal, tokens.colors.inkMuted, this);
    subtitle_->setWordWrap(true);
    // Leaves room for two lines and 2 spare pixels: a line spacing of 16 gives 34. Longer
    // subtitles wrap but are cut off there.
    subtitle_->setMaximumHeight(subtitle_->fontMetrics().lineSpacing() * 2 + 2);
    texts->addWidget(subtitle_);
    row->addLayout(texts, 1);
    if (onTap_) {
        row->addWidget(new GlyphIcon(Glyph::chevronRight, 20, tokens.colors.inkMuted, this));
    } else {
        // The effect covers the whole row, so the tint, the picture and both texts fade together.
        auto* dim = new QGraphicsOpacityEffect(this);
        dim->setOpacity(0.5);
        setGraphicsEffect(dim);
    }
}

QString ApproveIntoChoice::subtitle() const {
    return subtitle_->text();
}

void ApproveIntoChoice::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The tokens are read at every paint, so the tint uses the theme in force at that moment,
    // while the label colours were set at construction.
    const ZtTokens tokens = zt(this);
    QColor fill = highlighted_ ? tokens.colors.primaryContainer : tokens.colors.surfaceMuted;
    fill.setAlphaF(0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), 14, 14);
}

// Qt sends the release to the widget that was pressed, even when the pointer has left it. The
// check of the position lets the user cancel by dragging off the row.
void ApproveIntoChoice::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) {
        // Called through a copy, because the tap can close the sheet and destroy this row together
        // with `onTap_` while the function is still running.
        const auto tap = onTap_;
        tap();
    }
}

// --- ApproveIntoSheet ----------------------------------------------------------------------------

ApproveIntoSheet::ApproveIntoSheet(QString username, QList<Chat> threads, QString userId, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("approve-into-sheet"));
    const ZtTokens tokens = zt(parent ? parent : this);
    const AppLocalizations& texts = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(scroll);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 4, 20, 20);
    column->setSpacing(10);
    // The title contains the name, so it needs a lambda that keeps a copy of it. The texts without
    // arguments pass a member pointer instead.
    QLabel* title =
        followMadeText(plainLabel(texts.approveIntoTitle(username), 18, QFont::Bold, tokens.colors.ink, body),
                       [a = username](const AppLocalizations& t) { return t.approveIntoTitle(a); });
    title->setObjectName(QStringLiteral("approve-into-title"));
    title->setWordWrap(true);
    column->addWidget(title);

    const QPointer<ApproveIntoSheet> self(this);
    // Makes the tap handler for one place. It goes through the guarded pointer, so a handler that
    // outlives the sheet does nothing.
    auto pick = [self](ApproveInto into) {
        return [self, into] {
            if (self) {
                self->choose(into);
            }
        };
    };
    // Two calls are nested because the row has two texts: the inner one gets the maker of the
    // title, the outer one that of the subtitle.
    auto* starter = followMadeText(
        followMadeText(new ApproveIntoChoice(
                           glyphDisc(Glyph::group, tokens.colors.primary, tokens.colors.onPrimary, nullptr),
                           texts.approveIntoStarter(), texts.approveIntoStarterSubtitle(),
                           pick(ApproveInto::starter()), true, body),
                       &AppLocalizations::approveIntoStarter),
        &AppLocalizations::approveIntoStarterSubtitle);
    starter->setObjectName(QStringLiteral("approve-into-starter"));
    column->addWidget(starter);
    QColor container = tokens.colors.secondary;
    container.setAlphaF(0.25);
    auto* fresh = followMadeText(
        followMadeText(
            new ApproveIntoChoice(glyphDisc(Glyph::chatBubbleOutline, container, tokens.colors.ink, nullptr),
                                  texts.approveIntoNewThread(), texts.approveIntoNewThreadSubtitle(),
                                  pick(ApproveInto::newThread()), false, body),
            &AppLocalizations::approveIntoNewThread),
        &AppLocalizations::approveIntoNewThreadSubtitle);
    fresh->setObjectName(QStringLiteral("approve-into-new"));
    column->addWidget(fresh);

    // Without threads the heading is left out too, so it never stands over an empty list.
    if (!threads.isEmpty()) {
        QLabel* header = followMadeText(
            plainLabel(texts.approveIntoThreadsHeader(), 13, QFont::Bold, tokens.colors.inkMuted, body),
            &AppLocalizations::approveIntoThreadsHeader);
        header->setObjectName(QStringLiteral("approve-into-threads-header"));
        header->setContentsMargins(4, 8, 0, 0);
        column->addWidget(header);
    }
    for (const Chat& thread : threads) {
        // A thread without `startedFrom` has no known members: the list is empty and the count
        // below is 0, so with a limit of 5 it can still be chosen.
        const QList<ChatMember> others =
            thread.startedFrom ? thread.startedFrom->othersFor(userId) : QList<ChatMember>();
        const int people = thread.startedFrom ? static_cast<int>(thread.startedFrom->members.size()) : 0;
        // Counts the whole member list, not just the others shown by name. With a limit of 4,
        // three members leave the thread open and four make it full; a count above the limit is
        // full as well.
        const bool full = people >= thread.maxParticipants;
        auto* avatar = new CharacterAvatar(nullptr);
        CharacterAvatar::Inputs face;
        face.radius = 22;
        // The face is that of the first other member; with nobody else known, the thread's title
        // stands in for the name and no picture is set.
        if (!others.isEmpty()) {
            face.name = others.first().name;
            face.imageUrl = others.first().picture;
        } else {
            face.name = thread.title;
        }
        avatar->setAvatar(face);
        QStringList parts;
        // The names are added only when there are some, so the subtitle never starts with a
        // separator. For Ann and Bo in a full thread it reads "Ann, Bo", the people count and the
        // full mark, joined by dots.
        if (!others.isEmpty()) {
            QStringList names;
            for (const ChatMember& member : others) {
                names.append(member.name);
            }
            parts.append(names.join(QStringLiteral(", ")));
        }
        parts.append(texts.approveIntoThreadPeople(people));
        if (full) {
            parts.append(texts.worldFull());
        }
        // A full thread gets an empty function instead of a handler, which is what makes the row
        // dimmed and deaf to clicks.
        auto* choice = new ApproveIntoChoice(
            avatar, threadName(thread, texts), parts.join(QStringLiteral(" · ")),
            full ? std::function<void()>() : pick(ApproveInto::thread(thread.id)), false, body);
        choice->setObjectName(QStringLiteral("approve-into-thread-") + thread.id);
        column->addWidget(choice);
    }
    // Takes up spare height, so the rows stay together at the top when the sheet is taller than
    // they are.
    column->addStretch(1);
    scroll->setWidget(body);
    // The sheet's or card's own fill shows through.
    scroll->viewport()->setAutoFillBackground(false);
    // Has to come after `setWidget`, because QScrollArea turns the widget's background filling on
    // when it takes it over.
    scroll->widget()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    // Kept for measuring only; the scroll area owns the body.
    body_ = body;
}

int ApproveIntoSheet::mostHeight() const {
    const QWidget* window = this->window();
    // A window 1000 pixels high allows 800. A sheet that is not inside another window has nothing
    // to measure against and takes 600.
    return window && window != this ? window->height() * 8 / 10 : 600;
}

QSize ApproveIntoSheet::sizeHint() const {
    // Wrapped texts make the height depend on the width, so the hint settles on a width of 400 and
    // measures for that.
    return {400, heightForWidth(400)};
}

int ApproveIntoSheet::heightForWidth(int width) const {
    // Asked of the column itself: a scroll area's own wish is capped at a few hundred pixels.
    const int own = body_->hasHeightForWidth() ? body_->heightForWidth(width) : body_->sizeHint().height();
    // In a window 1000 pixels high, a column of 500 gets its 500, while one of 900 is held to 800
    // and scrolls.
    return std::min(own, mostHeight());
}

QList<ApproveIntoChoice*> ApproveIntoSheet::choices() const {
    // The search is recursive, so it reaches the rows inside the scroll area's body and no
    // separate list has to be kept.
    return findChildren<ApproveIntoChoice*>();
}

void ApproveIntoSheet::choose(const ApproveInto& into) {
    if (onChosen) {
        // Copied before the call for the same reason as in the row: the handler closes the route,
        // which can destroy the sheet and its `onChosen` during the call. With no handler set, the
        // choice is dropped.
        const auto chosen = onChosen;
        chosen(into);
    }
}

}  // namespace zt
