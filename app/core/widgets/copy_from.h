#pragma once
// Filling a new item from an existing one: a button on a creation form opens a searchable sheet of
// the user's items; the chosen item's fields fill the form's empty fields, and the button turns
// into a line that names the source, with an undo action. What is copied is the form's business:
// it supplies `apply`.
//
//     auto* copy = new CopyFromButton(CopyFromButton::Texts{...}, [this] { return myCharacters(); },
//                                     [this](QString id) { return fillFrom(id); });

#include <qcoro/qcorotask.h>

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/widgets/folders/folder_pick_item.h"

class QAbstractButton;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace zt {

class ClampedText;
class SearchField;

// Shows the sheet (78 % of the window's height, with a drag handle) and completes with the
// chosen item's id, or with nothing when the sheet was dismissed.
QCoro::Task<std::optional<QString>> showCopyFromSheet(QWidget* context, QString hint,
                                                      QList<FolderPickItem> items, QString emptyText,
                                                      QString searchHint, QString title);

// The sheet's content: title, hint, search field and the filtered items.
class CopyFromSheet : public QWidget {
    Q_OBJECT

public:
    CopyFromSheet(QString title, QString hint, QString searchHint, QString emptyText,
                  QList<FolderPickItem> items, QWidget* parent = nullptr);

    // The items the current query shows: all for an empty (or blank) query, else those whose match
    // test accepts the query trimmed and lower-cased, in their given order.
    QList<FolderPickItem> shown() const;
    void setQuery(const QString& query);
    SearchField* searchField() const { return search_; }

private:
    void rebuild();

    QList<FolderPickItem> items_;
    QString emptyText_;
    QString query_;
    SearchField* search_;
    QWidget* list_;
    QVBoxLayout* rows_;
};

class CopyFromButton : public QWidget {
    Q_OBJECT

public:
    struct Texts {
        // Reported with the copy event ("character", "chat").
        QString kind;
        QString label;
        QString title;
        QString hint;
        QString searchHint;
        QString emptyText;
    };
    using Undo = std::function<void()>;
    // Copies from the chosen item into the empty fields; completes with the undo, or with nothing
    // when every field was already filled and nothing was copied.
    using Apply = std::function<QCoro::Task<std::optional<Undo>>(QString id)>;
    // What picking offers: the current list of the user's items.
    using Candidates = std::function<QList<FolderPickItem>()>;
    // Hears each successful copy with the kind (product analytics).
    using Reporter = std::function<void(const QString& kind)>;

    CopyFromButton(Texts texts, Candidates candidates, Apply apply, QWidget* parent = nullptr);

    void setEnabledForCopy(bool enabled);
    void setReporter(Reporter reporter) { reporter_ = std::move(reporter); }
    // Asks the candidates again (the form's list of items changed).
    void refresh();

    // Opens the sheet and copies from the chosen item.
    QCoro::Task<> pick();
    // Runs the undo of the last copy and brings the button back.
    void undoCopy();

    bool isBusy() const { return busy_; }
    bool hasCopied() const { return static_cast<bool>(undo_); }
    std::optional<QString> copiedFrom() const { return copiedFrom_; }
    QAbstractButton* copyButton() const { return copyButton_; }
    QPushButton* undoButton() const { return undoButton_; }
    QWidget* doneBox() const { return done_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();

    Texts texts_;
    Candidates candidates_;
    Apply apply_;
    Reporter reporter_;
    bool enabled_ = true;
    bool busy_ = false;
    Undo undo_;
    std::optional<QString> copiedFrom_;
    QAbstractButton* copyButton_;
    QPushButton* undoButton_;
    QWidget* done_;
    ClampedText* doneText_;
    QWidget* spinner_;
};

}  // namespace zt
