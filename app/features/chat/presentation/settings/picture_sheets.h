#pragma once
// The two sheets that change a main chat's pictures on the service, opened from the appearance
// section of its settings.
//
//     const QVariant answer = co_await showBackgroundSheet(this, chat.id, chat.backgroundImages,
//                                                          chat.selectedBackgroundIndex, offerMature,
//                                                          services);
//     // an int 0 or more: make that picture active; -1: none active; true: uploaded; none: closed
//     const bool changed = co_await showThumbnailSheet(this, chat.id, chat.thumbnail, offerMature, services);
//
// Background sheet: at most 4 pictures. Removing an existing one is saved at once (the active one
// moves with it: `indexAfterRemoval`); new ones wait until "Upload", which sends them all in one
// upload after the existing ones; tapping a picture answers its position while nothing waits;
// "Clear" answers -1. Thumbnail sheet: pick one, upload it, or remove the current one ("thumbnail":
// ""). A content refusal goes through the listing refusal dialog: the creator of a listed chat that
// is not 18+ is offered to mark it 18+, and the same save (the same whole upload) runs again with
// {"mature": true}. While a save runs nothing else can start, the close button included. Failures
// show their fixed texts, never the failure's own. UI thread only.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/utils/picked_file.h"
#include "features/chat/domain/chat.h"
#include "features/world/presentation/listed_edits.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace zt {

class ChatRepository;
class GalleryPicker;
class PictureGrid;

struct PictureSheetServices {
    ChatRepository* repository = nullptr;
    GalleryPicker* picker = nullptr;  // null: the desktop's
    // How a change is saved: saveListedEdit by default (tests give their own).
    std::function<QCoro::Task<std::optional<Chat>>(QWidget* context, bool offerMature, ListedSave save)>
        saver;
};

class BackgroundModalSheet : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxPictures = 4;

    BackgroundModalSheet(QString chatId, QStringList backgroundImages, int selectedBackgroundIndex,
                         bool offerMature, PictureSheetServices services, QWidget* parent = nullptr);

    // The active index after removing picture `removed` of `count` with `selected` active.
    static int indexAfterRemoval(int count, int selected, int removed);

    const QStringList& existingImages() const { return existing_; }
    int selectedIndex() const { return selected_; }
    const QList<PickedFile>& newImages() const { return new_; }
    bool busy() const { return busy_; }
    int availableSlots() const { return kMaxPictures - int(existing_.size()) - int(new_.size()); }

    QLabel* hint() const { return hint_; }
    // Null while not shown.
    QPushButton* addButton() const { return add_; }
    QPushButton* clearButton() const { return clear_; }
    QPushButton* uploadButton() const { return upload_; }
    QToolButton* closeButton() const { return close_; }
    PictureGrid* grid() const { return grid_; }

    QCoro::Task<> pickImages();
    QCoro::Task<> uploadImages();
    QCoro::Task<> removeExistingImage(int index);
    void removeSelectedImage(int index);
    // A tap on existing picture `index`: closes with it while nothing is busy or waiting.
    void choose(int index);

private:
    void rebuild();
    void setBusy(bool busy);

    QString chatId_;
    QStringList existing_;
    int selected_;
    bool offerMature_;
    PictureSheetServices services_;
    QList<PickedFile> new_;
    bool busy_ = false;

    QToolButton* close_ = nullptr;
    QLabel* hint_ = nullptr;
    PictureGrid* grid_ = nullptr;
    QWidget* actions_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* clear_ = nullptr;
    QPushButton* upload_ = nullptr;
};

class ThumbnailModalSheet : public QWidget {
    Q_OBJECT

public:
    ThumbnailModalSheet(QString chatId, std::optional<QString> thumbnail, bool offerMature,
                        PictureSheetServices services, QWidget* parent = nullptr);

    const std::optional<PickedFile>& pickedFile() const { return picked_; }
    bool busy() const { return busy_; }
    QWidget* preview() const { return preview_; }
    // The pick button ("Select Thumbnail" or "Change Thumbnail"); null while a file is picked.
    QPushButton* pickButton() const { return pick_; }
    // Null unless the chat has a thumbnail and nothing is picked.
    QPushButton* removeButton() const { return remove_; }
    QPushButton* clearButton() const { return clear_; }
    QPushButton* uploadButton() const { return upload_; }
    QToolButton* closeButton() const { return close_; }

    QCoro::Task<> pickImage();
    QCoro::Task<> uploadImage();
    QCoro::Task<> removeThumbnail();
    void clearSelection();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void setBusy(bool busy);

    QString chatId_;
    std::optional<QString> thumbnail_;
    bool offerMature_;
    PictureSheetServices services_;
    std::optional<PickedFile> picked_;
    bool busy_ = false;

    QToolButton* close_ = nullptr;
    QWidget* preview_ = nullptr;
    QWidget* previewContent_ = nullptr;
    QWidget* actions_ = nullptr;
    QPushButton* pick_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* clear_ = nullptr;
    QPushButton* upload_ = nullptr;
};

// The sheets as modal bottom sheets that may take the whole height, over `context`.
QCoro::Task<QVariant> showBackgroundSheet(QWidget* context, QString chatId, QStringList backgroundImages,
                                          int selectedBackgroundIndex, bool offerMature,
                                          PictureSheetServices services);
// True when the sheet uploaded or removed the thumbnail.
QCoro::Task<bool> showThumbnailSheet(QWidget* context, QString chatId, std::optional<QString> thumbnail,
                                     bool offerMature, PictureSheetServices services);

// The grid of the background sheet: 2 columns on narrow layouts, tiles at most 180 wide on wide ones,
// portrait 9 : 16; as high as its rows.
class PictureGrid : public QWidget {
    Q_OBJECT

public:
    explicit PictureGrid(QWidget* parent = nullptr);
    void setTiles(const QList<QWidget*>& tiles);
    const QList<QWidget*>& tiles() const { return tiles_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    QList<QWidget*> tiles_;
};

}  // namespace zt
