// Every wire and cache reader of the app fed a corpus of real and broken answers: the stand-in's seed
// shapes (its "…_ago_min" fields turned into the times the service sends), each object as it is,
// with each field retyped or replaced by a hostile number, nested deep, and every text cut short for
// the byte readers. A reader may refuse anything, but only with an exception of its own (derived from
// std::exception); what this test is for is the sanitizer build (scripts/sanitize-check), where an
// overflow, a bad conversion or a stray read in any reader fails the run.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSet>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

#include "core/content_filter/content_filter_service.h"
#include "core/cosmetics/cosmetics_catalog.h"
#include "core/cosmetics/cosmetics_shop_service.h"
#include "core/models/websocket_response.h"
#include "core/notifications/notification_settings.h"
#include "core/purchases/slot_purchase.h"
#include "core/services/chat_service_types.h"
#include "core/services/credits_service.h"
#include "core/services/dice_theme_catalog.h"
#include "features/character/data/models/character_model.h"
#include "features/character/domain/character.h"
#include "features/chat/data/models/chat_character_model.h"
#include "features/chat/data/models/chat_model.h"
#include "features/chat/data/models/message_model.h"
#include "features/chat/data/models/message_page_reader.h"
#include "features/chat/domain/attachment.h"
#include "features/chat/domain/channels.h"
#include "features/chat/domain/chat_event.h"
#include "features/chat/domain/chat_folders.h"
#include "features/chat/domain/chat_participant.h"
#include "features/chat/domain/chat_records.h"
#include "features/chat/domain/direct_info.h"
#include "features/chat/domain/mention.h"
#include "features/chat/roles/domain/chat_roles.h"
#include "features/coin/domain/coin_flip.h"
#include "features/dice/domain/entities/dice_roll.h"
#include "features/dice/domain/entities/dice_theme_spec.h"
#include "features/friends/data/family_links.h"
#include "features/friends/data/friends_models.h"
#include "features/games/domain/farkle_game.h"
#include "features/world/domain/discover_chat.h"
#include "features/world/domain/world_values.h"

namespace zt {
namespace {

// ---- The corpus ----

constexpr qint64 kNow = 1'766'000'000;  // a fixed "now" in epoch seconds for the seed's ages

// The seed's "created_ago_min": 30 as the service's "created_at" (epoch seconds); "$demo" as an id.
QJsonValue asWire(const QJsonValue& value) {
    if (value.isString()) {
        return value.toString() == QStringLiteral("$demo") ? QJsonValue(QStringLiteral("user_demo")) : value;
    }
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue& v : value.toArray()) {
            out.append(asWire(v));
        }
        return out;
    }
    if (!value.isObject()) {
        return value;
    }
    QJsonObject out;
    const QJsonObject o = value.toObject();
    for (auto it = o.begin(); it != o.end(); ++it) {
        QString key = it.key();
        if (key.endsWith(QStringLiteral("_ago_min")) && it.value().isDouble()) {
            key.chop(8);
            if (key != QStringLiteral("since")) {
                key += QStringLiteral("_at");
            }
            out.insert(key, double(kNow) - it.value().toDouble() * 60);
            continue;
        }
        out.insert(key == QStringLiteral("$demo") ? QStringLiteral("user_demo") : key, asWire(it.value()));
    }
    return out;
}

void collectObjects(const QJsonValue& value, QList<QJsonObject>& into, QSet<QString>& shapes) {
    if (value.isArray()) {
        for (const QJsonValue& v : value.toArray()) {
            collectObjects(v, into, shapes);
        }
        return;
    }
    if (!value.isObject()) {
        return;
    }
    const QJsonObject o = value.toObject();
    // One object per set of keys: the variants below multiply each, and more of one shape adds
    // run time without reaching anything new.
    const QString shape = o.keys().join(QLatin1Char(','));
    if (!shapes.contains(shape)) {
        shapes.insert(shape);
        into.append(o);
    }
    for (const QJsonValue& v : o) {
        collectObjects(v, into, shapes);
    }
}

// Shapes of the service's answers that the seed does not hold as such (its routes build them).
const char* const kAnswers[] = {
    R"({"used":3,"limit":5,"pack_size":5,"pack_cost_credits":50,"price_step":10,"max":40,"packs_left":2})",
    R"({"limit":10,"added":5,"credits_spent":50,"new_balance":300})",
    R"({"max_participants":10,"max":50,"next":{"seats_added":5,"credits":20,"seat_credits":4},"costs":[20,25]})",
    R"({"shop":true,"offers":[{"id":"frame.gold","credits":40,"kind":"border","until":"9999-12-31T23:30:00-05:00",
        "added":"2025-01-01","owners":3}],"packs":[{"id":"pack.w","name":"W","items":["a","b"],"discount_percent":30,
        "owned":["a"],"credits_single":100,"credits":70,"credits_all":90,"until":"2030-01-01"}],"owned":["a"],"balance":5})",
    R"({"items":[{"id":"border.gold","kind":"border","name":"Gold","price":30}],"animated_picture_credits":15})",
    R"({"id":"p1","credits":100,"bonus":10,"price":"$1","title":"T","store_product_id":"x"})",
    R"({"creditsAdded":100,"bonusCredits":10,"newBalance":400,"transactionId":"t","isFirstPurchase":true})",
    R"({"amount":-5,"transaction_type":"ai_action","balance_after":340,"created_at":1766000000,"balance_known":true})",
    R"({"switches":{"messages":true,"friends":false},"updated_at":1766000000123})",
    R"({"content_filter":true,"content_filter_updated_at":1766000000123,"birthdate":"2000-11-01","store_under_18":false})",
    R"({"strength_percent":40,"completeness":0.5,"activity":0.2,"owner":0.1,"suggestions":["a"],"boost_expires_at":1766000000,
        "boost_cost_credits":10,"boost_duration_secs":172800,"session_at":1766003600,"session_rsvps":2})",
    R"({"session_at":1766003600,"credits_spent":10,"session_rsvps":1,"new_balance":90,"chat_id":"c","title":"t"})",
    R"({"items":[{"chat_id":"c","title":"t","max_participants":8,"created_at":1766000000.5,"session_at":"1766000000"}],
        "next_cursor":"x","has_more":true})",
    R"({"action":"creditsChanged","data":{"balance":340,"reason":"x"}})",
    R"({"action":"newMessage","message":{"message_id":"m","chat_id":"c","user_id":"u","content":"x","message_type":"ic",
        "created_at":1766000000,"ttl":30,"attachments":[{"id":"a","url":"u","file_type":"image","file_name":"f","file_size":3}]}})",
    R"({"action":"readUpTo","chatId":"c","userId":"u","messageId":"m","readAt":1766000000})",
    R"({"dice_roll":{"dice":[{"sides":6,"value":3},{"sides":20,"value":20}],"total":23,"modifier":0,"notation":"1d6+1d20",
        "seed":42},"game":{"kind":"farkle","players":[{"user_id":"u","score":100}],"dice":[1,5,5],"kept":[2],"turn":0,
        "turn_ends_at":1766000120,"last":{"event":"banked","points":50,"total":150,"dice":[1]}},
        "coin_flip":{"side":"heads","seed":3},"chat_event":{"kind":"game","name":"farkle","event":"banked","points":5,"total":9}})",
    R"({"roles":[{"id":"r1","name":"Mod","color":16711680,"perms":["kick"],"member_count":2147483647}],
        "member_roles":{"u":["r1"]},"created_by":"o"})",
    R"({"user_id":"u","username":"n","since":1766000000,"created_at":1766000000,"direction":"incoming",
        "characters":[{"character_id":"c","name":"N"}]})",
    R"({"request_id":"r","from_user_id":"u","from_character_id":"c","to_character_id":"d","created_at":1766000000})",
};

// Values that stand in for each field in turn: other types, and numbers at and past every limit.
QList<QJsonValue> hostileValues() {
    QJsonValue deep = QJsonArray{1};
    for (int i = 0; i < 60; ++i) {
        deep = QJsonObject{{QStringLiteral("a"), QJsonArray{deep}}};
    }
    return {QJsonValue(),
            QJsonValue(QJsonValue::Undefined),
            true,
            QStringLiteral(""),
            QStringLiteral("1e400"),
            QStringLiteral("99999999999999999999"),
            QStringLiteral("2000-11-01\n"),
            QString(5000, QLatin1Char('x')),
            QJsonArray{},
            QJsonObject{},
            deep,
            0,
            -1,
            1.5,
            -0.5,
            2147483647,
            2147483648.0,
            -2147483649.0,
            4294967306.0,
            9007199254740993LL,
            qint64(9223372036854775807LL),
            9.5e18,
            1e19,
            -1e19,
            1.5e205,
            1e300,
            -1e300,
            1e308,
            4.9e-324};
}

QList<QJsonObject> corpus() {
    QList<QJsonObject> objects;
    QSet<QString> shapes;
    const QDir seed(QStringLiteral(ZT_SEED_DIR));
    const QStringList files = seed.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    EXPECT_FALSE(files.isEmpty()) << "no seed files in " << ZT_SEED_DIR;
    for (const QString& name : files) {
        QFile file(seed.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
        EXPECT_FALSE(doc.isNull()) << name.toStdString();
        collectObjects(asWire(doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array())), objects,
                       shapes);
    }
    for (const char* answer : kAnswers) {
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(answer));
        EXPECT_TRUE(doc.isObject()) << answer;
        collectObjects(doc.object(), objects, shapes);
    }
    return objects;
}

// ---- The readers ----

using Reader = std::function<void(const QJsonObject&)>;

const QDateTime kNowTime = QDateTime::fromSecsSinceEpoch(kNow);

// Every document reader, with the arithmetic done on what it read (prices, seats, counts), since that
// is where a number read too loosely ends in an overflow.
QList<std::pair<const char*, Reader>> readers() {
    return {
        {"chat", [](const QJsonObject& o) { ChatModel::fromJson(o); }},
        {"message", [](const QJsonObject& o) { MessageModel::fromJson(o); }},
        {"participant", [](const QJsonObject& o) { ChatParticipant::fromJson(o); }},
        {"invitation", [](const QJsonObject& o) { ChatInvitation::fromJson(o); }},
        {"join request", [](const QJsonObject& o) { JoinRequest::fromJson(o); }},
        {"chat character", [](const QJsonObject& o) { ChatCharacterModel::fromJson(o); }},
        {"character", [](const QJsonObject& o) { CharacterModel::fromJson(o); }},
        {"prose positions", [](const QJsonObject& o) { ProsePositions::fromJson(o); }},
        {"attachment", [](const QJsonObject& o) { Attachment::tryFromJson(o); }},
        {"mention", [](const QJsonObject& o) { Mention::tryFromJson(o); }},
        {"direct last message", [](const QJsonObject& o) { DirectLastMessage::fromJson(o); }},
        {"channel listing", [](const QJsonObject& o) { ChannelListing::fromJson(o); }},
        {"thread", [](const QJsonObject& o) { ThreadSummary::tryFromJson(o); }},
        {"folders", [](const QJsonObject& o) { ChatFolderSet::fromJson(o); }},
        {"chat event", [](const QJsonObject& o) { ChatEvent::tryFromJson(o); }},
        {"game line", [](const QJsonObject& o) { GameLine::tryFromJson(o); }},
        {"dice roll", [](const QJsonObject& o) { DiceRoll::tryFromJson(o); }},
        {"farkle", [](const QJsonObject& o) { FarkleGame::tryFromJson(o); }},
        {"coin flip", [](const QJsonObject& o) { CoinFlip::tryFromJson(o); }},
        {"dice theme", [](const QJsonObject& o) { DiceThemeSpec::fromJson(o); }},
        {"dice catalogue", [](const QJsonObject& o) { DiceThemeCatalog::fromJson(o); }},
        {"dice theme purchase", [](const QJsonObject& o) { DiceThemePurchase::fromJson(o); }},
        {"dice set purchase", [](const QJsonObject& o) { DiceSetPurchase::fromJson(o); }},
        {"roles",
         [](const QJsonObject& o) {
             ChatRole::fromJson(o);
             parseRoleColor(o.value(QStringLiteral("color")));
             if (const std::optional<ChatRoles> roles = rolesFromChatJson(o, QStringLiteral("o"))) {
                 for (const ChatRole& role : roles->roles()) {
                     roles->withMemberRoles(QStringLiteral("new"), {role.id});
                 }
             }
         }},
        {"listing", [](const QJsonObject& o) { DiscoverChatModel::fromJson(o); }},
        {"feed page", [](const QJsonObject& o) { DiscoverFeedPage::fromJson(o); }},
        {"discovery score", [](const QJsonObject& o) { DiscoveryScore::fromJson(o); }},
        {"scheduled session", [](const QJsonObject& o) { ScheduledSession::fromJson(o, kNowTime); }},
        {"my session", [](const QJsonObject& o) { MySession::fromJson(o, kNowTime); }},
        {"friend", [](const QJsonObject& o) { Friend::fromJson(o, QLatin1String("since")); }},
        {"friend request", [](const QJsonObject& o) { FriendRequest::fromJson(o); }},
        {"roster", [](const QJsonObject& o) { FriendRoster::fromJson(o); }},
        {"lookup", [](const QJsonObject& o) { UserLookupResult::fromJson(o); }},
        {"family request", [](const QJsonObject& o) { FamilyRequest::fromJson(o); }},
        {"socket event", [](const QJsonObject& o) { WebSocketResponse::fromJson(o); }},
        {"slots",
         [](const QJsonObject& o) {
             const SlotInfo info = SlotInfo::fromJson(o);
             for (int packs : {0, 1, 2, 3, 1000, 65536, std::numeric_limits<int>::max()}) {
                 info.costOf(packs);
                 info.addedBy(packs);
             }
             info.packsLeftCount();
             info.afterPurchase(SlotPurchaseResult::fromJson(o));
         }},
        {"seats",
         [](const QJsonObject& o) {
             SeatOffer::fromJson(o);
             SeatPack::fromJson(o);
         }},
        {"cosmetics shop",
         [](const QJsonObject& o) {
             const CosmeticsShop shop = CosmeticsShop::fromJson(o);
             for (const ShopPack& pack : shop.packs) {
                 pack.quote({}, [](const QString&) { return std::numeric_limits<int>::max(); });
                 pack.quote(pack.owned, [](const QString&) { return 7; });
             }
             CosmeticsShop::fromJson(shop.toJson());  // the cache's round trip
         }},
        {"shop date", [](const QJsonObject& o) { parseShopDate(o.value(QStringLiteral("until"))); }},
#ifndef ZT_WIRE_READERS_ONLY
        // It checks offers against the art index, whose painters the sanitizer build leaves out.
        {"cosmetics catalogue",
         [](const QJsonObject& o) {
             const auto catalog = CosmeticsCatalog::fromJson(o, {});
             catalog->addOffers(o.value(QStringLiteral("offers")).toArray());
         }},
#endif
        {"credit product", [](const QJsonObject& o) { CreditProduct::fromJson(o); }},
        {"purchase result", [](const QJsonObject& o) { PurchaseResult::fromJson(o); }},
        {"credit record", [](const QJsonObject& o) { CreditTransactionRecord::fromJson(o); }},
        {"notification switches", [](const QJsonObject& o) { NotificationSwitches::fromJson(o); }},
        {"content filter", [](const QJsonObject& o) { ContentFilterPreference::fromJson(o); }},
    };
}

// One reader on one value: it returns, or refuses with an exception of its own.
void feed(const char* name, const Reader& read, const QJsonObject& o) {
    try {
        read(o);
    } catch (const std::exception&) {
    } catch (...) {
        ADD_FAILURE() << name << " threw something that is no std::exception";
    }
}

// The byte readers on a text: they decline or give rows, and never read outside it.
void feedBytes(const QByteArray& text) {
    // A copy of exactly the text's length, so that the address sanitizer sees a read past its end.
    const std::unique_ptr<char[]> bytes(new char[std::max<qsizetype>(text.size(), 1)]);
    std::memcpy(bytes.get(), text.constData(), size_t(text.size()));
    const QByteArrayView view(bytes.get(), text.size());
    readMessagePage(view);
    readMessageArray(view);
    WebSocketResponse::fromFrame(view);
}

// The readers log what they drop; hundreds of thousands of broken answers would bury the report.
void quietReaders() {
    QLoggingCategory::setFilterRules(QStringLiteral("zt.*=false"));
}

TEST(WireCorpus, EveryReaderTakesEverySeedShapeAndEveryBrokenVariant) {
    quietReaders();
    const QList<QJsonObject> objects = corpus();
    ASSERT_GT(objects.size(), 20);
    const auto all = readers();
    const QList<QJsonValue> hostile = hostileValues();
    for (const QJsonObject& o : objects) {
        for (const auto& [name, read] : all) {
            feed(name, read, o);
        }
        for (auto it = o.begin(); it != o.end(); ++it) {
            for (const QJsonValue& value : hostile) {
                QJsonObject variant = o;
                if (value.isUndefined()) {
                    variant.remove(it.key());
                } else {
                    variant.insert(it.key(), value);
                }
                for (const auto& [name, read] : all) {
                    feed(name, read, variant);
                }
            }
        }
        // The object nested one level into each of its keys, and wrapped where a reader looks inside.
        for (const QString& key :
             {QStringLiteral("message"), QStringLiteral("data"), QStringLiteral("next")}) {
            QJsonObject wrapped{{key, o}, {QStringLiteral("action"), QStringLiteral("newMessage")}};
            for (const auto& [name, read] : all) {
                feed(name, read, wrapped);
            }
        }
    }
}

TEST(WireCorpus, ByteReadersTakeCutRetypedAndHugeTexts) {
    quietReaders();
    const QList<QJsonObject> objects = corpus();
    const char* const numbers[] = {"1e400",
                                   "-1e400",
                                   "1e-400",
                                   "99999999999999999999",
                                   "9223372036854775808",
                                   "-9223372036854775809",
                                   "1.5",
                                   "4294967306",
                                   "1e308"};
    for (const QJsonObject& o : objects) {
        const QByteArray message = QJsonDocument(o).toJson(QJsonDocument::Compact);
        const QByteArray texts[] = {
            "[" + message + "]",
            R"({"messages":[)" + message + "]}",
            R"({"action":"newMessage","message":)" + message + "}",
        };
        for (const QByteArray& text : texts) {
            feedBytes(text);
            // Cut at every point (each prefix is a text the socket could deliver when a frame breaks).
            for (qsizetype end = 0; end < text.size(); end += std::max<qsizetype>(1, text.size() / 64)) {
                feedBytes(text.left(end));
            }
            // Every number in it replaced by each hostile one, and each value doubled in depth.
            for (const char* n : numbers) {
                QByteArray retyped = text;
                const QByteArray hostile = QByteArray(":") + n;
                retyped.replace(QByteArrayLiteral(":0"), hostile);
                retyped.replace(QByteArrayLiteral(":1"), hostile);
                feedBytes(retyped);
            }
            feedBytes(QByteArray(300, '[') + text + QByteArray(300, ']'));
        }
    }
}

}  // namespace
}  // namespace zt
