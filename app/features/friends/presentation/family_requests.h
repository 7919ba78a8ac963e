#pragma once
// Answering family requests: the user text of a family-link failure, and the add-back sheet where
// the user sets the relationship label and notes before the sender's character goes into the
// family of their own.
//
//     const std::optional<bool> accepted = co_await showFamilyAddBackSheet(this, request, family, services);
//
// The sheet answers true when the request was accepted, false when it gave up on a request that is
// gone (or between people who are no longer friends), and none when the user dismissed it. Other
// failures keep it open with what was typed. UI thread only.

#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>
#include <exception>
#include <optional>

#include "features/friends/data/family_links.h"
#include "features/friends/presentation/people_services.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace zt {

class AppLocalizations;

// `name`: the recipient character's name.
QString familyFailureMessage(const AppLocalizations& texts, const std::exception_ptr& failure,
                             const QString& name);

class FamilyAddBackSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLabelMax = 60;
    static constexpr int kNotesMax = 500;

    FamilyAddBackSheet(FamilyRequest request, FamilyLinksService* family, PeopleServices services,
                       QWidget* parent = nullptr);

    QLineEdit* label() const { return label_; }
    QPlainTextEdit* notes() const { return notes_; }
    QPushButton* save() const { return save_; }
    bool busy() const { return busy_; }
    QCoro::Task<void> add();

private:
    void setBusy(bool busy);

    FamilyRequest request_;
    FamilyLinksService* family_;
    PeopleServices services_;
    QLineEdit* label_ = nullptr;
    QPlainTextEdit* notes_ = nullptr;
    QPushButton* save_ = nullptr;
    QWidget* spinner_ = nullptr;  // in place of the label while busy
    // The last texts within the limits and where the cursor stood in them.
    QString acceptedLabel_;
    qsizetype acceptedLabelCursor_ = 0;
    QString acceptedNotes_;
    qsizetype acceptedNotesCursor_ = 0;
    bool busy_ = false;
};

QCoro::Task<std::optional<bool>> showFamilyAddBackSheet(QWidget* context, FamilyRequest request,
                                                        FamilyLinksService* family, PeopleServices services);

}  // namespace zt
