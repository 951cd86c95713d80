#include "services/installer_file_name.h"

#include <QRegularExpression>

std::optional<QString> InstallerFileName::of(const QString &filename)
{
    const QString name = filename.section(QLatin1Char('/'), -1);
    // A NUL would cut the name short at the operating system, so such a name names no file either.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QChar(0)))
        return std::nullopt;
    return name;
}

QString InstallerFileName::pathIn(const QString &folder, const QString &name)
{
    // Joined as text: QDir would take a name starting with ":" as a resource path on its own.
    return folder + QLatin1Char('/') + name;
}

bool InstallerFileName::isPartialOf(const QString &candidate, const QString &name)
{
    static const QRegularExpression suffix(QStringLiteral("^\\.[A-Za-z]{6}\\.part$"));
    return candidate.size() == name.size() + 12 && candidate.startsWith(name) &&
           suffix.match(QStringView(candidate).mid(name.size())).hasMatch();
}
