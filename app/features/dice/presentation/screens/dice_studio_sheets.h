#pragma once
// The studio's sheets and dialogs: the sheet of one theme with its number-colour row, the rename
// dialog, the hide and delete confirmations, the add sheet, the description sheet, the picture
// preview sheet and the sheet of a ready-made set. They show and collect; the studio carries every
// change out. Each `show…` answers when its sheet or dialog has closed (none when dismissed).

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "features/dice/domain/entities/dice_theme_spec.h"
#include "features/dice/presentation/widgets/dice_roll_view.h"

class QLineEdit;
class QPushButton;

namespace zt {

class DiceThemeSwatch;
class ProgressSpinner;

// The ten preset number colours, in order.
const QList<QRgb>& diceInkPresets();

// The number colour: "Auto", the ten presets (keyed "ink-#rrggbb") and "Custom…".
class DiceInkColorRow : public QWidget {
    Q_OBJECT
public:
    DiceInkColorRow(const DiceThemeSpec& theme, std::function<void(std::optional<QRgb>)> onChanged,
                    QWidget* parent = nullptr);
    void setTheme(const DiceThemeSpec& theme);
    // The custom ink the row marks: the pip colour while `customInk`, else none.
    std::optional<QRgb> current() const;
    void pick(std::optional<QRgb> colour);
    QCoro::Task<> pickCustom();

private:
    void rebuild();

    DiceThemeSpec theme_;
    std::function<void(std::optional<QRgb>)> onChanged_;
    QList<QWidget*> items_;
};

struct DieSheetInputs {
    DiceThemeSpec theme;
    bool inUse = false;
    int repaintCost = 25;
    bool painting = false;
    bool aiOn = true;
    std::function<void()> onUse;
    std::function<void(std::optional<DiceFinish>, std::optional<DiceGlyph>)> onRestyle;
    std::function<void(std::optional<QRgb>)> onRecolor;
    std::function<void()> onRename;
    std::function<void()> onRepaint;
    std::function<void()> onDelete;
    std::function<void()> onHide;
};

class DiceDieSheet : public QWidget {
    Q_OBJECT
public:
    DiceDieSheet(DieSheetInputs inputs, DiceAtlasSource atlases, QWidget* parent = nullptr);
    const DiceThemeSpec& workingCopy() const { return theme_; }
    void chooseFinish(DiceFinish finish);
    void chooseGlyph(DiceGlyph glyph);
    void chooseInk(std::optional<QRgb> colour);
    QString status() const;

private:
    void refreshChips();

    DieSheetInputs inputs_;
    DiceThemeSpec theme_;
    DiceThemeSwatch* swatch_ = nullptr;
    QList<QPushButton*> finishChips_;
    QList<QPushButton*> glyphChips_;
    DiceInkColorRow* ink_ = nullptr;
};

// Each opens over `context` and answers when it closes.
QCoro::Task<> showDiceDieSheet(QWidget* context, DieSheetInputs inputs, DiceAtlasSource atlases);
QCoro::Task<std::optional<QString>> showDiceRenameDialog(QWidget* context, QString initialName);
// True only when the action was chosen.
QCoro::Task<bool> showDiceConfirm(QWidget* context, QString title, QString body, QString action,
                                  bool destructive);

enum class DiceAddChoice { generate, upload };
QCoro::Task<std::optional<DiceAddChoice>> showDiceAddSheet(QWidget* context, int generateCost, int uploadCost,
                                                           bool aiEnabled);
// The trimmed description, never empty.
QCoro::Task<std::optional<QString>> showDiceGenerateSheet(QWidget* context, int cost);
// The name as typed (possibly empty).
QCoro::Task<std::optional<QString>> showDiceUploadPreviewSheet(QWidget* context, QByteArray bytes, int cost,
                                                               DiceAtlasSource atlases);

struct SetSheetInputs {
    DiceSet set;
    bool inUse = false;
    std::function<QCoro::Task<bool>()> onTake;
};
class DiceSetSheet : public QWidget {
    Q_OBJECT
public:
    DiceSetSheet(SetSheetInputs inputs, DiceAtlasSource atlases, QWidget* parent = nullptr);
    QPushButton* confirmButton() const { return confirm_; }
    bool confirming() const { return confirming_; }
    QCoro::Task<> confirm();

private:
    void refresh();

    SetSheetInputs inputs_;
    bool confirming_ = false;
    QPushButton* confirm_ = nullptr;
    ProgressSpinner* spinner_ = nullptr;
};
QCoro::Task<> showDiceSetSheet(QWidget* context, SetSheetInputs inputs, DiceAtlasSource atlases);

}  // namespace zt
