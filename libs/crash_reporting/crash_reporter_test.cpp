/*
 * Drives a CrashReporter from start through capture to what reaches the other side. Envelopes go
 * either over real HTTP to a loopback server that records each request, or to a scripted transport
 * that answers with fixed outcomes and needs no network. The loopback server runs on the test's
 * own event loop, so tests spin that loop until a signal count or queue size is reached before
 * they look at results. Recorded bytes are then parsed back into JSON and compared with the
 * options and the capture arguments.
 */
#include "libs/crash_reporting/crash_reporter.h"

#include <gtest/gtest.h>

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <stdexcept>

#include "libs/crash_reporting/envelope.h"
#include "testing/support/test_support.h"

namespace zt::crash_reporting {
namespace {

using zt::testing::spinUntil;

// The parts of one request the tests check, kept here because the request object is gone once the
// handler returns.
struct Posted {
    QByteArray body;
    QByteArray auth;
    QByteArray contentType;
};

// A loopback ingest service that records every posted envelope and answers `status`.
class IngestServer {
public:
    IngestServer() {
        // The path has to match what Dsn::envelopeUrl builds from dsn(): project 42 with no path
        // prefix gives /api/42/envelope/. The handler captures `this`, so it reads and writes the
        // members of this very object.
        server_.route(QStringLiteral("/api/42/envelope/"), QHttpServerRequest::Method::Post,
                      [this](const QHttpServerRequest& request) {
                          posted.append(Posted{request.body(), request.value("X-Sentry-Auth"),
                                               request.value("Content-Type")});
                          // `status` is read at each request, so a test can set it after
                          // construction.
                          return QHttpServerResponse(status);
                      });
        // With no port given, the system picks a free one, so parallel test runs don't collide.
        port_ = server_.listen(QHostAddress::LocalHost);
    }
    QString dsn() const { return QStringLiteral("http://pubkey@127.0.0.1:%1/42").arg(port_); }

    QList<Posted> posted;
    QHttpServerResponder::StatusCode status = QHttpServerResponder::StatusCode::Ok;

private:
    QHttpServer server_;
    quint16 port_ = 0;
};

// Leaves the timestamp invalid on purpose of the callers: the reporter fills it in, which the ring
// test checks.
Breadcrumb crumb(const QString& message, const QString& category = {}) {
    Breadcrumb crumb;
    crumb.message = message;
    crumb.category = category;
    return crumb;
}

// Splits an envelope into its header, item header and payload.
struct Parsed {
    QJsonObject header;
    QJsonObject item;
    // The raw line is kept because the item header's length counts these bytes, which a parsed
    // object can no longer give.
    QByteArray payloadBytes;
    QJsonObject payload;
};
Parsed parseEnvelope(const QByteArray& envelope) {
    // Splitting on newlines works because compact JSON escapes any newline inside a string.
    // makeEnvelope ends with a newline, so a whole envelope gives four parts, the last one empty.
    const QList<QByteArray> lines = envelope.split('\n');
    Parsed parsed;
    // Too few lines give empty objects, so the caller's expectations fail instead of an index
    // going out of range.
    if (lines.size() < 3) {
        return parsed;
    }
    parsed.header = QJsonDocument::fromJson(lines[0]).object();
    parsed.item = QJsonDocument::fromJson(lines[1]).object();
    parsed.payloadBytes = lines[2];
    parsed.payload = QJsonDocument::fromJson(lines[2]).object();
    return parsed;
}

// Answers each send from a script; the last outcome repeats.
class ScriptedTransport final : public Transport {
public:
    // The script needs at least one outcome, since send() reads its first entry. `sent` is
    // borrowed, not owned, and must be alive at every send.
    explicit ScriptedTransport(QList<SendResult::Outcome> script, QList<QByteArray>* sent)
        : script_(std::move(script)), sent_(sent) {}
    // Nothing is awaited here, so the task is already finished when the caller gets it.
    QCoro::Task<SendResult> send(QByteArray envelope) override {
        sent_->append(envelope);
        // With {retry, retry, delivered}, sends one and two take the retries; from the third on,
        // the single entry left is read without being removed.
        const auto outcome = script_.size() > 1 ? script_.takeFirst() : script_.first();
        // Status 0 stands for no HTTP answer, as HttpTransport reports a lost connection.
        co_return SendResult{outcome, outcome == SendResult::Outcome::delivered ? 200 : 0};
    }

private:
    QList<SendResult::Outcome> script_;
    QList<QByteArray>* sent_;
};

TEST(CrashReporterTest, EmptyOrMalformedDsnLeavesEveryCallANoOp) {
    // A null string and blanks are refused as empty after trimming; "nonsense" is refused because
    // it has no http or https scheme.
    for (const QString& dsn : {QString(), QStringLiteral("   "), QStringLiteral("nonsense")}) {
        CrashReporter reporter;
        Options options;
        options.dsn = dsn;
        EXPECT_FALSE(reporter.start(options));
        EXPECT_FALSE(reporter.isEnabled());
        reporter.setTag(QStringLiteral("service"), QStringLiteral("x"));
        reporter.addBreadcrumb(crumb(QStringLiteral("b")));
        // An empty id tells the caller that nothing was captured.
        EXPECT_EQ(reporter.captureMessage(QStringLiteral("m")), QString());
        EXPECT_EQ(reporter.captureException(std::make_exception_ptr(std::runtime_error("e"))), QString());
        EXPECT_EQ(reporter.pendingEnvelopes(), 0);
        // Tags and breadcrumbs set on a disabled reporter are not kept either.
        EXPECT_TRUE(reporter.tags().isEmpty());
        EXPECT_TRUE(reporter.breadcrumbs().isEmpty());
    }
}

TEST(CrashReporterTest, PostsEnvelopeWithEnvironmentTagsBreadcrumbsAndException) {
    IngestServer server;
    CrashReporter reporter;
    Options options;
    options.dsn = server.dsn();
    options.environment = QStringLiteral("staging");
    options.release = QStringLiteral("1.18.0+7");
    ASSERT_TRUE(reporter.start(options));
    reporter.setTag(QStringLiteral("platform"), QStringLiteral("linux"));
    // Set to a different value than the capture call gives below, to show which of the two ends up
    // in the event.
    reporter.setTag(QStringLiteral("step"), QStringLiteral("scope"));
    reporter.addBreadcrumb(Breadcrumb{{},
                                      QStringLiteral("default"),
                                      QStringLiteral("auth"),
                                      QStringLiteral("token refreshed"),
                                      Level::info,
                                      {}});

    // A spy records only signals emitted after it is made, so it has to exist before the capture.
    QSignalSpy finished(&reporter, &CrashReporter::sendFinished);
    const QString id = reporter.captureException(std::make_exception_ptr(std::runtime_error("disk full")),
                                                 {{QStringLiteral("service"), QStringLiteral("MediaService")},
                                                  {QStringLiteral("step"), QStringLiteral("upload")}});
    // ASSERT rather than EXPECT: with an empty id no send would follow and the wait below would be
    // pointless.
    ASSERT_EQ(id.size(), 32);
    ASSERT_TRUE(spinUntil([&] { return finished.size() == 1; }));
    // The signal's second argument says whether the envelope was delivered.
    EXPECT_TRUE(finished.at(0).at(1).toBool());
    ASSERT_EQ(server.posted.size(), 1);

    const Posted& post = server.posted.first();
    EXPECT_EQ(post.auth,
              QByteArray("Sentry sentry_version=7, sentry_client=zantu.crash/1.0, sentry_key=pubkey"));
    EXPECT_EQ(post.contentType, QByteArray("application/x-sentry-envelope"));
    const Parsed parsed = parseEnvelope(post.body);
    // The id returned to the caller, the one in the envelope header and the one in the payload
    // must be the same.
    EXPECT_EQ(parsed.header.value("event_id").toString(), id);
    EXPECT_EQ(parsed.item.value("type").toString(), QStringLiteral("event"));
    // The declared length is a count of bytes, without the newline that ends the payload.
    EXPECT_EQ(parsed.item.value("length").toInteger(), parsed.payloadBytes.size());

    const QJsonObject& event = parsed.payload;
    EXPECT_EQ(event.value("event_id").toString(), id);
    EXPECT_EQ(event.value("environment").toString(), QStringLiteral("staging"));
    EXPECT_EQ(event.value("release").toString(), QStringLiteral("1.18.0+7"));
    EXPECT_EQ(event.value("level").toString(), QStringLiteral("error"));
    const QJsonObject tags = event.value("tags").toObject();
    EXPECT_EQ(tags.value("service").toString(), QStringLiteral("MediaService"));
    EXPECT_EQ(tags.value("step").toString(), QStringLiteral("upload"));  // the event's own tag wins
    EXPECT_EQ(tags.value("platform").toString(), QStringLiteral("linux"));
    // Breadcrumbs and exceptions are lists wrapped in an object under "values", as eventToJson
    // writes them.
    const QJsonArray crumbs = event.value("breadcrumbs").toObject().value("values").toArray();
    ASSERT_EQ(crumbs.size(), 1);
    EXPECT_EQ(crumbs.at(0).toObject().value("message").toString(), QStringLiteral("token refreshed"));
    EXPECT_EQ(crumbs.at(0).toObject().value("category").toString(), QStringLiteral("auth"));
    const QJsonObject exception =
        event.value("exception").toObject().value("values").toArray().at(0).toObject();
    EXPECT_EQ(exception.value("type").toString(), QStringLiteral("std::runtime_error"));
    EXPECT_EQ(exception.value("value").toString(), QStringLiteral("disk full"));
    // Nothing personal goes out.
    EXPECT_FALSE(event.contains("user"));
    EXPECT_FALSE(event.contains("server_name"));
    EXPECT_EQ(reporter.pendingEnvelopes(), 0);
}

TEST(CrashReporterTest, FilterSeesTheThrownObjectAndCanDropOrChange) {
    IngestServer server;
    CrashReporter reporter;
    Options options;
    options.dsn = server.dsn();
    QStringList seen;
    // The filter gets its own copy of the event; what it returns is what goes out, and nullopt
    // drops the event.
    options.beforeSend = [&](Event event, const Hint&) -> std::optional<Event> {
        seen.append(event.throwableText());
        if (event.throwableText().contains(QStringLiteral("expected"))) {
            return std::nullopt;
        }
        event.tags.insert(QStringLiteral("filtered"), QStringLiteral("yes"));
        return event;
    };
    ASSERT_TRUE(reporter.start(options));
    QSignalSpy dropped(&reporter, &CrashReporter::eventDropped);
    QSignalSpy finished(&reporter, &CrashReporter::sendFinished);

    // The filter runs inside the capture call: the empty id and the dropped signal are both there
    // as soon as it returns, without spinning the loop.
    EXPECT_EQ(reporter.captureException(std::make_exception_ptr(std::runtime_error("expected failure"))),
              QString());
    EXPECT_EQ(dropped.size(), 1);
    EXPECT_FALSE(reporter.captureMessage(QStringLiteral("plain message")).isEmpty());
    ASSERT_TRUE(spinUntil([&] { return finished.size() == 1; }));

    // Both events reached the filter, the dropped one too. The second text is empty because a
    // message event carries no thrown object.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("expected failure"), QString()}));
    ASSERT_EQ(server.posted.size(), 1);
    const QJsonObject event = parseEnvelope(server.posted.first().body).payload;
    EXPECT_EQ(event.value("message").toObject().value("formatted").toString(),
              QStringLiteral("plain message"));
    EXPECT_EQ(event.value("tags").toObject().value("filtered").toString(), QStringLiteral("yes"));
}

TEST(CrashReporterTest, KeepsEnvelopesThroughALostConnectionInOrder) {
    QList<QByteArray> sent;
    CrashReporter reporter;
    Options options;
    // This DSN only has to parse, since the scripted transport takes the place of HTTP and nothing
    // connects to the port.
    options.dsn = QStringLiteral("http://k@127.0.0.1:1/42");
    options.retryIntervalMs = 20;
    using O = SendResult::Outcome;
    ASSERT_TRUE(reporter.start(
        options, std::make_unique<ScriptedTransport>(QList<O>{O::retry, O::retry, O::delivered}, &sent)));
    QSignalSpy finished(&reporter, &CrashReporter::sendFinished);

    const QString first = reporter.captureMessage(QStringLiteral("one"));
    // Captured before the event loop turns again, so the second envelope has to wait behind the
    // first one's retries.
    const QString second = reporter.captureMessage(QStringLiteral("two"));
    ASSERT_TRUE(spinUntil([&] { return reporter.pendingEnvelopes() == 0; }));

    QStringList order;
    for (const QByteArray& envelope : sent) {
        order.append(parseEnvelope(envelope).header.value("event_id").toString());
    }
    // Two failed attempts of the first, then both delivered in capture order.
    EXPECT_EQ(order, (QStringList{first, first, first, second}));
    // The signal comes once per attempt, not per envelope: three for the first and one for the
    // second.
    EXPECT_EQ(finished.size(), 4);
}

TEST(CrashReporterTest, RefusedEnvelopeIsNotSentAgainAndQueueIsBounded) {
    IngestServer server;
    // HttpTransport maps 400 to rejected, an outcome that must end the envelope's life rather than
    // start a retry.
    server.status = QHttpServerResponder::StatusCode::BadRequest;
    CrashReporter reporter;
    Options options;
    options.dsn = server.dsn();
    options.retryIntervalMs = 10;
    ASSERT_TRUE(reporter.start(options));
    QSignalSpy finished(&reporter, &CrashReporter::sendFinished);
    reporter.captureMessage(QStringLiteral("bad"));
    ASSERT_TRUE(spinUntil([&] { return finished.size() == 1; }));
    EXPECT_FALSE(finished.at(0).at(1).toBool());
    // Five times the retry interval, long enough for a wrong second attempt to show up at the
    // server.
    QTest::qWait(50);
    EXPECT_EQ(server.posted.size(), 1);
    EXPECT_EQ(reporter.pendingEnvelopes(), 0);

    // An unreachable service keeps at most maxQueuedEnvelopes, dropping the oldest waiting ones.
    QList<QByteArray> sent;
    CrashReporter offline;
    Options offlineOptions;
    offlineOptions.dsn = server.dsn();
    offlineOptions.maxQueuedEnvelopes = 3;
    // Far longer than the test runs, so no timed retry can change the queue while it is being
    // counted.
    offlineOptions.retryIntervalMs = 60000;
    ASSERT_TRUE(offline.start(offlineOptions,
                              std::make_unique<ScriptedTransport>(QList{SendResult::Outcome::retry}, &sent)));
    // Six captures against a limit of three: three envelopes have to go.
    for (int i = 0; i < 6; ++i) {
        offline.captureMessage(QString::number(i));
    }
    EXPECT_EQ(offline.pendingEnvelopes(), 3);
}

TEST(CrashReporterTest, BreadcrumbsAreARingOfTheConfiguredSize) {
    CrashReporter reporter;
    Options options;
    options.dsn = QStringLiteral("http://k@127.0.0.1:1/42");
    options.maxBreadcrumbs = 3;
    QList<QByteArray> sent;
    ASSERT_TRUE(reporter.start(
        options, std::make_unique<ScriptedTransport>(QList{SendResult::Outcome::delivered}, &sent)));
    // Five crumbs into a ring of three push out "0" and "1"; the rest stay oldest first.
    for (int i = 0; i < 5; ++i) {
        reporter.addBreadcrumb(crumb(QString::number(i)));
    }
    QStringList messages;
    for (const Breadcrumb& kept : reporter.breadcrumbs()) {
        messages.append(kept.message);
        EXPECT_TRUE(kept.timestamp.isValid());
    }
    EXPECT_EQ(messages, (QStringList{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}));
}

TEST(CrashReporterTest, ReportsAnEventLoopThatStopsTurning) {
    QList<QByteArray> sent;
    CrashReporter reporter;
    Options options;
    options.dsn = QStringLiteral("http://k@127.0.0.1:1/42");
    options.appHangTimeoutMs = 100;
    ASSERT_TRUE(reporter.start(
        options, std::make_unique<ScriptedTransport>(QList{SendResult::Outcome::delivered}, &sent)));
    // The loop keeps turning during this wait, and 60 ms is below the 100 ms limit, so no hang may
    // be reported.
    QTest::qWait(60);
    EXPECT_TRUE(sent.isEmpty());
    // Unlike qWait, msleep processes no events, so for the reporter the loop stands still for
    // three times the limit.
    QThread::msleep(300);  // the UI thread is blocked
    ASSERT_TRUE(spinUntil([&] { return !sent.isEmpty(); }, 2000));
    const QJsonObject exception = parseEnvelope(sent.first())
                                      .payload.value("exception")
                                      .toObject()
                                      .value("values")
                                      .toArray()
                                      .at(0)
                                      .toObject();
    EXPECT_EQ(exception.value("type").toString(), QStringLiteral("App Hanging"));
    // The text names the configured limit, not the 300 ms the loop really stood still.
    EXPECT_EQ(exception.value("value").toString(), QStringLiteral("App hanging for at least 100 ms."));
}

}  // namespace
}  // namespace zt::crash_reporting
