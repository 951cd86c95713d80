#pragma once

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

// The ways a person answers a dialog.
enum class DialogAnswer {
    escape,  // the Escape key
    outside, // a click on the dimmed page beside the panel
    cancel,  // a click on the text button: the answer no
    space,   // Space on the button the dialog opened with, the safe answer
    confirm, // a click on the filled button: the answer yes
};

inline const char *describe(DialogAnswer answer)
{
    static const char *const names[] = {"Escape", "a click outside", "Cancel", "Space", "confirm"};
    return names[int(answer)];
}

// The dialog shown over `window`, or null.
inline QDialog *openDialog(const QWidget *window)
{
    for (QDialog *dialog : window->findChildren<QDialog *>()) {
        if (dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// The dialog that opens over `window`, once it is the active window with the keyboard focus
// inside, as a person meets it; null when none opens.
inline QDialog *awaitDialog(const QWidget *window)
{
    QDialog *dialog = nullptr;
    const bool met = QTest::qWaitFor([&] {
        dialog = openDialog(window);
        return dialog && dialog->isActiveWindow() &&
               dialog->isAncestorOf(QApplication::focusWidget());
    });
    return met ? dialog : nullptr;
}

// The dialog's buttons in reading order: the answer no, then yes.
inline QList<QPushButton *> dialogButtons(const QDialog *dialog)
{
    return dialog->findChildren<QPushButton *>();
}

// Answers the dialog as a person would, and lets the answer reach whoever waits for it: once the
// dialog has closed, the window under it is active again. Keys go where the keyboard focus is,
// which must be inside the dialog.
inline void answerDialog(QDialog *dialog, DialogAnswer answer)
{
    ASSERT_NE(dialog, nullptr);
    const QPointer<QDialog> shown = dialog;
    QWidget *const window = dialog->parentWidget()->window();
    QWidget *focused = QApplication::focusWidget();
    ASSERT_TRUE(focused && dialog->isAncestorOf(focused)) << "the focus is outside the dialog";
    const QList<QPushButton *> buttons = dialogButtons(dialog);
    ASSERT_EQ(buttons.size(), 2);
    switch (answer) {
    case DialogAnswer::escape:
        QTest::keyClick(focused, Qt::Key_Escape);
        break;
    case DialogAnswer::outside:
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, dialog->height() - 5));
        break;
    case DialogAnswer::cancel:
        QTest::mouseClick(buttons.first(), Qt::LeftButton);
        break;
    case DialogAnswer::space:
        ASSERT_EQ(focused, buttons.first()) << "the dialog opened on another button";
        QTest::keyClick(focused, Qt::Key_Space);
        break;
    case DialogAnswer::confirm:
        QTest::mouseClick(buttons.last(), Qt::LeftButton);
        break;
    }
    QCoreApplication::processEvents();
    if (!shown || !shown->isVisible()) {
        EXPECT_TRUE(QTest::qWaitForWindowActive(window)) << "the window stays inactive";
    }
}
