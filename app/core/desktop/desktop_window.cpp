/*
 * Turns static calls into method channel invocations and routes the host's own calls back to
 * callbacks, with one process-wide Bridge holding the state both directions share. Outgoing
 * methods pack their arguments and await call(), which turns the response into a value or an
 * exception. Incoming calls reach handleIncoming() through a handler that is rebuilt whenever the
 * messenger or the listeners change. Links from the start arguments and from the host go through
 * one queue, drained when links arrive or a receiver is set. Nothing here takes a lock, so the
 * shared state expects a single thread.
 */
#include "core/desktop/desktop_window.h"

#include <memory>

#include "engine/binary_messenger.h"
#include "engine/method_channel.h"

namespace zt {

using engine::EncodableMap;
using engine::EncodableValue;
using engine::MethodCall;
using engine::MethodResponse;
using engine::MethodResult;

namespace {

struct Listeners {
    std::function<void()> onClosedToTray;
    std::function<void(std::int64_t)> onNotificationClicked;
};

struct Bridge {
    // Borrowed, not owned. While it is null no handler is installed and call() throws.
    engine::BinaryMessenger* messenger = nullptr;
    // The channel whose handler serves incoming calls; recreated when the messenger changes.
    std::unique_ptr<engine::MethodChannel> incoming;
    // Null until the first listen().
    std::shared_ptr<Listeners> listeners;
    std::function<void(const QUrl&)> linkReceiver;
    QList<QUrl> heldLinks;
};

Bridge& bridge() {
    static Bridge instance;
    return instance;
}

// Queues, trims the oldest, then drains, so the cap holds even with a receiver set: ten links in
// one call leave the last eight to deliver. An empty list only drains, which is how receiveLinks()
// hands over what was waiting.
void deliverLinks(const QList<QUrl>& links) {
    Bridge& b = bridge();
    b.heldLinks.append(links);
    while (b.heldLinks.size() > DesktopWindow::kHeldLinks) {
        b.heldLinks.removeFirst();
    }
    // A receiver may set another one (or none) while it runs: each link is taken off first.
    while (b.linkReceiver && !b.heldLinks.isEmpty()) {
        const QUrl link = b.heldLinks.takeFirst();
        // Run a copy: a receiver that calls receiveLinks() replaces the stored function, which
        // would otherwise be destroyed while it executes.
        const std::function<void(const QUrl&)> receiver = b.linkReceiver;
        receiver(link);
    }
}

// Anything but a list gives no texts, and items that are not strings are skipped.
QStringList textsOf(const EncodableValue& value) {
    QStringList texts;
    if (const auto* list = value.getIf<engine::EncodableList>()) {
        for (const EncodableValue& item : *list) {
            if (const auto* text = item.getIf<QString>()) {
                texts.append(*text);
            }
        }
    }
    return texts;
}

void handleIncoming(const std::shared_ptr<Listeners>& listeners, const MethodCall& call,
                    MethodResult result) {
    // Answer first: the host waits for nothing, and a callback that throws must not leave it unanswered.
    result.success();
    // Tested before the listeners, because links travel through the bridge and need no listen()
    // call.
    if (call.method == QLatin1String("arguments")) {
        deliverLinks(DesktopWindow::linksIn(textsOf(call.arguments)));
    } else if (!listeners) {
        return;
    } else if (call.method == QLatin1String("closedToTray")) {
        if (listeners->onClosedToTray) {
            listeners->onClosedToTray();
        }
    } else if (call.method == QLatin1String("notificationClicked")) {
        const std::optional<std::int64_t> id = call.arguments.asInteger();
        if (id && listeners->onNotificationClicked) {
            listeners->onNotificationClicked(*id);
        }
    }
}

void installHandler() {
    Bridge& b = bridge();
    // Released before the null check, so clearing the messenger leaves no incoming channel behind.
    b.incoming.reset();
    if (b.messenger == nullptr) {
        return;
    }
    b.incoming =
        std::make_unique<engine::MethodChannel>(b.messenger, QString::fromLatin1(kDesktopWindowChannel));
    // The handler captures this pointer instead of reading the bridge, so it serves the callbacks
    // current at installation. That is why listen() has to install it again.
    std::shared_ptr<Listeners> listeners = b.listeners;
    b.incoming->setMethodCallHandler([listeners](const MethodCall& call, MethodResult result) {
        handleIncoming(listeners, call, result);
    });
}

// Sends one call and gives the host's value; throws for an error envelope or an unserved call.
QCoro::Task<EncodableValue> call(QString method, EncodableValue arguments) {
    engine::BinaryMessenger* messenger = bridge().messenger;
    if (messenger == nullptr) {
        throw DesktopChannelMissing(method);
    }
    const engine::MethodChannel channel(messenger, QString::fromLatin1(kDesktopWindowChannel));
    const MethodResponse response = co_await channel.invoke(method, arguments);
    switch (response.kind) {
        case MethodResponse::Kind::Success:
            break;
        case MethodResponse::Kind::Error:
            throw DesktopPlatformError(response.error.code, response.error.message);
        // Both kinds mean that nobody handled the call, so they share the exception used for a
        // null messenger.
        case MethodResponse::Kind::NotImplemented:
        case MethodResponse::Kind::Unavailable:
            throw DesktopChannelMissing(method);
    }
    EncodableValue value = response.value;
    co_return value;
}

// Strict on purpose of the type: only a bool holding true counts, while null, the integer 1 and
// the text "true" give false.
bool isTrue(const EncodableValue& value) {
    const bool* flag = value.getIf<bool>();
    return flag != nullptr && *flag;
}

}  // namespace

// The base is initialised before code_, so the message is complete before code is moved from. The
// two-argument arg() fills both places in one pass, so a "%2" inside code stays as it is.
DesktopPlatformError::DesktopPlatformError(QString code, const QString& message)
    : std::runtime_error(QStringLiteral("PlatformException(%1, %2)").arg(code, message).toStdString()),
      code_(std::move(code)) {}

DesktopChannelMissing::DesktopChannelMissing(const QString& method)
    : std::runtime_error(QStringLiteral("No implementation found for method %1 on channel %2")
                             .arg(method, QString::fromLatin1(kDesktopWindowChannel))
                             .toStdString()) {}

// Listeners and waiting links stay in the bridge, so they carry over to the next messenger, even
// with a null one in between.
void DesktopWindow::setMessenger(engine::BinaryMessenger* messenger) {
    bridge().messenger = messenger;
    installHandler();
}

engine::BinaryMessenger* DesktopWindow::messenger() {
    return bridge().messenger;
}

// The texts are taken by value because a coroutine keeps its parameters in its frame, while a
// reference could dangle across the await.
QCoro::Task<bool> DesktopWindow::setTray(QString open, QString quit) {
    const EncodableValue arguments = EncodableMap{{"tooltip", QString::fromLatin1(kDesktopTrayTooltip)},
                                                  {"open", std::move(open)},
                                                  {"quit", std::move(quit)}};
    const EncodableValue answer = co_await call(QStringLiteral("setTray"), arguments);
    co_return isTrue(answer);
}

QCoro::Task<void> DesktopWindow::setHideOnClose(bool enabled) {
    const EncodableValue arguments(enabled);
    co_await call(QStringLiteral("setHideOnClose"), arguments);
}

QCoro::Task<void> DesktopWindow::show() {
    // A default-constructed value is null, which is what methods without arguments send.
    const EncodableValue arguments;
    co_await call(QStringLiteral("show"), arguments);
}

QCoro::Task<bool> DesktopWindow::notify(std::int64_t id, QString title, QString body) {
    const EncodableValue arguments =
        EncodableMap{{"id", id}, {"title", std::move(title)}, {"body", std::move(body)}};
    const EncodableValue answer = co_await call(QStringLiteral("notify"), arguments);
    co_return isTrue(answer);
}

QCoro::Task<void> DesktopWindow::closeNotification(std::int64_t id) {
    const EncodableValue arguments(id);
    co_await call(QStringLiteral("closeNotification"), arguments);
}

QCoro::Task<bool> DesktopWindow::relaunch() {
    const EncodableValue arguments;
    const EncodableValue answer = co_await call(QStringLiteral("relaunch"), arguments);
    co_return isTrue(answer);
}

QCoro::Task<void> DesktopWindow::setBadge(int count) {
    const EncodableValue arguments = EncodableMap{{"count", count}};
    co_await call(QStringLiteral("setBadge"), arguments);
}

// Either function may be empty: handleIncoming() tests each before calling it, so listen({}, {})
// silences both while the host still gets its answers.
void DesktopWindow::listen(std::function<void()> onClosedToTray,
                           std::function<void(std::int64_t id)> onNotificationClicked) {
    bridge().listeners =
        std::make_shared<Listeners>(Listeners{std::move(onClosedToTray), std::move(onNotificationClicked)});
    installHandler();
}

void DesktopWindow::takeStartArguments(const QStringList& arguments) {
    deliverLinks(linksIn(arguments));
}

// The receiver is stored before the drain, so waiting links reach it within this call.
void DesktopWindow::receiveLinks(std::function<void(const QUrl&)> receiver) {
    bridge().linkReceiver = std::move(receiver);
    deliverLinks({});
}

QList<QUrl> DesktopWindow::linksIn(const QStringList& arguments) {
    QList<QUrl> links;
    for (const QString& argument : arguments) {
        const QUrl url(argument, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (url.isValid() && !url.host().isEmpty() &&
            (scheme == QLatin1String("zantu") || scheme == QLatin1String("https") ||
             scheme == QLatin1String("http"))) {
            links.append(url);
        }
    }
    return links;
}

}  // namespace zt
