#pragma once
// What the account pages need from the application: the one sign-in state holder, the repository
// the password reset works through, the social sign-in service (absent in tests that need none),
// the web application's address for the legal pages, and the clock of the verification checks.
// Every pointer must outlive the pages.

#include <QUrl>

namespace zt {

class AuthBloc;
class AuthRepository;
class SocialAuthService;

namespace async {
class Clock;
}

struct AuthScreenServices {
    AuthBloc* bloc = nullptr;
    AuthRepository* repository = nullptr;
    SocialAuthService* social = nullptr;
    QUrl webBase;
    async::Clock* clock = nullptr;  // the default clock when null
};

}  // namespace zt
