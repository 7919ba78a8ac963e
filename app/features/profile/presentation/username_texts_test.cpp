// The username problem and save-failure texts.

#include "features/profile/presentation/username_texts.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "features/profile/data/profile_update_exception.h"
#include "l10n/localizations.h"

namespace zt {
namespace {

// Pins which sentence each problem and each save error maps to, against the English texts. Where
// literals are used, a changed English wording fails here too; where a getter is used, only the
// mapping is checked.
TEST(UsernameTexts, ProblemsAndSaveFailuresReadAsTheCatalogueSays) {
    const auto texts = lookupAppLocalizations(u"en");
    EXPECT_EQ(usernameProblemText(UsernameProblem::empty, *texts),
              QStringLiteral("Username cannot be empty."));
    EXPECT_EQ(usernameProblemText(UsernameProblem::tooLong, *texts),
              QStringLiteral("Username cannot exceed 50 characters."));
    EXPECT_EQ(usernameProblemText(UsernameProblem::invalid, *texts), texts->profileUsernameInvalid());

    // One entry per kind of error, so a switch case that returns its neighbour's text is caught by
    // the pair that differs.
    const std::vector<std::pair<ProfileUpdateError, QString>> cases = {
        {ProfileUpdateError::usernameTaken,
         QStringLiteral("This username is already taken. Please choose a different one.")},
        {ProfileUpdateError::usernameInvalid, texts->profileUsernameInvalid()},
        {ProfileUpdateError::usernameTooLong, texts->profileUsernameTooLong()},
        {ProfileUpdateError::usernameEmpty, texts->profileUsernameEmpty()},
        {ProfileUpdateError::unknown, QStringLiteral("Failed to update profile. Please try again.")},
    };
    for (const auto& [error, text] : cases) {
        EXPECT_EQ(usernameSaveErrorText(ProfileUpdateException(error), *texts), text);
    }
    // The message looks like a status code, yet the text stays generic: only the exception's type
    // and kind count, not its what() string.
    EXPECT_EQ(usernameSaveErrorText(std::runtime_error("409"), *texts),
              QStringLiteral("Failed to update profile. Please try again."));
}

}  // namespace
}  // namespace zt
