#pragma once

#include <QObject>
#include <QString>
#include <optional>

class QPlainTextEdit;

namespace zt {

// Keeps a multi-line field at most `max` characters as a person counts them (an emoji with its
// modifiers, a letter with its accents: one). An edit past the limit keeps only the first characters
// of what it brought that still fit; the text around it stays and the cursor follows what was taken.
// Lives as long as the field.
class PlainTextLimit : public QObject {
    Q_OBJECT

public:
    PlainTextLimit(QPlainTextEdit* field, int max);

    int max() const { return max_; }
    // The characters the field holds now, as the limit counts them.
    int count() const;

Q_SIGNALS:
    // After every change the limit let through (also one it cut).
    void counted(int count);

private:
    void clamp();

    QPlainTextEdit* field_;
    int max_;
    // One change of the field's text: where, and how many characters came in.
    struct Edit {
        int position = 0;
        int added = 0;
    };
    std::optional<Edit> lastEdit_;
    QString accepted_;  // the field's text as last let through
};

}  // namespace zt
