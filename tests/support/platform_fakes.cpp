/*
 * Points the process-wide platform registry at one test's fakes on construction and empties it on
 * destruction. Because the registry is shared, two live instances would overwrite each other's
 * registrations.
 */
#include "platform_fakes.h"

#include "platform/app_support_directory.h"
#include "platform/platform_registry.h"

namespace {

class FixedSupportDirectory : public AppSupportDirectory
{
public:
    explicit FixedSupportDirectory(QString path) : _path(std::move(path)) {}

    // A copy: QCoro 0.8 moves from a named value handed to co_return.
    QCoro::Task<QString> path() override { co_return QString(_path); }

private:
    QString _path;
};

} // namespace

PlatformFakes::PlatformFakes()
{
    PlatformRegistry &registry = PlatformRegistry::instance();
    registry.setPreferences(preferences);
    registry.setSecureStore(secureStore);
    registry.setNotifications(notifications);
    registry.setWindowManager(windowManager);
    registry.setUrlLauncher(urlLauncher);
    // Takes the folder's path as a string once; the folder itself belongs to `supportDirectory`
    // and is deleted with it.
    registry.setAppSupportDirectory(
        std::make_shared<FixedSupportDirectory>(supportDirectory.path()));
}

PlatformFakes::~PlatformFakes()
{
    // Runs before the members are destroyed, so the registry is reset while the temporary folder
    // still exists.
    clearRegistry();
}

void PlatformFakes::clearRegistry()
{
    PlatformRegistry &registry = PlatformRegistry::instance();
    registry.setNotifications(nullptr);
    // The constructor sets no screen info or quit requests; they are cleared here in case a test
    // or the host registered them.
    registry.setScreenInfo(nullptr);
    registry.setPreferences(nullptr);
    registry.setUrlLauncher(nullptr);
    registry.setWindowManager(nullptr);
    registry.setSecureStore(nullptr);
    registry.setAppSupportDirectory(nullptr);
    registry.setQuitRequests(nullptr);
}
