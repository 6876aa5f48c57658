// The resource sampler on texts of the kernel's files captured as fixtures (their numbers
// changed between readings), and on the live /proc of this process.

#include "base/ResourceSampler.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>

using namespace vesk;

namespace
{
/** The kernel's files of one reading: the system's times of the "cpu" line (user, nice,
    system, idle, iowait, irq, softirq, steal, guest, guest_nice), the process's utime and
    stime in ticks, its resident set in kB and its rchar and wchar. */
ProcTexts reading (double seconds, std::array<long long, 10> cpu, long long utime, long long stime, long long rssKb,
                   long long rchar, long long wchar)
{
    ProcTexts t;
    juce::StringArray times;
    for (auto v : cpu)
        times.add (juce::String (v));
    t.stat = "cpu  " + times.joinIntoString (" ")
             + "\ncpu0 1 2 3 4 5 6 7 8 0 0\nintr 1234 0 0\nctxt 99\nbtime 1765760000\n";
    t.meminfo = "MemTotal:       16777216 kB\nMemFree:         1000000 kB\nMemAvailable:    4194304 kB\nBuffers:          100 kB\n";
    // The process's name holds a space and a parenthesis, as a name may.
    t.selfStat = "4242 (quill (ory) x) S 1 4242 4242 0 -1 4194560 4000 0 0 0 " + juce::String (utime) + " "
                 + juce::String (stime) + " 0 0 20 0 12 0 1863040 3133440 390 18446744073709551615\n";
    t.selfStatus = "Name:\tquillory\nVmPeak:\t 900000 kB\nVmRSS:\t  " + juce::String (rssKb) + " kB\nThreads:\t12\n";
    t.selfIo = "rchar: " + juce::String (rchar) + "\nwchar: " + juce::String (wchar)
               + "\nsyscr: 10\nsyscw: 0\nread_bytes: 0\nwrite_bytes: 0\ncancelled_write_bytes: 0\n";
    t.seconds = seconds;
    t.processors = 4;
    t.ticksPerSecond = 100.0;
    return t;
}

constexpr long long mib = 1024 * 1024;
} // namespace

TEST (ResourceSampler, RatesBetweenReadingsOfFixtureTexts)
{
    ResourceSampler sampler;

    const auto first = sampler.sample (reading (100.0, { 1000, 0, 500, 8000, 500, 0, 0, 0, 5000, 0 }, 200, 100, 524288, mib, mib));
    EXPECT_FALSE (first.valid) << "no earlier reading";
    EXPECT_EQ (first.systemCpu, 0.0f);
    EXPECT_EQ (first.processCpu, 0.0f);
    EXPECT_EQ (first.diskMbPerSecond, 0.0);
    EXPECT_DOUBLE_EQ (first.totalMemoryGb, 16.0);
    EXPECT_DOUBLE_EQ (first.usedMemoryGb, 12.0) << "MemTotal - MemAvailable";
    EXPECT_DOUBLE_EQ (first.processMemoryGb, 0.5);

    // Two seconds on: the system's total grew by 1000 ticks (guest time, already inside
    // user time, grew by 600 more), idle by 300 and iowait by 110; the process used 2 s of
    // CPU on 4 processors and read and wrote 6 MiB.
    const auto second = sampler.sample (reading (102.0, { 1400, 0, 690, 8300, 610, 0, 0, 0, 5600, 0 }, 350, 150, 524288,
                                                 5 * mib, 3 * mib));
    ASSERT_TRUE (second.valid);
    EXPECT_NEAR (second.systemCpu, 59.0f, 1.0e-4f) << "(1000 - 300 - 110) / 1000";
    EXPECT_NEAR (second.processCpu, 25.0f, 1.0e-4f) << "2 s / (4 processors x 2 s)";
    EXPECT_NEAR (second.diskMbPerSecond, 3.0, 1.0e-9);

    struct Case
    {
        const char* what;
        ProcTexts texts;
        bool valid;
        float systemCpu, processCpu;
        double disk;
    };
    const Case cases[] = {
        { "the system's total did not grow", reading (103.0, { 1400, 0, 690, 8300, 610, 0, 0, 0, 5600, 0 }, 360, 150, 524288, 5 * mib, 3 * mib),
          false, 0.0f, 0.0f, 0.0 },
        { "the clock did not advance", reading (103.0, { 1500, 0, 690, 8300, 610, 0, 0, 0, 5600, 0 }, 370, 150, 524288, 5 * mib, 3 * mib),
          false, 0.0f, 0.0f, 0.0 },
        { "more CPU time than the processors have, and the I/O counters started again",
          reading (104.0, { 1600, 0, 690, 8300, 610, 0, 0, 0, 5600, 0 }, 1370, 150, 524288, 0, 0), true, 100.0f, 100.0f, 0.0 },
        { "an idle system", reading (105.0, { 1600, 0, 690, 8400, 610, 0, 0, 0, 5600, 0 }, 1370, 150, 524288, 0, 0), true, 0.0f,
          0.0f, 0.0 },
    };
    for (const auto& c : cases)
    {
        const auto s = sampler.sample (c.texts);
        EXPECT_EQ (s.valid, c.valid) << c.what;
        EXPECT_NEAR (s.systemCpu, c.systemCpu, 1.0e-4f) << c.what;
        EXPECT_NEAR (s.processCpu, c.processCpu, 1.0e-4f) << c.what;
        EXPECT_NEAR (s.diskMbPerSecond, c.disk, 1.0e-9) << c.what;
    }
}

TEST (ResourceSampler, UnreadableFilesReadAsZeroAndNeverAsAValidRate)
{
    ResourceSampler sampler;
    ProcTexts empty;
    empty.seconds = 1.0;
    const auto first = sampler.sample (empty);
    EXPECT_FALSE (first.valid);
    EXPECT_EQ (first.totalMemoryGb, 0.0);
    EXPECT_EQ (first.usedMemoryGb, 0.0);
    EXPECT_EQ (first.processMemoryGb, 0.0);

    empty.seconds = 2.0;
    EXPECT_FALSE (sampler.sample (empty).valid) << "a system total of 0 gives no rate";

    // Memory in use is never above the total, whatever the texts say.
    auto odd = reading (3.0, { 1, 0, 1, 1, 0, 0, 0, 0, 0, 0 }, 1, 1, 10, 0, 0);
    odd.meminfo = "MemTotal: 1048576 kB\n";
    const auto s = sampler.sample (odd);
    EXPECT_DOUBLE_EQ (s.totalMemoryGb, 1.0);
    EXPECT_DOUBLE_EQ (s.usedMemoryGb, 1.0) << "no MemAvailable: all of it";
}

TEST (ResourceSampler, LiveReadingsAreValidFromTheSecondOn)
{
    const auto texts = ProcTexts::live();
    EXPECT_TRUE (texts.stat.startsWith ("cpu ")) << texts.stat.substring (0, 80);
    EXPECT_GE (texts.processors, 1);

    ResourceSampler sampler;
    const auto first = sampler.sample();
    EXPECT_FALSE (first.valid);
    EXPECT_GT (first.totalMemoryGb, 0.1);
    EXPECT_GT (first.processMemoryGb, 0.0);
    EXPECT_LE (first.usedMemoryGb, first.totalMemoryGb);

    for (int i = 0; i < 3; ++i)
    {
        // Long enough for the system's tick counters to move.
        std::this_thread::sleep_for (std::chrono::milliseconds (120));
        const auto s = sampler.sample();
        EXPECT_TRUE (s.valid) << "reading " << i + 2;
        EXPECT_GE (s.systemCpu, 0.0f);
        EXPECT_LE (s.systemCpu, 100.0f);
        EXPECT_GE (s.processCpu, 0.0f);
        EXPECT_LE (s.processCpu, 100.0f);
        EXPECT_GE (s.diskMbPerSecond, 0.0);
    }
}
