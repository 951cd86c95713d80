#pragma once

#include <QTimer>
#include <QWidget>

// Tells screen readers of a change that moves no focus (an install that ended while the user was
// elsewhere), the way a snack bar's message reaches them: a notification named after the text is
// shown, for as long as a snack bar would be. It takes no room and draws nothing.
class AccessibleAnnouncer : public QWidget
{
    Q_OBJECT

public:
    explicit AccessibleAnnouncer(QWidget *parent);

    void announce(const QString &text);

private:
    QTimer _shownFor;
};
