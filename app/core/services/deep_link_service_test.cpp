// Links: every form of the grammar on every origin, hostile encoded ids, the attribution links, the
// hold until sign-in, and the event links' router.

#include "core/services/deep_link_service.h"

#include <gtest/gtest.h>

#include "core/navigation/navigator.h"
#include "core/services/event_link_router.h"
#include "core/services/invite_code.h"
#include "libs/async/fake_clock.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// Uses three different hosts, so a link accepted for the wrong origin shows up. The clock is
// declared before the service, which keeps a reference to it: it is built first and destroyed
// last.
class DeepLinkTest : public ::testing::Test {
protected:
    DeepLinkTest() : links_({u"zantu.example"_s, u"go.zantu.example"_s, u"partner.example"_s}, clock_) {}

    // Strict parsing makes a malformed test address invalid; the tolerant mode would quietly
    // repair it and test something else.
    static QUrl url(const QString& text) { return QUrl(text, QUrl::StrictMode); }

    async::FakeClock clock_;
    DeepLinkService links_;
};

TEST_F(DeepLinkTest, ChatJoinLinksOnEveryAcceptedOrigin) {
    // The accepted forms come first, including a trailing slash and a host in capitals. Then come
    // wrong hosts, a wrong scheme and wrong segment counts. The last two rows stand on either side
    // of the id limit: 65 characters fail and 64 pass.
    const std::vector<std::pair<QString, std::optional<QString>>> cases = {
        {u"zantu://open.app/chats/abc/join"_s, u"abc"_s},
        {u"https://zantu.example/chats/abc/join"_s, u"abc"_s},
        {u"https://www.zantu.example/chats/abc/join"_s, u"abc"_s},
        {u"http://zantu.example/chats/abc/join/"_s, u"abc"_s},
        {u"https://partner.example/chats/abc/join"_s, u"abc"_s},
        {u"https://ZANTU.example/chats/abc/join"_s, u"abc"_s},
        {u"https://evil.example/chats/abc/join"_s, std::nullopt},
        {u"https://zantu.example.evil.example/chats/abc/join"_s, std::nullopt},
        {u"zantu://other/chats/abc/join"_s, std::nullopt},
        {u"ftp://zantu.example/chats/abc/join"_s, std::nullopt},
        {u"zantu://open.app/chats/abc"_s, std::nullopt},
        {u"zantu://open.app/chats/abc/join/more"_s, std::nullopt},
        // Hostile ids: an encoded slash, dot segments, a query or too long an id never pass as an id.
        {u"zantu://open.app/chats/a%2Fb/join"_s, std::nullopt},
        {u"zantu://open.app/chats/%2E%2E/join"_s, std::nullopt},
        {u"zantu://open.app/chats/a%3Fx%3D1/join"_s, std::nullopt},
        {u"zantu://open.app/chats/a%20b/join"_s, std::nullopt},
        {u"zantu://open.app/chats/%E2%80%AEabc/join"_s, std::nullopt},
        {u"zantu://open.app/chats/"_s + QString(65, u'a') + u"/join"_s, std::nullopt},
        {u"zantu://open.app/chats/"_s + QString(64, u'a') + u"/join"_s, QString(64, u'a')},
    };
    for (const auto& [link, id] : cases) {
        EXPECT_EQ(links_.parseChatId(url(link)), id) << link.toStdString();
    }
}

TEST_F(DeepLinkTest, InvitationCodesAreNormalised) {
    // The hyphen is dropped and the letters are raised, so "ab-c2de" and "abc2de" give the same
    // code.
    EXPECT_EQ(links_.parseInviteCode(url(u"zantu://open.app/invite/ab-c2de"_s)), u"ABC2DE"_s);
    EXPECT_EQ(links_.parseInviteCode(url(u"https://partner.example/invite/abc2de"_s)), u"ABC2DE"_s);
    // The first two have five and seven characters; the others have six, but each contains one of
    // i, l, o, 0 or 1.
    for (const QString& bad :
         {u"abcde"_s, u"abc2def"_s, u"abci2d"_s, u"abcl2d"_s, u"abco2d"_s, u"abc02d"_s, u"abc12d"_s}) {
        EXPECT_EQ(links_.parseInviteCode(url(u"zantu://open.app/invite/"_s + bad)), std::nullopt)
            << bad.toStdString();
    }
    // The code itself is good; the third segment makes the link fail on its count.
    EXPECT_EQ(links_.parseInviteCode(url(u"zantu://open.app/invite/ABC2DE/x"_s)), std::nullopt);
    // The function also takes a whole pasted link, with spaces around it and inside the code.
    EXPECT_EQ(normalizeInviteCode(u"  https://zantu.example/invite/ab c-2de "_s), u"ABC2DE"_s);
}

TEST_F(DeepLinkTest, ShortcutsAreCustomLinksWithAViaAndCheckedIds) {
    using K = ShortcutLink::Kind;
    // Besides the plain forms, the rows show that a bad "via" falls back to "link" while a bad id
    // rejects the whole link. The web address is refused because shortcuts need the custom origin,
    // and "chats/a/b" because no shortcut has three segments.
    const std::vector<std::pair<QString, std::optional<ShortcutLink>>> cases = {
        {u"zantu://open.app/chats"_s, ShortcutLink{K::openChats, u"link"_s, {}}},
        {u"zantu://open.app/chats/"_s, ShortcutLink{K::openChats, u"link"_s, {}}},
        {u"zantu://open.app/messages?via=jump_list"_s, ShortcutLink{K::openMessages, u"jump_list"_s, {}}},
        {u"zantu://open.app/messages/new?via=tray"_s, ShortcutLink{K::newMessage, u"tray"_s, {}}},
        {u"zantu://open.app/messages/new?via=Tray"_s, ShortcutLink{K::newMessage, u"link"_s, {}}},
        {u"zantu://open.app/chats/c-1_x"_s, ShortcutLink{K::openChat, u"link"_s, u"c-1_x"_s}},
        {u"zantu://open.app/characters/k9"_s, ShortcutLink{K::openCharacter, u"link"_s, u"k9"_s}},
        {u"zantu://open.app/chats/"_s + QString(64, u'z'),
         ShortcutLink{K::openChat, u"link"_s, QString(64, u'z')}},
        {u"zantu://open.app/chats/"_s + QString(65, u'z'), std::nullopt},
        {u"zantu://open.app/chats/a%2Fb"_s, std::nullopt},
        {u"zantu://open.app/characters/%2E%2E"_s, std::nullopt},
        {u"https://zantu.example/chats"_s, std::nullopt},
        {u"zantu://open.app/worlds"_s, std::nullopt},
        {u"zantu://open.app/chats/a/b"_s, std::nullopt},
    };
    for (const auto& [link, expected] : cases) {
        EXPECT_EQ(links_.parseShortcut(url(link)), expected) << link.toStdString();
    }
    EXPECT_EQ(links_.parseShortcut(url(u"zantu://open.app/messages/new"_s))->target(), u"new_message"_s);
}

TEST_F(DeepLinkTest, EventLinksAndShareIn) {
    EXPECT_EQ(links_.parseThemeShop(url(u"zantu://open.app/halloween/anything"_s)), u"hallows_eve"_s);
    EXPECT_EQ(links_.parseThemeShop(url(u"https://www.zantu.example/halloween/x"_s)), u"hallows_eve"_s);
    // The second segment may be anything but must be there; "halloween" alone has only one.
    EXPECT_EQ(links_.parseThemeShop(url(u"zantu://open.app/halloween"_s)), std::nullopt);
    // The extra host is good for chats and invitations, not for events.
    EXPECT_EQ(links_.parseThemeShop(url(u"https://partner.example/halloween/x"_s)), std::nullopt);
    EXPECT_EQ(links_.parseShopPack(url(u"zantu://open.app/christmas/x"_s)), u"pack.christmas"_s);
    EXPECT_EQ(links_.parseShopPack(url(u"zantu://open.app/halloween/x"_s)), std::nullopt);

    EXPECT_TRUE(links_.isShareIn(url(u"zantu://open.app/share-in"_s)));
    // The trailing slash leaves an empty second segment, which this check counts while the other
    // parsers drop it.
    EXPECT_FALSE(links_.isShareIn(url(u"zantu://open.app/share-in/"_s)));
    EXPECT_FALSE(links_.isShareIn(url(u"zantu://open.app/share-in/x"_s)));
    EXPECT_FALSE(links_.isShareIn(url(u"https://zantu.example/share-in"_s)));
}

TEST_F(DeepLinkTest, AttributionValuesMakeWebLinksOnceIn30Seconds) {
    QList<QUrl> opened;
    // This connection also decides the path taken: with a listener present, openOneLink publishes
    // the link and does not hold it.
    QObject::connect(&links_, &DeepLinkService::link, [&](const QUrl& u) { opened.append(u); });
    EXPECT_EQ(links_.linkFromOneLinkValue(u"chats/abc/join"_s),
              url(u"https://zantu.example/chats/abc/join"_s));
    // A shop pack link is not among the forms an attribution value may produce, though
    // parseShopPack would accept it on the web host.
    EXPECT_EQ(links_.linkFromOneLinkValue(u"christmas/pack"_s), std::nullopt);
    EXPECT_EQ(links_.linkFromOneLinkValue(std::nullopt), std::nullopt);
    // Both parts are empty and are skipped, so no path is left to build.
    EXPECT_EQ(links_.linkFromOneLinkValue(u"//"_s), std::nullopt);
    // A part that would end the path or smuggle a query stays inside its segment, and fails the id rule.
    EXPECT_EQ(links_.linkFromOneLinkValue(u"chats/a?x=1#f/join"_s), std::nullopt);

    links_.openOneLink(u"chats/abc/join"_s);
    links_.openOneLink(u"chats/abc/join"_s);
    EXPECT_EQ(opened.size(), 1);
    // Exactly 30,000 ms later the link counts as new, because only a shorter gap is a repeat.
    clock_.advance(30000);
    links_.openOneLink(u"chats/abc/join"_s);
    EXPECT_EQ(opened.size(), 2);
    // No link can be made from this value, so nothing is published and the count stays at 2.
    links_.openOneLink(u"christmas/x"_s);
    EXPECT_EQ(opened.size(), 2);
}

TEST_F(DeepLinkTest, PlatformLinksArePublishedExceptPushAndAttributionOnes) {
    AppLinkSource source;
    links_.initialize(&source);
    QList<QUrl> opened;
    QObject::connect(&links_, &DeepLinkService::link, [&](const QUrl& u) { opened.append(u); });
    Q_EMIT source.linkArrived(url(u"zantupush://x/y"_s));
    // The encoded slash in the value is decoded before the value is split, giving "invite" and
    // "ab-c2de".
    Q_EMIT source.linkArrived(url(u"https://go.zantu.example/abc?deep_link_value=invite%2Fab-c2de"_s));
    Q_EMIT source.linkArrived(url(u"zantu://open.app/chats"_s));
    // Two of the three arrive: the push link is dropped, and the attribution link comes out in its
    // rebuilt form.
    ASSERT_EQ(opened.size(), 2);
    // The code keeps its hyphen and small letters here, since it is normalised only when the link
    // is parsed.
    EXPECT_EQ(opened[0], url(u"https://zantu.example/invite/ab-c2de"_s));
    EXPECT_EQ(opened[1], url(u"zantu://open.app/chats"_s));
    links_.dispose();
    Q_EMIT source.linkArrived(url(u"zantu://open.app/chats"_s));
    // After dispose, the source is disconnected, which stops the line above, and the closed flag
    // stops this direct call.
    links_.open(url(u"zantu://open.app/chats"_s));
    EXPECT_EQ(opened.size(), 2);
}

TEST_F(DeepLinkTest, AHeldLinkLandsWithinThirtyMinutes) {
    const QUrl link = url(u"zantu://open.app/chats/abc/join"_s);
    // The fake clock does not move by itself, so the age is exactly the 30-minute limit, which is
    // still accepted.
    links_.holdUntilSignedIn(link, clock_.now().addSecs(-30 * 60));
    EXPECT_EQ(links_.takePending(), link);
    // The first take emptied the slot, so a link cannot land twice.
    EXPECT_EQ(links_.takePending(), std::nullopt);

    // One minute over the limit: the handler is not called, yet the slot is emptied all the same.
    links_.holdUntilSignedIn(link, clock_.now().addSecs(-31 * 60));
    QList<QUrl> landed;
    links_.landPending([&](const QUrl& u) { landed.append(u); });
    EXPECT_TRUE(landed.isEmpty());
    EXPECT_FALSE(links_.pending());

    // Nobody listens yet: an attribution link is held rather than lost.
    links_.openOneLink(u"invite/abc2de"_s);
    links_.landPending([&](const QUrl& u) { landed.append(u); });
    // The held link is the rebuilt web link, not the raw value, so the handler gets a complete
    // address.
    EXPECT_EQ(landed, QList<QUrl>{url(u"https://zantu.example/invite/abc2de"_s)});
}

TEST_F(DeepLinkTest, EventLinksOpenTheirShopOrWaitForSignIn) {
    // The hooks capture these two flags by reference, so changing them later changes what the
    // router is told without building it again.
    bool signedIn = false;
    bool ready = true;
    QStringList opened;
    EventLinkRouter::Hooks hooks;
    hooks.isSignedIn = [&] { return signedIn; };
    hooks.ready = [&]() -> QCoro::Task<bool> { co_return ready; };
    Navigator navigator;
    hooks.navigator = [&] { return &navigator; };
    hooks.openThemeShop = [&](Navigator&) { opened.append(u"theme"_s); };
    hooks.openShopPack = [&](Navigator&) { opened.append(u"pack"_s); };
    EventLinkRouter router(links_, hooks);

    // False means the router did not take the link, as this is no event link.
    EXPECT_FALSE(testing::await(router.handle(url(u"zantu://open.app/chats"_s))));
    // True although no shop opens: the user is signed out, so the link is taken and held in the
    // service, as the next two checks show.
    EXPECT_TRUE(testing::await(router.handle(url(u"zantu://open.app/halloween/x"_s))));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(links_.pending(), url(u"zantu://open.app/halloween/x"_s));

    signedIn = true;
    EXPECT_TRUE(testing::await(router.handle(url(u"zantu://open.app/halloween/x"_s))));
    EXPECT_TRUE(testing::await(router.handle(url(u"https://zantu.example/christmas/x"_s))));
    // Signed in but not ready: the link still counts as handled, yet it adds no second "pack" to
    // the list checked below.
    ready = false;
    EXPECT_TRUE(testing::await(router.handle(url(u"zantu://open.app/christmas/x"_s))));
    EXPECT_EQ(opened, (QStringList{u"theme"_s, u"pack"_s}));
}

}  // namespace
}  // namespace zt
