#pragma once

#include "theme/orvane_icons.h"

#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QLineEdit;

// A text field of the account screens: its label above, the field with an optional symbol in
// front and an optional button at its end, and under it the message of its validator. The
// validator runs only when the form is submitted (validateAll); its message stays until the next
// submission.
class AuthTextField : public QWidget
{
    Q_OBJECT

public:
    // The message to show for a text, or none when the text is valid.
    using Validator = std::function<std::optional<QString>(const QString &text)>;

    AuthTextField(const QString &label, std::optional<OrvaneIcons::Glyph> leading,
                  QWidget *parent = nullptr);

    // The account forms' rules: an email that is not blank (and, when asked, has an at-sign),
    // and a password of at least 6 characters as typed.
    static std::optional<QString> emailProblem(const QString &text, bool requireAtSign);
    static std::optional<QString> passwordProblem(const QString &text);

    // Runs every field's validator, so that all messages appear at once; true when all pass.
    static bool validateAll(const QList<AuthTextField *> &form);

    QLineEdit *edit() const { return _edit; }
    QString text() const;
    void setValidator(Validator validator) { _validator = std::move(validator); }
    bool validate();
    // What screen readers say of the field besides its name while it shows no message (Qt would
    // read out the placeholder).
    void setDescription(const QString &description);

    // Places a button inside the field, at its end; it stays reachable with Tab.
    void setTrailingButton(QAbstractButton *button);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The message shown under the field, empty when none.
    QString _errorText() const;
    void _placeTrailingButton();

    QLabel *_label;
    QLineEdit *_edit;
    QLabel *_error;
    QAbstractButton *_trailing = nullptr;
    Validator _validator;
    QString _description;
};
