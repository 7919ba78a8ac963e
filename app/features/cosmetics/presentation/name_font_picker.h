#pragma once
// Trying name fonts and frames on a display name while typing it, in the profile and character
// editors: a button at the end of the name field opens a sheet with the name in every offered font
// and frame (prices for those not owned); a row rewrites the field at once and buys nothing. Saving
// then calls `ensureNameStyleOwned`, which asks to unlock the chosen styles not owned yet.
//
//     if (NameFontButton::offered()) field->addButton(new NameFontButton(field, &styling_, validator));
//     …on save:  if (!co_await ensureNameStyleOwned(this, name, styling_)) co_return;
//
// Pickable items: the catalogue's fonts and frames (new first) that the name styles know, owned or
// offered (all while the shop has never listed its offers). Without a shop service or a catalogue
// nothing is pickable and every save goes through.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QPointer>
#include <QToolButton>
#include <QWidget>
#include <optional>

#include "core/cosmetics/cosmetics_catalog.h"
#include "core/cosmetics/name_frames.h"
#include "core/utils/name_problem.h"

class QLineEdit;
class QVBoxLayout;

namespace zt {

class NewFeatureDot;

QList<CosmeticItem> pickableNameFonts();
QList<CosmeticItem> pickableNameFrames();

class NameFontButton : public QToolButton {
    Q_OBJECT

public:
    NameFontButton(QLineEdit* controller, NameStyling* styling, NameValidator problemOf,
                   QWidget* parent = nullptr);

    // Whether anything is pickable: the editors show the button only then.
    static bool offered();
    // False while the editor saves.
    void setEditorEnabled(bool enabled);
    NewFeatureDot* dot() const { return dot_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    // Lays the dot's anchor over the icon, which the button centres.
    void placeDot();
    QCoro::Task<void> pick();

    QPointer<QLineEdit> controller_;
    NameStyling* styling_;
    NameValidator problemOf_;
    bool editorEnabled_ = true;
    NewFeatureDot* dot_ = nullptr;
};

// Opens the sheet; answers the chosen row, none when the sheet is dismissed.
QCoro::Task<std::optional<NameChoice>> showNameFontPicker(QWidget* context, QString name,
                                                          NameValidator problemOf, NameStyling* styling);

// True when the save may go on: nothing to unlock, or the user unlocked it.
QCoro::Task<bool> ensureNameStyleOwned(QWidget* context, QString name, const NameStyling& styling);

// The sheet's content ("name-fonts-sheet"); rebuilt whenever the owned set changes.
class NameFontSheet : public QWidget {
    Q_OBJECT

public:
    NameFontSheet(QString name, NameParts parts, NameValidator problemOf, QWidget* parent = nullptr);

    // The row with this key ("name-font-plain", "name-font-<id>", "name-frame-none", …); null when none.
    QWidget* row(const QString& key) const;

Q_SIGNALS:
    void chosen(const zt::NameChoice& choice);

protected:
    // Built once it is placed where the catalogue of texts can be found.
    bool event(QEvent* event) override;

private:
    void rebuild();
    void addRow(const QString& key, const QString& sample, const QString& title, const QString& titleLabel,
                bool selected, std::optional<int> price, const NameChoice& choice);

    QString name_;
    NameParts parts_;
    NameValidator problemOf_;
    QVBoxLayout* list_ = nullptr;
    QWidget* body_ = nullptr;
    bool built_ = false;
};

}  // namespace zt
