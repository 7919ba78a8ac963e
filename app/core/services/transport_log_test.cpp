/*
 * Runs whole log lines through `redactSecrets` and compares the full result, so the text around a
 * token must survive as well: values ended by an ampersand, a quote or the line's end, an
 * upper-case key, a bearer header, and a line without secrets.
 */
#include "core/services/transport_log.h"

#include <gtest/gtest.h>

namespace zt {
namespace {

TEST(RedactSecrets, HidesTokensInAddressesAndHeaders) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"wss://rt.example/?token=eyJ.abc.def&v=1.0%2B2&p=windows",
         "wss://rt.example/?token=<redacted>&v=1.0%2B2&p=windows"},
        {"failed: ws://h/?TOKEN=abc", "failed: ws://h/?TOKEN=<redacted>"},
        {"url \"ws://h/?x=1&token=a%2Bb\" refused", "url \"ws://h/?x=1&token=<redacted>\" refused"},
        {"Authorization: Bearer eyJhbGci.x.y", "Authorization: Bearer <redacted>"},
        {"Connection refused", "Connection refused"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(redactSecrets(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    }
}

}  // namespace
}  // namespace zt
