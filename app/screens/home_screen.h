#pragma once

#include "controllers/orvane_core_controller.h"

#include <QWidget>
#include <memory>

class HomeView;
struct HomeState;

// The signed-in main screen. It owns the controller for its whole life: it registers the
// self-update prompt with the notification service, rebuilds the view at every change of the
// controller, and starts the hourly and the first refresh. Deleting the screen stops listening,
// detaches the prompt and disposes the controller, in that order; operations still running
// complete without reaching the screen.
class HomeScreen : public QWidget
{
    Q_OBJECT

public:
    explicit HomeScreen(ControllerSettings settings = {}, QWidget *parent = nullptr);
    ~HomeScreen() override;

private:
    void _onControllerChanged();
    void _promptSelfUpdateDialog();
    HomeState _state() const;
    static QCoro::Task<> _openProductPage(QString productUrl);

    std::shared_ptr<ZivovuRedeController> _controller;
    HomeView *_view;
};
