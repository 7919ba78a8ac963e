#pragma once
// The body of a main chat's "Thumbnail and backgrounds" section: the thumbnail and background tiles,
// "Tap to change" for whoever may change one, and the background opacity slider.
//
//     auto* body = new AppearanceSectionContent(chat, {isOwner, mayEditInfo, mayBackgrounds}, services,
//     actions); body->setChat(newChat, rights);      // the slider follows the chat only when its opacity
//     changed
//
// - A tile is tappable only with its right (the thumbnail with `editInfo`, the background with
//   `backgrounds`); the slider shows only with that right and at least one picture.
// - The slider runs from 10 % to 100 % in steps of 10 %; moving it only moves it; letting go saves
//   the released value ({"settings": {"background_opacity": v}}); a release while a save runs is
//   dropped. A failed save shows "Failed to update background" and keeps the slider where it is.
// - The background sheet's answer: an index goes to `onBackgroundSelected`, anything else (none
//   included) to `onRefresh`, since the sheet may have changed the pictures already. The thumbnail
//   sheet's true goes to `onRefresh`.
// UI thread only.

#include <qcoro/qcorotask.h>

#include <QVariant>
#include <QWidget>
#include <functional>

#include "features/chat/domain/chat.h"
#include "features/chat/presentation/settings/picture_sheets.h"

class QLabel;
class QSlider;
class QProgressBar;

namespace zt {

class ImageTile;

struct AppearanceRights {
    bool isOwner = false;
    bool canEditInfo = false;
    bool canEditBackgrounds = false;
    bool operator==(const AppearanceRights&) const = default;
};

class AppearanceSectionContent : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void(int index)> onBackgroundSelected;
        std::function<void()> onRefresh;
        std::function<void(const Chat& chat)> onChatUpdated;
    };
    // The sheets as the section opens them (tests give their own).
    struct Sheets {
        std::function<QCoro::Task<QVariant>(QWidget* context, QString chatId, QStringList images,
                                            int selected, bool offerMature, PictureSheetServices services)>
            background;
        std::function<QCoro::Task<bool>(QWidget* context, QString chatId, std::optional<QString> thumbnail,
                                        bool offerMature, PictureSheetServices services)>
            thumbnail;
    };

    AppearanceSectionContent(Chat chat, AppearanceRights rights, PictureSheetServices services,
                             Actions actions, QWidget* parent = nullptr);

    void setChat(const Chat& chat, AppearanceRights rights);

    // The slider's value (0.1 … 1.0) and its text ("30%").
    double opacity() const { return opacity_; }
    static QString percentText(double opacity);
    bool saving() const { return saving_; }

    ImageTile* thumbnailTile() const { return thumbnail_; }
    ImageTile* backgroundTile() const { return background_; }
    // Null unless shown.
    QLabel* hint() const { return hint_; }
    QSlider* slider() const { return slider_; }
    QLabel* percentLabel() const { return percent_; }

    // Moves the slider as a drag would (nothing is sent), then lets go of it there.
    void moveSlider(double opacity);
    QCoro::Task<> saveOpacity(double value);
    QCoro::Task<> showBackgroundModal();
    QCoro::Task<> showThumbnailModal();

    Sheets sheets;

private:
    void rebuild();
    bool offerMature() const;

    Chat chat_;
    AppearanceRights rights_;
    PictureSheetServices services_;
    Actions actions_;
    double opacity_ = 1.0;
    bool saving_ = false;
    std::optional<double> pendingOpacity_;  // a value let go while a save ran

    QWidget* tiles_ = nullptr;
    ImageTile* thumbnail_ = nullptr;
    ImageTile* background_ = nullptr;
    QLabel* hint_ = nullptr;
    QWidget* opacityBox_ = nullptr;
    QSlider* slider_ = nullptr;
    QLabel* percent_ = nullptr;
    QProgressBar* progress_ = nullptr;
};

}  // namespace zt
