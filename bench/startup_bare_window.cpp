// The start-up benchmark's floor: a bare Qt Widgets program, one window with one label, that prints
// the same "shown rss_kb=<KiB>" line as the host once its first frame has been painted, then quits.

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <cstdio>

#include "host/resident_memory.h"

namespace {

class Label : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override {
        QLabel::paintEvent(event);
        if (!shown_) {
            shown_ = true;
            // After this frame is flushed to the window, as the host's reveal follows its first frame.
            QTimer::singleShot(0, this, [] {
                std::printf("shown rss_kb=%ld\n", zt::host::residentMemoryKb());
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
    }

private:
    bool shown_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Label label(QStringLiteral("Hello"));
    label.resize(1280, 860);
    label.show();
    return app.exec();
}
