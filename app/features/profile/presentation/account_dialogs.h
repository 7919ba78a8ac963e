#pragma once
// The dialogs that act on the account itself: signing out, deleting the account for good (three
// presses of Confirm, then following the sign-in state holder until it reports the outcome) and
// setting the password. Shown through `showAppDialog` over the nearest navigator of `context`.
//
// - Sign-out closes on a tap outside; Escape cancels. "Sign Out" closes it and asks AuthBloc.
// - Delete does not close on a tap outside; Escape cancels except while deleting. The third press
//   sends AuthDeleteAccountRequested once and shows a spinner; unauthenticated closes the dialog
//   (when it is on top), authenticated closes it with the failure's message.
// - Set-password compares the two fields exactly (no trimming), needs at least 8 UTF-16 units, sends
//   through `setPassword`, and shows a failure's text with its first "Exception: " removed.

#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>

class QWidget;

namespace zt {

class AuthBloc;
class AppAlertDialog;

void showSignOutDialog(QWidget* context, AuthBloc& auth);
// The open dialog, for tests (null when none could be shown).
AppAlertDialog* showDeleteAccountDialog(QWidget* context, AuthBloc& auth);

struct SetPasswordActions {
    // Sends the password (ProfileService::setPassword); throws on refusal.
    std::function<QCoro::Task<void>(QString password)> setPassword;
    // Records that a password now exists for a social account (may be empty).
    std::function<QCoro::Task<void>()> markPasswordSet;
    // After success: the information message and the user reload.
    std::function<void(bool hadPassword)> succeeded;
};

AppAlertDialog* showSetPasswordDialog(QWidget* context, bool hasPassword, SetPasswordActions actions);

// The text a failure shows in the set-password dialog: its text form without the first "Exception: ".
QString passwordFailureText(const QString& failureText);

}  // namespace zt
