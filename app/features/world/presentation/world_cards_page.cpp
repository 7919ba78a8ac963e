/*
 * Shows a feed as painted cards and carries out what is clicked on them. Every source of change
 * (feed, pending requests, feature switches, theme, thread lines, busy marks) ends in rebuild(),
 * which makes all rows anew from the current state, so no row is ever patched in place. A click
 * travels from the list through activate(), which looks the listing up again and starts the
 * matching coroutine. Those that send a request mark the card busy, wait, check that the page
 * still exists, clear the mark and only then report the result.
 */
#include "features/world/presentation/world_cards_page.h"

#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>

#include "core/content_filter/content_filter_service.h"
#include "core/navigation/navigator.h"
#include "core/navigation/navigator_utils.h"
#include "core/navigation/route.h"
#include "core/theme/theme_scope.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/painted_list_model.h"
#include "features/chat/domain/feature_switches.h"
#include "features/chat/presentation/settings/open_thread.h"
#include "features/world/presentation/discover_chat_card.h"
#include "features/world/world_services.h"
#include "l10n/app_localizations.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// Null for a type that is not registered, so a missing service becomes an absent feature here and
// not a failed lookup.
template <typename T>
T* registered() {
    locator::Locator& registry = locator::locator();
    return registry.isRegistered<T>() ? &registry.get<T>() : nullptr;
}

}  // namespace

// `clock` stays null, which the page reads as the default clock.
WorldCardsServices WorldCardsServices::fromLocator() {
    WorldCardsServices services;
    services.world = registered<WorldService>();
    services.joinRequests = registered<JoinRequestsCubit>();
    services.contentFilter = registered<ContentFilterService>();
    services.threads = WorldThreadsLine::fromLocator();
    services.openChat = [](QWidget* context, QString chatId) {
        return openThread(context, std::move(chatId));
    };
    return services;
}

// `services.world` must not be null, as the feed takes it by reference; open() checks this before
// it pushes the page.
WorldCardsPage::WorldCardsPage(DiscoverSort sort, WorldCardsServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    setObjectName(u"world-cards-page"_s);
    setFocusPolicy(Qt::StrongFocus);
    // The same fallback as in rebuild(), so the list's motion and the cards' times run on one
    // clock.
    async::Clock& clock = services_.clock ? *services_.clock : async::defaultClock();
    feed_ = std::make_unique<WorldFeedBloc>(sort, *services_.world);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    list_ = new PaintedList(clock, this);
    list_->setObjectName(u"world-cards"_s);
    model_ = new PaintedListModel(this);
    list_->setDelegate(DiscoverChatCard::kKind, std::make_shared<DiscoverChatCardKind>(list_, clock));
    list_->setModel(model_);
    column->addWidget(list_, 1);

    // The list and the model exist by now because rebuild() writes to the model, and the listeners
    // are set before LoadFeed is added at the end, so the first load's states reach the page.
    feed_->listen(this, [this](const WorldFeedState&) { rebuild(); });
    if (services_.joinRequests) {
        services_.joinRequests->listen(this, [this](const JoinRequestsState&) { rebuild(); });
        async::detach(services_.joinRequests->ensureLoaded(), u"WorldCards"_s);
    }
    connect(&ThreadsSwitch::on(), &FeatureSwitch::valueChanged, this, [this] { rebuild(); });
    connect(&SessionsSwitch::on(), &FeatureSwitch::valueChanged, this, [this] { rebuild(); });
    // Card colours are worked out in rebuild() and stored in the rows, so a new theme needs new
    // rows and not just a repaint.
    connect(&ThemeScope::app(), &ThemeScope::appThemeChanged, this, [this] {
        list_->bumpLayoutGeneration();
        rebuild();
    });
    connect(list_, &PaintedList::rowClicked, this, [this](qsizetype index, int part, QPointF) {
        if (index >= 0 && index < model_->size()) {
            const QString key = model_->at(index).key;
            // A row key is the card prefix followed by the chat id; the key made for an empty id
            // is the prefix alone, and its length is what gets cut off.
            activate(key.mid(DiscoverChatCard::keyFor(QString()).size()), part);
        }
    });
    connect(list_, &PaintedList::offsetChanged, this, [this](double offset) {
        // Asks for the next page in the last 400 px of the scroll range: with a maximum offset of
        // 1000, from just past 600. If the whole list fits, the maximum is small and any offset
        // qualifies.
        if (offset > list_->maxOffset() - 400 && feed_->state().hasMore) {
            feed_->add(LoadMoreFeed{});
        }
    });
    feed_->add(LoadFeed{});
}

WorldCardsPage::~WorldCardsPage() = default;

QCoro::Task<void> WorldCardsPage::open(QWidget* context, DiscoverSort sort) {
    co_await open(context, sort, WorldCardsServices::fromLocator());
}

// Finishes when the pushed route does, so a caller can wait for the page to be left. Without a
// navigator or a world service it returns at once and nothing opens.
QCoro::Task<void> WorldCardsPage::open(QWidget* context, DiscoverSort sort, WorldCardsServices services) {
    Navigator* navigator = Navigator::of(context);
    if (!navigator || !services.world) {
        co_return;
    }
    // The route calls its builder with this guarded pointer, so if the context has been destroyed
    // by then the page gets a null parent and not a dangling one.
    QPointer<QWidget> parent(context);
    async::SharedResult<QVariant> left = navigator->push(std::make_unique<PageRoute>(
        RouteSettings{QString::fromLatin1(kRouteName), {}},
        [sort, services, parent] { return new WorldCardsPage(sort, services, parent.data()); }));
    co_await left;
}

// Returns a copy from the feed's current state, or none once the chat is no longer listed. Callers
// use it after a click or a wait, when an older copy may be out of date.
std::optional<DiscoverChat> WorldCardsPage::listing(const QString& chatId) const {
    for (const DiscoverChat& chat : feed_->state().items) {
        if (chat.chatId == chatId) {
            return chat;
        }
    }
    return std::nullopt;
}

// Makes a chat's line on first need and keeps it by chat id, so whether it is open survives the
// rebuilds, which replace every row. The page is the line's parent and deletes it. A chat without
// threads gets null.
WorldThreadsLine* WorldCardsPage::threadsOf(const DiscoverChat& chat) {
    if (chat.threadCount <= 0) {
        return nullptr;
    }
    // A reference into the hash: a missing id is inserted as null, and the assignment below fills
    // that same entry.
    WorldThreadsLine*& line = threads_[chat.chatId];
    if (!line) {
        line = new WorldThreadsLine(chat.chatId, chat.threadCount, services_.threads, this);
        connect(line, &WorldThreadsLine::changed, this, [this] { rebuild(); });
    }
    return line;
}

void WorldCardsPage::rebuild() {
    const AppLocalizations& texts = AppLocalizations::of(this);
    const auto theme = ThemeScope::of(this);
    // Shared by all cards: the switches, time and colours are set once here, while busy, requested
    // and threads are overwritten for each chat in the loop. A new per-chat field must be set
    // there too, or it would carry over from the card before.
    DiscoverChatCard::Inputs inputs;
    inputs.threadsOn = ThreadsSwitch::on().value();
    inputs.sessionsOn = SessionsSwitch::on().value();
    inputs.now = (services_.clock ? *services_.clock : async::defaultClock()).now();
    if (theme) {
        inputs.colors = CardColors::of(theme->scheme, theme->isDark());
    }
    const QStringList pending =
        services_.joinRequests ? services_.joinRequests->state().requestedChatIds : QStringList();
    QList<PaintedRow> rows;
    for (const DiscoverChat& chat : feed_->state().items) {
        inputs.busy = busy_.contains(chat.chatId);
        inputs.requested = pending.contains(chat.chatId);
        inputs.threads = threadsOf(chat);
        rows.append(
            DiscoverChatCard::row(DiscoverChatCard::make(chat, inputs, texts, services_.contentFilter)));
    }
    model_->update(rows);
    // Sent after the model is updated, so a receiver already sees the new rows.
    Q_EMIT rowsChanged();
}

// The mark does two things: activate() ignores most clicks on the card while it is set, which
// keeps a second request from being sent, and the rebuild shows the state on the card.
void WorldCardsPage::setBusy(const QString& chatId, bool busy) {
    if (busy) {
        busy_.insert(chatId);
    } else {
        busy_.remove(chatId);
    }
    rebuild();
}

void WorldCardsPage::activate(const QString& chatId, int part) {
    const std::optional<DiscoverChat> chat = listing(chatId);
    // The threads header stays usable on a busy card because it only folds or unfolds the line and
    // does not compete with the request under way.
    if (!chat || (busy_.contains(chatId) && part != DiscoverChatCard::threadsHeader)) {
        return;
    }
    // Worked out again from the current state rather than read from the painted row, so a click
    // acts on what holds now: once a request is marked as pending, the same button part no longer
    // leads to join().
    const CardAction action = DiscoverChatCard::actionOf(
        *chat, false,
        services_.joinRequests && services_.joinRequests->state().requestedChatIds.contains(chatId));
    switch (part) {
        case DiscoverChatCard::tap:
            if (onTap) {
                onTap(*chat);
            }
            return;
        case DiscoverChatCard::action:
            if (action == CardAction::join) {
                async::detach(join(*chat), u"WorldCards"_s);
            } else if (action == CardAction::cancelRequest) {
                async::detach(cancel(*chat), u"WorldCards"_s);
            } else if (action == CardAction::open) {
                async::detach(openChat(chatId), u"WorldCards"_s);
            }
            return;
        case DiscoverChatCard::rsvp:
            async::detach(toggleRsvp(*chat), u"WorldCards"_s);
            return;
        case DiscoverChatCard::threadsHeader:
            if (WorldThreadsLine* line = threadsOf(*chat)) {
                line->toggle();
            }
            return;
        default:
            break;
    }
    // Any other part may be one of the threads listed on the card. The row itself knows which chat
    // such a part stands for, and a part that stands for none does nothing.
    const qsizetype index = model_->indexOf(DiscoverChatCard::keyFor(chatId));
    if (index >= 0) {
        if (const std::optional<QString> thread =
                DiscoverChatCardKind::threadChatOf(model_->at(index), part)) {
            async::detach(openChat(*thread), u"WorldCards"_s);
        }
    }
}

// The chat is taken by value because the coroutine outlives the click that started it, and the
// feed may replace its items meanwhile.
QCoro::Task<void> WorldCardsPage::join(DiscoverChat chat) {
    QPointer<WorldCardsPage> self(this);
    setBusy(chat.chatId, true);
    WorldService* world = services_.world;
    std::optional<WorldException> refused;
    try {
        QCoro::Task<QJsonObject> sent = world->requestToJoin(chat.chatId);
        co_await std::move(sent);
    } catch (const WorldException& e) {
        refused = e;
    }
    // The page can be closed while the request is out. From here on every line touches members, so
    // nothing may run before this check.
    if (!self) {
        co_return;
    }
    setBusy(chat.chatId, false);
    const AppLocalizations& texts = AppLocalizations::of(this);
    // Being told that a request already exists counts as success: the chat is marked as requested
    // either way, which brings the card into line with the service, and only the message differs.
    if (!refused || refused->kind() == WorldErrorKind::alreadyRequested) {
        if (services_.joinRequests) {
            services_.joinRequests->markRequested(chat.chatId);
        }
        showTopSuccessSnackBar(this, refused ? texts.worldRequestPending() : texts.worldRequestSent());
        co_return;
    }
    switch (refused->kind()) {
        case WorldErrorKind::alreadyMember:
            showTopInfoSnackBar(this, texts.worldAlreadyMember());
            break;
        case WorldErrorKind::chatFull:
            showTopErrorSnackBar(this, texts.worldChatFull());
            break;
        case WorldErrorKind::rateLimited:
            showTopErrorSnackBar(this, texts.worldRateLimited());
            break;
        default:
            // Other refusals show the service's own message, or a general text when it is empty.
            showTopErrorSnackBar(
                this, refused->message().isEmpty() ? texts.worldRequestFailed() : refused->message());
    }
}

// Runs like join(), with the pending mark removed at the end. On any other failure the mark stays,
// so the card goes on offering to withdraw the request.
QCoro::Task<void> WorldCardsPage::cancel(DiscoverChat chat) {
    QPointer<WorldCardsPage> self(this);
    setBusy(chat.chatId, true);
    WorldService* world = services_.world;
    std::optional<WorldException> refused;
    try {
        QCoro::Task<void> withdrawn = world->cancelJoinRequest(chat.chatId);
        co_await std::move(withdrawn);
    } catch (const WorldException& e) {
        refused = e;
    }
    if (!self) {
        co_return;
    }
    setBusy(chat.chatId, false);
    // A request the service no longer has is withdrawn all the same.
    if (!refused || refused->kind() == WorldErrorKind::notFound) {
        if (services_.joinRequests) {
            services_.joinRequests->markCancelled(chat.chatId);
        }
        showTopSuccessSnackBar(this, AppLocalizations::of(this).worldRequestCancelled());
        co_return;
    }
    showTopErrorSnackBar(
        this, refused->message().isEmpty() ? AppLocalizations::of(this).worldError() : refused->message());
}

QCoro::Task<void> WorldCardsPage::toggleRsvp(DiscoverChat chat) {
    QPointer<WorldCardsPage> self(this);
    setBusy(chat.chatId, true);
    WorldService* world = services_.world;
    std::optional<SessionRsvp> answer;
    try {
        // Asks for the opposite of what the clicked listing showed: going becomes not going, and
        // the other way round.
        QCoro::Task<SessionRsvp> sent = world->rsvp(chat.chatId, !chat.going);
        answer = co_await std::move(sent);
    } catch (const WorldException&) {
    }
    if (!self) {
        co_return;
    }
    setBusy(chat.chatId, false);
    const AppLocalizations& texts = AppLocalizations::of(this);
    // No answer means the request failed, so the feed is left as it was and the card keeps its
    // former state.
    if (!answer) {
        showTopErrorSnackBar(this, texts.worldError());
        co_return;
    }
    // The answer is applied to the listing as it is now, not to the copy taken at the click, so
    // other changes that arrived during the wait are kept. A chat that has left the feed is not
    // put back, though the message still appears.
    if (const std::optional<DiscoverChat> current = listing(chat.chatId)) {
        feed_->add(ReplaceInFeed{current->withRsvp(answer->going, answer->sessionRsvps)});
    }
    // The wording follows the service's answer, not what was asked for.
    showTopSuccessSnackBar(this, answer->going ? texts.sessionRsvpDone() : texts.sessionRsvpUndone());
}

QCoro::Task<void> WorldCardsPage::openChat(QString chatId) {
    // Without an opener in the services, a click on Open or on a thread does nothing.
    if (services_.openChat) {
        co_await services_.openChat(this, chatId);
    }
}

void WorldCardsPage::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F5 ||
        (event->key() == Qt::Key_R && event->modifiers() & Qt::ControlModifier)) {
        // Passes the filter now in force, so a refresh reloads the same selection and does not
        // reset it.
        feed_->add(RefreshFeed{feed_->state().filter});
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace zt
