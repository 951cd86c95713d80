#pragma once

#include "models/catalog_entry.h"
#include "support/build_info.h"

#include <QList>
#include <QString>

// The maker's catalog: the base its paths were resolved against, and the entries in document order.
struct Catalog
{
    QString baseUrl;
    QList<CatalogEntry> apps;

    // Fails with a JsonTypeError on any breach of the type rules: the document is taken whole or
    // not at all. A document without its own baseUrl gets `siteBaseUrl`, the origin of the site
    // that serves it.
    static Catalog fromJson(const JsonValue &object,
                            const QString &siteBaseUrl = BuildInfo::siteBaseUrl());
};

enum class CatalogSource {
    remote,
    bundled,
};

struct CatalogLoadResult
{
    Catalog catalog;
    CatalogSource source = CatalogSource::remote;
};
