/*
 * Reads processor time from two kernel sources, getrusage for seconds and a nanosecond clock for
 * milliseconds; callers subtract two readings to time a span.
 */
#include "process_cpu.h"

#include <ctime>
#include <sys/resource.h>

double ProcessCpu::seconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double ProcessCpu::milliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}
