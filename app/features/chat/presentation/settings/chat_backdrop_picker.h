#pragma once
// The body of the "Backdrop" section, for the chat's creator: a preview of the chat's row with the
// chosen backdrop, then tiles of the choices (for a channel "Same as main chat" first, then "None",
// then each backdrop the user owns or the chat already wears), saved the moment one is tapped.
//
//     auto* picker = new ChatBackdropPicker(chat, mainNameplate, services,
//                                           [this](const Chat& saved) { takeChat(saved); });
//
// - A main chat saves {"settings": {"nameplate": id}} (the empty text takes it off); a channel sends
//   {"nameplate": id} to its channel of the main chat, null for following the main chat, and the
//   changed chat is made here from the answer.
// - The follow-main choice is a reserved text (U+0000 then "main") that no backdrop id can equal; it
//   never leaves this class.
// - One save at a time: taps during a save, and on the current choice, do nothing. The tapped tile
//   shows as chosen while its save runs; a failure shows "Couldn't save. Please try again." and the
//   old choice again.
// - The listed backdrops are rebuilt whenever the owned ids change (a purchase shows at once).
// UI thread only.

#include <qcoro/qcorotask.h>

#include <QAbstractButton>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/cosmetics/cosmetics_catalog.h"
#include "features/chat/domain/chat.h"

class QLabel;

namespace zt {

class ChatRepository;
class ChatService;

struct BackdropServices {
    ChatRepository* repository = nullptr;
    ChatService* chatService = nullptr;
    // The backdrops of the catalogue, in its order (new items first).
    std::function<QList<CosmeticItem>()> backdrops;
    // The ids the user owns, and a way to hear when they change (while `context` lives).
    std::function<QSet<QString>()> owned;
    std::function<void(QObject* context, std::function<void()> changed)> watchOwned;
    // Opens the customize screen on the backdrops.
    std::function<void(QWidget* context)> getMore;

    // The catalogue and the shop from the service locator, the customize screen for more.
    static BackdropServices app(ChatRepository* repository, ChatService* chatService);
};

// One choice: a rounded card with its sample over its label.
class BackdropTile : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kSampleHeight = 40;

    BackdropTile(double width, const QString& label, bool selected, bool busy, QWidget* sample,
                 QWidget* parent = nullptr);
    bool selected() const { return isChecked(); }
    bool busy() const { return busy_; }
    QWidget* sample() const { return sample_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double width_;
    QString label_;
    bool busy_;
    QWidget* sample_;
    QWidget* spinner_ = nullptr;
};

// The chat's row (picture, title, description) on a card, with the backdrop behind it.
class BackdropPreview : public QWidget {
    Q_OBJECT

public:
    BackdropPreview(const Chat& chat, std::optional<QString> backdropId, QWidget* parent = nullptr);
    const std::optional<QString>& backdropId() const { return backdropId_; }
    // Null without a description.
    QLabel* description() const { return description_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QString> backdropId_;
    QLabel* description_ = nullptr;
};

// A small round mark with a link symbol, over the main chat's sample on the follow tile.
class FollowBadge : public QWidget {
    Q_OBJECT

public:
    explicit FollowBadge(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class ChatBackdropPicker : public QWidget {
    Q_OBJECT

public:
    // The reserved choice of a channel that shows its main chat's backdrop.
    static const QString& followMain();

    // Tiles per run and their width for an available width.
    struct TileLayout {
        int perRun = 3;
        double tileWidth = 0;
        double sampleWidth = 0;
    };
    static TileLayout tileLayout(double width);

    ChatBackdropPicker(Chat chat, std::optional<QString> mainNameplate, BackdropServices services,
                       std::function<void(const Chat&)> onChanged, QWidget* parent = nullptr);

    void setChat(const Chat& chat, std::optional<QString> mainNameplate);

    // The stored choice: an id, the empty text, or followMain().
    QString choice() const;
    // The choice tiles and preview follow: the one being saved while a save runs.
    QString shownChoice() const { return saving_ ? savingId_ : choice(); }
    bool saving() const { return saving_; }
    // The backdrop the follow tile shows, and the one the preview wears.
    std::optional<QString> mainBackdrop() const;
    std::optional<QString> wornBy(const QString& choice) const;
    // The backdrops offered as tiles, in the catalogue's order.
    QList<CosmeticItem> listed() const;

    BackdropPreview* preview() const { return preview_; }
    QList<BackdropTile*> tiles() const { return tiles_; }
    // Null while tiles are shown.
    QLabel* noneOwned() const { return noneOwned_; }

    QCoro::Task<> pick(QString value);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool isChannel() const { return chat_.channel.has_value(); }
    void rebuild();
    void rebuildTiles();
    void placeTiles();

    Chat chat_;
    std::optional<QString> mainNameplate_;
    BackdropServices services_;
    std::function<void(const Chat&)> onChanged_;
    bool saving_ = false;
    QString savingId_;

    QWidget* hintRow_ = nullptr;
    BackdropPreview* preview_ = nullptr;
    QWidget* tileBox_ = nullptr;
    QList<BackdropTile*> tiles_;
    QLabel* noneOwned_ = nullptr;
    QWidget* getMore_ = nullptr;
    double builtWidth_ = -1;
};

}  // namespace zt
