#pragma once

#include <QMainWindow>
#include <memory>

class QuitRequestGate;

// The program's one window. It holds the view App draws into and registers the platform
// plug-ins; App then takes over its size, position, title and visibility. Closing it ends the
// program, unless App refuses quit requests at that moment.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    MainWindow();
    ~MainWindow() override;

    // The area App's root goes into.
    QWidget *view() const { return _view; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Desktop notifications, screen information, preferences store, URL launcher, window
    // manager, in this order, then the keychain and the quit requests; each on its own, so one
    // that fails leaves the others registered.
    void registerPlugins();

    QWidget *_view;
    std::shared_ptr<QuitRequestGate> _quitRequests;
};
