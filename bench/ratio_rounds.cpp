#include "ratio_rounds.h"

#include <algorithm>

void RatioRounds::add(double ours, double reference)
{
    _ratios.push_back(ours / reference);
}

double RatioRounds::median() const
{
    if (_ratios.empty())
        return 0;
    std::vector<double> sorted = _ratios;
    std::sort(sorted.begin(), sorted.end());
    const size_t middle = sorted.size() / 2;
    return sorted.size() % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

double RatioRounds::lowest() const
{
    return _ratios.empty() ? 0 : *std::min_element(_ratios.begin(), _ratios.end());
}

double RatioRounds::highest() const
{
    return _ratios.empty() ? 0 : *std::max_element(_ratios.begin(), _ratios.end());
}

QString RatioRounds::summary(const QString &goal) const
{
    return QStringLiteral("%1: median %2 (%3\u2013%4 over %5 rounds); goal %6")
        .arg(_measure)
        .arg(median(), 0, 'f', 2)
        .arg(lowest(), 0, 'f', 2)
        .arg(highest(), 0, 'f', 2)
        .arg(count())
        .arg(goal);
}
