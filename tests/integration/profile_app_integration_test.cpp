// The profile's account paths in the whole application against the stand-in: a terms version the
// account has not agreed to holds the window behind the terms sheet until Agree, and the edit sheet
// saves a new picture and a new name that the service then holds.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "core/utils/picked_file.h"
#include "features/home/main_navigation_screen.h"
#include "features/profile/presentation/edit_profile_sheet.h"
#include "features/profile/presentation/terms_sheet.h"
#include "libs/async/detach.h"
#include "testing/fake_service/profiles_state.h"
#include "testing/fake_service/upload_store.h"
#include "tests/integration/whole_app_fixture.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using zt::testing::spinUntil;

class ProfileAppTest : public zt::testing::WholeAppTest {
protected:
    // The session is in place before the app starts. Whatever a test wants the service to say at
    // startup has to be set before this call.
    void start() {
        signInEarlier();
        startApp();
        view().resize(1100, 800);
        view().show();
    }

    // Gives null until the screen exists, so callers poll it and look it up anew each time.
    MainNavigationScreen* mainScreen() { return view().findChild<MainNavigationScreen*>(); }

    // Several widgets may share an object name; the first one on show wins, and null means that
    // none is visible.
    template <typename T>
    T* visible(const QString& name) {
        for (T* widget : view().findChildren<T*>(name)) {
            if (widget->isVisible()) {
                return widget;
            }
        }
        return nullptr;
    }

    // Encodes a real 16 by 16 PNG in memory, so the picked file holds a picture that can be
    // decoded and not just arbitrary bytes.
    static QByteArray pngBytes() {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(QColor(200, 60, 90));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }
};

TEST_F(ProfileAppTest, ANewTermsVersionHoldsTheWindowUntilAgree) {
    auto& profiles = service_.state<fake::ProfilesState>();
    // A newer version and no recorded consent for this user make the service ask for agreement.
    // Both are set before start(), as the app learns of it while starting.
    profiles.termsVersion = u"2027-01-05"_s;
    profiles.acceptedTerms.erase(user_->sub);
    start();

    TermsGateOverlay* overlay = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            overlay = view().findChild<TermsGateOverlay*>();
            return overlay && overlay->sheet() && overlay->sheet()->isVisible();
        },
        10000))
        << "the terms sheet stands over the window";
    EXPECT_FALSE(overlay->child()->isEnabled()) << "what lies under the sheet takes no input";
    // The service must still be waiting for consent here; otherwise the check after the click
    // would prove nothing.
    EXPECT_TRUE(profiles.termsRequired(user_->sub));

    QPushButton* agree = visible<QPushButton>(u"terms_agree"_s);
    ASSERT_NE(agree, nullptr);
    QTest::mouseClick(agree, Qt::LeftButton);
    // Both halves count: the sheet has to be gone and the window below has to take input again.
    ASSERT_TRUE(
        spinUntil([&] { return overlay->sheet() == nullptr && overlay->child()->isEnabled(); }, 10000))
        << "Agree lifts the sheet";
    EXPECT_EQ(profiles.acceptedTerms[user_->sub], u"2027-01-05"_s);
    ASSERT_TRUE(spinUntil([&] { return mainScreen() != nullptr && mainScreen()->isVisible(); }, 10000))
        << "the main screen goes on";
}

TEST_F(ProfileAppTest, TheEditSheetSavesAPictureAndAName) {
    start();
    // The main screen is the context the edit sheet opens from, so it has to be there first.
    ASSERT_TRUE(spinUntil([&] { return mainScreen() != nullptr && mainScreen()->isVisible(); }, 10000));

    // The system file dialog cannot be driven here: the picker hands over a picture as it would.
    const QByteArray png = pngBytes();
    std::shared_ptr<EditProfileServices> services = EditProfileServices::installed();
    ASSERT_NE(services, nullptr);
    // Replaced on the installed services before the sheet opens. The bytes are captured by value
    // because the picker runs later, when the button is clicked.
    services->pickPicture = [png](QWidget*) -> QCoro::Task<std::optional<PickedFile>> {
        co_return PickedFile::fromBytes(png, u"portrait.png"_s, u"image/png"_s);
    };

    bool closed = false;
    // The lambda captures nothing and takes its context and flag as parameters. Parameters are
    // copied into the coroutine's frame, whereas captures would live in this temporary closure and
    // be gone after the first suspension.
    async::detach(
        [](QWidget* context, bool* closed) -> QCoro::Task<void> {
            co_await showEditProfileSheet(context);
            *closed = true;
        }(mainScreen(), &closed),
        u"EditProfileSheet"_s);

    EditProfileSheet* sheet = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        return (sheet = view().findChild<EditProfileSheet*>()) && sheet->isVisible();
    })) << "the sheet opens on the root navigator";
    QTest::mouseClick(sheet->pictureButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return sheet->pickedPicture().has_value(); }))
        << "the picked picture is shown";

    // With the old name selected, the typed letters replace it instead of being added to it.
    sheet->nameField()->selectAll();
    QTest::keyClicks(sheet->nameField(), u"Annwyn"_s);
    ASSERT_TRUE(sheet->saveButton()->isEnabled());
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    // The first-run AI choice may stand above the sheet by now: the save still closes the sheet itself.
    ASSERT_TRUE(spinUntil([&] { return closed; }, 15000)) << "a successful save closes the sheet";

    const auto& profiles = service_.state<fake::ProfilesState>();
    const QJsonObject* profile = profiles.find(user_->sub);
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->value("username"_L1).toString(), u"Annwyn"_s);
    // One upload and one stored object: the save sent the picture once.
    EXPECT_EQ(profiles.pictureUploads.size(), 1u);
    EXPECT_EQ(service_.state<fake::UploadStore>().objects.size(), 1);
}

}  // namespace
}  // namespace zt
