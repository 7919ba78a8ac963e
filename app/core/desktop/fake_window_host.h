/*
 * Constructing the host makes it the application's messenger and destroying it clears that again,
 * so a test keeps exactly one alive around its DesktopWindow calls. Each outgoing call is recorded
 * first and then looked up in the preset answers, which tests change between calls to steer the
 * outcome.
 */
#pragma once
// A stand-in desktop host for tests: serves the window channel on the platform end of a messenger
// link, records every call and answers with preset values; it can also call the application.

#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "core/desktop/desktop_window.h"
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "testing/support/test_support.h"

namespace zt::testing {

class FakeWindowHost {
public:
    // When error is set it is sent and value is ignored.
    struct Answer {
        engine::EncodableValue value;
        std::optional<engine::MethodError> error;
    };

    FakeWindowHost() {
        DesktopWindow::setMessenger(&link_.app());
        // The handler holds this, so the host must stay at one address while it serves calls.
        channel_.setMethodCallHandler([this](const engine::MethodCall& call, engine::MethodResult result) {
            calls.push_back(call);
            const auto it = answers.find(call.method);
            if (it == answers.end()) {
                result.notImplemented();
            } else if (it->second.error) {
                result.error(*it->second.error);
            } else {
                result.success(it->second.value);
            }
        });
        // Every method is served by default. Erasing an entry makes its method unserved, and
        // refuse() makes it fail.
        answers[QStringLiteral("setTray")] = {true, {}};
        answers[QStringLiteral("setHideOnClose")] = {{}, {}};
        answers[QStringLiteral("show")] = {{}, {}};
        answers[QStringLiteral("notify")] = {true, {}};
        answers[QStringLiteral("closeNotification")] = {{}, {}};
        answers[QStringLiteral("relaunch")] = {true, {}};
        answers[QStringLiteral("setBadge")] = {{}, {}};
    }
    // Runs before the members are destroyed, so the bridge drops its channel while link_ still
    // exists.
    ~FakeWindowHost() { DesktopWindow::setMessenger(nullptr); }

    void refuse(const QString& method) {
        answers[method] = {{}, engine::MethodError{QStringLiteral("failed"), QStringLiteral("refused"), {}}};
    }

    // Calls the application and waits for its answer.
    engine::MethodResponse callApp(const QString& method, const engine::EncodableValue& arguments = {}) {
        return zt::testing::await(channel_.invoke(method, arguments));
    }

    std::vector<engine::MethodCall> callsOf(const QString& method) const {
        std::vector<engine::MethodCall> found;
        for (const auto& call : calls) {
            if (call.method == method) {
                found.push_back(call);
            }
        }
        return found;
    }
    std::vector<QString> methods() const {
        std::vector<QString> names;
        for (const auto& call : calls) {
            names.push_back(call.method);
        }
        return names;
    }

    std::map<QString, Answer> answers;
    std::vector<engine::MethodCall> calls;

private:
    // Declared before channel_, which is initialised from its platform end and is destroyed before
    // it.
    engine::MessengerLink link_;
    engine::MethodChannel channel_{&link_.platform(), QString::fromLatin1(kDesktopWindowChannel)};
};

}  // namespace zt::testing
