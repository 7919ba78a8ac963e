// The price shown by the AI "More" button and the reply button's badge: one credit without settings,
// the settings' price, nothing with the user's own unrestricted key; both follow changes.

#include "features/chat/presentation/ai_reply/ai_more_button.h"

#include <gtest/gtest.h>

#include "core/ai_features/model_settings.h"
#include "features/chat/presentation/widgets/ai_reply_cost_badge.h"
#include "l10n/localizations.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {
namespace {

// Settings whose picked character model, and the minor model of restricted users, cost 3 a reply.
ModelSettings pricedAtThree(std::optional<SavedModelKey> key, ModelRestriction restriction) {
    ModelSettings s;
    s.key = std::move(key);
    s.restriction = restriction;
    s.characterModels = {{u"large"_s, u"Large"_s, 3, 0, 0},
                         {QString(ModelSettings::kDefaultMinorModel), u"Small"_s, 3, 0, 0}};
    s.characterModel = u"large"_s;
    return s;
}

TEST(AiMoreButton, SaysWhatGoingOnCosts) {
    QWidget host;
    new LocalizationScope(u"en", &host);
    int pressed = 0;
    auto* unset = new AiMoreButton(
        u"Ann"_s, nullptr, [&] { ++pressed; }, &host);
    EXPECT_EQ(unset->objectName(), u"ai-more"_s);
    EXPECT_EQ(unset->credits(), 1);
    EXPECT_EQ(unset->toolTip(), u"Ann goes on (1 credit)"_s);

    ModelSettingsNotifier settings(pricedAtThree(std::nullopt, ModelRestriction::none));
    auto* priced = new AiMoreButton(
        u"Ann"_s, &settings, [] {}, &host);
    AiReplyCostBadge badge(&settings, &host);
    EXPECT_EQ(priced->toolTip(), u"Ann goes on (3 credits)"_s);
    EXPECT_EQ(badge.credits(), 3);
    EXPECT_FALSE(badge.isHidden());

    settings.setValue(
        pricedAtThree(SavedModelKey{u"openai"_s, u"gpt"_s, u"…abcd"_s}, ModelRestriction::none));
    EXPECT_EQ(priced->credits(), 0);
    EXPECT_EQ(priced->toolTip(), u"Ann goes on (your own key)"_s);
    EXPECT_TRUE(badge.isHidden());

    // A restricted key pays nothing: the credits do.
    settings.setValue(
        pricedAtThree(SavedModelKey{u"openai"_s, u"gpt"_s, u"…abcd"_s}, ModelRestriction::under18));
    EXPECT_EQ(priced->credits(), 3);
    EXPECT_FALSE(badge.isHidden());
}

// The badge stays 4 px outside the reply button's top-right corner at the width of its number: on a
// narrow chat (the button 12 px in from the edge) it is whole inside the area, as the price grows,
// when the button moves, and it goes and comes with the button.
TEST(AiReplyCostBadgeTest, ItSitsWholeBesideTheButtonAtTheWidthOfItsNumber) {
    QWidget area;
    area.resize(480, 600);
    auto* button = new QWidget(&area);
    button->setFixedSize(40, 40);
    button->move(area.width() - 12 - 40, 12);
    ModelSettings priced = pricedAtThree(std::nullopt, ModelRestriction::none);
    ModelSettingsNotifier settings(priced);
    auto* badge = new AiReplyCostBadge(&settings, &area);
    badge->pinTo(button);
    area.show();
    const auto check = [&](const char* what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(badge->size(), badge->sizeHint()) << "as wide as its number";
        EXPECT_EQ(badge->geometry().right(), button->geometry().right() + 4);
        EXPECT_EQ(badge->geometry().top(), button->geometry().top() - 4);
        EXPECT_TRUE(area.rect().contains(badge->geometry())) << "nothing of it cut";
    };
    check("3 credits");
    priced.characterModels[0].replyCredits = 1250;
    settings.setValue(priced);
    check("1250 credits");
    area.resize(900, 600);
    button->move(area.width() - 12 - 40, 12);
    check("moved");
    EXPECT_TRUE(badge->isVisible());
    button->hide();
    EXPECT_FALSE(badge->isVisible());
    button->show();
    EXPECT_TRUE(badge->isVisible());
}

}  // namespace
}  // namespace zt
