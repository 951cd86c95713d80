#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

class QPushButton;

// A modal dialog drawn over the whole window on a dimmed backdrop, with a text button that
// answers false and a filled button that answers true. A dismissible dialog also closes without
// an answer on Escape or a click on the backdrop; the others close only through their buttons.
// It opens with the focus on the text button, the safe answer; keyboard focus stays inside the
// dialog while it is open, Enter or Space presses the focused button, and the focus returns when
// it closes. Screen readers find a modal dialog named after its title, whose text they read
// before its buttons.
class ConfirmDialog : public QWidget
{
    Q_OBJECT

public:
    struct Texts
    {
        QString title;
        QString message;
        QString cancel;
        QString confirm;
    };

    // Opens over `window` at once; the dialog deletes itself when it closes. The keyboard focus
    // then returns to the control that had it before, or else to `returnFocus`.
    ConfirmDialog(QWidget *window, const Texts &texts, bool dismissible,
                  QWidget *returnFocus = nullptr);

    QPushButton *cancelButton() const { return _cancel; }
    QPushButton *confirmButton() const { return _confirm; }
    QWidget *panel() const { return _panel; }

Q_SIGNALS:
    // The answer, or none when dismissed.
    void finished(std::optional<bool> result);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _close(std::optional<bool> result);
    void _returnFocus();

    bool _dismissible;
    QPointer<QWidget> _focusBefore;
    QPointer<QWidget> _focusFallback;
    bool _closed = false;
    QWidget *_panel;
    QPushButton *_cancel;
    QPushButton *_confirm;
};
