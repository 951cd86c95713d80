#pragma once

#include <atomic>
#include <cstdint>

// What the first-frame probe keeps of a program's repaints, in a file that it and program_bench
// both map: the repaints so far, and since the benchmark last set them to zero the longest
// repaint by the clock, the most processor time a repaint took on the UI thread (a busy machine
// lengthens the first, not this), and the longest time between the starts of two repaints.
struct FrameCounters
{
    std::atomic<std::uint64_t> repaints{0};
    std::atomic<std::uint64_t> longestRepaintUs{0};
    std::atomic<std::uint64_t> longestRepaintCpuUs{0};
    std::atomic<std::uint64_t> longestIntervalUs{0};
};
