// The shared account pieces: texts from the sign-in state, the sign-up form messages, the invite
// banner, the ban texts, the provider colours and mark, the split at 1200 pixels and the legal links.

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include "features/auth/presentation/auth_texts.h"
#include "features/auth/presentation/sign_up_screen.h"
#include "features/auth/presentation/widgets/account_banned_dialog.h"
#include "features/auth/presentation/widgets/auth_layout.h"
#include "features/auth/presentation/widgets/invite_banner.h"
#include "features/auth/presentation/widgets/social_sign_in_button.h"
#include "features/auth/presentation/widgets/terms_checkbox.h"
#include "l10n/localizations.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

// Gives each test its own English catalogue, so expectations can be written as literal texts or
// taken from the catalogue itself.
class AuthPiecesTest : public ::testing::Test {
protected:
    std::unique_ptr<AppLocalizations> texts_ = lookupAppLocalizations(u"en");
};

// One state is changed step by step to walk down the order of choice: the social failure, then the
// error message, then no text at all.
TEST_F(AuthPiecesTest, TheErrorTextPrefersTheSocialFailure) {
    AuthState state;
    state.status = AuthStatus::error;
    state.errorMessage = QStringLiteral("Unable to sign in with Google");
    state.socialFailure = SocialSignInFailure::deviceClock;
    EXPECT_EQ(authErrorText(*texts_, state), texts_->signInDeviceClockWrong());
    // The message about Google is still set, yet the general text is expected: even the unspecific
    // social failure outranks the message.
    state.socialFailure = SocialSignInFailure::other;
    EXPECT_EQ(authErrorText(*texts_, state), QStringLiteral("Something went wrong. Please try again."));
    state.socialFailure.reset();
    EXPECT_EQ(authErrorText(*texts_, state), QStringLiteral("Unable to sign in with Google"));
    state.errorMessage.reset();
    EXPECT_FALSE(authErrorText(*texts_, state));

    // Without a known cause there is still a text to show, unlike authErrorText, which may give
    // none.
    EXPECT_EQ(verificationFailureText(*texts_, std::nullopt), QStringLiteral("Verification failed"));
    EXPECT_EQ(verificationFailureText(*texts_, VerificationFailure::codeExpired),
              QStringLiteral("Verification code has expired. Please request a new one."));
    EXPECT_EQ(verificationFailureText(*texts_, VerificationFailure::tooManyAttempts),
              QStringLiteral("Too many tries. Wait a few minutes, then try again."));
}

// The text is judged as typed, without trimming. A blank in front passes while one at the end does
// not, something must stand before the @, and a dot with text on both sides must follow it. A
// second @ is accepted.
TEST_F(AuthPiecesTest, TheEmailPatternAsTyped) {
    const std::vector<std::pair<QString, bool>> cases = {
        {QStringLiteral("a@b.c"), true},
        {QStringLiteral(" a@b.c"), true},
        {QStringLiteral("a@b.c "), false},
        {QStringLiteral("a@bc"), false},
        {QStringLiteral("@b.c"), false},
        {QStringLiteral("a@b."), false},
        {QStringLiteral("a@ b.c"), false},
        {QStringLiteral("a@b@c.d"), true},
        {QString(), false},
    };
    for (const auto& [text, ok] : cases) {
        EXPECT_EQ(looksLikeEmail(text), ok) << text.toStdString();
    }
}

TEST_F(AuthPiecesTest, SignUpFieldMessagesNameTheFieldAtFault) {
    // All four inputs are QStrings, so a swapped argument would still compile; the order is
    // username, email, password, confirmation.
    const auto messages = [&](QString u, QString e, QString p, QString c) {
        return signUpFieldMessages(*texts_, u, e, p, c);
    };
    // Four empty inputs give four messages: a fault in one field does not silence the others.
    SignUpFieldMessages all = messages({}, {}, {}, {});
    EXPECT_EQ(all.username, QStringLiteral("Please enter a username"));
    EXPECT_EQ(all.email, QStringLiteral("Please enter your email"));
    EXPECT_EQ(all.password, QStringLiteral("Please enter a password"));
    EXPECT_EQ(all.confirm, QStringLiteral("Please confirm your password"));
    // "a@b" is refused for its form, not its length: "ann", just as long, is accepted below.
    EXPECT_EQ(messages(QStringLiteral("a@b"), QStringLiteral("x"), QStringLiteral("1234567"),
                       QStringLiteral("1234567 "))
                  .username,
              texts_->profileUsernameInvalid());
    // The values sit just past the limits: 51 characters where 50 are allowed, and 7 where 8 are
    // needed. The confirmation has the same length as the password, so only its content differs.
    const SignUpFieldMessages some = messages(QString(51, QLatin1Char('a')), QStringLiteral("x"),
                                              QStringLiteral("1234567"), QStringLiteral("7654321"));
    EXPECT_EQ(some.username, QStringLiteral("Username cannot exceed 50 characters."));
    EXPECT_EQ(some.email, QStringLiteral("Please enter a valid email"));
    EXPECT_EQ(some.password, QStringLiteral("Password must be at least 8 characters"));
    EXPECT_EQ(some.confirm, QStringLiteral("Passwords do not match"));
    // Exactly 8 characters are enough, and ok() holds once no field has a message.
    EXPECT_TRUE(messages(QStringLiteral("ann"), QStringLiteral("a@b.c"), QStringLiteral("12345678"),
                         QStringLiteral("12345678"))
                    .ok());
    // Blank ends are the catalogue's text, like every other field message.
    EXPECT_EQ(messages(QStringLiteral("ann"), QStringLiteral("a@b.c"), QStringLiteral("12345678 "),
                       QStringLiteral("12345678 "))
                  .password,
              texts_->passwordCantStartOrEnd());
    // The comparison above would hold for whatever the catalogue says; this one fixes the English
    // words.
    EXPECT_EQ(texts_->passwordCantStartOrEnd(), QStringLiteral("Password can't start or end with a space"));
}

TEST_F(AuthPiecesTest, TheInviteBannerFollowsTheOfferStatus) {
    // The offer carries a name and an amount, but an unknown code shows neither: there is no title
    // and no gift icon.
    const InviteBannerTexts unknown =
        inviteBannerTexts({QStringLiteral("unknown"), QStringLiteral("Ann"), 150}, *texts_);
    EXPECT_FALSE(unknown.title);
    EXPECT_EQ(unknown.body, QStringLiteral("That invite code doesn't exist."));
    EXPECT_FALSE(unknown.giftIcon);
    // With an empty name the title falls back to the wording that names nobody.
    const InviteBannerTexts usedUp = inviteBannerTexts({QStringLiteral("used_up"), QString(), 150}, *texts_);
    EXPECT_EQ(usedUp.title, QStringLiteral("You're invited to Zantux"));
    EXPECT_EQ(usedUp.body, QStringLiteral("This invite has already been used by the most friends it can."));
    EXPECT_FALSE(usedUp.giftIcon);
    // Only the open offer uses everything it is given: the name in the title, the 200 in the body,
    // and the icon.
    const InviteBannerTexts open =
        inviteBannerTexts({QStringLiteral("open"), QStringLiteral("Ann"), 200}, *texts_);
    EXPECT_EQ(open.title, QStringLiteral("Ann invited you to Zantux"));
    EXPECT_TRUE(open.body.contains(QStringLiteral("200 free credits")));
    EXPECT_TRUE(open.giftIcon);
}

TEST_F(AuthPiecesTest, BanTextsAndTheSupportMail) {
    EXPECT_EQ(accountBanReasonText(AccountBanReason::other, *texts_),
              QStringLiteral("Breaking the Zantux Terms of Service"));
    EXPECT_EQ(accountBanReasonText(AccountBanReason::harassment, *texts_),
              QStringLiteral("Harassment or bullying"));
    // 5 March 2024 was a Tuesday, so the check below really shows that the weekday is left out.
    const QDateTime until(QDate(2024, 3, 5), QTime(7, 8));
    const QString end = accountBanEndText(until, QStringLiteral("en"));
    EXPECT_TRUE(end.contains(QStringLiteral("March 5, 2024"))) << end.toStdString();
    EXPECT_FALSE(end.contains(QStringLiteral("Tuesday")));
    // QUrl::toString shows the blank in the subject decoded; in the encoded form it would read
    // %20.
    EXPECT_EQ(supportMailUrl(QStringLiteral("help@zantux.test")).toString(),
              QStringLiteral("mailto:help@zantux.test?subject=Zantux account"));
}

TEST(SocialButtons, ColoursFollowTheProviderAndTheTheme) {
    EXPECT_EQ(socialButtonColors(SocialProvider::google, true),
              (SocialButtonColors{QColor(0xFF131314), QColor(0xFFE3E3E3), QColor(0xFF8E918F)}));
    // Needs fromRgba because this colour is partly transparent (alpha 0xDD); the QColor
    // constructor that takes a QRgb ignores the alpha.
    EXPECT_EQ(socialButtonColors(SocialProvider::google, false).foreground, QColor::fromRgba(0xDD000000));
    EXPECT_EQ(socialButtonColors(SocialProvider::apple, true).background, QColor(Qt::white));
    EXPECT_EQ(socialButtonColors(SocialProvider::apple, true).foreground, QColor(Qt::black));
    // Compares the two themes with each other, so the colours may change as long as both change
    // together.
    EXPECT_EQ(socialButtonColors(SocialProvider::huawei, true),
              socialButtonColors(SocialProvider::huawei, false));
}

TEST(SocialButtons, TheGoogleMarkHasItsMouthAtTheUpperRight) {
    QImage image(240, 240, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the mouth is recognised by an alpha of 0, so the
    // ground must be cleared first.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintGoogleLogo(painter, QRectF(0, 0, 240, 240));
    painter.end();
    // The sampling circle: 240 less a margin of 8 % on both sides is 201.6, and 0.35 of that is
    // about 70.6 pixels from the centre, meant to land within the ring's stroke.
    const double r = 0.35 * (240 - 2 * 0.08 * 240);
    // Image rows grow downwards, so angles run clockwise from the right: 1.7 is just past the
    // bottom, 4.3 near the top, and 5.5 (about 315 degrees) at the upper right.
    const auto at = [&](double radians) {
        return image.pixelColor(qRound(120 + r * std::cos(radians)), qRound(120 + r * std::sin(radians)));
    };
    EXPECT_EQ(at(0.3).rgb(), QColor(0xFF4285F4).rgb());  // blue
    EXPECT_EQ(at(1.7).rgb(), QColor(0xFF34A853).rgb());  // green, lower left
    EXPECT_EQ(at(2.9).rgb(), QColor(0xFFFBBC05).rgb());  // yellow, left
    EXPECT_EQ(at(4.3).rgb(), QColor(0xFFEA4335).rgb());  // red, top
    EXPECT_EQ(at(5.5).alpha(), 0);                       // the mouth
    // Half the radius, 35 pixels right of the centre, lies inside the ring, so only the bar can
    // colour it.
    EXPECT_EQ(image.pixelColor(120 + qRound(0.5 * r), 120).rgb(), QColor(0xFF4285F4).rgb());  // the bar
}

TEST(AuthSplitLayout, ShowsTheBrandPanelFrom1200AndKeepsTheChild) {
    QWidget window;
    new LocalizationScope(u"en", &window);
    auto* child = new QLineEdit;
    auto* split = new AuthSplitLayout(child, &window);
    child->setText(QStringLiteral("typed"));
    // 1199 and 1200 stand on either side of the limit, and the return to 1199 further down shows
    // that the panel also goes away again.
    window.resize(1199, 700);
    // The split is in no layout here, so resizing the window does not resize it; it has to be done
    // by hand after each change.
    split->resize(window.size());
    window.show();
    ASSERT_TRUE(zt::testing::spinUntil([&] { return window.isVisible(); }));
    EXPECT_FALSE(split->showsBrandPanel());
    window.resize(1200, 700);
    split->resize(window.size());
    EXPECT_TRUE(split->showsBrandPanel());
    // A ratio of 5 : 4 means panel * 4 equals child * 5. Moving one pixel from one side to the
    // other changes the difference by 4 + 5 = 9, hence the tolerance. At 1200 a split of 667 and
    // 533 gives 2668 against 2665.
    EXPECT_NEAR(split->brandPanel()->width() * 4, child->width() * 5, 9);  // 5 : 4, to the pixel
    window.resize(1199, 700);
    split->resize(window.size());
    EXPECT_FALSE(split->showsBrandPanel());
    // The typed text and the parent are checked after the panel has come and gone, because
    // building the child anew or moving it elsewhere would lose the user's input.
    EXPECT_EQ(child->text(), QStringLiteral("typed"));
    EXPECT_EQ(child->parentWidget(), split);
}

TEST(AuthSplitLayout, TheSplitFollowsThePagesWidthFromItsFirstLayout) {
    // As the root builds its pages: into a window that opens at 1250 px, before and after it is
    // shown, resized while hidden, and again after a sign-out; and as a pane narrower than its window.
    enum class When { beforeShow, afterShow, hiddenResize, pane };
    for (const When when : {When::beforeShow, When::afterShow, When::hiddenResize, When::pane}) {
        QWidget window;
        new LocalizationScope(u"en", &window);
        auto* box = new QHBoxLayout(&window);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(0);
        // The fixed neighbour takes 300 of the window's 1250 pixels, which leaves the page 950:
        // below the limit, although the window is above it.
        if (when == When::pane) {
            auto* side = new QWidget(&window);
            side->setFixedWidth(300);
            box->addWidget(side);
        }
        const auto addPage = [&] {
            auto* split = new AuthSplitLayout(new QLineEdit, &window);
            box->addWidget(split, 1);
            split->show();
            return split;
        };
        const int pageWidth = when == When::pane ? 950 : 1250;
        AuthSplitLayout* first = nullptr;
        // The hidden resize begins at 800, below the limit, so a choice made once when the page is
        // built would be wrong later.
        window.resize(when == When::hiddenResize ? 800 : 1250, 800);
        if (when != When::afterShow) {
            first = addPage();
        }
        if (when == When::hiddenResize) {
            window.resize(1250, 800);
        }
        window.show();
        if (when == When::afterShow) {
            first = addPage();
        }
        // Layouts settle through events, so the test waits for the final width before asking about
        // the panel.
        ASSERT_TRUE(zt::testing::spinUntil([&] { return first->width() == pageWidth; })) << int(when);
        EXPECT_EQ(first->showsBrandPanel(), when != When::pane) << int(when);
        // The second page joins while the first still shares the box, and gets the full width only
        // once the first is deleted. It therefore starts narrow and must correct its choice.
        AuthSplitLayout* second = addPage();
        delete first;
        ASSERT_TRUE(zt::testing::spinUntil([&] { return second->width() == pageWidth; })) << int(when);
        EXPECT_EQ(second->showsBrandPanel(), when != When::pane) << int(when);
        if (when != When::pane) {
            // The result is not checked, since the comparison after it reports any failure. At
            // 1250 the panel's share is about 694 pixels, so passing 600 means that the split has
            // been applied.
            zt::testing::spinUntil([&] { return second->brandPanel()->width() > 600; });
            EXPECT_NEAR(second->brandPanel()->width() * 4, second->child()->width() * 5, 9) << int(when);
        }
    }
}

TEST(AuthSplitLayout, ThePanelPaintsWhenTheFirstFrameIsRenderedBeforeTheWindowShows) {
    // As the host starts: the page is built into a hidden 1250 px window, the engine renders a first
    // frame of it while hidden, and only then is the window shown.
    QWidget window;
    new LocalizationScope(u"en", &window);
    auto* box = new QHBoxLayout(&window);
    box->setContentsMargins(0, 0, 0, 0);
    window.resize(1250, 800);
    auto* split = new AuthSplitLayout(new QLineEdit, &window);
    box->addWidget(split);
    // The picture itself is not looked at; it only gives the hidden window something to render
    // into.
    QImage firstFrame(window.size(), QImage::Format_ARGB32_Premultiplied);
    window.render(&firstFrame);
    window.show();
    ASSERT_TRUE(zt::testing::spinUntil(
        [&] { return split->showsBrandPanel() && split->brandPanel()->width() > 600; }));
    // A panel left with updates switched off would count as shown and have its width, yet never
    // paint.
    EXPECT_TRUE(split->brandPanel()->updatesEnabled());
    // The panel's own pixels reach the window: not the page's background.
    const QImage shown = window.grab().toImage();
    // The grab covers the whole window, so the panel's point has to be translated into window
    // coordinates.
    const QPoint inPanel = split->brandPanel()->mapTo(&window, QPoint(10, 10));
    EXPECT_NE(shown.pixelColor(inPanel), split->palette().color(QPalette::Window));
    EXPECT_NE(shown.pixelColor(inPanel), window.palette().color(QPalette::Window));
}

// The brand panel places the icon, the name and the tagline from what they show: in every language, at
// the panel of a 1400 x 900 window and of the narrowest large one, nothing overlaps, each line of the
// tagline is as tall as its glyphs need (a Japanese line in its fallback font stands taller than an
// English one), and a switch of the language lays the panel out again for the new text.
TEST(AuthBrandPanel, LaysOutFromTheTextItShowsInEveryLanguage) {
    // Whole-number arithmetic: 1400 * 5 / 9 is 777 and 1200 * 5 / 9 is 666, the panel's share at
    // each window width.
    const QList<QSize> panels{{1400 * 5 / 9, 900}, {1200 * 5 / 9, 700}};
    const QStringList languages{u"en"_qs, u"ja"_qs, u"zh"_qs, u"ko"_qs, u"de"_qs,
                                u"es"_qs, u"fr"_qs, u"it"_qs, u"pt"_qs, u"ru"_qs};
    QWidget window;
    auto* scope = new LocalizationScope(u"en", &window);
    auto* panel = new AuthBrandPanel(&window);
    window.show();
    for (const QSize& size : panels) {
        panel->resize(size);
        for (const QString& language : languages) {
            SCOPED_TRACE(language.toStdString() + " at " + std::to_string(size.width()));
            // The same panel goes through all the languages, so each round also tests a switch
            // from the previous text.
            scope->setLanguage(language);
            const QString tagline = lookupAppLocalizations(language)->authBrandTagline();
            // Stops here on a mismatch, since the measurements below would then belong to another
            // text.
            ASSERT_EQ(panel->tagline()->text(), tagline);
            const QRect icon = panel->icon()->geometry();
            const QRect name = panel->name()->geometry();
            const QRect text = panel->tagline()->geometry();
            EXPECT_EQ(icon.size(), QSize(96, 96));
            // QRect::bottom() is the last row inside the rectangle, so the gap needs one taken
            // off: an icon in rows 0 to 95 and a name starting at 120 are 24 apart.
            EXPECT_GE(name.top() - icon.bottom() - 1, AuthBrandPanel::kIconToName);
            EXPECT_GE(name.height(), QFontMetrics(panel->name()->font()).height());
            EXPECT_GE(text.top() - name.bottom() - 1, AuthBrandPanel::kNameToTagline);
            EXPECT_LE(text.width(), AuthBrandPanel::kColumnWidth - 2 * AuthBrandPanel::kPadding);
            // The united rectangle must fit even in the 700 pixel high panel, so nothing is cut
            // off at the edges.
            EXPECT_TRUE(panel->rect().contains(icon.united(name).united(text)));
            EXPECT_EQ(icon.left(), text.left());

            // The lines are asked for at the width the label really has, so they are the ones it
            // shows.
            const QList<BrandTagline::Line> lines = panel->tagline()->linesAt(text.width());
            ASSERT_FALSE(lines.isEmpty());
            QString rejoined;
            qreal bottom = 0;
            for (const BrandTagline::Line& line : lines) {
                // Two lower bounds apply: what the glyphs need, which grows with a taller fallback
                // font, and the regular line height, which keeps short glyphs from pulling lines
                // together.
                EXPECT_GE(line.height, line.glyphHeight) << line.text.toStdString();
                EXPECT_GE(line.height, BrandTagline::kPixelSize * BrandTagline::kLineHeight);
                // Lines must stack without a gap or an overlap, the first one starting at 0.
                EXPECT_EQ(line.top, bottom);
                bottom = line.top + line.height;
                rejoined += line.text;
            }
            // Lines are joined with nothing between them, so each must keep the blank it was
            // broken at for the texts to match.
            EXPECT_EQ(rejoined, tagline);  // nothing of the text left out
            EXPECT_GE(text.height(), bottom);
        }
    }
}

TEST(TermsCheckbox, LinksCarryTheInterfaceLanguageAndTheSignUpSentenceToggles) {
    // The base ends in a slash and the path begins with one, yet the address has only one between
    // them; the base used below has none at its end.
    EXPECT_EQ(legalPageUrl(QUrl(QStringLiteral("https://web.test/")), QStringLiteral("/terms"),
                           QStringLiteral("de"))
                  .toString(),
              QStringLiteral("https://web.test/terms?lang=de"));
    QWidget root;
    new LocalizationScope(u"de", &root);
    std::vector<std::optional<bool>> changes;
    TermsCheckbox terms(
        TermsVariant::signUp, QUrl(QStringLiteral("https://web.test")),
        [&](std::optional<bool> v) { changes.push_back(v); }, &root);
    // No language is passed here: "de" comes from the scope around the widget.
    EXPECT_EQ(terms.linkTarget(QStringLiteral("privacy")).toString(),
              QStringLiteral("https://web.test/privacy?lang=de"));
    // For a release, the left button is named as the one that changed, while the set of buttons
    // still held is empty.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers at once, so the state can be checked without running the event loop.
    QCoreApplication::sendEvent(terms.sentence(), &release);
    EXPECT_TRUE(terms.isChecked());
    // Exactly one entry: the toggle reports its new value once.
    EXPECT_EQ(changes, (std::vector<std::optional<bool>>{true}));
    // The error is shown when asked for, even though the box is ticked at this point.
    terms.setError(true);
    EXPECT_TRUE(terms.showsError());
}

}  // namespace
}  // namespace zt
