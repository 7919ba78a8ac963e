/*
 * Replaces Qt's process-wide message handler for the lifetime of a LogCapture and stores the
 * messages, so that a test can count them by severity and text. Qt takes a plain function pointer,
 * so the static handler finds its object through active(). That is a single slot which the
 * destructor clears, so captures must not overlap. Stored messages are not passed on to the
 * previous handler.
 */
#pragma once
// Test helper: records the messages logged while it exists (any category, every level).

#include <QList>
#include <QString>
#include <QtGlobal>

namespace zt::async::testing {

struct LoggedMessage {
    QtMsgType type;
    QString category;
    QString text;
};

class LogCapture {
public:
    LogCapture() : previous_(qInstallMessageHandler(&LogCapture::handler)) { active() = this; }
    ~LogCapture() {
        qInstallMessageHandler(previous_);
        active() = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const QList<LoggedMessage>& messages() const { return messages_; }

    // Messages of at least `minimum` severity (debug < info < warning < critical) containing `part`.
    int count(QtMsgType minimum, const QString& part) const {
        int n = 0;
        for (const auto& m : messages_) {
            if (rank(m.type) >= rank(minimum) && m.text.contains(part)) {
                ++n;
            }
        }
        return n;
    }

private:
    // Qt's enum values do not follow severity: QtInfoMsg is numbered after QtFatalMsg, so
    // comparing the raw values would put info above everything else.
    static int rank(QtMsgType type) {
        switch (type) {
            case QtDebugMsg:
                return 0;
            case QtInfoMsg:
                return 1;
            case QtWarningMsg:
                return 2;
            case QtCriticalMsg:
                return 3;
            case QtFatalMsg:
                return 4;
        }
        return 0;
    }
    static LogCapture*& active() {
        static LogCapture* current = nullptr;
        return current;
    }
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        // The constructor installs the handler before it sets active(), so a message arriving in
        // between finds null and is dropped.
        if (auto* self = active()) {
            self->messages_.append({type, QString::fromUtf8(context.category ? context.category : ""), text});
        }
    }

    QtMessageHandler previous_;
    QList<LoggedMessage> messages_;
};

}  // namespace zt::async::testing
