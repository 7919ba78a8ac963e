/*
 * Builds a chat's message list in a window of its own, fed by seeded messages and, when asked, by
 * looks handed out from the app's catalogue. The constructor makes the services, applies the looks
 * to the appearance service, reads the rows, and only then builds the view, which takes its owner,
 * title, messages and looks from those steps. The looks and the rows meet through the user id
 * alone: both sides write "member_0" to "member_47". A missing catalogue or empty seed does not
 * stop construction, so callers ask complete() before they measure.
 */
#include "bench/dressed_chat_support.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include "core/cosmetics/appearance_service.h"
#include "core/cosmetics/avatar_art.h"
#include "core/cosmetics/avatar_effect_registry.h"
#include "core/cosmetics/borders/border_registry.h"
#include "core/cosmetics/bubble_decorations.h"
#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/cosmetics/cosmetics_catalog.h"
#include "core/cosmetics/nameplate_art.h"
#include "core/models/websocket_response.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/widgets/dressed_views.h"
#include "features/chat/data/models/message_model.h"
#include "features/chat/presentation/bloc/messages_state.h"
#include "features/chat/presentation/motion/chat_motion.h"
#include "features/chat/presentation/widgets/list_mover.h"
#include "features/chat/presentation/widgets/message_list_view.h"
#include "features/chat/presentation/widgets/reading_place.h"
#include "l10n/localizations.h"
#include "libs/async/clock.h"
#include "libs/async/fake_clock.h"
#include "libs/prefs/preferences.h"
#include "testing/fake_service/seed.h"
#include "testing/fake_service/world.h"

namespace zt::bench {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kMembers = 48;
const QString kChat = u"chat_longroad"_s;
const QString kDemo = u"user_demo"_s;

// Keeps the catalogue's order, which dress() relies on: it picks by index, so reordering the
// catalogue changes who wears what.
QStringList idsOf(const CosmeticsCatalog& catalog, CosmeticKind kind) {
    QStringList ids;
    for (const CosmeticItem& item : catalog.ofKind(kind)) {
        ids.append(item.id);
    }
    return ids;
}

}  // namespace

// Reads the catalogue from the Qt resources. The parsed result is shared, so its items go into a
// new catalogue that the caller owns alone.
std::unique_ptr<CosmeticsCatalog> builtInCatalog() {
    QFile file(u":/"_s + CosmeticsCatalog::kPath);
    if (!file.open(QIODevice::ReadOnly)) {
        return nullptr;
    }
    const std::shared_ptr<CosmeticsCatalog> read =
        CosmeticsCatalog::fromJson(QJsonDocument::fromJson(file.readAll()).object(), {});
    return read ? std::make_unique<CosmeticsCatalog>(read->items()) : nullptr;
}

// Events keep being handled while this waits, which is what lets timers, paints and worker results
// through. A handler still running when the timer is due makes the call return late.
void spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The order of the fields matters: preferences takes its path from dir, and http and appearance
// are built from the fields above them. Destruction runs in reverse, so appearance goes before
// what it was given.
struct LongRoadChat::Services {
    async::FakeClock clock;
    testing::FakeIdTokenSource tokens;
    QTemporaryDir dir;
    prefs::Preferences preferences{dir.filePath(u"prefs.json"_s)};
    std::unique_ptr<CosmeticsCatalog> catalog;
    std::unique_ptr<HttpService> http;
    std::unique_ptr<AppearanceService> appearance;
};

LongRoadChat::LongRoadChat(QSize size, bool dressed) : services_(std::make_unique<Services>()), size_(size) {
    new LocalizationScope(u"en", &window);
    Services& s = *services_;
    s.catalog = builtInCatalog();
    s.http = std::make_unique<HttpService>(s.tokens, HttpService::UpgradeRequired{}, &s.clock);
    // The base URL is on the loopback interface, so no request made with it can leave the machine.
    // The looks arrive through apply() instead.
    s.appearance =
        std::make_unique<AppearanceService>([] {}, u"http://127.0.0.1:9"_s, *s.http, s.preferences, &s.clock);
    if (dressed && s.catalog) {
        dress();
    }
    // Has to come before the config below, which copies owner_ and title_, and before the state,
    // which takes messages.
    readRows();

    // The chat screen's own clock scope over the list, stepping from the window's frames.
    scope = new CosmeticClockScope(&window, 30, async::defaultClock());
    // Motion, scope and view run on the real clock. The services hold the fake one, which nothing
    // here advances.
    motion_ = std::make_unique<ChatMotion>(async::defaultClock());
    place_ = std::make_unique<ReadingPlace>();
    mover_ = std::make_unique<ListMover>(*place_);
    MessageListView::Config config;
    config.me = kDemo;
    config.chatOwnerId = owner_;
    config.chatId = kChat;
    config.chatTitle = title_;
    config.motion = motion_.get();
    config.place = place_.get();
    config.mover = mover_.get();
    config.looks = DressedLooks(s.appearance.get(), s.catalog.get());
    view = new MessageListView(config, async::defaultClock(), &window);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    MessagesState state;
    state.status = MessagesStatus::success;
    state.messages = messages;
    view->setState(state);
    window.resize(size_);
}

LongRoadChat::~LongRoadChat() {
    // The view was given raw pointers to motion_, place_, mover_ and the services, all of which
    // are destroyed before window, the first member. Left to window, the view would outlive them.
    // Deleting it here also takes it off window's list of children, so it is not deleted twice.
    delete view;
}

bool LongRoadChat::complete() const {
    return services_->catalog != nullptr && !messages.isEmpty();
}

void LongRoadChat::show() {
    window.resize(size_);
    window.show();
}

void LongRoadChat::dress() {
    const CosmeticsCatalog& catalog = *services_->catalog;
    const QStringList borders = idsOf(catalog, CosmeticKind::border);
    const QStringList effects = idsOf(catalog, CosmeticKind::avatarEffect);
    const QStringList bubbles = idsOf(catalog, CosmeticKind::bubble);
    const QStringList plates = idsOf(catalog, CosmeticKind::nameplate);
    // With one kind missing nobody is dressed, not even the demo account, and looks stays empty.
    if (borders.isEmpty() || effects.isEmpty() || bubbles.isEmpty() || plates.isEmpty()) {
        return;
    }
    // The demo account's look as the stand-in gives it.
    AppearanceUpdatedResponse demo;
    demo.userId = kDemo;
    demo.border = u"border.gold"_s;
    demo.hasBubble = true;
    demo.bubble = u"bubble.aqua"_s;
    demo.hasNameplate = true;
    demo.nameplate = u"nameplate.aurora"_s;
    services_->appearance->apply(demo);
    // Same key as the members' below: border, effect, bubble, nameplate, with "-" for no effect.
    looks.insert(u"border.gold|-|bubble.aqua|nameplate.aurora"_s);
    // The strides 5, 7 and 11 mix the kinds so that neighbours differ. Member 7 takes bubble 35
    // modulo the list's size. A stride visits a whole list only if it shares no factor with its
    // size: over 12 bubbles, 5 gives 0, 5, 10, 3, 8, 1 and so on through all twelve, so check this
    // when the catalogue grows.
    for (int i = 0; i < kMembers; ++i) {
        AppearanceUpdatedResponse look;
        look.userId = u"member_%1"_s.arg(i);
        look.border = borders[i % borders.size()];
        if (i % 3 != 2) {
            look.avatarEffect = effects[(i * 7) % effects.size()];
        }
        look.hasBubble = true;
        look.bubble = bubbles[(i * 5) % bubbles.size()];
        look.hasNameplate = true;
        look.nameplate = plates[(i * 11) % plates.size()];
        services_->appearance->apply(look);
        looks.insert(
            QStringList{*look.border, look.avatarEffect.value_or(u"-"_s), *look.bubble, *look.nameplate}.join(
                u'|'));
        // An id without art is passed over. Borders and effects share one set.
        if (auto art = cosmetics::borderArtFor(look.border); art && !art->drawsOnWorkers()) {
            stillAvatars.insert(*look.border);
        }
        if (auto art = cosmetics::avatarEffectArtFor(look.avatarEffect); art && !art->drawsOnWorkers()) {
            stillAvatars.insert(*look.avatarEffect);
        }
        if (auto art = cosmetics::bubbleArtFor(look.bubble); art && !art->drawsAhead()) {
            stillBubbles.insert(*look.bubble);
        }
        if (auto art = nameplateArtFor(look.nameplate); art && !art->drawsAhead()) {
            stillPlates.insert(*look.nameplate);
        }
    }
}

// The Long Road as the stand-in seeds it; the demo's lines stay its own, the other voices' lines go
// round the members.
void LongRoadChat::readRows() {
    const fake::SeedFixtures seed =
        fake::readSeed(fake::seedDirectory(), kDemo, QDateTime::currentSecsSinceEpoch());
    for (const QJsonValue& row : seed.chats) {
        if (row.toObject().value("chat_id"_L1).toString() == kChat) {
            owner_ = row.toObject().value("created_by"_L1).toString();
            title_ = row.toObject().value("title"_L1).toString();
        }
    }
    int n = 0;
    // A chat absent from the seed gives an empty array here, hence no messages and a false
    // complete().
    for (const QJsonValue& value : seed.messages.value(kChat).toArray()) {
        Message m = MessageModel::fromJson(value.toObject());
        if (m.userId != kDemo && m.messageType != MessageType::system) {
            // Only rewritten lines advance n, so the members take strict turns: the 49th such line
            // has n = 48 and goes back to member_0. The id must match the one dress() applies.
            m.userId = u"member_%1"_s.arg(n % kMembers);
            m.username = u"member%1"_s.arg(n % kMembers);
            ++n;
        }
        messages.append(m);
    }
}

}  // namespace zt::bench
