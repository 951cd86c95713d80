#pragma once

#include "fake_notifications.h"
#include "fake_preferences_store.h"
#include "fake_secure_store.h"
#include "fake_url_launcher.h"
#include "fake_window_manager.h"

#include <QTemporaryDir>
#include <memory>

// Registers in-memory fakes of every platform service for one test, and forgets them afterwards.
class PlatformFakes
{
public:
    PlatformFakes();
    ~PlatformFakes();

    // Forgets every registration of the platform registry, the fakes' and the host's.
    static void clearRegistry();

    std::shared_ptr<FakePreferencesStore> preferences = std::make_shared<FakePreferencesStore>();
    std::shared_ptr<FakeSecureStore> secureStore = std::make_shared<FakeSecureStore>();
    std::shared_ptr<FakeNotifications> notifications = std::make_shared<FakeNotifications>();
    std::shared_ptr<FakeWindowManager> windowManager = std::make_shared<FakeWindowManager>();
    std::shared_ptr<FakeUrlLauncher> urlLauncher = std::make_shared<FakeUrlLauncher>();
    // The application-support directory, a temporary folder.
    QTemporaryDir supportDirectory;
};
