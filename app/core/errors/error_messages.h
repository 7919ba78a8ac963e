#pragma once
// One rule set for failures: a short English sentence for the user, whether a failure is only a
// lost connection, and whether it is worth a crash report. The sentences are fixed English on
// purpose (they are not catalogue texts).
//
// Classification looks at what a failure is first: our typed failures by kind and HTTP status
// (see core/errors/app_exception.h). The network markers are matched only on texts that came
// from the service or the transport (`FailureKind::service`, or a text handed over as such), so
// a local fault that happens to say "Broken pipe" is still reported. The sign-in markers name
// sign-in states that no local fault produces, so they are matched on every failure's text.

#include <QString>
#include <QStringList>
#include <exception>

namespace zt {

class ErrorMessages {
public:
    ErrorMessages() = delete;

    // The 30 texts that mark a lost connection, and the 6 that mark an expected sign-in state.
    static const QStringList& networkMarkers();
    static const QStringList& expectedAuthMarkers();

    static bool isNetworkError(const std::exception& failure);
    static bool isNetworkError(const std::exception_ptr& failure);
    // `serviceText`: a failure text that came from the service or the transport.
    static bool isNetworkError(const QString& serviceText);

    static bool isExpectedAuthError(const std::exception& failure);
    static bool isExpectedAuthError(const std::exception_ptr& failure);
    static bool isExpectedAuthError(const QString& text);

    // False for lost connections and expected sign-in states, true for everything else.
    static bool shouldReportToSentry(const std::exception& failure);
    static bool shouldReportToSentry(const std::exception_ptr& failure);
    static bool shouldReportToSentry(const QString& serviceText);

    // The user sentence for a failure's text (the first matching rule wins).
    static QString getErrorMessage(const QString& text);
    // The same for a thrown failure: a lost connection or an HTTP status decides before the text.
    static QString getErrorMessage(const std::exception& failure);
    static QString getImageUploadError(const QString& text);
    static QString getChatCreationError(const QString& text);
};

}  // namespace zt
