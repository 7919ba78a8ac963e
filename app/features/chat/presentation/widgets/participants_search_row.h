#pragma once
// The search row on top of the participants list: the search field ("Search members", a clear button
// while there is text) and the sort chip, a menu of the offered sorts with a check before the current
// one. On one line while 190 px remain beside the chip, else the chip under the field.

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

#include "features/chat/presentation/widgets/participants_search.h"

class QToolButton;
class QMenu;

namespace zt {

class SearchField;

class ParticipantsSearchRow : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMinFieldWidth = 190;
    static constexpr int kGap = 8;

    ParticipantsSearchRow(QString text, std::function<void(const QString&)> onChanged, ParticipantSort sort,
                          QList<ParticipantSort> sorts, std::function<void(ParticipantSort)> onSortChosen,
                          QWidget* parent = nullptr);

    SearchField* field() const { return field_; }
    QToolButton* chip() const { return chip_; }
    // Whether the field and the chip share one line at the current width.
    bool oneLine() const { return oneLine_; }
    void setSort(ParticipantSort sort);
    // Chooses an entry of the menu, as a click on it does.
    void choose(ParticipantSort sort);
    // The chip's width for a label: its one-line width rounded up, plus 66.
    int chipWidthFor(const QString& label) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place(int width);
    void rebuildMenu();

    SearchField* field_;
    QToolButton* chip_;
    QMenu* menu_;
    ParticipantSort sort_;
    QList<ParticipantSort> sorts_;
    std::function<void(ParticipantSort)> onSortChosen_;
    bool oneLine_ = true;
};

}  // namespace zt
