/*
 * Turns byte counts into label text and a bar's fraction; in both, a total of zero or less counts
 * as unknown, which also keeps it out of the divisions.
 */
#include "screens/home/download_text.h"

#include <algorithm>
#include <cmath>

QString DownloadText::megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / 1048576.0, 'f', 1);
}

QString DownloadText::label(const QString &prefix, qint64 received, qint64 total)
{
    if (total <= 0)
        return prefix + megabytes(received) + QStringLiteral(" MB");
    // With 12582912 of 10485760 bytes the share is 120, so the label ends in "100% (12.0 / 10.0
    // MB)".
    const double percent = std::clamp(double(received) / double(total) * 100.0, 0.0, 100.0);
    return prefix + QString::number(qint64(std::round(percent))) + QStringLiteral("% (") +
           megabytes(received) + QStringLiteral(" / ") + megabytes(total) + QStringLiteral(" MB)");
}

std::optional<qreal> DownloadText::barValue(AppActionPhase phase, qint64 received, qint64 total)
{
    switch (phase) {
    case AppActionPhase::idle:
        return 0.0;
    case AppActionPhase::installing:
        return std::nullopt;
    case AppActionPhase::downloading:
        // Only a download goes on to the byte counts.
        break;
    }
    if (total <= 0)
        return std::nullopt;
    return std::clamp(double(received) / double(total), 0.0, 1.0);
}
