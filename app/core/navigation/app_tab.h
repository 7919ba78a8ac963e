#pragma once
// The main tabs of the signed-in home and the screens reported to analytics.

#include <QString>
#include <array>

namespace zt {

// The main navigation's tabs; the value is the tab index.
enum class AppTab { chats = 0, world = 1, friends = 2, characters = 3, profile = 4 };

inline constexpr int kAppTabCount = 5;

// The screens reported to analytics, in index order.
enum class AppScreen {
    signIn,
    signUp,
    verifyEmail,
    forgotPassword,
    chats,
    world,
    friends,
    characters,
    profile,
    chat,
    buyCredits,
};

// The screen's name as analytics reports it ("sign_in", "chats", "buy_credits", …).
inline QString screenName(AppScreen screen) {
    static const std::array<const char*, 11> names = {
        "sign_in",    "sign_up", "verify_email", "forgot_password", "chats", "world", "friends",
        "characters", "profile", "chat",         "buy_credits",
    };
    return QString::fromLatin1(names[static_cast<size_t>(screen)]);
}

// The analytics screen of a main tab.
inline AppScreen screenOf(AppTab tab) {
    switch (tab) {
        case AppTab::chats:
            return AppScreen::chats;
        case AppTab::world:
            return AppScreen::world;
        case AppTab::friends:
            return AppScreen::friends;
        case AppTab::characters:
            return AppScreen::characters;
        case AppTab::profile:
            break;
    }
    return AppScreen::profile;
}

}  // namespace zt
