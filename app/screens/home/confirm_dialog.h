#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

class QPushButton;

// A question over a window: a window-modal, frameless dialog that covers the window, dims it and
// shows its panel in the middle, with a text button that answers no and a filled button that
// answers yes. A dismissible dialog also answers no on Escape or a click beside the panel; the
// others close only through their buttons. It opens with the focus on the safe answer, shown as
// focused when the keyboard brought the user here. When it closes, the window's focus is back on
// the control that had it, or else on `returnFocus`. Screen readers find a dialog named after its
// title, which reads its text and then its buttons.
//
//   const bool yes = co_await ConfirmDialog::ask(window(), texts, true, signOutButton);
class ConfirmDialog : public QDialog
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

    ConfirmDialog(QWidget *window, const Texts &texts, bool dismissible,
                  QWidget *returnFocus = nullptr);

    // Opens a dialog over `window` and yields its answer once it has closed.
    static QCoro::Task<bool> ask(QWidget *window, Texts texts, bool dismissible,
                                 QPointer<QWidget> returnFocus = nullptr);

    void done(int result) override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void _coverWindow();

    bool _dismissible;
    QPointer<QWidget> _returnFocus;
    Qt::FocusReason _openingReason;
    bool _focused = false;
    QWidget *_panel;
    QPushButton *_cancel;
};
