/*
 * Hands out values the build sets as ORVANE_ macros.
 */
#include "support/build_info.h"

#include <QUrl>

QString BuildInfo::siteBaseUrl()
{
    return QStringLiteral(ORVANE_SITE_BASE_URL);
}

// Needs a scheme in the base URL: QUrl reads a bare name as a path, leaving the host empty.
QString BuildInfo::siteHost()
{
    return QUrl(siteBaseUrl()).host();
}

QString BuildInfo::version()
{
    return QStringLiteral(ORVANE_VERSION);
}

bool BuildInfo::isApiConfigured()
{
    return ORVANE_API_CONFIGURED;
}

QString BuildInfo::organizationDomain()
{
    return QStringLiteral(ORVANE_ORGANIZATION_DOMAIN);
}

QString BuildInfo::bundleIdentifier()
{
    return QStringLiteral(ORVANE_BUNDLE_IDENTIFIER);
}
