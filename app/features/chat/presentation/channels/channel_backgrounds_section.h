#pragma once
// A channel's own background photos, or its main chat's: the editor inside the channel's settings
// ("Background photos"), for whoever may change backgrounds.
//
//     auto* section = new ChannelBackgroundsSection(channelChat, mainBackgrounds, services,
//                                                   [this](const Chat& saved) { takeChat(saved); });
//
// - "Same as main chat" on shows the main chat's photos dimmed and read-only; off makes the photos
//   stored on the channel its own. Otherwise a strip of at most 4 photos: add (pick, upload, then
//   the first new one shown), remove, drag to reorder and tap to show; the shown photo stays the
//   same photo through removals before it and through reordering.
// - Every change is saved at once (`apply`); while it runs the strip, the switch and the slider show
//   the value being saved and nothing else can start. A failure shows the stored value again (the
//   slider included): a refused picture with the picture-not-allowed dialog, anything else with
//   "Failed to update background".
// - The opacity slider runs from 10 % to 100 % in steps of 5 % (19 positions); letting go saves.
// Every step after a wait checks that the section is still shown; when it is gone, results are
// dropped silently. UI thread only.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/utils/picked_file.h"
#include "features/chat/domain/channels.h"
#include "features/chat/domain/chat.h"

class QLabel;
class QSlider;
class QProgressBar;

namespace zt {

class ChatService;
class GalleryPicker;
class SettingsSwitchRow;

class ChannelBackgroundsSection : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxPhotos = 4;
    static constexpr int kTileWidth = 72;
    static constexpr int kTileHeight = 128;

    struct Services {
        ChatService* chatService = nullptr;
        GalleryPicker* picker = nullptr;  // null: the desktop's
        // Default: showPictureNotAllowedDialog.
        std::function<QCoro::Task<void>(QWidget* context)> pictureNotAllowed;
    };

    ChannelBackgroundsSection(Chat chat, std::optional<ChannelBackgrounds> main, Services services,
                              std::function<void(const Chat&)> onChanged, QWidget* parent = nullptr);

    void setChat(const Chat& chat, std::optional<ChannelBackgrounds> main);

    // The pending value while a save runs, else the chat's.
    ChannelBackgrounds current() const;
    bool following() const;
    // What the strip shows: the main chat's photos while following (when known), else current().
    ChannelBackgrounds shownPhotos() const;
    bool busy() const { return busy_; }
    bool pending() const { return pending_; }
    double opacity() const { return opacity_; }
    static QString percentText(double opacity);

    SettingsSwitchRow* followRow() const { return follow_; }
    // Null while not shown.
    QSlider* slider() const { return slider_; }
    QLabel* percentLabel() const { return percent_; }
    QLabel* noneLabel() const { return none_; }
    QLabel* reorderHint() const { return reorderHint_; }
    QWidget* addTile() const { return addTile_; }
    QList<QWidget*> photoTiles() const { return photos_; }

    // Saves `value` (none: follow the main chat); true when saved.
    QCoro::Task<bool> apply(std::optional<ChannelBackgrounds> value);
    QCoro::Task<> add();
    QCoro::Task<QList<PickedFile>> pickAndCrop(int places);
    QCoro::Task<> remove(int index);
    QCoro::Task<> showPhoto(int index);
    // `to` is the photo's final position, counted after taking it out.
    QCoro::Task<> reorder(int from, int to);
    QCoro::Task<> followMain(bool on);
    // Moves the slider as a drag would, then lets go of it there.
    void moveSlider(double opacity);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ChannelBackgrounds with(std::optional<QStringList> images, std::optional<int> selected,
                            std::optional<double> opacity) const;
    void rebuild();
    QWidget* strip(const ChannelBackgrounds& value, bool editable);
    void finishDrag(int dropX);

    Chat chat_;
    std::optional<ChannelBackgrounds> main_;
    Services services_;
    std::function<void(const Chat&)> onChanged_;
    bool busy_ = false;
    bool pending_ = false;
    std::optional<ChannelBackgrounds> pendingValue_;
    double opacity_ = 1.0;

    SettingsSwitchRow* follow_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QWidget* body_ = nullptr;
    QSlider* slider_ = nullptr;
    QLabel* percent_ = nullptr;
    QLabel* none_ = nullptr;
    QLabel* reorderHint_ = nullptr;
    QWidget* addTile_ = nullptr;
    QList<QWidget*> photos_;
    QWidget* stripRow_ = nullptr;
    bool draggable_ = false;
    int dragFrom_ = -1;
    int pressX_ = 0;
    bool dragging_ = false;
};

}  // namespace zt
