// The stand-in's storm of socket events with a real QWebSocket client of the reader: every event in
// the form the service sends it, every kind kept as the service keeps it, the summary the list is
// checked against, and the control route that starts and reports a storm.

#include <gtest/gtest.h>
#include <qcoro/qcorowebsocket.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QWebSocket>
#include <chrono>
#include <map>

#include "testing/fake_service/chats_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/messages_state.h"
#include "testing/fake_service/seed.h"
#include "testing/fake_service/storm.h"
#include "testing/fake_service/world.h"
#include "testing/support/test_support.h"

namespace zt::fake {
namespace {

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

// Each test has its own service and one open socket for the reader "ann". Frames gather in frames_
// in the order they arrive, and the tests compare them with the storm's own counts and with what
// the service holds. The socket must therefore be listening before a storm starts, or the numbers
// would not meet.
class FakeServiceStormTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(service_.start()) << service_.errorString().toStdString();
        seedCrowd(service_, u"ann"_s, 40);
        // Connected before the socket opens, so that no frame can arrive unheard.
        QObject::connect(&socket_, &QWebSocket::textMessageReceived, &socket_, [this](const QString& text) {
            frames_.append(QJsonDocument::fromJson(text.toUtf8()).object());
        });
        QUrl url = service_.wsUrl();
        url.setQuery(u"token=ann&p=windows"_s);
        ASSERT_TRUE(testing::await(qCoro(socket_).open(url, 5s)));
        // The open() above completes on the client's side; the service must also have listed the
        // client before a storm has anyone to send to.
        ASSERT_TRUE(testing::spinUntil([&] { return service_.sockets().clients().size() == 1; }));
    }

    // Sends one request to the storm's control route and keeps the event loop turning until the
    // reply is finished. It gives the HTTP status and the body as an object: with no HTTP answer
    // the status reads 0, and a body that is not a JSON object reads as an empty one.
    std::pair<int, QJsonObject> call(const QByteArray& verb, const QJsonObject& body = {}) {
        QNetworkRequest request(service_.url(u"/chat/_world/storm"_s));
        request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
        QNetworkReply* reply =
            nam_.sendCustomRequest(request, verb, verb == "POST" ? QJsonDocument(body).toJson() : QByteArray());
        reply->deleteLater();
        testing::spinUntil([&] { return reply->isFinished(); }, 10000);
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                QJsonDocument::fromJson(reply->readAll()).object()};
    }

    // Declared first and so destroyed last: the socket and the network manager go before the
    // service they talk to.
    FakeService service_;
    QWebSocket socket_;
    // Never emptied within a test, so its size is the number of frames since the socket opened.
    QList<QJsonObject> frames_;
    QNetworkAccessManager nam_;
};

TEST_F(FakeServiceStormTest, EveryEventGoesInTheServicesFormAndIsKeptAsTheServiceKeepsIt) {
    StormPlan plan;
    plan.reader = u"ann"_s;
    plan.openChatId = u"chat_crowd_0003"_s;
    plan.events = 600;
    plan.durationMs = 300;
    plan.chatCount = 12;
    plan.openShare = 0.2;
    Storm storm(service_, plan);
    storm.start();
    ASSERT_TRUE(testing::spinUntil([&] { return storm.isDone(); }, 10000));
    // The storm being done speaks for the sending side alone; the frames still have to come
    // through the socket, so the reader's count is waited for separately.
    ASSERT_TRUE(testing::spinUntil([&] { return frames_.size() == plan.events; }, 10000)) << frames_.size();
    ASSERT_EQ(storm.chatIds().size(), plan.chatCount);
    EXPECT_EQ(storm.chatIds().first(), plan.openChatId);

    std::map<QString, int> byAction;
    std::map<QString, int> messagesByChat;
    std::map<QString, QString> lastEdit;  // message id → the text of its last edit
    const QStringList people = Storm::people();
    for (const QJsonObject& frame : frames_) {
        const QString action = frame.value("action"_L1).toString();
        ++byAction[action];
        // A new message carries its chat inside the message as chat_id; the other kinds carry
        // chatId at the top level.
        const QString chat = action == u"newMessage"_s ? frame["message"_L1]["chat_id"_L1].toString()
                                                       : frame["chatId"_L1].toString();
        EXPECT_TRUE(storm.chatIds().contains(chat)) << action.toStdString() << " in " << chat.toStdString();
        if (action == u"newMessage"_s) {
            const QJsonObject m = frame.value("message"_L1).toObject();
            for (const char* key :
                 {"message_id", "chat_id", "user_id", "content", "message_type", "username"}) {
                // A missing key reads as undefined, which is not a string, so this catches absent
                // fields as well as wrong types.
                EXPECT_TRUE(m.value(QLatin1String(key)).isString()) << key;
            }
            EXPECT_TRUE(m.value("created_at"_L1).isDouble());
            EXPECT_TRUE(people.contains(m.value("user_id"_L1).toString()));
            ++messagesByChat[chat];
        } else if (action == u"messageEdited"_s) {
            // Frames are in order of arrival, so a later edit of the same message overwrites the
            // earlier one and the last text remains.
            lastEdit[frame.value("messageId"_L1).toString()] = frame.value("content"_L1).toString();
            // A time in seconds would be near 1.7 billion and fail this bound; one in milliseconds
            // is well over it.
            EXPECT_GT(frame.value("updatedAt"_L1).toInteger(), 1'000'000'000'000LL) << "milliseconds";
        } else if (action == u"typingIndicator"_s) {
            EXPECT_TRUE(frame.value("isTyping"_L1).isBool());
            EXPECT_TRUE(people.contains(frame.value("userId"_L1).toString()));
        } else if (action == u"messageReactions"_s) {
            EXPECT_TRUE(frame.value("allReactions"_L1).isObject());
        } else if (action == u"readUpTo"_s) {
            const QJsonObject receipts = service_.state<ChatsState>().readReceipts[chat];
            // The receipts are read after the whole storm, when a later event may have moved the
            // same person further on, so the kept time may be greater than this frame's.
            EXPECT_GE(receipts.value(frame.value("userId"_L1).toString()).toInteger(),
                      frame.value("timestamp"_L1).toInteger());
        } else {
            ADD_FAILURE() << "an event the storm does not send: " << action.toStdString();
        }
    }
    const Storm::Counts& counts = storm.counts();
    // An action that never arrived reads as 0 from the map, so a lost kind shows up as a count
    // that differs.
    EXPECT_EQ(byAction[u"newMessage"_s], counts.messages);
    EXPECT_EQ(byAction[u"messageEdited"_s], counts.edits);
    EXPECT_EQ(byAction[u"typingIndicator"_s], counts.typing);
    EXPECT_EQ(byAction[u"messageReactions"_s], counts.reactions);
    EXPECT_EQ(byAction[u"readUpTo"_s], counts.reads);
    EXPECT_EQ(counts.total(), plan.events);
    // With 600 events each kind must come more than 30 times, so the mix cannot pass with one kind
    // all but absent.
    for (int n : {counts.messages, counts.edits, counts.typing, counts.reactions, counts.reads}) {
        EXPECT_GT(n, plan.events / 20);
    }
    // More than 15 of the 600 events must be new messages in the open chat.
    EXPECT_GT(messagesByChat[plan.openChatId], plan.events / 40) << "the open chat takes its share";

    // What the service keeps: the messages with their last edits, and the summary of them.
    QHash<QString, QJsonObject> kept;
    for (const QString& chat : storm.chatIds()) {
        for (const QJsonObject& m : service_.state<MessagesState>().chats[chat]) {
            kept.insert(m.value("message_id"_L1).toString(), m);
        }
    }
    // An id the service does not hold gives an empty object, whose edited flag reads false, so a
    // lost message fails here too.
    for (const auto& [id, text] : lastEdit) {
        EXPECT_EQ(kept.value(id).value("content"_L1).toString(), text);
        EXPECT_TRUE(kept.value(id).value("edited"_L1).toBool());
    }
    const QJsonObject summary = storm.summary();
    ASSERT_EQ(summary.size(), plan.chatCount);
    for (auto it = summary.begin(); it != summary.end(); ++it) {
        const QJsonObject held = it.value().toObject();
        EXPECT_EQ(held.value("message_count"_L1).toInt(), messagesByChat[it.key()]) << it.key().toStdString();
        // A chat is unread when it got a message and is not the open one: three messages in
        // another chat make it unread, any number in the open chat do not, and a chat with none
        // stays read.
        EXPECT_EQ(held.value("unread"_L1).toBool(),
                  it.key() != plan.openChatId && messagesByChat[it.key()] > 0)
            << it.key().toStdString();
        EXPECT_EQ(held.value("last_message_at"_L1).toInteger() > 0, messagesByChat[it.key()] > 0);
    }
}

TEST_F(FakeServiceStormTest, TheControlRouteStartsOneStormAtATimeAndReportsIt) {
    // None of the requests below names a reader; the route takes it from this account, and the
    // socket opened as "ann" hears the storm.
    service_.state<DemoAccount>().userId = u"ann"_s;
    EXPECT_EQ(call("GET").second.value("reader"_L1).toString(), u"ann"_s) << "the reader before any storm";
    // Each body breaks one field: no events, a negative duration, a share above 1, a word for a
    // number. A refusal must leave no storm running, or the valid request after the loop would get
    // 409 instead of 202.
    const struct {
        QJsonObject body;
        int status;
    } refused[] = {
        {{{"events"_L1, 0}}, 400},
        {{{"duration_ms"_L1, -5}}, 400},
        {{{"open_share"_L1, 2}}, 400},
        {{{"chats"_L1, u"many"_s}}, 400},
    };
    for (const auto& [body, status] : refused) {
        EXPECT_EQ(call("POST", body).first, status) << QJsonDocument(body).toJson().toStdString();
    }
    const auto [status, started] = call("POST", {{"events"_L1, 200},
                                                 {"duration_ms"_L1, 400},
                                                 {"chats"_L1, 5},
                                                 {"open_chat_id"_L1, u"chat_crowd_0000"_s}});
    EXPECT_EQ(status, 202);
    EXPECT_EQ(started.value("chats"_L1).toArray().size(), 5);
    EXPECT_EQ(started.value("chats"_L1).toArray().first().toString(), u"chat_crowd_0000"_s);
    // The first storm is spread over 400 ms, so it is still running when this request comes in.
    EXPECT_EQ(call("POST", {{"events"_L1, 10}}).first, 409) << "a storm is blowing";
    QJsonObject report;
    ASSERT_TRUE(testing::spinUntil(
        [&] {
            // Each poll is a full request, and the last report is kept, so the checks below read
            // the one that said done.
            report = call("GET").second;
            return report.value("done"_L1).toBool();
        },
        10000));
    EXPECT_EQ(report.value("sent"_L1).toInt(), 200);
    EXPECT_GT(report.value("ended_at_ms"_L1).toInteger(), 0);
    EXPECT_EQ(report.value("summary"_L1).toObject().size(), 5);
    EXPECT_TRUE(testing::spinUntil([&] { return frames_.size() == 200; }));
    // A duration of 0 is accepted, unlike the negative one above, and the route is free again once
    // the first storm is done.
    EXPECT_EQ(call("POST", {{"events"_L1, 10}, {"duration_ms"_L1, 0}}).first, 202) << "the next one";
}

}  // namespace
}  // namespace zt::fake
