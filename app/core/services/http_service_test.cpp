/*
 * Checks that path segments are percent-encoded, so that a slash, question mark, hash or space in
 * an id stays data, and that a segment which would be empty or a dot step is refused.
 */
#include "core/services/http_service.h"

#include <gtest/gtest.h>

#include "core/errors/app_exception.h"

namespace zt {
namespace {

TEST(PathSegment, KeepsAnIdInsideItsSegment) {
    const struct {
        const char* id;
        const char* encoded;
    } cases[] = {
        {"chat-1_a.b~c", "chat-1_a.b~c"}, {"a/b", "a%2Fb"},      {"../admin", "..%2Fadmin"},
        {"x?y#z", "x%3Fy%23z"},           {"ä b", "%C3%A4%20b"}, {"%2F", "%252F"},
    };
    // The last case has an already encoded text encoded again: "%2F" becomes "%252F".
    for (const auto& c : cases) {
        EXPECT_EQ(HttpService::pathSegment(QString::fromUtf8(c.id)), QString::fromUtf8(c.encoded)) << c.id;
    }
    for (const char* id : {"", ".", ".."}) {
        EXPECT_THROW(HttpService::pathSegment(QString::fromUtf8(id)), Exception) << id;
    }
}

}  // namespace
}  // namespace zt
