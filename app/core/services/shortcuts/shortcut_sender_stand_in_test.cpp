// The shortcuts' sender against the stand-in's messages interface: each refusal code it answers
// becomes its text, an accepted send its confirmation.

#include <gtest/gtest.h>

#include "core/services/shortcuts/system_shortcuts.h"
#include "core/services/testing/stand_in_http_test.h"
#include "l10n/app_localizations.h"
#include "testing/fake_service/message_refusals_state.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// Adds nothing to its base; it only gives these tests a suite name of their own.
class ShortcutSenderStandInTest : public testing::StandInHttpTest {};

TEST_F(ShortcutSenderStandInTest, EachRefusalOfTheMessagesInterface) {
    HttpService* http = http_.get();
    // The address is passed with a trailing "/", which the sender drops before it appends
    // "/messages".
    ShortcutSender sender(
        [http](QString url, QJsonObject body) { return http->post(std::move(url), QJsonValue(body)); },
        stub_.url(fake::base::messages).toString() + u"/"_s);
    const std::unique_ptr<AppLocalizations> words = wordsIn(u"en"_s);
    struct Case {
        QString code;
        QString message;
    };
    // Two membership codes share one text, and "something_new" stands for a code the sender has no
    // text for, which gets the general failure text.
    const Case cases[] = {
        {u"too_long"_s, u"That message is too long to send."_s},
        {u"not_member"_s, u"You can't message them right now."_s},
        {u"not_friends"_s, u"You can't message them right now."_s},
        {u"content_not_allowed"_s, u"That message wasn't sent. It has something Zantux doesn't allow."_s},
        {u"character_not_in_chat"_s, u"Elara isn't in The Inn."_s},
        {u"something_new"_s, u"Couldn't send it. Open Zantux and try again."_s},
    };
    for (const Case& c : cases) {
        // The refusal is set for chat "g1", the chat each request names, and is overwritten on
        // each pass.
        stub_.state<fake::MessageRefusalsState>().byChat[u"g1"_s] = c.code;
        // The chat's characters are left unset, so the sender can't refuse "c1" by itself and
        // "character_not_in_chat" has to come from the service.
        ShortcutSendRequest request{u"g1"_s, u"hi"_s,    u"c1"_s,      u"The Inn"_s,
                                    false,   u"Elara"_s, std::nullopt, {}};
        EXPECT_EQ(testing::await(sender.send(request, *words)), (ShortcutSendResult{false, c.message}))
            << c.code.toStdString();
    }
    // Without this the last code would still refuse "g1" and the accepted case below could not
    // pass.
    stub_.state<fake::MessageRefusalsState>().byChat.clear();
    ShortcutSendRequest request{u"g1"_s, u"hi"_s,      std::nullopt, u"The Inn"_s,
                                false,   std::nullopt, std::nullopt, {}};
    EXPECT_EQ(testing::await(sender.send(request, *words)),
              (ShortcutSendResult{true, u"Sent to The Inn."_s}));
}

}  // namespace
}  // namespace zt
