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
class QVBoxLayout;

namespace zt {

class AppLocalizations;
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

// What the two sheets share: the chat they change, the title row whose close button does nothing
// while a save runs, the column of actions under the pictures, and running a save.
class PictureSheet : public QWidget {
    Q_OBJECT

public:
    bool busy() const { return busy_; }
    QToolButton* closeButton() const { return close_; }

protected:
    using Text = QString (AppLocalizations::*)() const;

    // Lays out the title row; the sheet adds what it shows below, then addActions().
    PictureSheet(QString chatId, bool offerMature, PictureSheetServices services, const QString& name,
                 Text title, QWidget* parent);
    QVBoxLayout* column() const { return column_; }
    // The column the sheet's buttons go in, under what it shows.
    void addActions();
    virtual void rebuild() = 0;
    void setBusy(bool busy);

    struct Saved {
        std::optional<Chat> chat;  // none: declined, or failed
        bool failed = false;
    };
    // Runs `save` through the saver; a failure is logged after `failureLog`.
    QCoro::Task<Saved> runSave(ListedSave save, QString failureLog);
    // Busy while `save` runs; once saved the sheet closes answering true, otherwise it is usable again
    // and a failure shows `failure`.
    QCoro::Task<> saveAndClose(ListedSave save, QString failureLog, Text failure);

    QString chatId_;
    bool offerMature_;
    PictureSheetServices services_;
    bool busy_ = false;
    QToolButton* close_ = nullptr;
    QWidget* actions_ = nullptr;

private:
    QVBoxLayout* column_ = nullptr;
};

class BackgroundModalSheet : public PictureSheet {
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
    int availableSlots() const { return kMaxPictures - int(existing_.size()) - int(new_.size()); }

    QLabel* hint() const { return hint_; }
    // Null while not shown.
    QPushButton* addButton() const { return add_; }
    QPushButton* clearButton() const { return clear_; }
    QPushButton* uploadButton() const { return upload_; }
    PictureGrid* grid() const { return grid_; }

    QCoro::Task<> pickImages();
    QCoro::Task<> uploadImages();
    QCoro::Task<> removeExistingImage(int index);
    void removeSelectedImage(int index);
    // A tap on existing picture `index`: closes with it while nothing is busy or waiting.
    void choose(int index);

private:
    void rebuild() override;

    QStringList existing_;
    int selected_;
    QList<PickedFile> new_;

    QLabel* hint_ = nullptr;
    PictureGrid* grid_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* clear_ = nullptr;
    QPushButton* upload_ = nullptr;
};

class ThumbnailModalSheet : public PictureSheet {
    Q_OBJECT

public:
    ThumbnailModalSheet(QString chatId, std::optional<QString> thumbnail, bool offerMature,
                        PictureSheetServices services, QWidget* parent = nullptr);

    const std::optional<PickedFile>& pickedFile() const { return picked_; }
    QWidget* preview() const { return preview_; }
    // The pick button ("Select Thumbnail" or "Change Thumbnail"); null while a file is picked.
    QPushButton* pickButton() const { return pick_; }
    // Null unless the chat has a thumbnail and nothing is picked.
    QPushButton* removeButton() const { return remove_; }
    QPushButton* clearButton() const { return clear_; }
    QPushButton* uploadButton() const { return upload_; }

    QCoro::Task<> pickImage();
    QCoro::Task<> uploadImage();
    QCoro::Task<> removeThumbnail();
    void clearSelection();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild() override;

    std::optional<QString> thumbnail_;
    std::optional<PickedFile> picked_;

    QWidget* preview_ = nullptr;
    QWidget* previewContent_ = nullptr;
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
