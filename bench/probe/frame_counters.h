#pragma once

#include <atomic>
#include <cstdint>

// What the first-frame probe keeps of a program's repaints, in a file that it and program_bench
// both map: the repaints so far, and the longest repaint and the longest time between the starts
// of two repaints since the benchmark last set those two to zero.
struct FrameCounters
{
    std::atomic<std::uint64_t> repaints{0};
    std::atomic<std::uint64_t> longestRepaintUs{0};
    std::atomic<std::uint64_t> longestIntervalUs{0};
};
