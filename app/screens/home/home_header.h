#pragma once

#include <QWidget>
#include <functional>

class ElidedLabel;
class OrvaneCircularProgress;
class QAbstractButton;
class QLabel;

// The header band's row: logo, title, account email, Sign out and Refresh buttons, in this order
// for the keyboard and screen readers too. Enter or Space presses a button.
class HomeHeader : public QWidget
{
    Q_OBJECT

public:
    HomeHeader(std::function<void()> onSignOut, QWidget *parent = nullptr);

    // While refreshing, the Refresh button is disabled and shows a spinner instead of its icon;
    // the spinner holds the keyboard focus meanwhile if Refresh had it.
    void rebuild(std::function<void()> onRefresh, bool refreshing, const QString &email);

    QAbstractButton *signOutButton() const { return _signOut; }
    QAbstractButton *refreshButton() const { return _refresh; }

private:
    QLabel *_logo;
    ElidedLabel *_title;
    QLabel *_email;
    QWidget *_emailGap;
    QAbstractButton *_signOut;
    QWidget *_refreshSlot;
    QAbstractButton *_refresh;
    OrvaneCircularProgress *_spinner;
    std::function<void()> _onRefresh;
};
