/*
 * Connects the home view to its controller and to the application-wide services. User actions go
 * from the view through the HomeActions callbacks to the controller, the sign-out or the URL
 * launcher; results come back through the controller's changed signal, on which a fresh HomeState
 * is built and the whole view rebuilt. The self-update prompt has two triggers, the changed signal
 * and the notification service, and both end in the same method. The constructor connects
 * everything before it starts the first refresh, and the destructor undoes this before it disposes
 * the controller.
 */
#include "screens/home_screen.h"

#include "platform/platform_registry.h"
#include "platform/url_launcher.h"
#include "screens/home/home_view.h"
#include "services/orvane_auth_service.h"
#include "services/update_notification_service.h"
#include "support/errors.h"
#include "widgets/snack_bar_messenger.h"

#include <QUrl>
#include <QVBoxLayout>

namespace {

// A sign-out whose stored session could not be removed says why on the snack bar, as it turned
// out: still signed in while the stored access token is there, else signed out with part of the
// session left in the stores.
QCoro::Task<> signOutShowingFailure()
{
    try {
        co_await OrvaneAuthService::instance().signOut();
    } catch (const std::exception &failure) {
        const QString outcome = OrvaneAuthService::instance().isSignedIn()
                                    ? QStringLiteral("Could not sign out: ")
                                    : QStringLiteral("Signed out, but part of the session could "
                                                     "not be removed from this computer: ");
        SnackBarMessenger::instance().show(outcome + printedError(failure));
    }
}

// The controller callbacks capture the shared pointer by value, so the view's copy of the actions
// keeps the controller object alive even when the screen has dropped its own reference. The screen
// therefore ends the controller's use with dispose() instead of relying on its destruction.
HomeActions actionsFor(const std::shared_ptr<ZivovuRedeController> &controller,
                       std::function<void(QString)> openProductPage)
{
    HomeActions actions;
    actions.refresh = [controller] { return controller->refresh(); };
    actions.installOrUpdate = [controller](QString id) {
        controller->installOrUpdate(std::move(id));
    };
    actions.openProductPage = std::move(openProductPage);
    actions.performSelfUpdate = [controller] { return controller->performSelfUpdate(); };
    actions.signOut = signOutShowingFailure;
    return actions;
}

} // namespace

// _controller is declared before _view and so is initialised first; actionsFor() copies it while
// the view is being built, and swapping the two members would hand it an empty pointer.
HomeScreen::HomeScreen(ControllerSettings settings, QWidget *parent)
    : QWidget(parent), _controller(ZivovuRedeController::create(std::move(settings))),
      _view(new HomeView(
          actionsFor(_controller, [](QString url) { _openProductPage(std::move(url)); }), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_view);

    // The callback holds a plain pointer to this screen, which is why the destructor has to detach
    // it. It is attached, and the signal connected, before the first refresh so that no change
    // made by that refresh is missed.
    UpdateNotificationService::instance().attachHomeScreen([this] { _promptSelfUpdateDialog(); });
    connect(_controller.get(), &ZivovuRedeController::changed, this,
            &HomeScreen::_onControllerChanged);
    _controller->startAutoRefresh();
    _controller->refresh();
}

HomeScreen::~HomeScreen()
{
    // QObject would cut this connection by itself only in its own destructor, after _controller is
    // gone. Cutting it here keeps a change signalled during dispose() from rebuilding a
    // half-destroyed screen.
    disconnect(_controller.get(), &ZivovuRedeController::changed, this,
               &HomeScreen::_onControllerChanged);
    UpdateNotificationService::instance().detachHomeScreen();
    _controller->dispose();
}

void HomeScreen::_onControllerChanged()
{
    _view->rebuild(_state());
    // This holds at every change while a release is known and nothing runs, so the view can be
    // asked repeatedly for the same release.
    if (_controller->selfUpdateRelease() && _controller->selfUpdatePhase() == AppActionPhase::idle)
        _promptSelfUpdateDialog();
}

void HomeScreen::_promptSelfUpdateDialog()
{
    // The notification service calls this without the checks made in _onControllerChanged(), so
    // there may be no release, and the phase may be other than idle; the view is passed both.
    std::optional<QString> version;
    if (const std::optional<AppRelease> &release = _controller->selfUpdateRelease())
        version = release->version;
    _view->promptSelfUpdateDialog(version, _controller->selfUpdatePhase());
}

HomeState HomeScreen::_state() const
{
    HomeState state;
    state.loading = _controller->loading();
    state.error = _controller->error();
    state.catalogNotice = _controller->catalogNotice();
    state.rows = _controller->rows();
    if (const std::optional<AppRelease> &release = _controller->selfUpdateRelease())
        state.selfUpdateVersion = release->version;
    // The values are matched by position: notice, error, phase, received, total. A missing notice
    // becomes an empty text.
    state.selfUpdate = {_controller->selfUpdateNotice().value_or(QString()),
                        _controller->selfUpdateError(), _controller->selfUpdatePhase(),
                        _controller->selfUpdateReceived(), _controller->selfUpdateTotal()};
    state.email = OrvaneAuthService::instance().email();
    return state;
}

// Static and with its own copy of the address, because the task may still be waiting when the
// screen is deleted.
QCoro::Task<> HomeScreen::_openProductPage(QString productUrl)
{
    // An address that cannot be parsed or opened is not reported; the launcher's answer is not
    // used.
    const QUrl url(productUrl, QUrl::StrictMode);
    // Strict mode leaves out Qt's tolerant repairs, so an address with a bare space in its path
    // ends here, as does an empty one.
    if (!url.isValid())
        co_return;
    co_await PlatformRegistry::instance().urlLauncher()->launch(url);
}
