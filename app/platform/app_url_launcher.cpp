/*
 * Lets an address through to the wrapped launcher only after checking its scheme and host.
 */
#include "platform/app_url_launcher.h"

namespace {

bool isWebAddress(const QUrl &url)
{
    // QUrl lower-cases the scheme, so "HTTPS" passes too; "https:page" has no host and fails.
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

} // namespace

AppUrlLauncher::AppUrlLauncher(std::shared_ptr<UrlLauncher> hostLauncher)
    : _hostLauncher(std::move(hostLauncher))
{
}

QCoro::Task<bool> AppUrlLauncher::launch(QUrl url)
{
    if (!isWebAddress(url))
        co_return false;
    co_return co_await _hostLauncher->launch(url);
}
