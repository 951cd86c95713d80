/*
 * Scans the text line by line for a device line that ends in a mounted volume's folder and returns
 * the first one found.
 */
#include "services/hdiutil_attach_output.h"

#include <QRegularExpression>
#include <QStringList>

std::optional<QString> HdiutilAttachOutput::mountPoint(const QString &output)
{
    // Columns split only at two or more white-space characters, so a volume name with single
    // spaces survives: "/dev/disk4s1  Apple_HFS  /Volumes/My App" gives three columns, the last
    // "/Volumes/My App".
    static const QRegularExpression columnGap(QStringLiteral("\\s{2,}"),
                                              QRegularExpression::UseUnicodePropertiesOption);
    for (const QString &rawLine : output.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (!line.startsWith(QLatin1String("/dev/")))
            continue;
        const QStringList columns = line.split(columnGap);
        if (columns.size() < 3)
            continue;
        const QString last = columns.last().trimmed();
        if (last.startsWith(QLatin1String("/Volumes/")))
            return last;
    }
    return std::nullopt;
}
