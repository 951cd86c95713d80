/*
 * Gives GoogleTest PrintTo overloads, which it picks by argument type when a check on one of these
 * values fails. Text is turned into a std::string before it is streamed, and an absent optional
 * field prints as (none), without quotes.
 */
#pragma once

#include "models/app_release.h"
#include "models/catalog.h"
#include "models/installed_app_info.h"

#include <QString>
#include <ostream>

// Readable failure messages for the catalog and release records.

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const AppRelease &release, std::ostream *out)
{
    *out << "AppRelease{" << release.version.toStdString() << ", "
         << release.downloadUrl.toStdString() << ", " << release.filename.toStdString() << ", "
         << release.sha256.value_or(QStringLiteral("(none)")).toStdString() << "}";
}

inline void PrintTo(const InstalledAppInfo &info, std::ostream *out)
{
    *out << "InstalledAppInfo{" << info.version.value_or(QStringLiteral("(none)")).toStdString()
         << ", " << info.path.value_or(QStringLiteral("(none)")).toStdString() << "}";
}

// Any value other than remote prints as bundled.
inline void PrintTo(CatalogSource source, std::ostream *out)
{
    *out << (source == CatalogSource::remote ? "remote" : "bundled");
}
