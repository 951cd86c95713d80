#pragma once

// Processor time of this process.
namespace ProcessCpu {

// User and system time of this process so far, in seconds.
double seconds();
// The same in milliseconds, to the nanosecond as the kernel counts it (CLOCK_PROCESS_CPUTIME_ID),
// for spans as short as a frame; all threads count, Qt's raster thread pool among them.
double milliseconds();

} // namespace ProcessCpu
