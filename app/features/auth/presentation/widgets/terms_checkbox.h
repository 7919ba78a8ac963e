#pragma once
// The terms row of the sign-in and sign-up pages: a check box and one sentence that links to the
// Terms of Service and the Privacy Policy (opened in the system's browser, in the interface's
// language). The error look turns the sentence and the box border to the error colour.

#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;

namespace zt {

enum class TermsVariant { signIn, signUp };

// The service's public page at `path` ("/terms", "/privacy") for the language code.
QUrl legalPageUrl(const QUrl& webBase, const QString& path, const QString& languageCode);

class TermsCheckbox : public QWidget {
    Q_OBJECT
public:
    // `onChanged` gets the new ticked state (the pages store it).
    TermsCheckbox(TermsVariant variant, QUrl webBase, std::function<void(std::optional<bool>)> onChanged,
                  QWidget* parent = nullptr);

    bool isChecked() const;
    void setChecked(bool checked);
    bool showsError() const { return error_; }
    void setError(bool error);

    QCheckBox* box() const { return box_; }
    QLabel* sentence() const { return sentence_; }
    // The address a link opens ("terms" or "privacy").
    QUrl linkTarget(const QString& link) const;

    // Opens external addresses; tests replace it. Answers whether the address was opened.
    static void setUrlOpener(std::function<bool(const QUrl&)> opener);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void render();

    TermsVariant variant_;
    QUrl webBase_;
    std::function<void(std::optional<bool>)> onChanged_;
    QCheckBox* box_;
    QLabel* sentence_;
    bool error_ = false;
    bool overLink_ = false;
};

}  // namespace zt
