#pragma once

#include "controllers/app_action_phase.h"

#include <QString>
#include <optional>

// The figures of a running download as the progress bars and labels show them.
class DownloadText
{
public:
    // Bytes in megabytes (÷ 1048576), with exactly one decimal.
    static QString megabytes(qint64 bytes);
    // prefix + "12.5 MB" without a known total, else prefix + "50% (5.0 / 10.0 MB)"; the
    // percentage is clamped to 0..100 and rounded half away from zero, the megabytes are not
    // clamped.
    static QString label(const QString &prefix, qint64 received, qint64 total);
    // The bar's value: none (indeterminate) while installing or without a known total,
    // received ÷ total clamped to 0..1 while downloading, 0 while idle.
    static std::optional<qreal> barValue(AppActionPhase phase, qint64 received, qint64 total);
};
