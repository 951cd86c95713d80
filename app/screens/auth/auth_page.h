#pragma once

#include <QWidget>

class QToolButton;
class QVBoxLayout;

// The frame of an account screen: an optional top bar with the back action (it pops the page off
// its NavigationStack), and one column that fills the width of a centred area at most 420 pixels
// wide, centred in the height left, in a scroll area when the window may be too low.
// The frame paints no background of its own.
class AuthPage : public QWidget
{
    Q_OBJECT

public:
    static constexpr int maximumColumnWidth = 420;

    AuthPage(bool backAction, bool scrollable, QWidget *parent = nullptr);

    QVBoxLayout *column() const { return _column; }

    // The top of the column: the product logo at a height (left-aligned), the title in the
    // headline style and a line in the body style.
    void addIntroduction(int logoHeight, const QString &title, const QString &line);
    // A title in the headline style.
    void addTitle(const QString &title);
    QToolButton *backButton() const { return _back; }

private:
    QVBoxLayout *_column;
    QToolButton *_back = nullptr;
};
