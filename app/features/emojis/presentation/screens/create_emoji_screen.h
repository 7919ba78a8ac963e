#pragma once
// The page on which the user makes a custom emoji: pick a picture (inside an app-lock trip),
// optionally make its white background transparent with a live preview, name it and upload it
// through the emoji state holder. It closes itself once the upload succeeds; a failure shows the
// state holder's text and keeps everything as it was for another try.
//
//     CreateEmojiScreen::open(this, services);   // after the slot gate said yes
//
// Preview runs go to workers; only the newest run's result is shown and the dim layer stays until
// that one ends, so a slow older run never replaces a newer tolerance. The slider waits 180 ms of
// stillness (the injectable clock) before a run. The upload recomputes the picture at the current
// tolerance. UI thread only.

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

#include "core/utils/picked_file.h"
#include "features/emojis/presentation/screens/emoji_screen_parts.h"

class QLabel;
class QPushButton;
class QSlider;

namespace zt::async {
class Timer;
}

namespace zt {

class FloatingLabelField;
class ProgressSpinner;
class ZtSwitch;
struct EmojiState;

class CreateEmojiScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QString kRouteName = QStringLiteral("CreateEmojiScreen");
    static constexpr double kMaxContentWidth = 560;
    static constexpr double kMinTolerance = 0.03;
    static constexpr double kMaxTolerance = 0.45;
    static constexpr qint64 kDebounceMs = 180;

    explicit CreateEmojiScreen(EmojiScreenServices services, QWidget* parent = nullptr);
    ~CreateEmojiScreen() override;

    static void open(QWidget* context, EmojiScreenServices services);

    // The user's steps.
    QCoro::Task<void> pickImage();
    // Takes a picked file as the picker would hand it over.
    QCoro::Task<void> takePicked(PickedFile file);
    void setRemoveBackground(bool on);
    void setTolerance(double value);
    QCoro::Task<void> upload();

    bool hasPicture() const { return picked_.has_value(); }
    bool isGif() const { return isGif_; }
    bool removeBackground() const { return removeBackground_; }
    double tolerance() const { return tolerance_; }
    bool processing() const { return processing_; }
    bool busy() const { return busy_; }
    const std::optional<QByteArray>& processedBytes() const { return processed_; }
    // Preview runs started so far.
    int previewRuns() const { return runsStarted_; }
    QWidget* backgroundSection() const { return section_; }
    FloatingLabelField* nameField() const { return name_; }
    QPushButton* uploadButton() const { return upload_; }
    ZtSwitch* backgroundSwitch() const { return switch_; }

private:
    QCoro::Task<void> updateBackgroundPreview();
    void refresh();
    void refreshButton(const EmojiState& state);

    EmojiScreenServices services_;
    std::optional<PickedFile> picked_;
    std::optional<QByteArray> bytes_;
    bool isGif_ = false;
    bool removeBackground_ = false;
    double tolerance_ = 0.15;
    std::optional<QByteArray> processed_;
    bool processing_ = false;
    bool busy_ = false;
    int runsStarted_ = 0;
    int newestRun_ = 0;
    std::unique_ptr<async::Timer> debounce_;

    class Preview;
    Preview* preview_ = nullptr;
    QWidget* section_ = nullptr;
    ZtSwitch* switch_ = nullptr;
    QWidget* sliderRow_ = nullptr;
    QSlider* slider_ = nullptr;
    FloatingLabelField* name_ = nullptr;
    QLabel* counter_ = nullptr;
    QPushButton* upload_ = nullptr;
    ProgressSpinner* uploadRing_ = nullptr;
};

}  // namespace zt
