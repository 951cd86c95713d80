#pragma once

#include <vector>

// Figures of one measure, one per round.
class Samples
{
public:
    void add(double value) { _values.push_back(value); }

    double median() const;
    double lowest() const;
    double highest() const;
    int count() const { return int(_values.size()); }

private:
    std::vector<double> _values;
};
