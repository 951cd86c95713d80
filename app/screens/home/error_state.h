#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

// The panel shown when the catalog could not be loaded: a cloud-off symbol, the title, the
// error's text and a "Try again" button, centred.
class ErrorState : public QWidget
{
    Q_OBJECT

public:
    explicit ErrorState(QWidget *parent = nullptr);

    void rebuild(const QString &message, std::function<void()> onRetry);

    QPushButton *retryButton() const { return _retry; }

private:
    QLabel *_message;
    QPushButton *_retry;
    std::function<void()> _onRetry;
};
