/*
 * Keeps one services object for the whole process, created on first use, with a fallback clock.
 */
#include "features/friends/presentation/people_services.h"

#include "libs/async/clock.h"

namespace zt {

PeopleServices& PeopleServices::current() {
    static PeopleServices services;
    return services;
}

async::Clock& PeopleServices::clockOrDefault() const {
    return clock ? *clock : async::defaultClock();
}

}  // namespace zt
