#pragma once
// Small steps shared by the two halves of AuthBloc's handlers.

#include <qcoro/qcorotask.h>

#include <QString>
#include <exception>

#include "features/auth/presentation/bloc/auth_state.h"
#include "libs/bloc/emitter.h"

namespace zt {
class AuthService;
}

namespace zt::auth_bloc_steps {

// Ends the handler quietly (OwnerGone) once its holder was closed or destroyed.
void ensureOpen(const bloc::Emitter<AuthState>& emit);

// The user sentence for a failure.
QString friendlyText(const std::exception_ptr& failure);

// Runs a step whose failure only gets a log line.
QCoro::Task<void> quietly(QCoro::Task<void> task, const char* what);

// What a step came to: its failure, none when it went through.
struct StepOutcome {
    std::exception_ptr failure;
};

// Runs a step and hands back its failure instead of throwing it; the holder's going (OwnerGone)
// still ends the handler.
QCoro::Task<StepOutcome> failureOf(QCoro::Task<void> task);

// Asks for the identity token: true when the answer is that nobody is signed in; any other failure
// counts as "the session stands" (a token that cannot be had right now).
QCoro::Task<bool> tokenSaysSignedOut(AuthService& auth);

}  // namespace zt::auth_bloc_steps
