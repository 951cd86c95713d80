#pragma once

#include "platform/url_launcher.h"

#include <memory>

// App's half of the URL launcher: it opens web pages only. An address that is not an absolute
// http or https address with a host (a product page from the catalog is one of these, but the
// catalog's base comes from the network) is refused without reaching the host's half, so a
// document cannot make the desktop open local files or other handlers.
class AppUrlLauncher : public UrlLauncher
{
public:
    explicit AppUrlLauncher(std::shared_ptr<UrlLauncher> hostLauncher);

    // False when the address is refused or the host's half could not open it.
    QCoro::Task<bool> launch(QUrl url) override;

private:
    std::shared_ptr<UrlLauncher> _hostLauncher;
};
