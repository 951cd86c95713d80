#pragma once

#include <QList>

// The device pixel ratio a benchmark that draws runs at: "--ratio R" on its command line, which
// it takes before the application is made. Qt then draws at that ratio, as on a Mac's display,
// through QT_SCALE_FACTOR.
namespace PixelRatio {

// Takes "--ratio R" out of the arguments and sets QT_SCALE_FACTOR to R for this process; gives R,
// or 0 when the option is not there.
qreal takeOption(int &argc, char **argv);

// Runs this program once at each ratio, with "--ratio R" before its other arguments, one after
// the other, its output passed on; gives 0 when every run ended with 0, else the first other
// exit code. Call it before the application is made.
int runAtEach(const QList<qreal> &ratios, int argc, char **argv);

} // namespace PixelRatio
