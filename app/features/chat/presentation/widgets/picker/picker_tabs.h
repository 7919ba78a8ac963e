#pragma once
// The three tabs of the emoji picker panel (emoji_picker_panel.h): the emoji tab (the standard
// grid with its categories and recents, the user's custom emojis, and search over both), the
// stickers tab (recent, favourite and all stickers, and search) and the GIFs tab (trending or a
// search's GIFs from the GIF state holder). Each hands picks to the callbacks it was given and
// keeps its state (search text, scroll places) while the panel is open. UI thread only.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "core/services/gif_service.h"
#include "features/chat/domain/emoji_data.h"
#include "features/chat/presentation/widgets/picker/picker_grid.h"
#include "features/emojis/presentation/bloc/emoji_bloc.h"
#include "features/emojis/presentation/bloc/gif_bloc.h"

class QLabel;
class QPushButton;
class QStackedLayout;
class QToolButton;

namespace zt::prefs {
class Preferences;
}
namespace zt::async {
class Clock;
}

namespace zt {

class PaintedList;
class PickerSearchField;
class EmojiCategoryBar;
class EmojiRecents;

struct PickerServices {
    EmojiBloc* emojis = nullptr;
    GifRepository* gifs = nullptr;  // for the GIFs tab's holder when the host gives none
    GifBloc* gifBloc = nullptr;     // the host's holder for this opening (else the panel makes one)
    prefs::Preferences* preferences = nullptr;  // the standard grid's recents (none: not kept)
    async::Clock* clock = nullptr;              // none: the default clock
    std::optional<QString> language;            // none: the catalogue's language

    // The registered emoji state holder, GIF repository and preferences store.
    static PickerServices fromLocator();
    async::Clock& clockOrDefault() const;
};

// The panel's emoji tab.
class EmojiTab : public QWidget {
    Q_OBJECT
public:
    EmojiTab(PickerServices services, std::function<void(const QString&)> onEmoji,
             std::function<void(const CustomEmoji&)> onCustom, bool compact, bool keyboardOpen,
             double tabHeight, QWidget* parent = nullptr);
    ~EmojiTab() override;

    bool showsNative() const { return showNative_; }
    void setShowNative(bool native);
    bool searching() const { return !query_.isEmpty(); }
    bool toggleBarShown() const;
    PickerSearchField* searchField() const { return search_; }
    PickerGrid& nativeGrid() const { return *nativeGrid_; }
    EmojiCategoryBar* categoryBar() const { return categoryBar_; }
    PickerGrid& customGrid() const { return *customGrid_; }
    PickerGrid& resultsGrid() const { return *resultsGrid_; }
    // Which view shows: "native", "custom-loading", "custom-empty", "custom", "results", "none".
    QString shownView() const;
    // Refreshes the standard grid's recent row from the store.
    void refreshRecents();

private:
    void onState(const EmojiState& state);
    void search(const QString& text);
    void rebuildNative();
    void rebuildCustom();
    void rebuildResults();
    void pickCell(const PickerCell& cell);
    void showTones(const PickerCell& cell, const QRect& anchor);
    void updateChrome();
    QString language() const;

    PickerServices services_;
    std::function<void(const QString&)> onEmoji_;
    std::function<void(const CustomEmoji&)> onCustom_;
    bool compact_;
    bool keyboardOpen_;
    double tabHeight_;
    bool showNative_ = true;
    QString query_;
    EmojiState state_;
    std::unique_ptr<EmojiRecents> recents_;

    PickerSearchField* search_ = nullptr;
    QWidget* toggleBar_ = nullptr;
    QPushButton* nativeToggle_ = nullptr;
    QPushButton* customToggle_ = nullptr;
    QStackedLayout* content_ = nullptr;
    QWidget* nativeView_ = nullptr;
    EmojiCategoryBar* categoryBar_ = nullptr;
    PaintedList* nativeList_ = nullptr;
    PickerGrid* nativeGrid_ = nullptr;
    QWidget* customLoading_ = nullptr;
    QWidget* customEmpty_ = nullptr;
    PaintedList* customList_ = nullptr;
    PickerGrid* customGrid_ = nullptr;
    PaintedList* resultsList_ = nullptr;
    PickerGrid* resultsGrid_ = nullptr;
    QWidget* none_ = nullptr;
};

// The panel's stickers tab.
class StickersTab : public QWidget {
    Q_OBJECT
public:
    StickersTab(PickerServices services, std::function<void(const CustomEmoji&)> onSticker, bool keyboardOpen,
                QWidget* parent = nullptr);
    ~StickersTab() override;

    PickerGrid& sectionsGrid() const { return *sectionsGrid_; }
    PickerGrid& foundGrid() const { return *foundGrid_; }
    PaintedList* sectionsList() const { return sectionsList_; }
    PickerSearchField* searchField() const { return search_; }
    std::optional<int> columns() const { return columns_; }
    // "empty", "sections", "found", "none".
    QString shownView() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void onState(const EmojiState& state);
    void rebuild();
    // Puts the sections view at the kept place once it is on screen with its real size.
    void restoreOffset();
    PickerGridStyle style() const;
    QList<PickerCell> cellsFor(const QString& section, const QList<CustomEmoji>& emojis, bool withAdd) const;

    PickerServices services_;
    std::function<void(const CustomEmoji&)> onSticker_;
    bool keyboardOpen_;
    QString query_;
    EmojiState state_;
    std::optional<int> columns_;
    std::optional<double> keptOffset_;  // the place to restore, until it is restored
    QStackedLayout* stack_ = nullptr;
    QWidget* empty_ = nullptr;
    QWidget* main_ = nullptr;
    PickerSearchField* search_ = nullptr;
    QStackedLayout* content_ = nullptr;
    PaintedList* sectionsList_ = nullptr;
    PickerGrid* sectionsGrid_ = nullptr;
    PaintedList* foundList_ = nullptr;
    PickerGrid* foundGrid_ = nullptr;
    QWidget* none_ = nullptr;
};

// The panel's GIFs tab.
class GifsTab : public QWidget {
    Q_OBJECT
public:
    GifsTab(GifBloc& bloc, async::Clock& clock, std::function<void(const GifResult&)> onGif, bool compact,
            bool keyboardOpen, QWidget* parent = nullptr);

    PickerGrid& grid() const { return *grid_; }
    PickerSearchField* searchField() const { return search_; }
    // "loading", "error", "empty", "grid".
    QString shownView() const;
    int columns() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void onState(const GifState& state);
    void relayoutGrid();
    void updateAttribution();

    QPointer<GifBloc> bloc_;
    std::function<void(const GifResult&)> onGif_;
    bool compact_;
    bool keyboardOpen_;
    GifState state_;
    PickerSearchField* search_ = nullptr;
    QStackedLayout* body_ = nullptr;
    QWidget* bodyHolder_ = nullptr;
    QWidget* loading_ = nullptr;
    QWidget* error_ = nullptr;
    QLabel* errorText_ = nullptr;
    QWidget* empty_ = nullptr;
    PaintedList* list_ = nullptr;
    PickerGrid* grid_ = nullptr;
    QLabel* attribution_ = nullptr;
};

}  // namespace zt
