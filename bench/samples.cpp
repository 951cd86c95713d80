/*
 * Works out the median and extremes afresh from the stored figures; without figures each gives 0.
 */
#include "samples.h"

#include <algorithm>

double Samples::median() const
{
    if (_values.empty())
        return 0;
    std::vector<double> sorted = _values;
    std::sort(sorted.begin(), sorted.end());
    const size_t middle = sorted.size() / 2;
    // An even count averages the two middle figures: 1, 2, 4, 9 give 3.
    return sorted.size() % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

double Samples::lowest() const
{
    return _values.empty() ? 0 : *std::min_element(_values.begin(), _values.end());
}

double Samples::highest() const
{
    return _values.empty() ? 0 : *std::max_element(_values.begin(), _values.end());
}
