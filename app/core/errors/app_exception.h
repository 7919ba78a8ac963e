#pragma once
// The typed failures the application throws. Each has a kind, so the error rules classify a
// failure by what it is before they look at any text, and a text form "<Type>: <message>" that
// screens and crash reports show.
//
// Which kind to use:
// - `local`: our own code, files, formats, the OS (the default). Never counts as a lost
//   connection, whatever its text says ("Broken pipe" of a local pipe is a real fault).
// - `service`: a failure text relayed from the service's answer; the text rules apply to it.
// - `network`: no answer at all (no route, refused, name lookup, TLS, timeout, socket closed).
// - `http`: the service answered with a status that the caller treats as a failure.
// - `signedOut`, `transientAuth`: the two failures of identity-token access.

#include <QByteArray>
#include <QString>
#include <exception>
#include <optional>

namespace zt {

enum class FailureKind { local, service, network, http, signedOut, transientAuth };

class Exception : public std::exception {
public:
    explicit Exception(QString message, FailureKind kind = FailureKind::local);
    ~Exception() override = default;

    // A failure whose text came from the service's answer.
    static Exception fromService(QString message);
    // The service answered `status`; `message` says what failed.
    static Exception http(int status, QString message);

    virtual QString typeName() const { return QStringLiteral("Exception"); }
    FailureKind kind() const { return kind_; }
    std::optional<int> httpStatus() const { return status_; }
    const QString& message() const { return message_; }

    // "<typeName>: <message>".
    QString toString() const;
    // The text form, UTF-8.
    const char* what() const noexcept override;

protected:
    Exception(QString message, FailureKind kind, std::optional<int> status);

private:
    QString message_;
    FailureKind kind_;
    std::optional<int> status_;
    mutable QByteArray what_;
};

// No answer from the other side. `timedOut` tells a timeout from the other causes.
class NetworkException : public Exception {
public:
    explicit NetworkException(QString message, bool timedOut = false);
    QString typeName() const override { return QStringLiteral("NetworkException"); }
    bool timedOut() const { return timedOut_; }

private:
    bool timedOut_;
};

// The text form of any thrown object: toString() of our failures, what() of other standard
// exceptions, "" for anything else.
QString failureText(const std::exception& failure);
QString failureText(const std::exception_ptr& failure);
// The same, with `whenUnknown` for a failure that is not a std::exception.
QString failureText(const std::exception_ptr& failure, const QString& whenUnknown);
// Inside a handler (`catch (...)`): the text of the failure being handled, never empty ("Unknown
// error" for a thrown object that is not a std::exception or says nothing), so one `catch (...)` can
// log it and a caller can test the text for a failure. Tasks that hold a busy state catch this way,
// so no failure of any type leaves them busy.
QString caughtFailureText();
// Inside a handler (`catch (...)`): the failure being handled as a std::exception, valid until the
// handler ends; a thrown object of another type reads as a std::runtime_error "Unknown error". Lets a
// handler that reads the failure's type catch everything.
const std::exception& caughtException();

}  // namespace zt
