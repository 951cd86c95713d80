#pragma once

#include "models/catalog_entry.h"

#include <QList>
#include <QString>

// The maker's catalog: the base its paths were resolved against, and the entries in document order.
struct Catalog
{
    QString baseUrl;
    QList<CatalogEntry> apps;

    // Fails with a JsonTypeError on any breach of the type rules: the document is taken whole or not at all.
    static Catalog fromJson(const JsonValue &object);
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
