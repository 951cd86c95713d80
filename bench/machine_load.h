#pragma once

#include <QString>

// What else the machine is doing while a benchmark runs, to print beside its figures.
namespace MachineLoad {

// The load averages over 1, 5 and 15 minutes and the processor count, as one line.
QString describe();

} // namespace MachineLoad
