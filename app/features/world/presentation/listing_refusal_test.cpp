// The listing and character refusal texts (place × category × reason × edit, a named character, the
// role and channel being edited, several characters), the dialog's buttons by reason and offer, and
// saveListedEdit refused twice (the offer once, one retry as mature, then the dialog without the offer
// and nothing returned).

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "core/widgets/alert_dialog.h"
#include "core/widgets/controls_test_support.h"
#include "features/world/presentation/listed_edits.h"
#include "features/world/presentation/listing_refusal_dialog.h"
#include "l10n/localizations.h"
#include "testing/support/test_support.h"
#include "tests/integration/transport_test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

ContentRefusal refusal(RefusalReason reason, RefusalCategory category, RefusalField field,
                       std::optional<QString> name = std::nullopt) {
    ContentRefusal r;
    r.reason = reason;
    r.category = category;
    r.field = field;
    r.characterName = std::move(name);
    return r;
}

const QString nb = QString(QChar(0x00A0));

class RefusalTextTest : public ::testing::Test {
protected:
    std::unique_ptr<AppLocalizations> texts_ = lookupAppLocalizations(u"en");
    QString body(const ContentRefusal& r, bool edit = false, bool ownChannel = false, bool ownRole = false) {
        return listingRefusalText(*texts_, r, edit, ownChannel, ownRole).first;
    }
    QString title(const ContentRefusal& r, bool edit = false) {
        return listingRefusalText(*texts_, r, edit, false, false).second;
    }
};

TEST_F(RefusalTextTest, ListingBodiesByPlaceCategoryAndReason) {
    using R = RefusalReason;
    using C = RefusalCategory;
    using F = RefusalField;
    EXPECT_EQ(body(refusal(R::needs18Plus, C::nudity, F::title)),
              u"This chat's title has nudity. It can be in World as an NSFW"_s + nb +
                  u"(18+) chat, or once you change that."_s);
    EXPECT_EQ(title(refusal(R::needs18Plus, C::nudity, F::title)),
              u"This chat must be NSFW"_s + nb + u"(18+) for World"_s);
    EXPECT_EQ(body(refusal(R::notAllowed, C::hate, F::description)),
              u"This chat's description has hateful content. This isn't allowed in World, even in NSFW"_s +
                  nb + u"(18+) chats. Once you change it, the chat can be shown in World."_s);
    EXPECT_EQ(title(refusal(R::notAllowed, C::hate, F::description)), u"This chat can't be in World"_s);
    EXPECT_TRUE(
        body(refusal(R::needs18Plus, C::sexual, F::role)).startsWith(u"One of this chat's role names has"_s));
    EXPECT_TRUE(body(refusal(R::needs18Plus, C::sexual, F::role), false, false, true)
                    .startsWith(u"This role's name has adult content."_s));
    EXPECT_TRUE(body(refusal(R::needs18Plus, C::sexual, F::channel), false, true)
                    .startsWith(u"This channel's name has"_s));
    // The role being edited names only a refused role, not another field.
    EXPECT_TRUE(body(refusal(R::needs18Plus, C::sexual, F::title), false, false, true)
                    .startsWith(u"This chat's title has"_s));
    EXPECT_EQ(body(refusal(R::needs18Plus, C::graphicViolence, F::character, u"Mira"_s)),
              u"Mira's card has graphic violence. This chat can be in World as an NSFW"_s + nb +
                  u"(18+) chat, or once you change that."_s);
    EXPECT_TRUE(body(refusal(R::needs18Plus, C::sexual, F::character))
                    .startsWith(u"One of this chat's characters"_s));
    EXPECT_TRUE(
        body(refusal(R::notAllowed, C::spamScam, F::bio)).startsWith(u"This chat has spam or a scam."_s));
    EXPECT_TRUE(
        body(refusal(R::notAllowed, C::none, F::none)).startsWith(u"This chat has content that isn't"_s));
    EXPECT_TRUE(
        body(refusal(R::needs18Plus, C::sexual, F::picture)).startsWith(u"This chat's pictures have"_s));
    EXPECT_TRUE(body(refusal(R::needs18Plus, C::sexual, F::tagline))
                    .startsWith(u"This chat's discovery message has adult content."_s));
}

TEST_F(RefusalTextTest, EditsAndRefusalsEverywhere) {
    using R = RefusalReason;
    using C = RefusalCategory;
    using F = RefusalField;
    EXPECT_EQ(title(refusal(R::needs18Plus, C::sexual, F::title), true), u"Your change wasn't saved"_s);
    EXPECT_EQ(body(refusal(R::needs18Plus, C::sexual, F::title), true),
              u"This chat's title has adult content. This chat is in World for everyone 13 or older, so this "
              u"can't be added unless the chat is NSFW"_s +
                  nb + u"(18+)."_s);
    EXPECT_EQ(body(refusal(R::notAllowed, C::selfHarm, F::title), true),
              u"This chat's title has content that encourages self-harm. This isn't allowed in World."_s);
    const ContentRefusal anywhere = refusal(R::notAllowedAnywhere, C::illegal, F::title);
    EXPECT_EQ(title(anywhere, true), u"Your change wasn't saved"_s);
    EXPECT_EQ(title(anywhere, false), u"This can't be saved"_s);
    EXPECT_EQ(body(anywhere), contentRefusalBody(*texts_, anywhere, RefusalSubject::chat));
}

TEST_F(RefusalTextTest, CharacterRefusals) {
    using R = RefusalReason;
    using C = RefusalCategory;
    using F = RefusalField;
    const auto text = [&](const ContentRefusal& r, bool owns, bool plural) {
        return characterRefusalText(*texts_, r, owns, plural);
    };
    const auto two = text(refusal(R::needs18Plus, C::sexual, F::character), false, true);
    EXPECT_EQ(two.second, u"These characters can't join this chat"_s);
    EXPECT_EQ(two.first,
              u"One of these characters' cards has adult content, and this chat is in World for "
              u"everyone 13 or older. Pick another character or edit the card."_s);
    const auto named = text(refusal(R::needs18Plus, C::nudity, F::character, u"Mira"_s), true, false);
    EXPECT_EQ(named.second, u"Mira can't join this chat"_s);
    EXPECT_TRUE(named.first.startsWith(u"Mira's card has nudity"_s));
    EXPECT_TRUE(named.first.endsWith(u"Pick another character, edit the card, or make the chat NSFW"_s + nb +
                                     u"(18+)."_s));
    // Plural and named: the title speaks of several, the body names the one.
    const auto both = text(refusal(R::notAllowed, C::nudity, F::character, u"Ash"_s), false, true);
    EXPECT_EQ(both.second, u"These characters can't join this chat"_s);
    EXPECT_EQ(both.first,
              u"Ash's card has content that isn't allowed. This isn't allowed in World. Pick another "
              u"character or edit the card."_s);
    const auto one = text(refusal(R::notAllowedAnywhere, C::hate, F::character), false, false);
    EXPECT_EQ(one.second, u"This character can't join this chat"_s);
    EXPECT_EQ(one.first, texts_->contentNotAllowedBody(u"card"_s, u"hate"_s, QString()));
}

class RefusalDialogTest : public ::testing::Test {
protected:
    AppAlertDialog* dialog() { return qobject_cast<AppAlertDialog*>(window_.topContent()); }
    QStringList buttons() {
        QStringList labels;
        if (AppAlertDialog* d = dialog()) {
            for (QPushButton* b : d->actions()) {
                labels.append(b->text());
            }
        }
        return labels;
    }
    void press(const QString& label) {
        for (QPushButton* b : dialog()->actions()) {
            if (b->text() == label) {
                b->click();
                return;
            }
        }
        ADD_FAILURE() << "no button " << label.toStdString();
    }
    testing::ControlsWindow window_;
};

TEST_F(RefusalDialogTest, TheOfferOnlyForNeeds18WhenAllowed) {
    const QString list = u"List as NSFW"_s + nb + u"(18+)"_s;
    const struct {
        RefusalReason reason;
        bool canMarkMature;
        QStringList buttons;
    } cases[] = {
        {RefusalReason::needs18Plus, true, {u"OK"_s, list}},
        {RefusalReason::needs18Plus, false, {u"OK"_s}},
        {RefusalReason::notAllowed, true, {u"OK"_s}},
        {RefusalReason::notAllowedAnywhere, true, {u"OK"_s}},
    };
    for (const auto& c : cases) {
        auto shown = testing::start(showListingRefusalDialog(
            window_.home(), refusal(c.reason, RefusalCategory::sexual, RefusalField::title),
            c.canMarkMature));
        ASSERT_TRUE(testing::spinUntil([&] { return dialog() != nullptr; }));
        EXPECT_EQ(buttons(), c.buttons);
        press(c.buttons.last());
        ASSERT_TRUE(testing::spinUntil([&] { return shown->done; }));
        EXPECT_EQ(*shown->value, c.buttons.size() == 2);
        testing::spinUntil([&] { return dialog() == nullptr; });
    }
}

TEST_F(RefusalDialogTest, SaveListedEditRefusedTwice) {
    QList<std::optional<QJsonObject>> sent;
    ListedSave save = [&sent](std::optional<QJsonObject> extra) -> QCoro::Task<Chat> {
        sent.append(extra);
        throw ContentRefusalException(
            refusal(RefusalReason::needs18Plus, RefusalCategory::sexual, RefusalField::title));
        co_return Chat{};
    };
    auto saved = testing::start(saveListedEdit(window_.home(), true, save));
    ASSERT_TRUE(testing::spinUntil([&] { return dialog() != nullptr; }));
    EXPECT_EQ(dialog()->titleLabel()->text(), u"Your change wasn't saved"_s);
    ASSERT_EQ(buttons().size(), 2);
    press(buttons().last());
    ASSERT_TRUE(
        testing::spinUntil([&] { return sent.size() == 2 && dialog() != nullptr && buttons().size() == 1; }));
    EXPECT_EQ(sent[1], (QJsonObject{{"mature"_L1, true}}));
    press(u"OK"_s);
    ASSERT_TRUE(testing::spinUntil([&] { return saved->done; }));
    EXPECT_FALSE(saved->error);
    EXPECT_FALSE(*saved->value);
    EXPECT_EQ(sent.size(), 2);
    EXPECT_FALSE(sent[0]);
}

}  // namespace
}  // namespace zt
