#pragma once
// The small shared views of the friends feature and the one list page every friends tab is built on:
// the date text of "Friends since", "Blocked" and "Request sent"; the empty state (a circled icon, a
// title, an optional body and button); and FriendsListPage, which shows a centred spinner, an empty
// state or the painted list of rows, refreshes on F5 (the shell's refresh action, standing in for
// pull-to-refresh: it works on the empty state too, like RefreshableEmpty) and leaves 96 px below the
// last row for the floating button. UI thread only.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/widgets/glyphs.h"
#include "core/widgets/painted_list_rows.h"

class QLabel;
class QLocale;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace zt::async {
class Clock;
}

namespace zt {

class AppLocalizations;
class DressedRows;
class PaintedList;
class PaintedListModel;
class PeoplePictures;

// The epoch-seconds date in the locale's abbreviated month-day-year form.
QString friendsDate(const AppLocalizations& texts, qint64 seconds);
// The abbreviated month-day-year pattern of the locale ("MMM d, yyyy" in English).
QString abbreviatedDatePattern(const QLocale& locale);

class FriendsEmptyState : public QWidget {
    Q_OBJECT
public:
    FriendsEmptyState(Glyph icon, const QString& title, const QString& body = {}, QWidget* parent = nullptr);
    // A filled (or outlined) button under the texts.
    QPushButton* setAction(Glyph icon, const QString& label, bool filled, std::function<void()> onPressed);
    QLabel* title() const { return title_; }
    QLabel* body() const { return body_; }
    QPushButton* action() const { return action_; }

private:
    QVBoxLayout* column_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* body_ = nullptr;
    QPushButton* action_ = nullptr;
};

class FriendsListPage : public QWidget {
    Q_OBJECT
public:
    FriendsListPage(async::Clock& clock, PeoplePictures* pictures, QWidget* parent = nullptr);

    // Above the list (the search field); shown with the list only.
    void setHeader(QWidget* header);
    void showSpinner();
    // The page owns `empty`; the previous empty state is deleted.
    void showEmpty(QWidget* empty);
    // The rows, with 96 px of room after them.
    void showRows(QList<PaintedRow> rows);
    void setRefresh(std::function<void()> refresh) { refresh_ = std::move(refresh); }
    void refresh();

    PaintedList* list() const { return list_; }
    PaintedListModel* model() const { return model_; }
    // The looks the rows are dressed in.
    DressedRows* dressed() const { return dressed_; }
    QWidget* emptyState() const { return empty_; }
    // 0 spinner, 1 empty, 2 list.
    int shown() const;
    // Columns for the list's width now.
    int columns() const;

Q_SIGNALS:
    // The list's width moved across a column boundary: the rows need building again.
    void columnsChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QStackedWidget* stack_ = nullptr;
    QWidget* listPage_ = nullptr;
    QVBoxLayout* listColumn_ = nullptr;
    QWidget* header_ = nullptr;
    PaintedList* list_ = nullptr;
    PaintedListModel* model_ = nullptr;
    DressedRows* dressed_ = nullptr;
    QWidget* emptyHolder_ = nullptr;
    QWidget* empty_ = nullptr;
    std::function<void()> refresh_;
    int columns_ = 1;
};

}  // namespace zt
