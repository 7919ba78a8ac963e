/*
 * Shows one chat's messages as a stack of five pages: a spinner, a failure text, an empty card, a
 * list for chats with only event lines, and the full message list. State comes in through follow()
 * and the setters. Each change that affects the rows goes to rebuild(), which picks the page, has
 * MessageListItems turn the state into painted rows and hands those to a model. Both lists are
 * reversed, so row 0 is at the bottom and older rows have higher indexes. Painting and scrolling
 * lead back to checkPaging(), which asks for older messages when the oldest rows come near.
 * Callbacks that may run later hold a QPointer to the view and do nothing once it is gone.
 */
#include "features/chat/presentation/widgets/message_list_view.h"

#include <qcoro/qcorotask.h>

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "core/app_lock/app_lock.h"
#include "core/utils/bool_notifier.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/painted_list_model.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/settled_blur.h"
#include "core/widgets/share_sheet.h"
#include "features/character/presentation/bloc/character_info_bloc.h"
#include "features/chat/data/services/translation_service.h"
#include "features/chat/domain/recent_reactions.h"
#include "features/chat/presentation/bloc/messages_bloc.h"
#include "features/chat/presentation/lines/chat_event_line.h"
#include "features/chat/presentation/motion/chat_motion.h"
#include "features/chat/presentation/motion/message_entrance.h"
#include "features/chat/presentation/motion/send_flight_layer.h"
#include "features/chat/presentation/translation/translating_bar.h"
#include "features/chat/presentation/widgets/empty_chat_card.h"
#include "features/chat/presentation/widgets/failed_message_sheet_view.h"
#include "features/chat/presentation/widgets/game_card_row.h"
#include "features/chat/presentation/widgets/list_mover.h"
#include "features/chat/presentation/widgets/live_roll_tracker.h"
#include "features/chat/presentation/widgets/message_list_entrances.h"
#include "features/chat/presentation/widgets/message_row_services.h"
#include "features/chat/presentation/widgets/reading_place.h"
#include "features/chat/presentation/widgets/row_backdrop.h"
#include "features/chat/presentation/widgets/row_pieces.h"
#include "features/chat/presentation/widgets/typing_footer.h"
#include "features/chat/roles/data/chat_roles_store.h"
#include "features/chat/roles/presentation/role_tag.h"
#include "features/friends/friends_services.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"

namespace zt {

namespace {

// How many rows before the oldest one the next page is asked for. With 100 items the ask comes
// once row 60 is visible if older messages are cached, and only at row 97 if they are not.
constexpr qsizetype kPagingReachCached = 40;
constexpr qsizetype kPagingReach = 3;

// The footer while no typing rows can be shown: 1 px.
class SpacerKind final : public PaintedRowDelegate {
public:
    std::shared_ptr<PaintedRowLayout> layout(const PaintedRow&, const RowLayoutContext&) const override {
        auto l = std::make_shared<PaintedRowLayout>();
        l->height = 1;
        return l;
    }
    void paint(QPainter&, const PaintedRow&, const PaintedRowLayout&, const RowPaintContext&) const override {
    }
    // Matches the height that layout() gives, so swapping the estimate for the real layout moves
    // nothing.
    double estimatedHeight(const PaintedRow&, int) const override { return 1; }
    bool selectable(const PaintedRow&) const override { return false; }
};

// The centred spinner above the oldest message while an older page loads.
class LoadingKind final : public PaintedRowDelegate {
public:
    // Shared by layout, paint and estimate, which have to agree or the arc would sit off centre in
    // its row.
    static constexpr double kHeight = 48;
    std::shared_ptr<PaintedRowLayout> layout(const PaintedRow&, const RowLayoutContext&) const override {
        auto l = std::make_shared<PaintedRowLayout>();
        l->height = kHeight;
        return l;
    }
    void paint(QPainter& p, const PaintedRow&, const PaintedRowLayout&,
               const RowPaintContext& c) const override {
        // A 20 px square in the middle of the row: at a width of 400 it spans 190 to 210 across
        // and 14 to 34 down.
        const QRectF box(c.width / 2.0 - 10, kHeight / 2 - 10, 20, 20);
        p.setPen(QPen(c.tokens->colors.primary, 2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // One turn per second. QPainter counts angles in sixteenths of a degree, so 250 ms into a
        // second gives 90 degrees, or 1440. The minus sign in drawArc makes it turn clockwise,
        // because Qt's positive angles run the other way.
        const int start = int((c.nowMs % 1000) * 360 / 1000) * 16;
        p.drawArc(box, -start, 270 * 16);
    }
    double estimatedHeight(const PaintedRow&, int) const override { return kHeight; }
    // The angle depends on the time of the frame alone, so the row counts as moving at every
    // moment.
    bool movingAt(const PaintedRow&, const PaintedRowLayout&, qint64) const override { return true; }
    bool selectable(const PaintedRow&) const override { return false; }
};

// The empty card above the lines of a chat that has only event lines: an embed that fills what the
// lines leave of the viewport.
struct CardRow final : PaintedRowData {};

// Paints nothing itself: the row only reserves space, and the card is a real widget made by make_
// and placed by bindEmbed. The height comes from a callback and not from the embed, so the row can
// be laid out before its widget exists.
class CardKind final : public PaintedRowDelegate {
public:
    using Make = std::function<EmptyChatCard*(QWidget* parent)>;
    CardKind(Make make, std::function<int()> cardHeight)
        : make_(std::move(make)), height_(std::move(cardHeight)) {}
    std::shared_ptr<PaintedRowLayout> layout(const PaintedRow&, const RowLayoutContext&) const override {
        auto l = std::make_shared<PaintedRowLayout>();
        // The 48 px leave 24 above and 24 below once bindEmbed centres the card: a 300 px card
        // gives a 348 px row and a top of 24.
        l->height = height_() + 48;
        return l;
    }
    void paint(QPainter&, const PaintedRow&, const PaintedRowLayout&, const RowPaintContext&) const override {
    }
    bool fillsRemaining(const PaintedRow&) const override { return true; }
    bool selectable(const PaintedRow&) const override { return false; }
    int embedKind(const PaintedRow&) const override { return 1; }
    QWidget* createEmbed(int, QWidget* parent) const override { return make_(parent); }
    QRectF bindEmbed(QWidget* widget, const PaintedRow&, const PaintedRowLayout&,
                     double height) const override {
        // Centred in what the row fills; the list moves it with the row.
        const QSize size = widget->sizeHint();
        // Without a parent the card's own width stands in, which puts it at x = 0. The lower bound
        // of 0 on y keeps a card that is taller than its row from starting above it, so its title
        // stays in reach.
        const QWidget* host = widget->parentWidget();
        const double width = host ? host->width() : size.width();
        return QRectF((width - size.width()) / 2.0, std::max(0.0, (height - size.height()) / 2.0),
                      size.width(), size.height());
    }

private:
    Make make_;
    std::function<int()> height_;
};

}  // namespace

// Builds all five pages up front and shows the spinner until a state arrives. The order matters in
// two places: the pages must be added in the order of Page's values, because showPage() uses the
// value as the index, and config_.rowSources must be complete before the row kinds are made from
// it.
MessageListView::MessageListView(Config config, async::Clock& clock, QWidget* parent)
    : QWidget(parent),
      config_(std::move(config)),
      clock_(clock),
      rolls_(std::make_unique<LiveRollTracker>(&clock_)) {
    setObjectName(QStringLiteral("message-list"));
    const AppLocalizations& l10n = AppLocalizations::of(this);
    items_ = std::make_unique<MessageListItems>(config_.motion, *rolls_, l10n, l10n.unknownUser());
    backdrop_ = new BackdropGroup(this);
    // Runs when the hold timer fires and looks up the row under holdAt_ at that moment, since the
    // list may have moved after the press. Rows that are not messages, rows without a layout and
    // points beside the bubble open nothing.
    hold_ = clock_.createTimer([this] {
        // Held still on a bubble: its options, with the bubble the hold menu lifts.
        const qsizetype index = list_->indexAt(holdAt_);
        if (index < 0 || index >= model_->size() || model_->at(index).kind != MessageListKinds::message)
            return;
        const PaintedRowLayout* layout = list_->layoutOf(index);
        const QRectF box = list_->rowRect(index);
        if (!layout || !config_.onOptions)
            return;
        // The layout knows the bubble in the row's own coordinates, while holdAt_ and onOptions
        // work in the list's. For a row at y = 400, a bubble at y = 6 becomes 406.
        const QRectF bubble = MessageRowKind::bubbleRect(*layout).translated(box.topLeft());
        if (!bubble.contains(holdAt_))
            return;
        // Set before onOptions runs, so whatever the callback sets off already sees the press as a
        // hold.
        held_ = true;
        config_.onOptions(dataAs<MessageRow>(model_->at(index)).message, bubble);
    });
    // Second half of the divider's fade, which rebuild() starts: the leaving key is cleared first,
    // so the rebuild that follows makes the row without its divider.
    unreadFade_ = clock_.createTimer([this] {
        items_->clearUnreadLeaving();
        if (hasState_)
            rebuild();
    });

    pages_ = new QStackedLayout(this);
    pages_->setContentsMargins(0, 0, 0, 0);

    auto* loading = new QWidget(this);
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(new ProgressSpinner(28, 3, std::nullopt, loading), 0, Qt::AlignCenter);
    pages_->addWidget(loading);

    auto* failure = new QWidget(this);
    auto* failureLayout = new QVBoxLayout(failure);
    failureLayout->addStretch();
    failureLayout->addWidget(new GlyphIcon(Glyph::wifiOff, 40, std::nullopt, failure), 0, Qt::AlignHCenter);
    failure_ = new QLabel(failure);
    failure_->setObjectName(QStringLiteral("message-list-failure"));
    failure_->setAlignment(Qt::AlignCenter);
    failure_->setWordWrap(true);
    failureLayout->addWidget(failure_);
    failureLayout->addStretch();
    pages_->addWidget(failure);

    // A scroll area, so that a card taller than the view can still be read to its end. With the
    // resizable holder and a stretch on either side, a shorter card sits in the middle.
    emptyArea_ = new QScrollArea(this);
    emptyArea_->setFrameShape(QFrame::NoFrame);
    emptyArea_->setWidgetResizable(true);
    emptyArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* emptyHolder = new QWidget(emptyArea_);
    auto* emptyLayout = new QVBoxLayout(emptyHolder);
    emptyCard_ = makeCard(emptyHolder);
    emptyLayout->addStretch();
    emptyLayout->addWidget(emptyCard_, 0, Qt::AlignCenter);
    emptyLayout->addStretch();
    emptyArea_->setWidget(emptyHolder);
    pages_->addWidget(emptyArea_);

    // Chats with only event lines get a list and model of their own, so their card row never
    // enters the main list, whose row 0 is the footer and whose indexes paging counts.
    linesModel_ = new PaintedListModel(this);
    linesList_ = new PaintedList(clock_, this);
    linesList_->setObjectName(QStringLiteral("message-list-lines"));
    linesList_->setReversed(true);
    linesBackdrop_ = new RowBackdrop(linesList_->viewport(), MetadataPill::kBlurSigma);
    linesList_->setDelegate(MessageListKinds::line, std::make_shared<ChatEventLineKind>(linesBackdrop_));
    // The delegate's callbacks go through this pointer: after the view is gone they give no card
    // and a height of 0. The height is read from emptyCard_, which is made above and keeps its
    // size hint even while its page is hidden.
    QPointer<MessageListView> self(this);
    linesList_->setDelegate(
        MessageListKinds::card,
        std::make_shared<CardKind>([self](QWidget* p) { return self ? self->makeCard(p) : nullptr; },
                                   [self] { return self ? self->emptyCard_->sizeHint().height() : 0; }));
    linesList_->setModel(linesModel_);
    pages_->addWidget(linesList_);

    model_ = new PaintedListModel(this);
    list_ = new PaintedList(clock_, this);
    list_->setObjectName(QStringLiteral("message-list-rows"));
    list_->setReversed(true);
    // This replaces rowSources as a whole, so it has to come before backdrop, dressed and
    // dressedTicker are filled in below; done later, it would wipe them out.
    if (config_.rowServices) {
        config_.rowServices->setClock(&clock_);
        config_.rowSources = config_.rowServices->sources();
    }
    // One blurred backdrop per list: every meta pill and event-line capsule draws its slice of it.
    rowsBackdrop_ = new RowBackdrop(list_->viewport(), MetadataPill::kBlurSigma);
    config_.rowSources.backdrop = rowsBackdrop_;
    // What avatars and bubbles wear, drawn on the clock of the screen's cosmetic scope while a row
    // on screen wears something.
    dressed_ = new DressedRows(config_.looks.value_or(DressedLooks::fromLocator()), this);
    // A bubble's first still is made on the bake worker: once it is back, where that row's bubble
    // draws its worn art on screen is painted again (the paint lays the still); the avatar beside it
    // is left as it was. Until then the bubble shows its words on its plain fill.
    dressed_->bubbles().bakeFirstStills([self = QPointer<MessageListView>(this)](const QString& rowKey) {
        // Only rows on screen are searched. With no visible range there is nothing to repaint, and
        // the search ends at the first message row whose motionKey matches.
        const auto shown = self ? self->list_->visibleRange() : std::nullopt;
        if (!shown)
            return;
        for (qsizetype i = shown->first; i <= shown->second; ++i) {
            const PaintedRow& row = self->model_->at(i);
            if (row.kind == MessageListKinds::message && dataAs<MessageRow>(row).motionKey == rowKey) {
                self->repaintWornArtAt(i, std::nullopt, true);
                return;
            }
        }
    });
    // So are the first still pictures of the avatars' borders and effects: once one is back, the
    // avatars on screen wearing that border and effect are painted again (what it brought changes no
    // bubble, nor any other avatar). Until then those avatars show plain.
    dressed_->bakeFirstAvatarStills([self = QPointer<MessageListView>(this)](
                                        const std::optional<QString>& borderId,
                                        const std::optional<QString>& effectId) {
        if (self)
            self->repaintWornAvatars(borderId, effectId);
    });
    wornClock_ = new DressedRowTicker(list_);
    // A step moves the worn art alone: its pieces on screen are painted again, nothing else.
    wornClock_->setRepaint([this] { repaintWornArt(); });
    config_.rowSources.dressed = dressed_;
    config_.rowSources.dressedTicker = wornClock_;
    // Kept as a member besides being the list's delegate, because the entrance wrapper below may
    // take its place in the list while a language change still has to call setTexts on this
    // object.
    rowKind_ = std::make_shared<MessageRowKind>(MessageRowTexts::of(l10n), std::function<QDateTime()>{},
                                                config_.rowSources);
    std::shared_ptr<const PaintedRowDelegate> messageKind = rowKind_;
    std::shared_ptr<const PaintedRowDelegate> lineKind =
        std::make_shared<ChatEventLineKind>(config_.rowSources.backdrop);
    if (config_.gameCards) {
        config_.gameCards->attach(list_->viewport());
    }
    std::shared_ptr<const PaintedRowDelegate> gameKind =
        std::make_shared<GameCardKind>(config_.gameCards, config_.rowSources.backdrop);
    // All three kinds share one EntranceRows. Without motion they go to the list unwrapped, no
    // flight layer is made and the footer is a plain spacer.
    if (config_.motion) {
        // Every item plays its entrance; a just-sent bubble flies above the list and the composer.
        auto entrances = std::make_shared<EntranceRows>(*config_.motion);
        messageKind = enteringKind(messageKind, entrances, *config_.motion, true);
        lineKind = enteringKind(lineKind, entrances, *config_.motion, false);
        gameKind = enteringKind(gameKind, entrances, *config_.motion, false);
        // The layer is parented to flightBody if one is given, so a flight can pass beyond this
        // widget's edges; otherwise it stays within the list view.
        flights_ = new SendFlightLayer(*config_.motion, config_.flightBody ? config_.flightBody : this);
    }
    list_->setDelegate(MessageListKinds::message, messageKind);
    list_->setDelegate(MessageListKinds::line, lineKind);
    list_->setDelegate(MessageListKinds::game, gameKind);
    list_->setDelegate(MessageListKinds::loading, std::make_shared<LoadingKind>());
    // The rows' words (day dividers, event lines, labels on bubbles) in each new language; the reader's
    // place stays.
    followLanguageChanges(
        this,
        [this] {
            // Both holders of texts are switched first. Only then are the old layouts given up and
            // the rows built again, or the new layouts would be made from the old words. Before
            // the first state, rebuild() does nothing.
            const AppLocalizations& now = AppLocalizations::of(this);
            items_->setTexts(now, now.unknownUser());
            rowKind_->setTexts(MessageRowTexts::of(now));
            list_->bumpLayoutGeneration();
            rebuild();
        },
        "rows");
    if (config_.motion) {
        // Who a typing row shows: the chat's participants and characters, and the shared character cache.
        QPointer<MessageListView> self(this);
        QPointer<CharacterInfoBloc> info(config_.characterInfo);
        // Called for each typing row and reads state_ and characters_ at that moment, so it works
        // from the current participants. The participant lookup captures its own copy of the map
        // and does not depend on the view afterwards.
        TypistResolver typist = [self, info](const TypingPresence& presence, const ZtTokens& tokens) {
            TypistSources sources;
            if (self) {
                sources.participant = [people = self->state_.participants](
                                          const QString& id) -> std::optional<ChatParticipant> {
                    const auto it = people.constFind(id);
                    return it == people.cend() ? std::nullopt : std::optional<ChatParticipant>(*it);
                };
                sources.characters = self->characters_.characters;
            }
            // Looks in the shared cache and gives nothing for a character that is not there yet.
            // The stateChanged connection below then lays the rows out again when the cache
            // changes, which is how the name appears later.
            sources.character = [self, info](const QString& id) -> std::optional<TypistCharacter> {
                const std::optional<Character> c = info ? info->getCachedOrLoad(id) : std::nullopt;
                if (!c)
                    return std::nullopt;
                QImage picture;
                const MessageRowSources* rows = self ? &self->config_.rowSources : nullptr;
                // Each step may come up empty: no picture sources, no image id, no url, or no
                // picture at hand. The typist then keeps a null image but still has its name.
                if (rows && rows->characterPicture && rows->avatarPicture && c->avatarImageId)
                    if (const std::optional<QString> url = rows->characterPicture(*c))
                        if (const QImage* at = rows->avatarPicture(*url, *c->avatarImageId))
                            picture = *at;
                return TypistCharacter{c->name, picture};
            };
            return chatTypist(presence, sources, tokens);
        };
        list_->setDelegate(MessageListKinds::footer,
                           std::make_shared<TypingFooterKind>(*config_.motion, typist));
        if (config_.characterInfo) {
            // A character that arrives in the cache gives its typing row a name.
            connect(config_.characterInfo, &CharacterInfoBloc::stateChanged, this,
                    [this] { list_->bumpLayoutGeneration(); });
        }
        // The motion object is captured by itself, so the footer callback needs nothing from the
        // view.
        ChatMotion* motion = config_.motion;
        // The same rows as last time keep the footer's data (and so its layout).
        auto last = std::make_shared<std::shared_ptr<const TypingFooterRow>>();
        // Gives back the earlier object when the presences are equal. The changed handler below
        // compares data pointers, so an equal but newly made object would replace the footer for
        // nothing.
        items_->setFooterData(
            [motion, last](const QSet<QString>& blocked) -> std::shared_ptr<const PaintedRowData> {
                auto now = TypingFooterRow::of(*motion, blocked);
                if (*last && (*last)->presences == now->presences)
                    return *last;
                *last = now;
                return now;
            });
        // Typing rows came, went or changed: only the footer row is new.
        connect(motion, &ChatMotion::changed, this, [this] {
            // Row 0 is the footer only in the full list, and an empty model has no row 0 to read.
            if (page_ != Page::list || model_->size() == 0)
                return;
            const PaintedRow footer = items_->footerRow(blocked_);
            if (footer.data != model_->at(0).data)
                model_->replace(0, footer);
        });
    } else {
        list_->setDelegate(MessageListKinds::footer, std::make_shared<SpacerKind>());
    }
    list_->setModel(model_);
    pages_->addWidget(list_);
    wireRows();
    // Both signals are needed: scrolling reports an offset, while a chat too short to scroll is
    // noticed only through its painted frames. The handler is cheap to repeat because pageAsked_
    // stops further asks.
    connect(list_, &PaintedList::framePainted, this, &MessageListView::checkPaging);
    connect(list_, &PaintedList::offsetChanged, this, &MessageListView::checkPaging);

    place_ = config_.place;
    mover_ = config_.mover;
    if (config_.place) {
        config_.place->attach(list_);
        const auto copyBottom = [this] {
            if (config_.motion && config_.place)
                config_.motion->setAtBottom(config_.place->atBottom());
        };
        // The signal reports only later changes, so the starting value is copied by hand.
        copyBottom();
        connect(config_.place, &ReadingPlace::atBottomChanged, this, copyBottom);
    }
    if (config_.mover) {
        config_.mover->attach(list_);
        connect(config_.mover, &ListMover::restarted, this, &MessageListView::onRestart);
    }
    if (config_.friends) {
        connect(config_.friends, &FriendsService::blockChanged, this, &MessageListView::loadBlocked);
        // The signal covers later blocks; this call fetches those that already exist.
        loadBlocked();
    }
    showPage(Page::loading);
}

// The place and the mover come from the config and can outlive this view. They are detached only
// if they still point at this list: if another view has attached its own list in the meantime,
// that link must stay.
MessageListView::~MessageListView() {
    for (const auto& c : followed_)
        disconnect(c);
    if (place_ && place_->list() == list_)
        place_->attach(nullptr);
    if (mover_ && mover_->list() == list_)
        mover_->attach(nullptr);
}

// Used for the empty page's card and for the embed above event lines, so both offer the same
// actions. Without a known reader nobody counts as the owner. Invitations go to the parent chat
// when there is one, as in shareLink().
EmptyChatCard* MessageListView::makeCard(QWidget* parent) {
    const bool isOwner = config_.me && *config_.me == config_.chatOwnerId;
    const QString target = config_.parentChatId.value_or(config_.chatId);
    EmptyChatCard::Options options;
    options.title = config_.emptyTitle;
    options.isOwner = isOwner;
    options.needsCharacter = needsCharacter();
    options.onAddCharacter = config_.onAddCharacter;
    // Copies the callback and the chat id instead of reaching into the view, so it keeps working
    // for a card that outlives it. Sharing needs the view itself and therefore checks self.
    options.onInviteFriends = [invite = config_.onInviteFriends, target] {
        if (invite)
            invite(target);
    };
    QPointer<MessageListView> self(this);
    options.onShareLink = [self] {
        if (self)
            self->shareInvite();
    };
    return new EmptyChatCard(std::move(options), parent);
}

// Connects the view to its state holders, and can be called again: the earlier connections are
// dropped first, or the old holder would go on feeding its state in. Handlers given in the config
// win over the defaults set here. The current states are applied at once, because the signals
// report only later changes.
void MessageListView::follow(MessagesBloc& messages, ChatCharactersBloc* characters) {
    for (const auto& c : followed_)
        disconnect(c);
    followed_.clear();
    QPointer<MessagesBloc> bloc(&messages);
    setLoadMore([bloc] {
        if (bloc)
            bloc->add(MessagesLoadMoreRequested{});
    });
    // A tap on a reaction chip toggles the reader's reaction; an added one becomes a recent one.
    if (!config_.onReact)
        reactTo_ = [bloc](const Message& m, const QString& key, bool add) {
            if (!bloc)
                return;
            bloc->add(MessageReactionRequested{m.chatId, m.messageId, key, add});
            // Only an added reaction counts as used; taking one back leaves the recent ones as
            // they are.
            if (add)
                RecentReactions::shared().used(key);
        };
    // A failed line's badge opens its sheet: retry, or edit and delete.
    if (!config_.onFailedTap)
        failedTo_ = [this, bloc](const Message& m) {
            showFailedMessageOptions(this, m, bloc, config_.composer, config_.outbox);
        };
    // Rows entering the viewport mark the conversation read through the state holder.
    if (!config_.onDisplayed)
        displayedTo_ = [bloc](const Message& m) {
            if (bloc)
                bloc->markMessageDisplayed(m);
        };
    followed_.append(connect(&messages, &MessagesBloc::stateChanged, this, [this, bloc] {
        if (bloc)
            setState(bloc->state());
    }));
    setState(messages.state());
    if (characters) {
        QPointer<ChatCharactersBloc> chars(characters);
        followed_.append(connect(characters, &ChatCharactersBloc::stateChanged, this, [this, chars] {
            if (chars)
                setCharacters(chars->state());
        }));
        setCharacters(characters->state());
    }
}

// Takes in a new state, but rebuilds only when rebuildsFor finds a difference that matters to the
// rows. Otherwise state_ keeps its earlier values except olderCached, and pageAsked_ stays as it
// was, so such a state does not open the way for another page request.
void MessageListView::setState(const MessagesState& state) {
    if (hasState_ && !rebuildsFor(state_, state)) {
        // Read by paging and the empty card all the same.
        state_.olderCached = state.olderCached;
        return;
    }
    state_ = state;
    hasState_ = true;
    pageAsked_ = false;
    rebuild();
}

void MessageListView::setCharacters(const ChatCharactersState& characters) {
    // Compares whether both containers share the same data, not their contents: an equal container
    // built separately costs one rebuild. This must come before the assignment, after which the
    // two would share and no change would ever be seen.
    const bool rebuildRows = !characters_.characters.isSharedWith(characters.characters);
    characters_ = characters;
    // Done even when the rows stay, because the answer also depends on the status, which can
    // change while the characters do not.
    if (emptyCard_)
        emptyCard_->setNeedsCharacter(needsCharacter());
    if (rebuildRows && hasState_)
        rebuild();
}

// An unchanged value costs nothing. A value set before the first state is only stored, and the
// first rebuild picks it up. The next two setters follow the same pattern.
void MessageListView::setHighlightedMessageId(const std::optional<QString>& id) {
    if (highlighted_ == id)
        return;
    highlighted_ = id;
    if (hasState_)
        rebuild();
}

void MessageListView::setBlockedUserIds(const QSet<QString>& ids) {
    if (blocked_ == ids)
        return;
    blocked_ = ids;
    if (hasState_)
        rebuild();
}

void MessageListView::setAiFeaturesOn(bool on) {
    if (config_.aiFeaturesOn == on)
        return;
    config_.aiFeaturesOn = on;
    if (hasState_)
        rebuild();
}

// Either list may be the one on show, so both drop their blurred copy of the background.
void MessageListView::backgroundChanged() {
    rowsBackdrop_->invalidate();
    linesBackdrop_->invalidate();
}

// False until the characters have loaded successfully, so the card does not ask for a character
// that may turn out to be there already. It is also false when there is no handler to add one.
bool MessageListView::needsCharacter() const {
    return config_.onAddCharacter && characters_.status == ChatCharactersStatus::success &&
           !characters_.hasCharacterOf(config_.me);
}

QString MessageListView::failureText() const {
    return state_.errorMessage.value_or(AppLocalizations::of(this).failedToLoadMessages());
}

// The value of Page doubles as the index in the stack, so a new page needs the same position in
// both.
void MessageListView::showPage(Page page) {
    page_ = page;
    pages_->setCurrentIndex(int(page));
}

// Runs on each rebuild that gets as far as building rows, so a different slot is noticed then. The
// old slot is disconnected first, or its changes would still rebuild this list. A null slot is
// allowed and leaves the rows without role tags.
void MessageListView::followRoles() {
    ChatRolesSlot* slot = ChatRolesScope::slotOf(this);
    if (slot == rolesSlot_)
        return;
    if (rolesSlot_)
        disconnect(rolesSlot_, nullptr, this, nullptr);
    rolesSlot_ = slot;
    // New roles re-make only the rows whose sender's tag changed (the others are kept as they were).
    if (rolesSlot_)
        connect(rolesSlot_, &ChatRolesSlot::changed, this, &MessageListView::rebuild);
}

// Picks the page in a fixed order: spinner, failure, empty card, lines only, full list. The first
// case that fits returns, so the later ones can rely on there being a usable state and, after the
// empty check, at least one visible row.
void MessageListView::rebuild() {
    if (!hasState_)
        return;
    // The spinner is only for a chat with nothing to show; while messages are there, loading
    // leaves them on screen.
    if (state_.status == MessagesStatus::loading && state_.messages.isEmpty()) {
        showPage(Page::loading);
        return;
    }
    // Comes before any look at the messages, so a failure takes the place of rows already shown.
    if (state_.status == MessagesStatus::failure) {
        failure_->setText(failureText());
        showPage(Page::failure);
        return;
    }
    MessageListInputs in;
    followRoles();
    if (rolesSlot_ && rolesSlot_->value()) {
        // One copy per build: its lookups are made once for every row.
        auto roles = std::make_shared<const ChatRoles>(*rolesSlot_->value());
        in.roleOf = [roles](const QString& userId) { return ChatRoleTag::tagFor(*roles, userId); };
    }
    in.me = config_.me;
    if (config_.account)
        in.account = config_.account();
    in.chatOwnerId = config_.chatOwnerId;
    in.highlightedMessageId = highlighted_;
    in.showTypeLabels = config_.showTypeLabels;
    in.isDirect = config_.isDirect;
    in.blockedUserIds = blocked_;
    in.characters = characters_.characters;
    in.isSameDay = config_.isSameDay;
    in.aiFeaturesOn = config_.aiFeaturesOn;
    in.aiReplyPending = config_.aiReplyPending && config_.aiReplyPending->value();
    in.characterName = config_.rowSources.characterName;
    in.onReply = config_.onReply;
    in.onInfo = config_.onInfo;
    if (TranslationService* t = config_.translations) {
        const QPointer<TranslationService> service(t);
        // Holds the service weakly because these lookups may run after this function returns.
        // Messages that cannot be translated for this reader are left out before the service is
        // asked.
        in.translationOf = [service, me = config_.me](const Message& m) -> std::optional<MessageTranslation> {
            if (!service || !TranslationService::canTranslate(m, me))
                return std::nullopt;
            return service->of(m.messageId);
        };
        const AppLocalizations* texts = &AppLocalizations::of(this);
        // Where a shown translation came from; the row adds the spinner or the switch itself.
        in.translationFooter = [texts](const MessageTranslation& t) {
            if (t.status != TranslationStatus::translated || !t.source || t.showingOriginal)
                return QString();
            const QString language = translationLanguageName(*texts, *t.source);
            return language.isEmpty() ? QString() : texts->translatedFrom(language) + QStringLiteral(" · ");
        };
    }
    in.onJumpToMessage = config_.onJumpToMessage;
    in.onAiMore = config_.onAiMore;
    const MessageListItems::Built built = items_->build(state_, in);
    visibleCount_ = built.visible.size();
    // The isActive check lets the fade run out once. Without it each rebuild would start it over:
    // one at 200 ms would move the end from 300 to 500 ms.
    if (!items_->unreadLeavingKey().isEmpty() && !unreadFade_->isActive()) {
        // The divider that left fades out over 300 ms; then its row is built without it.
        unreadFade_->startSingleShot(MessageRowKind::kUnreadFadeMs);
    }
    if (built.visible.isEmpty()) {
        emptyCard_->setNeedsCharacter(needsCharacter());
        showPage(Page::empty);
        return;
    }
    if (built.linesOnly) {
        QList<PaintedRow> rows = built.lineRows;
        // Appended last, which in a reversed list puts the card at the top, above the oldest line.
        rows.append(
            PaintedRow{QStringLiteral("empty-card"), MessageListKinds::card, std::make_shared<CardRow>()});
        linesModel_->update(rows);
        showPage(Page::linesOnly);
        const qsizetype n = built.visible.size();
        // checkPaging() works only on the full list, so older messages are asked for here.
        // linesAskedAt_ allows one ask per number of visible rows: with 4 lines it asks once,
        // further rebuilds with 4 stay quiet, and a page that brings the count to 9 leads to the
        // next ask.
        if (!state_.hasReachedMax && state_.status == MessagesStatus::success && linesAskedAt_ != n) {
            linesAskedAt_ = n;
            QPointer<MessageListView> self(this);
            // Put off to the next turn of the event loop, so a state that loadMore_ brings at once
            // cannot start a second rebuild inside this one.
            QTimer::singleShot(0, this, [self] {
                if (self && self->loadMore_)
                    self->loadMore_();
            });
        }
        return;
    }
    // Set before the model changes, so a paging check caused by the new rows already measures
    // against the new count.
    itemCount_ = built.itemCount;
    model_->update(built.rows);
    showPage(Page::list);
    if (config_.place)
        config_.place->scheduleNote();
}

// Asks for an older page when the highest visible index comes within reach of the end. It runs on
// painted frames and on scrolling, so it returns early when another page is on show, an ask is
// open or nothing is visible.
void MessageListView::checkPaging() {
    if (page_ != Page::list || pageAsked_ || !loadMore_)
        return;
    const auto range = list_->visibleRange();
    if (!range)
        return;
    const qsizetype top = range->second;
    const qsizetype reach = state_.olderCached ? kPagingReachCached : kPagingReach;
    // The difference may go below zero: with 20 items and a reach of 40 it is -20, so a short chat
    // asks as soon as a row is visible.
    if (top >= itemCount_ - reach && state_.status != MessagesStatus::loadingMore && !state_.hasReachedMax) {
        // One ask per state: the loading state that answers it keeps it from asking twice.
        pageAsked_ = true;
        // Called after the flag is set, because a state that arrives during the call clears the
        // flag in setState(). Setting it afterwards would undo that and hold back the next page.
        loadMore_();
    }
}

void MessageListView::onRestart() {
    if (!config_.mover)
        return;
    // Keeps the mover's index within the rows: a wish for row 50 in a list of 20 lands on 19, and
    // an empty list gives 0.
    const qsizetype last = std::max<qsizetype>(0, itemCount_ - 1);
    list_->jumpTo(std::clamp<qsizetype>(config_.mover->initialIndex(), 0, last),
                  config_.mover->initialAlignment());
    QPointer<ListMover> mover(config_.mover);
    // The mover hears that it has started one event loop turn after the jump, and only if it still
    // exists by then.
    QTimer::singleShot(0, this, [mover] {
        if (mover)
            mover->started();
    });
}

void MessageListView::loadBlocked() {
    if (!config_.friends)
        return;
    // The lambda captures nothing and takes both pointers as parameters. Parameters are kept in
    // the coroutine's frame, while captures would belong to the lambda object, which is gone when
    // loadBlocked() returns and the coroutine may still be waiting.
    const auto load = [](QPointer<MessageListView> self,
                         QPointer<FriendsService> friends) -> QCoro::Task<void> {
        if (!friends)
            co_return;
        auto pending = friends->getBlockedUserIds();
        const QSet<QString> ids = co_await std::move(pending);
        // Checked after the wait, since the view may have been closed while the ids were on their
        // way.
        if (self)
            self->setBlockedUserIds(ids);
    };
    async::detach(load(QPointer<MessageListView>(this), QPointer<FriendsService>(config_.friends)),
                  QStringLiteral("MessageList"));
}

// Trims all slashes at the end of the base, so the path that follows starts with exactly one. A
// chat with a parent links to the parent, the same target that the card's invitations use.
QString MessageListView::shareLink() const {
    QString base = config_.webBase.toString();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/chats/") + config_.parentChatId.value_or(config_.chatId) +
           QStringLiteral("/join");
}

void MessageListView::shareInvite() {
    // The text is made before the task starts, so the task needs the view only as the owner of the
    // sheet and ends quietly if the view is gone by then.
    const QString text = AppLocalizations::of(this).shareChatMessage(config_.chatTitle, shareLink());
    QPointer<MessageListView> self(this);
    async::detach(AppLock::trip([self, text]() -> QCoro::Task<void> {
                      if (!self)
                          co_return;
                      auto shown = showShareSheet(self, text);
                      co_await shown;
                  }),
                  QStringLiteral("MessageList"));
}

}  // namespace zt
