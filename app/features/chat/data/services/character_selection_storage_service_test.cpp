// The speaker memory over a real preferences file: per-account keys with encoded ids, the take-over
// of the device-wide values (types kept, the account's own values winning, the old selection keys
// dropped), and the defaults without an account.

#include "features/chat/data/services/character_selection_storage_service.h"

#include <gtest/gtest.h>

#include "core/storage/account_prefs.h"
#include "features/chat/data/datasources/cache_test_support.h"
#include "libs/prefs/preferences.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using Service = CharacterSelectionStorageService;

class SpeakerMemoryTest : public ::testing::Test {
protected:
    cache_testing::TempPreferences prefs_;
    prefs::Preferences& p_ = prefs_.preferences;
};

TEST_F(SpeakerMemoryTest, BindingAnAccountTakesOverTheDevicesValuesWhereTheAccountHasNone) {
    p_.setString(u"chat_speaker_abc"_s, u"narrator"_s);
    p_.setString(u"chat_speaker_def"_s, u"character:old"_s);
    p_.setString(Service::speakerKey(u"u1"_s, u"def"_s), u"character:mine"_s);
    p_.setStringList(u"chat_recent_order_abc"_s, {u"k2"_s, u"k1"_s});
    p_.setBool(u"remember_speaker"_s, false);
    p_.setString(u"chat_character_selection_abc"_s, u"stale"_s);
    p_.setString(QString::fromLatin1(AccountPrefs::kSignedInKey), u"u1"_s);

    Service speakers(p_);  // binds the signed-in account
    EXPECT_EQ(speakers.loadSpeaker(u"abc"_s), Speaker::narratorSpeaker());
    EXPECT_EQ(speakers.loadSpeaker(u"def"_s), Speaker::character(u"mine"_s));
    EXPECT_EQ(speakers.loadRecentOrder(u"abc"_s), (QStringList{u"k2"_s, u"k1"_s}));
    EXPECT_FALSE(speakers.remembersSpeaker());
    for (const QString& key : p_.keys()) {
        EXPECT_FALSE(key.startsWith(u"chat_speaker_"_s) || key.startsWith(u"chat_recent_order_"_s) ||
                     key == u"remember_speaker"_s || key.startsWith(u"chat_character_selection_"_s))
            << key.toStdString();
    }
    EXPECT_TRUE(p_.getBool(Service::rememberKey(u"u1"_s)).has_value());  // a boolean still
}

TEST_F(SpeakerMemoryTest, EachAccountKeepsItsOwnAndIdsCannotReachAnotherKey) {
    Service speakers(p_);
    speakers.useAccount(u"u1"_s);
    speakers.saveSpeaker(u"c1"_s, Speaker::character(u"hero"_s));
    speakers.saveRecentOrder(u"c1"_s, {u"hero"_s});
    speakers.useAccount(u"u2"_s);
    EXPECT_EQ(speakers.loadSpeaker(u"c1"_s), Speaker::yourself());
    EXPECT_TRUE(speakers.loadRecentOrder(u"c1"_s).isEmpty());
    speakers.useAccount(u"u1"_s);
    EXPECT_EQ(speakers.loadSpeaker(u"c1"_s), Speaker::character(u"hero"_s));
    speakers.saveSpeaker(u"c1"_s, Speaker::yourself());  // the user as themself: no key
    EXPECT_FALSE(p_.contains(Service::speakerKey(u"u1"_s, u"c1"_s)));

    // A user id with a dot cannot write into another account's chat.
    EXPECT_NE(Service::speakerKey(u"u1.c2"_s, u"x"_s), Service::speakerKey(u"u1"_s, u"c2.x"_s));
}

TEST_F(SpeakerMemoryTest, WithoutAnAccountReadsGiveDefaultsAndWritesDoNothing) {
    Service speakers(p_);
    speakers.useAccount(u"u1"_s);
    speakers.setRemembersSpeaker(false);
    speakers.saveSpeaker(u"c1"_s, Speaker::narratorSpeaker());
    speakers.useAccount(std::nullopt);
    EXPECT_TRUE(speakers.remembersSpeaker());
    EXPECT_EQ(speakers.loadSpeaker(u"c1"_s), Speaker::yourself());
    const QStringList before = p_.keys();
    speakers.saveSpeaker(u"c1"_s, Speaker::character(u"x"_s));
    speakers.setRemembersSpeaker(true);
    speakers.useAccount(u""_s);  // empty counts as none
    speakers.saveRecentOrder(u"c1"_s, {u"x"_s});
    EXPECT_EQ(p_.keys(), before);
}

}  // namespace
}  // namespace zt
