/*
 * Checks DSN parsing together with the address and header built from the result, first with each
 * optional part present, then with port and path left out, and last with texts that must be
 * refused.
 */
#include "libs/crash_reporting/dsn.h"

#include <gtest/gtest.h>

namespace zt::crash_reporting {
namespace {

TEST(DsnTest, ParsesKeyHostPortPathAndProject) {
    // The blanks around the text are part of the test, as parse() trims them. The path prefix
    // "/sub" must end up before "/api" in the envelope address.
    const auto dsn = Dsn::parse(QStringLiteral(" https://abc123@o1.ingest.example.io:8443/sub/42 "));
    ASSERT_TRUE(dsn);
    EXPECT_EQ(dsn->scheme, QStringLiteral("https"));
    EXPECT_EQ(dsn->publicKey, QStringLiteral("abc123"));
    EXPECT_EQ(dsn->host, QStringLiteral("o1.ingest.example.io"));
    EXPECT_EQ(dsn->port, 8443);
    EXPECT_EQ(dsn->path, QStringLiteral("/sub"));
    EXPECT_EQ(dsn->projectId, QStringLiteral("42"));
    EXPECT_EQ(dsn->envelopeUrl().toString(),
              QStringLiteral("https://o1.ingest.example.io:8443/sub/api/42/envelope/"));
    EXPECT_EQ(dsn->authHeader(QStringLiteral("c/1")),
              QByteArray("Sentry sentry_version=7, sentry_client=c/1, sentry_key=abc123"));
}

TEST(DsnTest, DefaultPortAndNoPath) {
    const auto dsn = Dsn::parse(QStringLiteral("http://key@localhost/7"));
    ASSERT_TRUE(dsn);
    // A missing port stays -1 and is left out of the address, rather than being written as 80.
    EXPECT_EQ(dsn->port, -1);
    EXPECT_EQ(dsn->path, QString());
    EXPECT_EQ(dsn->envelopeUrl().toString(), QStringLiteral("http://localhost/api/7/envelope/"));
}

TEST(DsnTest, RefusesMalformedText) {
    const char* bad[] = {
        "",
        "   ",
        "not a url",
        "ftp://key@host/1",      // only http and https
        "https://host/1",        // no public key
        "https://key@/1",        // no host
        "https://key@host",      // no project
        "https://key@host/",     // empty project
        "https://key@host/abc",  // project id is a number
    };
    for (const char* text : bad) {
        // The text is printed on failure, since all cases share this one line.
        EXPECT_FALSE(Dsn::parse(QString::fromLatin1(text))) << text;
    }
}

}  // namespace
}  // namespace zt::crash_reporting
