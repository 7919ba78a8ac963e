#pragma once
// The role editor's companions: the row of colour swatches (the palette, no colour, custom), the
// dialog of the custom colour, and the sheet for giving the role to several people at once.

#include <qcoro/qcorotask.h>

#include <QAbstractButton>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/widgets/flow_box.h"
#include "features/chat/domain/chat_participant.h"
#include "features/chat/roles/domain/chat_roles.h"

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace zt {

class SearchField;

// The palette, in display order (fully opaque).
const QList<quint32>& rolePalette();
// "#" and the low 24 bits as six upper-case hexadecimal digits.
QString swatchLabel(quint32 argb);

// One 36 px round swatch: the fill, a 3 px on-surface ring when on, a thin outline when off, a
// check in the ink of the fill when on (else its icon, when it has one).
class ColorSwatch : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kSize = 36;
    enum class Icon { none, block, picker };

    ColorSwatch(QString label, QWidget* parent = nullptr);
    void setLook(const QColor& fill, bool on, Icon icon);
    bool isOn() const { return on_; }
    QColor fill() const { return fill_; }
    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // A tap only asks; the row says which swatch is on (read-only rows stay as they are).
    void nextCheckState() override {}

private:
    QColor fill_;
    bool on_ = false;
    Icon icon_ = Icon::none;
};

// The colour row: the palette swatches, "No colour" and "Custom". Ignores taps when read-only.
class ColorChoices : public FlowBox {
    Q_OBJECT

public:
    ColorChoices(std::function<void(std::optional<quint32>)> onChosen, std::function<void()> onCustom,
                 QWidget* parent = nullptr);
    void setSelected(std::optional<quint32> colour);
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    ColorSwatch* swatch(const QString& key) const;

private:
    QList<ColorSwatch*> swatches_;
    ColorSwatch* none_;
    ColorSwatch* custom_;
    std::optional<quint32> selected_;
    bool readOnly_ = false;
    std::function<void(std::optional<quint32>)> onChosen_;
    std::function<void()> onCustom_;
};

// The custom colour dialog; the picked colour with full alpha, none when cancelled.
QCoro::Task<std::optional<quint32>> pickCustomRoleColor(QWidget* context, std::optional<quint32> start);

// The add-people sheet's content: the candidates sorted by lower-case username, a search over names,
// character names and role names, check rows, Cancel and Done (closes with the chosen ids).
class AddPeoplePanel : public QWidget {
    Q_OBJECT

public:
    AddPeoplePanel(QList<ChatParticipant> candidates, QHash<QString, QStringList> characterNames,
                   ChatRoles roles, QWidget* parent = nullptr);

    void setSearch(const QString& text);
    void toggle(const QString& userId);
    // Shown candidates, in order.
    QStringList shownIds() const;
    const QSet<QString>& chosen() const { return chosen_; }
    void setCharacterNames(QHash<QString, QStringList> names);
    QPushButton* doneButton() const { return done_; }
    void finish();

private:
    void refilter();

    QList<ChatParticipant> candidates_;
    QHash<QString, QStringList> characterNames_;
    ChatRoles roles_;
    QString search_;
    QSet<QString> chosen_;
    SearchField* field_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    QPushButton* done_ = nullptr;
};

// The display name of a participant: the trimmed username, else "Unknown User" (also for a raw id).
QString displayNameOf(const QString& username, const QString& unknownUser);

// Opens the sheet; the chosen ids, or none when closed without Done.
QCoro::Task<std::optional<QStringList>> showAddPeopleSheet(QWidget* context,
                                                           QList<ChatParticipant> candidates,
                                                           QHash<QString, QStringList> characterNames,
                                                           ChatRoles roles);

}  // namespace zt
