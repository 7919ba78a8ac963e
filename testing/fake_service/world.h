#pragma once
// The stand-in as a small world a person can use: the demo account and (seed.h) the seeded people,
// chats and messages. zt_fake_service seeds a new state folder; tests may seed an in-memory service.
//
//     const DemoAccount& demo = seedDemoAccount(service);   // a confirmed account with a profile
//     service.state<DemoAccount>().password;                // printed by scripts/run

#include <QString>

namespace zt::fake {

class FakeService;

// The demo account of this world. Its password is made fresh for each new world and kept only in the
// state (which the state folder keeps owner-only); the code holds none. Lasts as "demo".
struct DemoAccount {
    QString email;
    QString password;
    QString userId;

    bool exists() const { return !userId.isEmpty(); }
};

inline constexpr char kDemoEmail[] = "demo@example.com";
inline constexpr char kDemoUsername[] = "demo";
inline constexpr char kDemoDisplayName[] = "Demo Wanderer";
// The terms version the local world offers (the demo account has agreed to it).
inline constexpr char kSeedTermsVersion[] = "2026-12-01";
inline constexpr char kDemoAvatarPath[] = "/files/seed/avatar_demo.png";

// A second account of the world, made with it like the demo account, that has not signed in yet: its
// first sign-in asks the first-run questions (AI features, content filter). Lasts as "newcomer".
struct NewcomerAccount : DemoAccount {};

inline constexpr char kNewcomerEmail[] = "newcomer@example.com";
inline constexpr char kNewcomerUsername[] = "newcomer";
inline constexpr char kNewcomerDisplayName[] = "New Arrival";

// Makes the demo account (confirmed, with user name, display name and avatar picture, its AI and
// content-filter choices made) unless it exists; answers it. Marks the state changed.
const DemoAccount& seedDemoAccount(FakeService& service);

// Makes the newcomer account (confirmed, with user name and display name, the terms agreed and the
// tour taken, neither first-run question answered) unless it exists; answers it. Marks the state
// changed.
const NewcomerAccount& seedNewcomerAccount(FakeService& service);

// Seeds a new world: the demo and newcomer accounts and the seed's people, chats and messages.
void seedWorld(FakeService& service);

// The lines zt_fake_service prints at start: the service's address, the demo and newcomer accounts and
// the mailbox.
QString welcomeText(FakeService& service);

// The folder of the seed's fixture files and of "files/" (testing/fake_service/seed of the checkout).
QString seedDirectory();

// Registers DemoAccount, NewcomerAccount, ProfilesState and CharactersState with the state store.
void addWorldStates(FakeService& service);

}  // namespace zt::fake
