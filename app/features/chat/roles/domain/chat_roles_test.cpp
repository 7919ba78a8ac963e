#include "features/chat/roles/domain/chat_roles.h"

#include <gtest/gtest.h>

namespace zt {
namespace {

TEST(RoleColors, ReadsOnlyWhatTheWireAllows) {
    const std::pair<QJsonValue, std::optional<quint32>> cases[] = {
        {QStringLiteral("2ead6b"), 0xFF2EAD6Bu},
        {QStringLiteral("#2EAD6B"), 0xFF2EAD6Bu},
        {QStringLiteral("  #2EAD6B "), 0xFF2EAD6Bu},
        {0x2EAD6B, 0xFF2EAD6Bu},
        {0x112EAD6B, 0xFF2EAD6Bu},  // the high byte gives way to full alpha
        {QStringLiteral("##2EAD6B"), std::nullopt},
        {QStringLiteral("#FFF"), std::nullopt},
        {QStringLiteral("+2EAD6"), std::nullopt},  // no sign slips through
        {QStringLiteral("0x2EAD"), std::nullopt},
        {QStringLiteral("2EAD6G"), std::nullopt},
        {true, std::nullopt},
        {QJsonValue(), std::nullopt},
    };
    for (const auto& [wire, color] : cases) {
        EXPECT_EQ(parseRoleColor(wire), color) << wire.toVariant().toString().toStdString();
    }
    EXPECT_TRUE(parseRoleColor(1e300).has_value());  // pinned, never undefined
}

TEST(RoleColors, WritesSixUpperCaseDigits) {
    EXPECT_EQ(roleColorToWire(0xFF2EAD6Bu), QStringLiteral("#2EAD6B"));
    EXPECT_EQ(roleColorToWire(0xFF000012u), QStringLiteral("#000012"));
}

}  // namespace
}  // namespace zt
