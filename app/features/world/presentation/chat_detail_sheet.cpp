/*
 * Shows a preview of a discoverable chat in a bottom sheet, with a scrolling body above a fixed
 * row of actions. The body is first drawn from the request that opened the sheet; load() then
 * fetches the story, the full description and the characters, and rebuild() replaces the whole
 * body whenever the state or a feature switch changes. The action row is built once, from the
 * request alone. Loads are numbered, so a late answer can't overwrite a newer one, and the
 * closing_ flag keeps the sheet from closing twice.
 */
#include "features/world/presentation/chat_detail_sheet.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/analytics/analytics.h"
#include "core/content_filter/content_filter_service.h"
#include "core/navigation/overlays.h"
#include "core/navigation/route.h"
#include "core/services/chat_service.h"
#include "core/services/media_service.h"
#include "core/theme/theme_scope.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "features/character/data/services/character_service.h"
#include "features/chat/domain/feature_switches.h"
#include "features/chat/presentation/settings/open_thread.h"
#include "features/world/domain/world_values.h"
#include "features/world/presentation/boost_sheet.h"
#include "features/world/presentation/discover_chat_card.h"
#include "features/world/presentation/listing_refusal_dialog.h"
#include "features/world/presentation/world_chat_about.h"
#include "features/world/presentation/world_sheet_parts.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// The text under `key`, trimmed; "" when absent or null; a value of another kind fails the load.
QString trimmedText(const QJsonObject& chat, QLatin1StringView key) {
    const QJsonValue v = chat.value(key);
    if (v.isUndefined() || v.isNull()) {
        return {};
    }
    // load() catches this and shows its error row. A number under "background", for example, fails
    // the whole load, while null just means there is no story.
    if (!v.isString()) {
        throw std::runtime_error("chat field is not a text");
    }
    return v.toString().trimmed();
}

// The folded or unfolded threads line of the chat, as the cards paint it, folding over its 220 ms.
class ThreadsLineView : public QWidget {
public:
    // The view holds no fold state of its own. rebuild() throws views away, while the line belongs
    // to the sheet and lives on, so a new view picks up the fold where the old one left it.
    ThreadsLineView(WorldThreadsLine* line, std::function<void(QString)> openThread, QWidget* parent)
        : QWidget(parent),
          line_(line),
          openThread_(std::move(openThread)),
          clock_(async::defaultClock()),
          ticker_(clock_.createTimer([this] { tick(); })) {
        setObjectName(u"world-detail-threads"_s);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(line_, &WorldThreadsLine::changed, this, [this] { tick(); });
        // No width is known before the first layout, so 320 serves as a first guess. resizeEvent()
        // replaces it with the height for the real width.
        setFixedHeight(heightFor(320));
    }

protected:
    void resizeEvent(QResizeEvent*) override { setFixedHeight(heightFor(width())); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        WorldThreadsLine::paint(p, rect(), snapshot(), zt(this), clock_.monotonicMs());
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The hit test works on the same kind of snapshot that paintEvent() draws, so a press
        // lands on what is shown. A hit on a thread is tried before the header, which folds or
        // unfolds the line.
        const WorldThreadsLine::Hit hit = WorldThreadsLine::hitTest(snapshot(), width(), event->position());
        if (hit.openChatId && openThread_) {
            openThread_(*hit.openChatId);
        } else if (hit.header) {
            line_->toggle(clock_.monotonicMs());
        }
    }

private:
    WorldThreadsLine::Snapshot snapshot() const { return line_->snapshot(AppLocalizations::of(this)); }
    int heightFor(int width) const {
        // Rounded up so that the last part of a pixel isn't cut off: a height of 41.2 gives 42.
        return int(std::ceil(WorldThreadsLine::shownHeight(snapshot(), width, clock_.monotonicMs())));
    }
    // Runs on each change of the line and on each timer beat. Height and picture are brought up to
    // date before the check for movement, so the resting state is applied too before the timer
    // stops. At 16 ms a beat, a fold of 220 ms takes about 14 of them.
    void tick() {
        setFixedHeight(heightFor(width()));
        update();
        if (!WorldThreadsLine::moving(snapshot(), clock_.monotonicMs())) {
            // The timer runs only while something moves. A timer already active is left alone
            // below, since starting it again would put off its next beat.
            ticker_->cancel();
        } else if (!ticker_->isActive()) {
            ticker_->startRepeating(16);
        }
    }

    // Not owned: the sheet is its parent.
    WorldThreadsLine* line_;
    std::function<void(QString)> openThread_;
    async::Clock& clock_;
    std::unique_ptr<async::Timer> ticker_;
};

}  // namespace

// The clock is left unset here, and rebuild() then uses the default one. The code below checks the
// chat, character and filter services for null before using them.
ChatDetailServices ChatDetailServices::fromLocator() {
    ChatDetailServices services;
    services.chats = locator::find<ChatService>();
    services.characters = locator::find<CharacterService>();
    services.filter = locator::find<ContentFilterService>();
    services.media = locator::find<MediaService>();
    services.threads = WorldThreadsLine::fromLocator();
    services.openThread = [](QWidget* context, QString chatId) {
        async::detach(zt::openThread(context, std::move(chatId)), u"ChatDetail"_s);
    };
    return services;
}

// The order of the checks decides when several hold. A join in progress beats everything, so a
// second press isn't possible; after that come opening, a pending request and a full chat. A full
// chat with a pending request thus still offers to cancel it, and one that can be opened shows
// Open.
ChatDetailSheet::JoinAction ChatDetailSheet::joinActionOf(const ChatDetailRequest& request) {
    if (request.onOpen && !request.joining) {
        return JoinAction::open;
    }
    if (request.joining) {
        return JoinAction::busy;
    }
    if (request.requested) {
        return JoinAction::cancelRequest;
    }
    if (request.chat.isFull) {
        return JoinAction::full;
    }
    return JoinAction::requestToJoin;
}

ChatDetailSheet::ChatDetailSheet(ChatDetailRequest request, ChatDetailServices services, QWidget* parent)
    : QWidget(parent), request_(std::move(request)), services_(std::move(services)) {
    setObjectName(u"chat-detail-sheet"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(u"world-detail-scroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes ownership of the holder in setWidget(). Its layout, body_, stays for
    // the life of the sheet, and rebuild() swaps the one content widget inside it.
    auto* holder = new QWidget;
    body_ = new QVBoxLayout(holder);
    body_->setContentsMargins(16, 0, 16, 16);
    body_->setSpacing(0);
    scroll->setWidget(holder);
    scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    column->addWidget(worldDivider(this));
    auto* bar = new QWidget(this);
    bar->setObjectName(u"world-detail-actions"_s);
    actions_ = new QVBoxLayout(bar);
    actions_->setContentsMargins(16, 10, 16, 6);
    column->addWidget(bar);
    // Made before the first rebuild(), which reads it, and parented to the sheet so that the fold
    // survives later rebuilds. With no threads it stays null and the body leaves the line out.
    if (request_.chat.threadCount > 0) {
        threads_ =
            new WorldThreadsLine(request_.chat.chatId, request_.chat.threadCount, services_.threads, this);
    }
    // Only the body depends on the two switches, so the action row isn't rebuilt with it.
    connect(&ThreadsSwitch::on(), &FeatureSwitch::valueChanged, this, [this] { rebuild(); });
    connect(&SessionsSwitch::on(), &FeatureSwitch::valueChanged, this, [this] { rebuild(); });
    rebuild();
    rebuildActions();
    Analytics::worldChatPreviewed();
    async::detach(load(), u"ChatDetail"_s);
}

ChatDetailSheet::~ChatDetailSheet() = default;

QCoro::Task<void> ChatDetailSheet::show(QWidget* context, ChatDetailRequest request) {
    co_await show(context, std::move(request), ChatDetailServices::fromLocator());
}

QCoro::Task<void> ChatDetailSheet::show(QWidget* context, ChatDetailRequest request,
                                        ChatDetailServices services) {
    // The context may be gone by the time the sheet is built. The guarded pointer then gives null
    // instead of a dangling parent.
    QPointer<QWidget> parent(context);
    async::SharedResult<QVariant> shown = showAppBottomSheet(
        context,
        [request = std::move(request), services = std::move(services), parent]() mutable {
            return new ChatDetailSheet(std::move(request), std::move(services), parent.data());
        },
        sheetOptions(), u"chat-detail-sheet"_s);
    // Finishes when the sheet has closed. The value it closed with is dropped, as callers learn of
    // the outcome through the request's callbacks.
    co_await shown;
}

BottomSheetOptions ChatDetailSheet::sheetOptions() {
    BottomSheetOptions options;
    options.scrollControlled = true;
    // Opens at 0.7 of the window and is dragged by its handle between 0.45 and 0.92.
    options.heightFactor = 0.7;
    options.showDragHandle = true;
    options.minHeightFactor = 0.45;
    options.maxHeightFactor = 0.92;
    options.handle = SheetHandleLook{40, 10, 10, 0.4};
    return options;
}

QString ChatDetailSheet::filtered(const QString& text) const {
    // Without a filter service the text is shown as it came. The chat's mature flag goes along
    // because the filter takes it into account.
    return services_.filter ? services_.filter->filterForWorld(text, request_.chat.mature) : text;
}

QString ChatDetailSheet::shownDescription() const {
    // The fetched description wins when it has text. Before the load ends, after a failed one or
    // when the fetched text is empty, the description from the request is shown instead.
    return filtered(description_.isEmpty() ? request_.chat.description : description_);
}

void ChatDetailSheet::retry() {
    async::detach(load(), u"ChatDetail"_s);
}

// Fetches in two stages with different weight: without the chat itself the load has failed, while
// trouble with the characters only leaves their strip out. Results are kept in locals and copied
// to the members at the end, after the last wait.
QCoro::Task<void> ChatDetailSheet::load() {
    QPointer<ChatDetailSheet> self(this);
    // Each load takes the next number. If load 1 is still waiting when Retry starts load 2, the
    // answer to load 1 finds 2 in the counter and is dropped.
    const int generation = ++*generation_;
    loading_ = true;
    failed_ = false;
    rebuild();
    // Copied before the first wait, because the sheet, and its members with it, may be destroyed
    // while the load is suspended.
    const QString chatId = request_.chat.chatId;
    ChatService* chats = services_.chats;
    CharacterService* characterService = services_.characters;
    QJsonObject chat;
    QString story;
    QString description;
    bool ok = false;
    try {
        if (!chats) {
            throw std::runtime_error("no chat service");
        }
        QCoro::Task<QJsonObject> fetched = chats->getChat(chatId);
        chat = co_await std::move(fetched);
        story = trimmedText(chat, "background"_L1);
        description = trimmedText(chat, "description"_L1);
        ok = true;
    } catch (...) {
    }
    // self is tested first: the counter is reached through the sheet and must not be read once the
    // sheet is gone. This check is needed again after the later waits.
    if (!self || generation != *generation_) {
        co_return;
    }
    if (!ok) {
        loading_ = false;
        failed_ = true;
        rebuild();
        // Emitted after a failure as well as a success, so it means that the load has settled. A
        // load that was overtaken emits nothing.
        Q_EMIT loaded();
        co_return;
    }
    QList<WorldCharacter> characters;
    try {
        QCoro::Task<QList<ChatCharacter>> listed = chats->getChatCharacters(chatId);
        const QList<ChatCharacter> inChat = co_await std::move(listed);
        if (!self) {
            co_return;
        }
        if (!inChat.isEmpty() && characterService) {
            QStringList ids;
            for (const ChatCharacter& c : inChat) {
                ids.append(c.characterId);
            }
            QCoro::Task<QMap<QString, QJsonObject>> lookedUp = characterService->getCharactersByIds(ids);
            const QMap<QString, QJsonObject> found = co_await std::move(lookedUp);
            // Members by user id, so that each character's owner can be found without walking the
            // list again.
            QHash<QString, ChatParticipant> members;
            const QJsonValue people = chat.value("participants"_L1);
            if (people.isArray()) {
                for (const QJsonValue& v : people.toArray()) {
                    try {
                        const ChatParticipant p = ChatParticipant::fromJson(v.toObject());
                        members.insert(p.userId, p);
                    } catch (...) {
                        // A member that does not read is left out.
                    }
                }
            }
            // Walks the chat's own list rather than the lookup result, which keeps the chat's
            // order. A character that wasn't found is skipped; one whose owner isn't among the
            // members is kept, without an owner.
            for (const ChatCharacter& c : inChat) {
                const auto it = found.find(c.characterId);
                if (it == found.end()) {
                    continue;
                }
                std::optional<ChatParticipant> owner;
                if (members.contains(c.ownerId)) {
                    owner = members.value(c.ownerId);
                }
                characters.append(WorldCharacter(*it, c.isAi, owner));
            }
        }
    } catch (...) {
        // An error halfway through would leave some of the characters in the list. It is emptied
        // so that the strip shows all that were found or isn't there.
        characters.clear();
    }
    if (!self || generation != *generation_) {
        co_return;
    }
    // Set together and with no wait in between, so the body can't show the story of one load
    // beside the characters of another.
    story_ = story;
    description_ = description;
    characters_ = characters;
    loading_ = false;
    rebuild();
    Q_EMIT loaded();
}

void ChatDetailSheet::rebuild() {
    // Deletion is put off because rebuild() can run inside a click on a button of the old content:
    // Retry calls load(), which rebuilds before its first wait. Hiding it keeps the old body from
    // showing until it is deleted.
    if (content_) {
        body_->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    // Parented at once: the parts read the theme and the catalogue from their parents.
    content_ = new QWidget(body_->parentWidget());
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QWidget* c = content_;
    const AppLocalizations& texts = AppLocalizations::of(this);
    const ZtTokens& tokens = zt(this);
    const DiscoverChat& chat = request_.chat;
    // Read once per rebuild, so the boost row and the session line are judged by the same moment.
    const QDateTime now = (services_.clock ? *services_.clock : async::defaultClock()).now();

    QWidget* picture = worldPicture(chat.thumbnail, 0, 180, tokens.borderRadius(12), c);
    picture->setObjectName(u"world-detail-picture"_s);
    column->addWidget(picture);
    column->addSpacing(12);

    auto* titleRow = new QHBoxLayout;
    QLabel* title = worldLabel(filtered(chat.title), 22, QFont::Bold, tokens.colors.ink, c);
    title->setObjectName(u"world-detail-title"_s);
    titleRow->addWidget(title, 1);
    if (chat.mature) {
        titleRow->addSpacing(8);
        titleRow->addWidget(new MatureBadge(c), 0, Qt::AlignVCenter);
    }
    column->addLayout(titleRow);

    if (chat.isBoostedAt(now)) {
        column->addSpacing(6);
        auto* boostRow = new QHBoxLayout;
        boostRow->addWidget(new BoostBadge(false, c));
        boostRow->addSpacing(8);
        boostRow->addWidget(followMadeText(worldLabel(texts.worldBoostedCardNote(), 12, QFont::Medium,
                                                      tokens.colors.inkMuted, c),
                                           &AppLocalizations::worldBoostedCardNote),
                            1);
        column->addLayout(boostRow);
    }
    column->addSpacing(4);
    // The label starts empty and gets its text from the function. The name is captured by value
    // because the function is kept for later use, when the local reference to the chat no longer
    // exists.
    QLabel* owner = followText(worldLabel({}, 13, QFont::Medium, tokens.colors.inkMuted, c),
                               [name = chat.ownerUsername](const AppLocalizations& t) -> QString {
                                   return t.worldBy() + u" "_s + name;
                               });
    owner->setObjectName(u"world-detail-owner"_s);
    column->addWidget(owner);

    if (threads_ && ThreadsSwitch::on().value()) {
        column->addSpacing(4);
        // Capturing the sheet is sound because the view is one of its descendants and can't
        // outlive it.
        std::function<void(QString)> open = [this](QString id) {
            if (services_.openThread) {
                services_.openThread(this, std::move(id));
            }
        };
        column->addWidget(new ThreadsLineView(threads_, open, c));
    }
    // The tagline goes through censorAlways(), not filtered(), so the chat's mature flag has no
    // say in it. The emptiness check comes after the filter, so a tagline that ends up empty takes
    // no space either.
    const QString tagline =
        chat.tagline && !chat.tagline->isEmpty()
            ? (services_.filter ? services_.filter->censorAlways(*chat.tagline) : *chat.tagline)
            : QString();
    if (!tagline.isEmpty()) {
        column->addSpacing(6);
        QLabel* line = worldLabel(tagline, 14, QFont::Normal, tokens.colors.primary, c, 0, true);
        line->setObjectName(u"world-detail-tagline"_s);
        column->addWidget(line);
    }
    if (chat.sessionAt && SessionsSwitch::on().value()) {
        column->addSpacing(8);
        // The text and the live state come from the same function the discover card uses, so card
        // and sheet agree. sessionsOn can be fixed to true, as the switch was checked just above.
        DiscoverChatCard::Inputs in;
        in.now = now;
        in.sessionsOn = true;
        const auto made = DiscoverChatCard::make(chat, in, texts, nullptr);
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        const QColor ink = made->sessionLive ? tokens.colors.danger : tokens.colors.primary;
        row->addWidget(new GlyphIcon(Glyph::event, 16, ink, c));
        QLabel* when = worldLabel(made->sessionText, 13, QFont::DemiBold, ink, c, 1);
        when->setObjectName(u"world-detail-session"_s);
        row->addWidget(when, 1);
        column->addLayout(row);
    }
    column->addSpacing(8);
    // The seats are always there, the other two only when set: 3 active of 8 with no language or
    // genre gives just "3/8", without a trailing dot.
    QStringList facts{QString::number(chat.activeParticipantCount) + u"/"_s +
                      QString::number(chat.maxParticipants)};
    if (chat.language) {
        facts.append(languageLabel(*chat.language));
    }
    if (chat.genre) {
        facts.append(genreLabel(*chat.genre));
    }
    QLabel* factsLine = worldLabel(facts.join(u" \u00B7 "_s), 12, QFont::Normal, tokens.colors.inkMuted, c);
    factsLine->setObjectName(u"world-detail-facts"_s);
    column->addWidget(factsLine);

    // Placed before the loading check on purpose: the description from the request can be read
    // while the rest is still on its way, or after the load has failed.
    const QString description = shownDescription();
    if (!description.isEmpty()) {
        column->addSpacing(16);
        column->addWidget(
            followMadeText(worldSectionHeader(texts.worldAbout(), c), &AppLocalizations::worldAbout));
        column->addSpacing(4);
        column->addWidget(
            new WorldChatAbout(std::nullopt, u"world-about"_s, description, filtered(chat.title), c));
    }
    if (loading_) {
        column->addSpacing(20);
        auto* spinner = new ProgressSpinner(24, 2.5, tokens.colors.primary, c);
        spinner->setObjectName(u"world-detail-loading"_s);
        column->addWidget(spinner, 0, Qt::AlignHCenter);
    } else if (failed_) {
        column->addSpacing(16);
        auto* row = new QHBoxLayout;
        QLabel* error = followMadeText(
            worldLabel(texts.worldDetailLoadError(), 12, QFont::Normal, tokens.colors.danger, c),
            &AppLocalizations::worldDetailLoadError);
        error->setObjectName(u"world-detail-error"_s);
        row->addWidget(error, 1);
        QPushButton* again =
            followMadeText(worldButton(texts.retry(), WorldButton::text, c), &AppLocalizations::retry);
        again->setObjectName(u"world-detail-retry"_s);
        connect(again, &QPushButton::clicked, this, [this] { retry(); });
        row->addWidget(again);
        column->addLayout(row);
    } else {
        // Reached only after a successful load. Each section brings its own header and spacing, so
        // an empty story or list leaves no gap.
        if (!story_.isEmpty()) {
            column->addSpacing(16);
            column->addWidget(
                followMadeText(worldSectionHeader(texts.worldStory(), c), &AppLocalizations::worldStory));
            column->addSpacing(4);
            column->addWidget(followMadeText(new WorldChatAbout(texts.worldStory(), u"world-story"_s,
                                                                filtered(story_), filtered(chat.title), c),
                                             &AppLocalizations::worldStory));
        }
        if (!characters_.isEmpty()) {
            column->addSpacing(16);
            column->addWidget(followMadeText(worldSectionHeader(texts.mentionTabCharacters(), c),
                                             &AppLocalizations::mentionTabCharacters));
            column->addSpacing(8);
            column->addWidget(new WorldCharacterStrip(characters_, services_.media, c));
        }
    }
    // Takes up spare height, so a short body stays at the top instead of spreading out.
    column->addStretch(1);
    body_->addWidget(content_);
}

// The way out for Open, Cancel request and Block. A second press while the sheet is closing does
// nothing, so the operation runs once at most; with no operation set, the sheet just closes.
void ChatDetailSheet::closeThen(const std::function<void()>& then) {
    if (closing_) {
        return;
    }
    closing_ = true;
    // The sheet may go with the route: the operation is taken first.
    const std::function<void()> run = then;
    closeRoute(this);
    if (run) {
        run();
    }
}

// Fills actions_ by adding a row and removes nothing, so it is meant to be called once, as the
// constructor does.
void ChatDetailSheet::rebuildActions() {
    const AppLocalizations& texts = AppLocalizations::of(this);
    const ZtTokens& tokens = zt(this);
    QWidget* bar = actions_->parentWidget();
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    // Whatever takes the wide place in the row. The busy case sets it directly and leaves join_
    // null; the other cases set join_, and the block after the switch gives that button its name
    // and height.
    QWidget* main = nullptr;
    switch (joinActionOf(request_)) {
        case JoinAction::open:
            join_ = followMadeText(worldButton(texts.worldOpen(), WorldButton::filled, bar),
                                   &AppLocalizations::worldOpen);
            connect(join_, &QPushButton::clicked, this, [this] { closeThen(request_.onOpen); });
            break;
        case JoinAction::busy: {
            auto* box = new QWidget(bar);
            box->setObjectName(u"world-detail-joining"_s);
            box->setFixedHeight(44);
            auto* centre = new QHBoxLayout(box);
            centre->setContentsMargins(0, 0, 0, 0);
            centre->addWidget(new ProgressSpinner(20, 2, tokens.colors.primary, box), 0, Qt::AlignCenter);
            main = box;
            break;
        }
        case JoinAction::cancelRequest: {
            join_ = followMadeText(worldButton(texts.worldCancelRequest(), WorldButton::outlined, bar),
                                   &AppLocalizations::worldCancelRequest);
            setThemedStyleSheet(join_, [](const ZtTokens& t) {
                QColor border = t.colors.danger;
                border.setAlphaF(0.5);
                // The border is written with its alpha, as the plain name() used for the text
                // colour would drop it and draw the border at full strength.
                return u"QPushButton { color: %1; border: 1px solid %2; border-radius: 22px; }"_s.arg(
                    t.colors.danger.name(), border.name(QColor::HexArgb));
            });
            connect(join_, &QPushButton::clicked, this, [this] { closeThen(request_.onCancelRequest); });
            break;
        }
        case JoinAction::full:
            join_ = followMadeText(worldButton(texts.worldFull(), WorldButton::tonal, bar),
                                   &AppLocalizations::worldFull);
            join_->setEnabled(false);
            break;
        case JoinAction::requestToJoin:
            join_ = followMadeText(worldButton(texts.worldRequestToJoin(), WorldButton::filled, bar),
                                   &AppLocalizations::worldRequestToJoin);
            // Unlike closeThen(), this keeps the sheet open while the request runs. Only an answer
            // of true closes it; after false the sheet stays and the user can try again.
            connect(join_, &QPushButton::clicked, this, [this] {
                if (!request_.onRequestToJoin) {
                    return;
                }
                QPointer<ChatDetailSheet> self(this);
                // The sheet goes in as a parameter: the closure ends with this handler, the task does not.
                auto run = [](QPointer<ChatDetailSheet> self,
                              std::function<QCoro::Task<bool>()> ask) -> QCoro::Task<void> {
                    // ask is a parameter of the coroutine and so lives in its frame. The callback
                    // and what it captured stay alive until the answer is in, even if the sheet
                    // and its request are gone by then.
                    QCoro::Task<bool> asked = ask();
                    const bool finished = co_await std::move(asked);
                    // The sheet may have been destroyed during the wait, or be closing already
                    // through another button. Either way there is nothing left to close.
                    if (self && finished && !self->closing_) {
                        self->closing_ = true;
                        closeRoute(self);
                    }
                };
                async::detach(run(self, request_.onRequestToJoin), u"ChatDetail"_s);
            });
            break;
    }
    if (join_) {
        join_->setObjectName(u"world-detail-join"_s);
        join_->setFixedHeight(44);
        main = join_;
    }
    row->addWidget(main, 1);
    report_ = new QPushButton(bar);
    report_->setObjectName(u"world-detail-report"_s);
    setThemedIcon(report_, Glyph::flagOutline, &ThemeColors::ink, 22);
    followToolTip(report_, &AppLocalizations::worldReport);
    report_->setProperty("ztButton", u"text"_s);
    report_->setFixedSize(44, 44);
    // Reporting leaves the sheet open, while blocking closes it first through closeThen().
    connect(report_, &QPushButton::clicked, this, [this] {
        if (request_.onReport) {
            request_.onReport();
        }
    });
    row->addWidget(report_);
    // Without the right to block there is no button at all, and block_ isn't set.
    if (request_.canBlock) {
        block_ = new QPushButton(bar);
        block_->setObjectName(u"world-detail-block"_s);
        setThemedIcon(block_, Glyph::block, &ThemeColors::warning, 22);
        followToolTip(block_, &AppLocalizations::blockUser);
        block_->setProperty("ztButton", u"text"_s);
        block_->setFixedSize(44, 44);
        connect(block_, &QPushButton::clicked, this, [this] { closeThen(request_.onBlock); });
        row->addWidget(block_);
    }
    actions_->addLayout(row);
}

}  // namespace zt
