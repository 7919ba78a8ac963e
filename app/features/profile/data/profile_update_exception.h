#pragma once
// The failure of a profile update and its kinds. The profile service maps the service's answer to a
// kind (409 taken, 400 invalid, anything else unknown); screens turn the kind into a text.

#include <QString>

#include "core/errors/app_exception.h"

namespace zt {

enum class ProfileUpdateError { usernameEmpty, usernameInvalid, usernameTaken, usernameTooLong, unknown };

class ProfileUpdateException : public Exception {
public:
    explicit ProfileUpdateException(ProfileUpdateError error, QString message = {})
        : Exception(std::move(message), FailureKind::service), error_(error) {}

    QString typeName() const override { return QStringLiteral("ProfileUpdateException"); }
    ProfileUpdateError error() const { return error_; }

private:
    ProfileUpdateError error_;
};

}  // namespace zt
