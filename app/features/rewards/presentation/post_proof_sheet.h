#pragma once
// The bottom sheet in which the user sends the proof of a post on one social platform: a link, a
// screenshot, or both, through RewardsService::submitPost. It answers true once the proof was sent.
//
//     const bool sent = co_await PostProofSheet::show(this, credits, u"tiktok"_s, rewards, picker);
//
// While a submission runs (busy) the inputs and both buttons are off and the back action does not
// close it. A refusal shows its text; "month_used" and "duplicate_post" also close it (false), any
// other refusal keeps the link and screenshot for another try. UI thread only.

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zt {

class RewardsService;

// Picks a screenshot: the bytes of a JPEG, none when the user cancelled. Throws on failure.
using ScreenshotPicker = std::function<QCoro::Task<std::optional<QByteArray>>(QWidget* context)>;

// The picture within 1600 × 3200 (kept in proportion, never enlarged), as JPEG at quality 85: what
// the upload names "image/jpeg" is what is sent. Empty for bytes that are not a picture.
QByteArray screenshotJpeg(const QByteArray& picked);
// The file dialog, inside the app lock's outside-action guard, then `screenshotJpeg`.
ScreenshotPicker fileScreenshotPicker();

class PostProofSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPreviewMaxHeight = 220;

    PostProofSheet(int credits, QString platform, RewardsService& rewards, ScreenshotPicker picker,
                   QWidget* parent = nullptr);

    static QCoro::Task<bool> show(QWidget* context, int credits, QString platform, RewardsService& rewards,
                                  ScreenshotPicker picker = {});

    bool busy() const { return busy_; }
    bool ready() const;
    const std::optional<QByteArray>& screenshot() const { return screenshot_; }
    QLineEdit* linkField() const { return link_; }
    QPushButton* sendButton() const { return send_; }
    QPushButton* screenshotButton() const { return pick_; }
    QPushButton* cancelButton() const { return cancel_; }
    QLabel* preview() const { return preview_; }

    void pickScreenshot();
    void send();

private:
    QCoro::Task<void> pick();
    QCoro::Task<void> submit();
    void rebuild();
    void finish(bool sent);

    int credits_;
    QString platform_;
    RewardsService& rewards_;
    ScreenshotPicker picker_;
    std::optional<QByteArray> screenshot_;
    bool busy_ = false;
    bool closed_ = false;
    QLineEdit* link_ = nullptr;
    QLabel* preview_ = nullptr;
    QPushButton* pick_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* send_ = nullptr;
    QWidget* spinner_ = nullptr;
};

}  // namespace zt
