/*
 * Pins down the encoded bytes, so header order and line endings matter as much as values.
 */
#include "testing/fake_service/http_wire.h"

#include <gtest/gtest.h>

namespace zt::fake {
namespace {

TEST(HttpWireTest, EncodesStatusHeadersLengthAndBody) {
    // 299 has no listed phrase and 999 contradicts the five bytes of "hello", so one reply covers
    // both the fallback and the computed length.
    const Reply reply = Reply::text("hello", 299).withHeader("Content-Length", "999").withHeader("X-A", "1");
    EXPECT_EQ(
        encodeReply(reply),
        QByteArray(
            "HTTP/1.1 299 Status\r\nContent-Type: text/plain\r\nX-A: 1\r\nContent-Length: 5\r\n\r\nhello"));
    EXPECT_EQ(encodeReply(Reply::empty(204), false, true),
              QByteArray("HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n"));
    // The body is dropped but its Content-Type stays.
    EXPECT_EQ(encodeReply(Reply::text("ignored", 304)),
              QByteArray("HTTP/1.1 304 Not Modified\r\nContent-Type: text/plain\r\n\r\n"));
    // A HEAD answer announces the length but carries no body.
    EXPECT_TRUE(encodeReply(reply, true).endsWith("Content-Length: 5\r\n\r\n"));
}

}  // namespace
}  // namespace zt::fake
