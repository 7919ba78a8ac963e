#pragma once
// "My Emojis": the user's custom emojis as a grid of cards, a button to create one and, per card, a
// sheet to view it full size, rename it or delete it. It asks the state holder to reload the list
// every time it is shown (the refresh button and F5 do too) and follows its state: a ring while
// loading, a note when there are none, else the grid. The grid is rows of the painted list.
//
//     EmojiManagementScreen::open(this);   // pushes the page
//
// UI thread only.

#include <QPointer>
#include <QWidget>

#include "features/emojis/domain/custom_emoji.h"
#include "features/emojis/presentation/screens/emoji_screen_parts.h"

class QPushButton;
class QStackedLayout;

namespace zt {

class EmojiGrid;
class PaintedList;
struct EmojiState;

class EmojiManagementScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QString kRouteName = QStringLiteral("EmojiManagementScreen");
    static constexpr double kMaxContentWidth = 1040;

    explicit EmojiManagementScreen(EmojiScreenServices services, QWidget* parent = nullptr);
    ~EmojiManagementScreen() override;

    static void open(QWidget* context);
    static void open(QWidget* context, EmojiScreenServices services);

    // What the page shows now.
    enum class Shown { loading, empty, grid };
    Shown shown() const;
    EmojiGrid& grid() const { return *grid_; }
    PaintedList& list() const { return *list_; }
    QPushButton* createButton() const { return create_; }

    // The card actions (also reached through the card's sheet).
    void showOptions(const CustomEmoji& emoji);
    void viewFullSize(const CustomEmoji& emoji);
    void openEdit(const CustomEmoji& emoji);
    void confirmDelete(const CustomEmoji& emoji);
    QCoro::Task<void> openCreate();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void reload();
    void follow(const EmojiState& state);
    void placeCreateButton();

    EmojiScreenServices services_;
    QStackedLayout* stack_ = nullptr;
    QWidget* loading_ = nullptr;
    QWidget* empty_ = nullptr;
    PaintedList* list_ = nullptr;
    EmojiGrid* grid_ = nullptr;
    QPushButton* create_ = nullptr;
    QWidget* body_ = nullptr;
};

}  // namespace zt
