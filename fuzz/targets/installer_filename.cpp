// Installer file names from a manifest: which are taken for this system, and where they go.
#include "fuzz_input.h"
#include "models/app_release.h"
#include "services/installer_file_name.h"

#include <QDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString filename = QString::fromUtf8(fuzzBytes(data, size));
    const QString lower = filename.toLower();
    require(AppRelease::isFilenameForCurrentPlatform(filename) ==
            (lower.endsWith(QLatin1String(".dmg")) || lower.endsWith(QLatin1String(".pkg")) ||
             lower.endsWith(QLatin1String(".zip"))));
    const std::optional<QString> name = InstallerFileName::of(filename);
    if (!name)
        return 0;
    // A plain name directly inside the downloads folder, never above or beside it.
    require(!name->isEmpty() && !name->contains(QLatin1Char('/')) && !name->contains(QChar(0)));
    const QString folder = QStringLiteral("/home/ada/downloads");
    const QString path = InstallerFileName::pathIn(folder, *name);
    require(QDir::cleanPath(path) == folder + QLatin1Char('/') + *name);
    // The partial files of a download of the name are recognised as its own, and only those.
    require(InstallerFileName::isPartialOf(*name + QStringLiteral(".aBcxYz.part"), *name));
    require(!InstallerFileName::isPartialOf(*name, *name));
    return 0;
}
