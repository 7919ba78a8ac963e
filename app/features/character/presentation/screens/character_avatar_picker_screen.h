#pragma once
// The page on which the user chooses the picture of an existing character: the pictures it had
// before (its avatar history), a tile for no picture and a tile that adds a new picture from the
// computer, with the image slots used so far. It never changes the character: it answers the choice
// to the form, which applies it on save.
//
//     const std::optional<AvatarChoice> choice = co_await openCharacterAvatarPicker(this, services, id,
//                                                                                   currentImageId, name);
//     // (none, "id") a history entry; (none, "") no picture; (file, "new id") an upload
//
// - The caption counts the loaded history entries as used, whatever the service says; full, it takes
//   the error colour and offers Add unless the slots are at their maximum.
// - A new picture passes the image-slot gate, the system picker inside the app lock's pause, the
//   animated-picture question (an animated one is never cropped) and the crop step, then goes up by
//   pre-signed PUT; every failure of those steps is one error notice and the page stays.
// - Deleting asks first; each deletion dims its own tile until it ends, then the history reloads.
// Every step after a wait checks the page is still there. UI thread only.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <variant>

#include "core/purchases/slot_purchase.h"
#include "core/services/media_service.h"
#include "core/utils/picked_file.h"
#include "libs/bloc/bloc.h"

class QGridLayout;
class QLabel;
class QStackedWidget;

namespace zt {

class AppLocalizations;
class CharacterRepository;

struct LoadAvatarHistory {
    QString characterId;
};
using AvatarHistoryEvent = std::variant<LoadAvatarHistory>;

struct AvatarHistoryInitial {
    bool operator==(const AvatarHistoryInitial&) const = default;
};
struct AvatarHistoryLoading {
    bool operator==(const AvatarHistoryLoading&) const = default;
};
struct AvatarHistoryLoaded {
    QList<MediaObject> avatars;
    bool operator==(const AvatarHistoryLoaded&) const = default;
};
struct AvatarHistoryError {
    QString message;
    bool operator==(const AvatarHistoryError&) const = default;
};
using AvatarHistoryState =
    std::variant<AvatarHistoryInitial, AvatarHistoryLoading, AvatarHistoryLoaded, AvatarHistoryError>;

// Loads the history for the page; every load emits its own states, none is dropped or queued.
class AvatarHistoryBloc : public bloc::Bloc<AvatarHistoryEvent, AvatarHistoryState> {
public:
    explicit AvatarHistoryBloc(CharacterRepository& repository, QObject* parent = nullptr);

private:
    CharacterRepository& repository_;
};

// The page's answer.
struct AvatarChoice {
    std::optional<PickedFile> file;
    QString imageId;
};

// What the page reaches outside itself.
struct AvatarPickerServices {
    CharacterRepository* repository = nullptr;
    // The system picker (none: the platform's, inside the app lock's pause).
    std::function<QCoro::Task<std::optional<PickedFile>>(QWidget* context)> pickImage;
    // The pre-signed PUT (none: FileUtils::uploadToUrl).
    std::function<QCoro::Task<void>(QString url, PickedFile file, QString contentType)> upload;
    // The image-slot gate and the slot sheet (none: the shared ones).
    std::function<QCoro::Task<bool>(QWidget* context)> ensureSlot;
    std::function<QCoro::Task<std::optional<SlotPurchaseResult>>(QWidget* context, SlotInfo info)> offerSlots;
};

class CharacterAvatarPickerScreen : public QWidget {
    Q_OBJECT
public:
    CharacterAvatarPickerScreen(AvatarPickerServices services, QString characterId, QString currentImageId,
                                QString characterName, QWidget* from = nullptr, QWidget* parent = nullptr);
    ~CharacterAvatarPickerScreen() override;

    AvatarHistoryBloc& history() { return *bloc_; }
    const std::optional<SlotInfo>& imageSlots() const { return imageSlots_; }
    bool isUploading() const { return uploading_; }
    const QSet<QString>& deleting() const { return deleting_; }
    // The caption's text and whether it is in the error colour and offers Add; none without slots.
    QLabel* caption() const { return caption_; }
    QWidget* captionAdd() const { return captionAdd_; }
    bool captionFull() const { return captionFull_; }
    // The tiles: "avatar-add", "avatar-none", "avatar-" + image id; "selected" tells the checked ones.
    QList<QWidget*> tiles() const;
    QString shownPage() const;  // "initial", "loading", "error", "grid", "uploading"

    void refresh();
    void chooseNone();
    void chooseImage(const QString& imageId);
    QCoro::Task<> pickAndCrop();
    QCoro::Task<> confirmAndDelete(MediaObject entry);
    QCoro::Task<> offerImageSlot(int entries);

private:
    void build(QWidget* from);
    void show(const AvatarHistoryState& state);
    void rebuildGrid();
    QCoro::Task<> loadImageSlots();
    QCoro::Task<> upload(PickedFile file, QString contentType);
    void close(AvatarChoice choice);

    const AppLocalizations& texts() const;

    AvatarPickerServices services_;
    QPointer<QWidget> from_;
    QString characterId_;
    QString currentImageId_;
    QString characterName_;
    std::unique_ptr<AvatarHistoryBloc> bloc_;
    std::optional<SlotInfo> imageSlots_;
    bool uploading_ = false;
    QSet<QString> deleting_;
    QList<MediaObject> entries_;

    QStackedWidget* pages_ = nullptr;
    QWidget* initial_ = nullptr;
    QWidget* loading_ = nullptr;
    QLabel* error_ = nullptr;
    QWidget* grid_ = nullptr;
    QWidget* uploadingPage_ = nullptr;
    QWidget* captionRow_ = nullptr;
    QLabel* caption_ = nullptr;
    QWidget* captionAdd_ = nullptr;
    bool captionFull_ = false;
    QWidget* tilesBox_ = nullptr;
    QGridLayout* tilesGrid_ = nullptr;
};

// Pushes the page as "CharacterAvatarPickerScreen"; none when the user went back.
QCoro::Task<std::optional<AvatarChoice>> openCharacterAvatarPicker(QWidget* context,
                                                                   AvatarPickerServices services,
                                                                   QString characterId,
                                                                   QString currentImageId,
                                                                   QString characterName);

}  // namespace zt
