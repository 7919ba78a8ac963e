#pragma once
// The panel under the composer (and, without its GIFs tab, the reaction picker of a message) from
// which the user picks a standard emoji, a custom emoji, a sticker or a GIF. It owns no data: two or
// three tabs (emoji, stickers, GIFs when a GIF callback is given), all built at opening so their
// search texts and scroll places survive tab switches, each pick handed to the host's callback.
// The panel never closes itself.
//
//     EmojiPickerPanel::Callbacks picks;
//     picks.onEmojiSelected = [this](const QString& e) { insert(e); };
//     picks.onGifSelected = [this](const GifResult& g) { sendGif(g); };   // none: no GIFs tab
//     auto* panel = new EmojiPickerPanel(picks, {.height = 300}, PickerServices::fromLocator(), space);
//
// The GIFs tab follows the host's GifBloc for this opening when one is given, else one the panel
// makes over the GIF repository and closes with itself. On the desktop `keyboardOpen` is false.
// UI thread only.

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "core/services/gif_service.h"
#include "features/chat/presentation/widgets/picker/picker_tabs.h"
#include "features/emojis/domain/custom_emoji.h"

class QStackedLayout;
class QToolButton;

namespace zt {

class AtLeastFrame;
class GifBloc;

class EmojiPickerPanel : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(const QString&)> onEmojiSelected;
        std::function<void(const CustomEmoji&)> onCustomEmojiSelected;
        std::function<void(const GifResult&)> onGifSelected;  // empty: no GIFs tab
        std::function<void(const CustomEmoji&)> onStickerSelected;
    };
    struct Options {
        double height = 300;
        bool compact = false;
        bool keyboardOpen = false;
    };

    EmojiPickerPanel(Callbacks callbacks, Options options, PickerServices services,
                     QWidget* parent = nullptr);
    ~EmojiPickerPanel() override;

    int tabCount() const;
    int currentTab() const { return current_; }
    void setCurrentTab(int index);
    double tabHeight() const;
    bool tabBarShown() const;

    EmojiTab* emojiTab() const { return emojiTab_; }
    StickersTab* stickersTab() const { return stickersTab_; }
    GifsTab* gifsTab() const { return gifsTab_; }
    AtLeastFrame* emojiFrame() const { return emojiFrame_; }
    GifBloc* gifBloc() const { return gifBloc_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Callbacks callbacks_;
    Options options_;
    PickerServices services_;
    std::unique_ptr<GifBloc> ownGifBloc_;
    GifBloc* gifBloc_ = nullptr;
    QWidget* tabBar_ = nullptr;
    QList<QToolButton*> tabButtons_;
    QStackedLayout* body_ = nullptr;
    EmojiTab* emojiTab_ = nullptr;
    StickersTab* stickersTab_ = nullptr;
    GifsTab* gifsTab_ = nullptr;
    AtLeastFrame* emojiFrame_ = nullptr;
    int current_ = 0;
};

}  // namespace zt
