/*
 * Builds three dialogs about the user's account and hands their outcome to the code that acts on
 * it. Each is built inside a callback given to showAppDialog, and widgets captured by the button
 * handlers carry the state from press to press. Sign-out and deletion send events to AuthBloc; the
 * deletion dialog also listens to its states to learn how the request ended. The password dialog
 * runs a detached coroutine over the caller's SetPasswordActions instead. As the bloc or a dialog
 * can disappear before an answer arrives, both are held through QPointer where that matters.
 */
#include "features/profile/presentation/account_dialogs.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/errors/app_exception.h"
#include "core/navigation/navigator.h"
#include "core/navigation/navigator_utils.h"
#include "core/navigation/overlays.h"
#include "core/navigation/route.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "features/auth/presentation/bloc/auth_bloc.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"

namespace zt {

namespace {

// Shared by the dots and the Confirm handler, so the number of circles drawn and the number of
// presses needed change together.
constexpr int kPresses = 3;
constexpr int kMinPasswordLength = 8;

// The scale multiplies the point size the label starts with, so 12.0 / 14.0 turns a 14 point font
// into a 12 point one. At 1.0 the font is left untouched and the label goes on inheriting it.
QLabel* textLabel(const QString& text, QWidget* parent, qreal pointScale = 1.0) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    if (pointScale != 1.0) {
        QFont font = label->font();
        font.setPointSizeF(font.pointSizeF() * pointScale);
        label->setFont(font);
    }
    return label;
}

// QLabel paints its text with the WindowText role, which is why that role carries the ink.
void setInk(QWidget* widget, const QColor& colour) {
    followRole(widget, QPalette::WindowText, colour);
}

// The three dots of the delete dialog: filled up to the number of presses.
class PressDots final : public QWidget {
public:
    explicit PressDots(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("delete-account-dots"));
        setFixedHeight(22);
        // Each dot takes a cell of 38: a circle of 22 and 16 of space. Three cells make 114, and
        // paintEvent counts with the same numbers.
        setMinimumWidth(kPresses * (22 + 16));
    }
    // The count doubles as the dialog's state: below kPresses it is still asking, at kPresses the
    // deletion has been requested. Both the Confirm handler and the bloc listener read it back
    // through presses().
    void setPresses(int presses) {
        presses_ = presses;
        update();
    }
    int presses() const { return presses_; }

protected:
    // Centres the row of cells, with half of the 16 space on either side of a circle. At the
    // minimum width of 114, x starts at 8, then 46, then 84, and the last circle ends at 106,
    // leaving 8 on the right as well.
    void paintEvent(QPaintEvent*) override {
        const QColor danger = zt(this).colors.danger;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const int total = kPresses * (22 + 16);
        qreal x = (width() - total) / 2.0 + 8;
        for (int i = 0; i < kPresses; ++i) {
            painter.setPen(QPen(danger, 2));
            painter.setBrush(i < presses_ ? QBrush(danger) : QBrush(Qt::NoBrush));
            // The pen is 2 wide and centred on the outline, so a 20 ellipse set in by 1 covers
            // exactly 22, the fixed height, without being cut at the edges.
            painter.drawEllipse(QRectF(x + 1, 1, 20, 20));
            x += 22 + 16;
        }
    }

private:
    int presses_ = 0;
};

// An eye, crossed out while the text is hidden.
QIcon eyeIcon(bool hidden, const QColor& colour) {
    QPixmap pixmap(40, 40);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 3));
    QPainterPath lid;
    // Two mirrored curves between the corners at x 4 and x 36. A quadratic curve passes halfway to
    // its control point, so the lids reach y 12 and y 28 rather than 4 and 36.
    lid.moveTo(4, 20);
    lid.quadTo(20, 4, 36, 20);
    lid.quadTo(20, 36, 4, 20);
    painter.drawPath(lid);
    // Set after the lid is drawn, so the lid stays an outline and the pupil alone is filled.
    painter.setBrush(colour);
    painter.drawEllipse(QPointF(20, 20), 5, 5);
    if (hidden) {
        painter.drawLine(QPointF(6, 34), QPointF(34, 6));
    }
    return QIcon(pixmap);
}

}  // namespace

// Takes out the first "Exception: " wherever it stands, not just at the start, and keeps the text
// around it: "Exception: Exception: x" becomes "Exception: x". Text without it comes back
// unchanged.
QString passwordFailureText(const QString& failureText) {
    QString text = failureText;
    const int at = text.indexOf(QLatin1String("Exception: "));
    if (at >= 0) {
        text.remove(at, int(qstrlen("Exception: ")));
    }
    return text;
}

void showSignOutDialog(QWidget* context, AuthBloc& auth) {
    const AppLocalizations& l10n = AppLocalizations::of(context);
    // The dialog can stay open longer than the bloc lives; the pointer then turns null and "Sign
    // Out" just closes the dialog.
    QPointer<AuthBloc> bloc(&auth);
    // Copied into strings here so the builder and its buttons hold their own texts and need
    // neither `context` nor the localizations later. The wording is therefore fixed at opening,
    // unlike the delete dialog, whose texts follow the language.
    const QString signOut = l10n.signOut();
    const QString cancel = l10n.cancel();
    const QString question = l10n.signOutConfirmation();
    showAppDialog(
        context,
        [=] {
            auto* dialog = new AppAlertDialog;
            dialog->setObjectName(QStringLiteral("sign-out-dialog"));
            dialog->setTitle(signOut);
            dialog->setContent(textLabel(question, dialog));
            dialog->addAction(cancel, AppAlertDialog::Action::text, [dialog] { closeRoute(dialog); });
            dialog->addAction(signOut, AppAlertDialog::Action::filled, [dialog, bloc] {
                closeRoute(dialog);
                if (bloc) {
                    bloc->add(AuthSignOutRequested{});
                }
            });
            return dialog;
        },
        true, QStringLiteral("sign-out"));
}

// Confirm counts presses in the dots, the last one turns the dialog into a spinner and sends the
// request, and the listener below then closes it according to the state that comes back. The
// builder writes `shown` and reads `texts` through addresses, so it has to run before
// showAppDialog returns; if it has not run, the result is null.
AppAlertDialog* showDeleteAccountDialog(QWidget* context, AuthBloc& auth) {
    QPointer<AuthBloc> bloc(&auth);
    QPointer<AppAlertDialog> shown;
    showAppDialog(
        context,
        [bloc, &shown, texts = &AppLocalizations::of(context)] {
            auto* dialog = new AppAlertDialog;
            shown = dialog;
            dialog->setObjectName(QStringLiteral("delete-account-dialog"));
            const AppLocalizations& l10n = *texts;
            followTitle(dialog, &AppLocalizations::deleteAccount);
            auto* content = new QWidget(dialog);
            auto* column = new QVBoxLayout(content);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(16);
            column->addWidget(followMadeText(textLabel(l10n.deleteAccountConfirmation(), content),
                                             &AppLocalizations::deleteAccountConfirmation));
            QLabel* prompt = followMadeText(textLabel(l10n.deleteAccountConfirmPrompt(), content),
                                            &AppLocalizations::deleteAccountConfirmPrompt);
            QFont bold = prompt->font();
            bold.setBold(true);
            prompt->setFont(bold);
            column->addWidget(prompt);
            auto* dots = new PressDots(content);
            column->addWidget(dots, 0, Qt::AlignHCenter);
            // What shows while the deletion runs.
            auto* progress = new QWidget(content);
            progress->setObjectName(QStringLiteral("delete-account-progress"));
            auto* progressColumn = new QVBoxLayout(progress);
            progressColumn->setSpacing(16);
            progressColumn->addWidget(new ProgressSpinner(24, 2, std::nullopt, progress), 0,
                                      Qt::AlignHCenter);
            progressColumn->addWidget(
                followMadeText(textLabel(l10n.deleteAccount(), progress), &AppLocalizations::deleteAccount),
                0, Qt::AlignHCenter);
            // Hidden explicitly, since child widgets otherwise appear together with the dialog.
            // The last press makes it visible.
            progress->hide();
            column->addWidget(progress);
            dialog->setContent(content);
            followMadeText(dialog->addAction(l10n.cancel(), AppAlertDialog::Action::text,
                                             [dialog] { closeRoute(dialog); }),
                           &AppLocalizations::cancel);
            // Confirm is created with an empty callback and gets its work from the connection
            // below, because a press here counts up rather than closing the dialog.
            QPushButton* confirm =
                followMadeText(dialog->addAction(l10n.confirm(), AppAlertDialog::Action::filled, {}),
                               &AppLocalizations::confirm);
            confirm->setObjectName(QStringLiteral("delete-account-confirm"));
            // With kPresses at 3, the first two presses fill one dot each and return. The third
            // finds 2, passes both checks and starts the deletion. Any further click finds 3 and
            // stops at the second check, so the request goes out once.
            QObject::connect(confirm, &QPushButton::clicked, dialog, [=] {
                if (dots->presses() + 1 < kPresses) {
                    dots->setPresses(dots->presses() + 1);
                    return;
                }
                if (dots->presses() >= kPresses) {
                    return;
                }
                // Must come before the event is added: the listener ignores states while the count
                // is below kPresses, and would miss an answer to this request otherwise.
                dots->setPresses(kPresses);
                // Deleting: only the spinner, no title, no actions, no way back.
                dialog->titleLabel()->hide();
                for (QPushButton* action : dialog->actions()) {
                    action->hide();
                }
                // Walks the layout rather than naming the widgets, so a row added to the column
                // later is hidden too. Items without a widget, such as spacing, give null and are
                // skipped.
                for (int i = 0; i < column->count(); ++i) {
                    if (QWidget* w = column->itemAt(i)->widget()) {
                        w->setVisible(w == progress);
                    }
                }
                if (Navigator* navigator = Navigator::of(dialog)) {
                    if (Route* top = navigator->top()) {
                        // Locks the route for as long as the request runs; the listener lifts this
                        // again when the deletion fails.
                        top->setDismissible(false);
                    }
                }
                if (bloc) {
                    bloc->add(AuthDeleteAccountRequested{});
                }
            });
            if (bloc) {
                // Until the last press, states have nothing to do with this dialog and are
                // dropped. Afterwards, unauthenticated means the account is gone and authenticated
                // means the user is still signed in, so the deletion failed. A state with another
                // status, such as one in between, leaves the spinner running.
                bloc->listen(dialog, [dialog, dots](const AuthState& state) {
                    if (dots->presses() < kPresses) {
                        return;
                    }
                    if (state.status == AuthStatus::unauthenticated) {
                        NavigatorUtils::popIfCurrent(dialog);
                    } else if (state.status == AuthStatus::authenticated) {
                        // Looked up when the answer arrives, so the message is in the language in
                        // use then and not the one the dialog opened with.
                        const AppLocalizations& texts = AppLocalizations::of(dialog);
                        // The general message is the default and stands for failures without a
                        // wording of their own; the branches below replace it for the three Apple
                        // cases.
                        QString message = texts.deleteAccountFailed();
                        if (state.deletionFailure == AccountDeletionFailure::appleCancelled) {
                            message = texts.deleteAccountAppleCancelled();
                        } else if (state.deletionFailure == AccountDeletionFailure::appleAccountMismatch) {
                            message = texts.deleteAccountAppleMismatch();
                        } else if (state.deletionFailure == AccountDeletionFailure::appleCodeInvalid) {
                            message = texts.deleteAccountAppleCodeInvalid();
                        }
                        // Taken before the route closes, because the message is shown over the
                        // navigator and must not depend on a dialog that is on its way out.
                        QWidget* host = Navigator::of(dialog);
                        if (Navigator* navigator = Navigator::of(dialog)) {
                            if (Route* top = navigator->top()) {
                                top->setDismissible(true);
                            }
                        }
                        closeRoute(dialog);
                        if (host) {
                            showTopErrorSnackBar(host, message);
                        }
                    }
                });
            }
            return dialog;
        },
        false, QStringLiteral("delete-account"));
    return shown;
}

// Checks the two fields locally, then sends the password from a detached coroutine while the
// dialog stays open. Success closes it; a failure writes the error line and makes the button
// usable again. As in the delete dialog, the builder has to run before showAppDialog returns,
// since it fills `shown` through a reference.
AppAlertDialog* showSetPasswordDialog(QWidget* context, bool hasPassword, SetPasswordActions actions) {
    QPointer<AppAlertDialog> shown;
    showAppDialog(
        context,
        [hasPassword, actions, &shown, texts = &AppLocalizations::of(context), tokens = zt(context)] {
            auto* dialog = new AppAlertDialog;
            shown = dialog;
            dialog->setObjectName(QStringLiteral("set-password-dialog"));
            const AppLocalizations& l10n = *texts;
            // Also the label of the submit button, and kept by the coroutine to put that label
            // back after a failure.
            const QString title = hasPassword ? l10n.updatePassword() : l10n.setPassword();
            dialog->setTitle(title);
            auto* content = new QWidget(dialog);
            auto* column = new QVBoxLayout(content);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(0);
            column->addWidget(followMadeText(textLabel(l10n.setPasswordDescription(), content),
                                             &AppLocalizations::setPasswordDescription));
            column->addSpacing(16);
            // Captures by reference, which holds because it is called only while the builder runs.
            // The eye's handler outlives the builder and so copies what it needs.
            auto field = [&](const QString& name, const QString& label) {
                auto* edit = new QLineEdit(content);
                edit->setObjectName(name);
                edit->setPlaceholderText(label);
                edit->setAccessibleName(label);
                edit->setEchoMode(QLineEdit::Password);
                QAction* eye = edit->addAction(QIcon(), QLineEdit::TrailingPosition);
                eye->setObjectName(name + QStringLiteral("-eye"));
                followToolTip(eye, &AppLocalizations::showPassword);
                const QColor ink = tokens.colors.inkMuted;
                eye->setIcon(eyeIcon(true, ink));
                QObject::connect(eye, &QAction::triggered, edit, [edit, eye, ink] {
                    // Reads the current mode to find the next one: if the text is visible now,
                    // this click hides it. The icon is drawn from the same value, so the two stay
                    // in step.
                    const bool hide = edit->echoMode() != QLineEdit::Password;
                    edit->setEchoMode(hide ? QLineEdit::Password : QLineEdit::Normal);
                    eye->setIcon(eyeIcon(hide, ink));
                });
                column->addWidget(edit);
                return edit;
            };
            QLineEdit* password = field(QStringLiteral("new-password"), l10n.newPassword());
            column->addSpacing(12);
            QLineEdit* confirm = field(QStringLiteral("confirm-password"), l10n.confirmPassword());
            column->addSpacing(8);
            QLabel* error = textLabel(QString(), content, 12.0 / 14.0);
            // The coroutine finds this label, and the submit button below, by object name; a
            // rename here has to be made there too, or failures go unseen.
            error->setObjectName(QStringLiteral("set-password-error"));
            setInk(error, tokens.colors.danger);
            // A hidden widget takes no room in the layout, so the line claims its height only once
            // there is an error to show.
            error->hide();
            column->addWidget(error);
            column->addSpacing(8);
            QLabel* hint = followMadeText(textLabel(l10n.passwordRequirementsHint(), content, 11.0 / 14.0),
                                          &AppLocalizations::passwordRequirementsHint);
            QColor half = tokens.colors.ink;
            half.setAlphaF(0.5);
            setInk(hint, half);
            column->addWidget(hint);
            dialog->setContent(content);
            followMadeText(dialog->addAction(l10n.cancel(), AppAlertDialog::Action::text,
                                             [dialog] { closeRoute(dialog); }),
                           &AppLocalizations::cancel);
            QPushButton* submit = dialog->addAction(title, AppAlertDialog::Action::filled, {});
            submit->setObjectName(QStringLiteral("set-password-submit"));
            // Shared, because the click handler and the coroutine each keep a copy and must see
            // the same flag. The coroutine may still write it after the dialog and the handler are
            // gone.
            auto busy = std::make_shared<bool>(false);
            QObject::connect(submit, &QPushButton::clicked, dialog, [=] {
                if (*busy) {
                    return;
                }
                const AppLocalizations& texts = AppLocalizations::of(dialog);
                auto fail = [error](const QString& text) {
                    error->setText(text);
                    error->show();
                };
                // Compared before the length, so "abc" with "abd" reports a mismatch, while
                // "abcdefg" typed twice passes here and fails the next check with 7 of 8.
                if (password->text() != confirm->text()) {
                    fail(texts.passwordsDoNotMatch());
                    return;
                }
                if (password->text().size() < kMinPasswordLength) {
                    fail(texts.passwordMustBeAtLeast());
                    return;
                }
                *busy = true;
                submit->setText(QStringLiteral("…"));
                QPointer<AppAlertDialog> self(dialog);
                // The lambda captures nothing and takes everything as parameters. Parameters are
                // copied into the coroutine's own frame, whereas captures would live in this
                // temporary closure, which is destroyed while the coroutine is still suspended.
                async::detach(
                    [](QPointer<AppAlertDialog> self, SetPasswordActions actions, QString text,
                       bool hadPassword, std::shared_ptr<bool> busy, QString title) -> QCoro::Task<void> {
                        std::optional<QString> failure;
                        // One try covers both calls, so a throw from either becomes the failure
                        // text, and markPasswordSet runs only after setPassword has gone through.
                        try {
                            co_await actions.setPassword(text);
                            if (actions.markPasswordSet) {
                                co_await actions.markPasswordSet();
                            }
                        } catch (...) {
                            failure = caughtFailureText();
                        }
                        // The busy flag stays set on success, so a click while the dialog is
                        // leaving sends nothing. The succeeded callback runs even if the user has
                        // already closed the dialog, because the password has changed either way.
                        if (!failure) {
                            if (self) {
                                closeRoute(self);
                            }
                            if (actions.succeeded) {
                                actions.succeeded(hadPassword);
                            }
                            co_return;
                        }
                        *busy = false;
                        // The dialog can be dismissed while the request runs; there is then
                        // nowhere to show the failure, and it is dropped.
                        if (!self) {
                            co_return;
                        }
                        if (auto* label = self->findChild<QLabel*>(QStringLiteral("set-password-error"))) {
                            label->setText(passwordFailureText(*failure));
                            label->show();
                        }
                        if (auto* button =
                                self->findChild<QPushButton*>(QStringLiteral("set-password-submit"))) {
                            button->setText(title);
                        }
                    }(self, actions, password->text(), hasPassword, busy, title),
                    QStringLiteral("SetPassword"));
            });
            return dialog;
        },
        true, QStringLiteral("set-password"));
    return shown;
}

}  // namespace zt
