#pragma once

#include "samples.h"

#include <QString>

// The ratios of one measure of ours to the same measure of a reference, one per round. The two
// sides run alternately in the same run, so that other work on the machine weighs on both; the
// summary gives the median and the spread of the rounds, never a hand-picked one.
class RatioRounds
{
public:
    explicit RatioRounds(QString measure) : _measure(std::move(measure)) {}

    void add(double ours, double reference) { _ratios.add(ours / reference); }
    const Samples &ratios() const { return _ratios; }

    // "measure: median 1.02 (0.80–1.31 over 5 rounds); goal …".
    QString summary(const QString &goal) const;

private:
    QString _measure;
    Samples _ratios;
};
