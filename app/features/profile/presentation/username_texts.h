#pragma once
// The texts of the username rules: what is wrong with a typed name, and why saving one failed.

#include <QString>
#include <exception>

#include "core/utils/username_rules.h"

namespace zt {

class AppLocalizations;

QString usernameProblemText(UsernameProblem problem, const AppLocalizations& texts);
// A ProfileUpdateException by its kind; every other failure gives the generic update failure.
QString usernameSaveErrorText(const std::exception& failure, const AppLocalizations& texts);

}  // namespace zt
