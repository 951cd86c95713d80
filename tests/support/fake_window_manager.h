#pragma once

#include "platform/window_manager.h"

#include <QStringList>

// A window in memory that logs every operation by name, in order.
class FakeWindowManager : public WindowManager
{
public:
    QCoro::Task<void> ensureInitialized() override;
    QCoro::Task<void> waitUntilReadyToShow() override;
    QCoro::Task<void> setTitleBarStyleNormal() override;
    QCoro::Task<bool> isFullScreen() override;
    QCoro::Task<void> setFullScreen(bool fullScreen) override;
    QCoro::Task<bool> isMaximized() override;
    QCoro::Task<void> unmaximize() override;
    QCoro::Task<bool> isMinimized() override;
    QCoro::Task<void> restore() override;
    QCoro::Task<void> setSize(QSize size) override;
    QCoro::Task<void> center() override;
    QCoro::Task<void> setMinimumSize(QSize size) override;
    QCoro::Task<void> setMaximumSize(QSize size) override;
    QCoro::Task<void> setTitle(QString title) override;
    QCoro::Task<void> setResizable(bool resizable) override;
    QCoro::Task<void> setMaximizable(bool maximizable) override;
    QCoro::Task<void> show() override;
    QCoro::Task<void> focus() override;

    QStringList calls;
    // Every call whose log entry starts with this fails (after it was logged); none when empty.
    QString failingCall;
    bool fullScreen = false;
    bool maximized = false;
    bool minimized = false;
    bool visible = false;
    bool focused = false;
    bool resizable = true;
    bool maximizable = true;
    QSize size;
    QString title;

private:
    void record(const QString &call);
};
