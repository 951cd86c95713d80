/*
 * Puts the median and range of the per-round ratios into one line; the goal is only quoted, not
 * compared.
 */
#include "ratio_rounds.h"

QString RatioRounds::summary(const QString &goal) const
{
    return QStringLiteral("%1: median %2 (%3\u2013%4 over %5 rounds); goal %6")
        .arg(_measure)
        .arg(_ratios.median(), 0, 'f', 2)
        .arg(_ratios.lowest(), 0, 'f', 2)
        .arg(_ratios.highest(), 0, 'f', 2)
        .arg(_ratios.count())
        .arg(goal);
}
