// The own-key sheet and the character model screen over the reply-model service on the stand-in:
// the provider switch rule, a key of spaces sending nothing, changing the model without the key, the
// model list and its picker, refusals shown under the fields, the key wiped and never written to a log
// line; the screen's rows and notes with a key in use, under 18 with a stored key, a picked model no
// longer listed, a pick of the selected row sending nothing, the removal question; and look pictures of
// the sheet and the screen (own key in use; under 18) at 500 and 900 px, light and dark, written to
// ZT_LOOK_DIR when it is set.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLoggingCategory>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include "core/ai_features/ai_services.h"
#include "core/services/ai_exceptions.h"
#include "core/services/testing/stand_in_filter_test.h"
#include "core/theme/theme_engine.h"
#include "core/theme/theme_scope.h"
#include "core/theme/theme_spec.h"
#include "core/widgets/controls_test_support.h"
#include "core/widgets/floating_label_field.h"
#include "features/profile/presentation/character_model_screen.h"
#include "features/profile/presentation/own_key_sheet.h"
#include "libs/async/log_capture_for_tests.h"
#include "testing/fake_service/model_key_state.h"
#include "testing/support/test_support.h"
#include "tests/integration/transport_test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// The hint checks further down expect this key's last four characters, so a change to its ending
// must be made there too.
const QString kKey = u"sk-live-secret-4242"_s;

class CharacterModelTest : public testing::StandInFilterTest {
protected:
    void SetUp() override {
        StandInFilterTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone; without this check
        // the lines below would go on to use fixture members that may not have been made.
        if (HasFatalFailure()) {
            return;
        }
        service_ = std::make_unique<ModelSettingsService>(*filter_, *http_, *preferences_,
                                                          stub_.url(fake::base::credits).toString());
        // Waits for the service's answer before a test builds a widget. The defaults hold no
        // providers, so a sheet built earlier would come up without its fields.
        testing::await(service_->load());
        window_ = std::make_unique<testing::ControlsWindow>();
    }
    // The widgets in the window refer to service_, so they go first, while the service and the
    // base members it was built on still stand.
    void TearDown() override {
        window_.reset();
        StandInFilterTest::TearDown();
    }
    // The widget parent owns the sheet. A test may still delete it sooner, because a QObject takes
    // itself out of its parent when it is destroyed.
    OwnKeySheet* sheet(bool changeModel) {
        auto* made = new OwnKeySheet(*service_, changeModel, window_->home());
        window_->add(made);
        return made;
    }
    // Searches the log from the newest request back. Reads are skipped, so a GET that follows a
    // save does not hide the body the save sent. With no match the result is an empty object.
    QJsonObject lastModelKeyBody() {
        for (auto it = stub_.log().requests().rbegin(); it != stub_.log().requests().rend(); ++it) {
            if (it->path.contains("/model-key"_L1) && it->method != "GET"_L1) {
                return QJsonDocument::fromJson(it->body).object();
            }
        }
        return {};
    }
    // Counts requests by path and method whatever their answer, so a refused save counts as much
    // as an accepted one. Tests use it to prove that an action sent nothing, or exactly one
    // request.
    int modelKeyWrites() {
        int n = 0;
        for (const fake::Request& r : stub_.log().requests()) {
            n += (r.path.contains("/model-key"_L1) && r.method != "GET"_L1) ? 1 : 0;
        }
        return n;
    }
    void under18() {
        testing::await(filter_->useAccount(u"token-1"_s));
        testing::await(filter_->changeBirthdate(QDate(2012, 1, 1)));
        // Checks that the restriction has reached the service's settings with no further load(),
        // so a screen built after this call starts out restricted. A failure here returns from the
        // helper alone, not from the test that called it.
        ASSERT_EQ(service_->settings().value().restriction, ModelRestriction::under18);
    }
    // Installs the theme on the top-level window, so call it after each new window is made.
    // ASSERT_TRUE needs a function that returns void, which is why a failed open is not reported
    // through a return value.
    void theme(bool dark) {
        QFile file(QStringLiteral(ZT_THEMES_DIR) + (dark ? u"/zantux_dark.json"_s : u"/zantux.json"_s));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ThemeScope::install(
            window_->window(),
            ThemeEngine::build(ThemeSpec::fromJson(QJsonDocument::fromJson(file.readAll()).object())));
    }
    // Does nothing while ZT_LOOK_DIR is unset or empty, so an ordinary run still builds and lays
    // out the widgets but writes no pictures. The name must differ for each picture, or a later
    // one replaces an earlier one.
    void look(const QString& name) {
        const QString dir = qEnvironmentVariable("ZT_LOOK_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            window_->window()->grab().save(dir + u"/"_s + name + u".png"_s);
        }
    }

    // Declared before window_: members are destroyed in reverse order, so the widgets go before
    // the service they refer to.
    std::unique_ptr<ModelSettingsService> service_;
    std::unique_ptr<testing::ControlsWindow> window_;
};

// The model field follows the provider while it is empty or still holds the previous provider's
// default. Here gpt-4o-mini becomes claude-3-5-haiku, a typed model survives the next switch, and
// the cleared field gets gpt-4o-mini back.
TEST_F(CharacterModelTest, TheProviderSwitchKeepsAModelOfTheUsersOwn) {
    OwnKeySheet* s = sheet(false);
    EXPECT_EQ(s->provider(), u"openai"_s);
    EXPECT_EQ(s->modelField()->text(), u"gpt-4o-mini"_s);
    EXPECT_EQ(s->keysPageLine()->text(), u"Get a key at https://platform.example/api-keys"_s);

    s->onProvider(u"anthropic"_s);  // still the previous default: the new default comes in
    EXPECT_EQ(s->modelField()->text(), u"claude-3-5-haiku"_s);
    // The spaces around the name show that the switch leaves typed text exactly as it is, without
    // trimming it.
    s->modelField()->setText(u"  my-model  "_s);
    s->onProvider(u"openrouter"_s);  // typed by the user: kept
    EXPECT_EQ(s->modelField()->text(), u"  my-model  "_s);
    EXPECT_EQ(s->provider(), u"openrouter"_s);
    s->modelField()->clear();
    s->onProvider(u"openai"_s);  // empty: the default again
    EXPECT_EQ(s->modelField()->text(), u"gpt-4o-mini"_s);
}

TEST_F(CharacterModelTest, TheProviderPickerIsALabelledDropDownWhoseChoiceSwitches) {
    OwnKeySheet* s = sheet(false);
    auto* box = s->findChild<QComboBox*>(u"own-key-provider"_s);
    ASSERT_NE(box, nullptr);
    // The label, its floating state and the focus look belong to the field around the box, so the
    // box must be a direct child of it. The rest of the test reads both and checks that they
    // agree.
    auto* field = qobject_cast<FloatingLabelField*>(box->parentWidget());
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->label(), u"Provider"_s);
    EXPECT_TRUE(field->labelFloats());
    EXPECT_EQ(field->text(), box->currentText());
    EXPECT_EQ(box->currentData().toString(), u"openai"_s);

    // The box shows focus while the list is open, though the list holds the focus then.
    EXPECT_FALSE(field->looksFocused());
    box->showPopup();
    // The popup may open and close over several turns of the event loop, so the test waits for the
    // list's visibility instead of reading it straight after the call.
    ASSERT_TRUE(testing::spinUntil([&] { return box->view()->isVisible(); }));
    EXPECT_TRUE(field->looksFocused());
    box->hidePopup();
    ASSERT_TRUE(testing::spinUntil([&] { return !box->view()->isVisible(); }));
    // Closing the list can leave the focus on the box, so it is cleared before the field is
    // expected to look unfocused.
    box->clearFocus();
    EXPECT_FALSE(field->looksFocused());

    // Choosing the next entry from the keyboard switches the provider as a pick from the list does.
    box->setFocus();
    // Down on a closed combo box moves its current entry by one. The field's text, the provider
    // and the default model must all follow that single key.
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(s->provider(), box->currentData().toString());
    EXPECT_NE(s->provider(), u"openai"_s);
    EXPECT_EQ(field->text(), box->currentText());
    EXPECT_EQ(s->modelField()->text(), u"claude-3-5-haiku"_s);
}

TEST_F(CharacterModelTest, LocalChecksAndRefusalsStayInTheSheet) {
    OwnKeySheet* s = sheet(false);
    EXPECT_EQ(s->keyField()->echoMode(), QLineEdit::Password);
    s->showKeyButton()->click();
    EXPECT_EQ(s->keyField()->echoMode(), QLineEdit::Normal);
    // The tooltip names what the next click will do, so it reads "Hide key" once the key is
    // visible.
    EXPECT_EQ(s->showKeyButton()->toolTip(), u"Hide key"_s);

    s->keyField()->setText(u"    "_s);
    testing::await(s->save());
    EXPECT_EQ(s->problem(), u"That doesn't look like an API key."_s);
    // The count is what shows that the key of four spaces was turned down locally; the message
    // alone could also have come from the service.
    EXPECT_EQ(modelKeyWrites(), 0);
    // Typing in the model field keeps the problem; typing in the key field removes it.
    QTest::keyClick(s->modelField(), Qt::Key_X);
    EXPECT_TRUE(s->problem());
    QTest::keyClicks(s->keyField(), u"broke-12345678"_s);
    EXPECT_FALSE(s->problem());

    // Both fields are set afresh because the typing above was added to what they held: the model
    // had gained an x, and the key began with four spaces.
    s->modelField()->setText(u"gpt-4o"_s);
    s->keyField()->setText(u"broke-12345678"_s);
    testing::await(s->save());
    EXPECT_EQ(s->problem(), u"Your provider account has run out of credit."_s);
    // After a refusal the sheet must be usable again for another try, and the refused key must not
    // appear in the settings.
    EXPECT_FALSE(s->busy());
    EXPECT_TRUE(s->saveButton()->isEnabled());
    EXPECT_FALSE(service_->settings().value().key);
}

TEST_F(CharacterModelTest, SavingAKeyNeverWritesItDownAndTheModelChangeSendsNoKey) {
    // Debug output is switched on before the capture starts, so a debug line that printed the key
    // would be caught as well.
    QLoggingCategory::setFilterRules(u"*.debug=true"_s);
    async::testing::LogCapture logs;
    OwnKeySheet* s = sheet(false);
    std::optional<SavedModelKey> saved;
    // The connection has no context object and writes to a local by reference, so it lasts as long
    // as the sheet. The sheet is deleted below while that local still exists.
    QObject::connect(s, &OwnKeySheet::saved, [&](const SavedModelKey& k) { saved = k; });
    s->keyField()->setText(kKey);
    testing::await(s->save());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->hint, u"…4242"_s);
    EXPECT_EQ(lastModelKeyBody().value("api_key"_L1).toString(), kKey);

    // With changeModel set, the sheet has neither a provider box nor a key field, and its model
    // field starts with the stored model.
    auto* change = sheet(true);
    EXPECT_EQ(change->providerBox(), nullptr);
    EXPECT_EQ(change->keyField(), nullptr);
    EXPECT_EQ(change->modelField()->text(), u"gpt-4o-mini"_s);
    change->modelField()->setText(u"o3-mini"_s);
    testing::await(change->save());
    // The newest write is now the model change. The missing api_key is checked together with the
    // new model in the settings, which shows that the change did take effect.
    EXPECT_FALSE(lastModelKeyBody().contains("api_key"_L1));
    EXPECT_EQ(service_->settings().value().key->model, u"o3-mini"_s);

    // The sheet going away wipes the field; no log line and no stored value holds the key.
    QPointer<QLineEdit> field = s->keyField();
    delete s;
    EXPECT_FALSE(field);
    // Something must have been logged at all; otherwise a count of zero for the key would prove
    // nothing.
    EXPECT_FALSE(logs.messages().isEmpty());
    EXPECT_EQ(logs.count(QtDebugMsg, kKey), 0);
    QFile stored(preferences_->filePath());
    // Pending values are written out before the file is opened, so the search covers what was
    // saved during this test.
    preferences_->flush();
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_FALSE(stored.readAll().contains(kKey.toUtf8()));
}

TEST_F(CharacterModelTest, ShowModelsSendsOnlyTheProviderForAnEmptyKey) {
    OwnKeySheet* s = sheet(false);
    QStringList offered;
    // Stands in for the picker dialog: it records the list it was given and chooses the second
    // entry. QStringList::value returns an empty string for a list that is too short, where an
    // index would be out of range.
    s->setModelPicker([&](QWidget*, QStringList models) -> QCoro::Task<std::optional<QString>> {
        offered = models;
        co_return models.value(1);
    });
    // Without a key stored or typed the service refuses: the refusal shows under the fields.
    testing::await(s->listModels());
    // The whole body is compared, so even an api_key field with an empty value would fail here.
    // The text matches the one for a key of spaces, but this time a request was sent.
    EXPECT_EQ(lastModelKeyBody(), (QJsonObject{{"provider"_L1, u"openai"_s}}));
    EXPECT_EQ(s->problem(), u"That doesn't look like an API key."_s);

    s->keyField()->setText(u"  "_s + kKey + u"  "_s);
    testing::await(s->listModels());
    // The key was typed with two spaces on each side and arrives without them. The picker's
    // choice, gpt-4o, then replaces the default in the model field.
    EXPECT_EQ(lastModelKeyBody().value("api_key"_L1).toString(), kKey);
    EXPECT_EQ(offered, (QStringList{u"gpt-4o-mini"_s, u"gpt-4o"_s, u"o3-mini"_s}));
    EXPECT_EQ(s->modelField()->text(), u"gpt-4o"_s);
    EXPECT_FALSE(s->problem());

    // The picker filters as the query changes, in the service's order.
    ModelPicker picker({u"gpt-4o-mini"_s, u"gpt-4o"_s, u"o3-mini"_s}, window_->home());
    // The match ignores case and looks anywhere in the name: "4O" finds gpt-4o-mini and gpt-4o but
    // not o3-mini.
    picker.searchField()->setText(u"4O"_s);
    EXPECT_EQ(picker.shown(), (QStringList{u"gpt-4o-mini"_s, u"gpt-4o"_s}));
    // With a query typed the field still says what it holds, and each row is a tap high.
    picker.resize(480, 500);
    picker.show();
    // Row rectangles are known once the list has been laid out, so the pending events run before
    // the height is measured.
    QApplication::processEvents();
    auto* caption = picker.findChild<QLabel*>(u"model-picker-label"_s);
    ASSERT_NE(caption, nullptr);
    EXPECT_TRUE(caption->isVisible());
    EXPECT_EQ(caption->text(), u"Model"_s);
    auto* list = picker.findChild<QListWidget*>(u"model-picker-list"_s);
    ASSERT_NE(list, nullptr);
    EXPECT_GE(list->visualItemRect(list->item(0)).height(), 48);
}

TEST_F(CharacterModelTest, NoProvidersShowsOnlyTheProblem) {
    // The reset comes before the sheet is built, so the sheet finds no providers and makes neither
    // a model field nor a save button.
    service_->reset();  // the defaults: no providers
    OwnKeySheet* s = sheet(false);
    EXPECT_EQ(s->modelField(), nullptr);
    EXPECT_EQ(s->saveButton(), nullptr);
    ASSERT_NE(s->findChild<QLabel*>(u"own-key-unavailable"_s), nullptr);
}

TEST_F(CharacterModelTest, TheScreenWithAKeyInUseDisablesTheListUntilItIsRemoved) {
    testing::await(service_->saveKey(kKey, u"gpt-4o"_s, u"openai"_s));
    auto* screen = new CharacterModelScreen(*service_, window_->home());
    window_->add(screen);
    // A local with a parent: it is destroyed at the end of the test, before TearDown drops the
    // window, and so is not deleted twice.
    CharacterModelTile tile(*service_, window_->home());
    EXPECT_EQ(tile.subtitle(), u"Your own key: OpenAI"_s);
    ASSERT_NE(screen->note(u"character_model_own_key_in_use"_s), nullptr);
    EXPECT_FALSE(screen->row(QString())->isEnabled());
    EXPECT_FALSE(screen->row(u"deepseek-v3"_s)->isEnabled());
    EXPECT_EQ(screen->keyRowTitle()->text(), u"OpenAI"_s);
    EXPECT_EQ(screen->keyRowSubtitle()->text(), u"gpt-4o · Key …4242"_s);
    EXPECT_TRUE(screen->changeModelButton()->isEnabled());

    // The same call is made with both answers. A no must leave the stored key alone, and a yes
    // must bring back the standard state on the screen and on the tile.
    screen->setRemoveConfirm([](QWidget*) -> QCoro::Task<bool> { co_return false; });
    testing::await(screen->removeKey());
    EXPECT_TRUE(service_->settings().value().key);
    screen->setRemoveConfirm([](QWidget*) -> QCoro::Task<bool> { co_return true; });
    testing::await(screen->removeKey());
    EXPECT_FALSE(service_->settings().value().key);
    // Notes and rows are looked up again after the removal instead of being kept in variables, as
    // the screen may have replaced its widgets.
    EXPECT_EQ(screen->note(u"character_model_own_key_in_use"_s), nullptr);
    EXPECT_TRUE(screen->row(u"deepseek-v3"_s)->isEnabled());
    EXPECT_EQ(tile.subtitle(), u"Standard"_s);
}

TEST_F(CharacterModelTest, PickingSendsOnlyAChange) {
    auto* screen = new CharacterModelScreen(*service_, window_->home());
    window_->add(screen);
    EXPECT_TRUE(screen->row(QString())->isChecked());
    // Taken as a baseline, so the test does not depend on how many writes came before. Picking the
    // selected row adds none, and the real pick adds one.
    const int before = modelKeyWrites();
    testing::await(screen->pick(QString()));  // already selected
    EXPECT_EQ(modelKeyWrites(), before);
    testing::await(screen->pick(u"llama-3-3-70b"_s));
    EXPECT_EQ(service_->settings().value().characterModel, u"llama-3-3-70b"_s);
    EXPECT_TRUE(screen->row(u"llama-3-3-70b"_s)->isChecked());
    EXPECT_EQ(modelKeyWrites(), before + 1);

    // A picked model the service no longer lists leaves the standard row selected.
    ModelSettings gone = service_->settings().value();
    // Changes the settings value directly, with no request, to show that the open screen follows
    // it. The settings go on naming the unlisted model; just the selection falls back to the
    // standard row.
    gone.characterModel = u"retired-model"_s;
    service_->settings().setValue(gone);
    EXPECT_TRUE(screen->row(QString())->isChecked());
}

TEST_F(CharacterModelTest, UnderEighteenWithAStoredKey) {
    // The key is saved while the account is still unrestricted, so it is already stored when the
    // restriction arrives.
    testing::await(service_->saveKey(kKey, u"gpt-4o"_s, u"openai"_s));
    under18();
    auto* screen = new CharacterModelScreen(*service_, window_->home());
    window_->add(screen);
    CharacterModelTile tile(*service_, window_->home());
    // The restriction wins over the stored key: the tile names the model imposed on the account,
    // not "Your own key: OpenAI".
    EXPECT_EQ(tile.subtitle(), u"Mistral Small 3.2"_s);
    ASSERT_NE(screen->note(u"character_model_restricted"_s), nullptr);
    EXPECT_EQ(screen->note(u"character_model_restricted"_s)->text(),
              u"Under 18, your AI characters use Mistral Small 3.2."_s);
    ASSERT_NE(screen->note(u"own_key_restricted"_s), nullptr);
    EXPECT_EQ(screen->note(u"character_model_own_key_in_use"_s), nullptr);
    // A restricted user can no longer change the key's model but must still be able to remove the
    // key.
    EXPECT_FALSE(screen->changeModelButton()->isEnabled());
    EXPECT_TRUE(screen->removeKeyButton()->isEnabled());
    EXPECT_TRUE(screen->row(u"mistral-small-3-2-24b-instruct"_s)->isChecked());
    EXPECT_TRUE(screen->row(u"mistral-small-3-2-24b-instruct"_s)->isEnabled());
    EXPECT_FALSE(screen->row(QString())->isEnabled());
    EXPECT_FALSE(screen->row(u"deepseek-v3"_s)->isEnabled());
    EXPECT_TRUE(screen->row(u"deepseek-v3"_s)->text().endsWith(u" · Only for 18 and older"_s));

    // The sheet is not offered.
    EXPECT_EQ(testing::await(OwnKeySheet::show(window_->home(), *service_, false)), std::nullopt);
    EXPECT_EQ(window_->topContent(), nullptr);
}

TEST_F(CharacterModelTest, Looks) {
    testing::await(service_->saveKey(kKey, u"gpt-4o"_s, u"openai"_s));
    for (const bool dark : {false, true}) {
        for (const int width : {500, 900}) {
            // A new window for each picture keeps the size, theme and widgets of the one before
            // out of it. The new window is made before the assignment destroys the old one.
            window_ = std::make_unique<testing::ControlsWindow>();
            window_->window()->resize(width, 900);
            theme(dark);
            const QString tail = u"_%1_%2"_s.arg(width).arg(dark ? u"dark"_s : u"light"_s);
            auto* screen = new CharacterModelScreen(*service_, window_->home());
            screen->setMinimumHeight(860);
            window_->add(screen);
            testing::settleFor(10);
            look(u"character_model_own_key"_s + tail);
            // Removed so that the second picture holds the sheet alone.
            delete screen;
            OwnKeySheet* s = sheet(false);
            s->keyField()->setText(u"bad-key"_s);
            // Awaited so that the outcome of the save, not its busy state, is in the picture.
            testing::await(s->save());
            testing::settleFor(10);
            look(u"own_key_sheet"_s + tail);
            ThemeScope::install(window_->window(), nullptr);
        }
    }
    // Comes after the first set of pictures because the restriction stays on the account, and
    // service_ is shared by both loops.
    under18();
    for (const bool dark : {false, true}) {
        for (const int width : {500, 900}) {
            window_ = std::make_unique<testing::ControlsWindow>();
            window_->window()->resize(width, 900);
            theme(dark);
            auto* screen = new CharacterModelScreen(*service_, window_->home());
            screen->setMinimumHeight(860);
            window_->add(screen);
            testing::settleFor(10);
            look(u"character_model_under18_%1_%2"_s.arg(width).arg(dark ? u"dark"_s : u"light"_s));
            ThemeScope::install(window_->window(), nullptr);
        }
    }
}

}  // namespace
}  // namespace zt
