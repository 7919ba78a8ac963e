/*
 * Tests the link rules as plain functions, then the whole path from asking to opening with a real
 * dialog in a test window. The fixture passes its own opener, which records each link and returns
 * a preset answer, so no browser or mail program is started. What the user is told is read from
 * the window's `said()` list.
 */
#include "core/widgets/link_safety_dialog.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "core/widgets/clamped_text.h"
#include "core/widgets/controls_test_support.h"
#include "libs/async/detach.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

TEST(LinkSafetyRules, OnlyWebAndMailLinksMayLeave) {
    // The refused rows fail for different reasons: a scheme outside the list, a web link without a
    // host, a mail link without an address, and an empty text, which makes an invalid QUrl. The
    // upper-case row shows that the case of the scheme does not matter.
    const std::pair<const char*, bool> cases[] = {
        {"https://example.com/page", true},
        {"http://example.com", true},
        {"HTTPS://Example.com", true},
        {"mailto:help@example.com", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"data:text/html,<b>x</b>", false},
        {"ftp://example.com/file", false},
        {"zantux://chat/123", false},
        {"smb://share/folder", false},
        {"https:///no-host", false},
        {"mailto:", false},
        {"", false},
    };
    for (const auto& [text, openable] : cases) {
        EXPECT_EQ(isOpenableLink(QUrl(QString::fromUtf8(text))), openable) << text;
    }
}

TEST(LinkSafetyRules, ShowsTheRealHostInItsAsciiForm) {
    EXPECT_EQ(shownHostOf(QUrl(QStringLiteral("https://bücher.example/shop"))),
              QStringLiteral("xn--bcher-kva.example"));
    // A Cyrillic look-alike of a familiar name cannot pass for it.
    const QString lookAlike = shownHostOf(QUrl(QString::fromUtf8("https://\xd0\xb0pple.com/login")));
    EXPECT_TRUE(lookAlike.startsWith(QStringLiteral("xn--"))) << lookAlike.toStdString();
    // User info before the host is not the host.
    EXPECT_EQ(shownHostOf(QUrl(QStringLiteral("https://trusted.example@evil.example/x"))),
              QStringLiteral("evil.example"));
    EXPECT_EQ(shownHostOf(QUrl(QStringLiteral("mailto:ich@bücher.example"))),
              QStringLiteral("ich@xn--bcher-kva.example"));
    // Both parts change form here: the host becomes punycode and the space in the path becomes
    // `%20`.
    EXPECT_EQ(shownLinkOf(QUrl(QStringLiteral("https://bücher.example/a b"))),
              QStringLiteral("https://xn--bcher-kva.example/a%20b"));
}

class OpenLinkTest : public ::testing::Test {
protected:
    // Null when the top content is something other than this dialog, so the tests also use it to
    // see whether one is up.
    LinkSafetyDialog* dialog() { return qobject_cast<LinkSafetyDialog*>(window_.topContent()); }

    void open(const QString& link) {
        // A QCoro task starts running at once, so the dialog is already up when this returns, and
        // the tests look for it directly afterwards. The opener holds `this` and reads
        // `platformAnswer_` when called, not when the link is opened.
        async::detach(openLinkSafely(window_.home(), QUrl(link),
                                     [this](const QUrl& uri) {
                                         opened_.append(uri);
                                         return platformAnswer_;
                                     }),
                      QStringLiteral("test"));
    }

    testing::ControlsWindow window_;
    QList<QUrl> opened_;
    bool platformAnswer_ = true;
};

TEST_F(OpenLinkTest, ALinkOpensOnlyAfterConfirmation) {
    open(QStringLiteral("https://bücher.example/x"));
    ASSERT_NE(dialog(), nullptr);
    EXPECT_TRUE(opened_.isEmpty());
    EXPECT_EQ(dialog()->shownHost(), QStringLiteral("xn--bcher-kva.example"));
    auto* hostText = dialog()->findChild<ClampedText*>(QStringLiteral("link-host"));
    ASSERT_NE(hostText, nullptr);
    EXPECT_EQ(hostText->text(), QStringLiteral("xn--bcher-kva.example"));
    EXPECT_EQ(dialog()->openButton()->text(), QStringLiteral("Open link"));

    QTest::mouseClick(dialog()->openButton(), Qt::LeftButton);
    // The click only gives the answer; the coroutine may go on later from the event loop, so the
    // test spins until the opener has been called.
    ASSERT_TRUE(testing::spinUntil([&] { return !opened_.isEmpty(); }));
    // The opener receives the link itself, not the text made for display.
    EXPECT_EQ(opened_.front(), QUrl(QStringLiteral("https://bücher.example/x")));
    EXPECT_TRUE(window_.said().isEmpty());
}

TEST_F(OpenLinkTest, CancellingOrDismissingOpensNothingAndSaysNothing) {
    open(QStringLiteral("https://example.com"));
    ASSERT_NE(dialog(), nullptr);
    QTest::mouseClick(dialog()->cancelButton(), Qt::LeftButton);
    // A second round in the same window covers the other way out, the Escape key.
    open(QStringLiteral("https://example.com"));
    ASSERT_NE(dialog(), nullptr);
    QTest::keyClick(dialog(), Qt::Key_Escape);
    // Gives the waiting coroutine its chance to go on; without it a wrongly opened link could go
    // unseen by the checks below.
    QCoreApplication::processEvents();
    // A depth of 1 shows that neither dialog's route was left behind.
    EXPECT_EQ(window_.navigator()->depth(), 1);
    EXPECT_TRUE(opened_.isEmpty());
    EXPECT_TRUE(window_.said().isEmpty());
}

TEST_F(OpenLinkTest, APlatformThatCannotOpenItSaysSo) {
    platformAnswer_ = false;
    open(QStringLiteral("mailto:help@example.com"));
    ASSERT_NE(dialog(), nullptr);
    QTest::mouseClick(dialog()->openButton(), Qt::LeftButton);
    ASSERT_TRUE(testing::spinUntil([&] { return !window_.said().isEmpty(); }));
    EXPECT_EQ(window_.said().front(), QStringLiteral("Couldn't open the link."));
}

TEST_F(OpenLinkTest, ARefusedSchemeIsNeitherAskedNorOpened) {
    open(QStringLiteral("file:///home/me/.ssh/id_rsa"));
    // The refusal comes before any dialog is made, so there is none even directly after the call.
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_TRUE(opened_.isEmpty());
    ASSERT_TRUE(testing::spinUntil([&] { return !window_.said().isEmpty(); }));
    EXPECT_EQ(window_.said().front(), QStringLiteral("Couldn't open the link."));
}

}  // namespace
}  // namespace zt
