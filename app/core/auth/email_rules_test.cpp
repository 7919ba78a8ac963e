/*
 * Runs a table of addresses through the placeholder test and the display filter, building its rows
 * from the domain in use so that the setting need not be changed.
 */
#include "core/auth/email_rules.h"

#include <gtest/gtest.h>

namespace zt {
namespace {

TEST(EmailRules, PlaceholderAddressesAreRecognisedAndNeverShown) {
    const QString domain = placeholderEmailDomain();
    const struct {
        std::optional<QString> email;
        bool placeholder;
        std::optional<QString> shown;
    } cases[] = {
        {std::nullopt, false, std::nullopt},
        {QStringLiteral("ann@example.com"), false, QStringLiteral("ann@example.com")},
        {QStringLiteral("  ann@example.com "), false, QStringLiteral("  ann@example.com ")},
        {QStringLiteral("   "), false, std::nullopt},
        {QStringLiteral("  X123@") + domain.toUpper() + QStringLiteral("  "), true, std::nullopt},
        {QStringLiteral("x@") + domain, true, std::nullopt},
        {domain, false, domain},                                        // the bare domain without "@"
        {QLatin1Char('@') + domain, false, QLatin1Char('@') + domain},  // nothing before the "@"
        {QStringLiteral("x@evil") + domain, false, QStringLiteral("x@evil") + domain},
    };
    for (const auto& c : cases) {
        // Names the failing row; the row without an address needs a text of its own.
        SCOPED_TRACE(c.email.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(isPlaceholderEmail(c.email), c.placeholder);
        EXPECT_EQ(shownEmail(c.email), c.shown);
    }
}

}  // namespace
}  // namespace zt
