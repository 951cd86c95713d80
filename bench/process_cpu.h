#pragma once

// Processor time of this process.
namespace ProcessCpu {

// User and system time of this process so far, in seconds.
double seconds();

} // namespace ProcessCpu
