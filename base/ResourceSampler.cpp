#include "base/ResourceSampler.h"

#include <fcntl.h>
#include <unistd.h>

namespace vesk
{

namespace
{
constexpr double kibPerGib = 1024.0 * 1024.0;
constexpr double bytesPerMib = 1024.0 * 1024.0;

/** A file of /proc read whole (their sizes read as 0, so they are read to the end);
    empty when it cannot be read. */
juce::String readProcFile (const char* path)
{
    const int fd = ::open (path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};

    juce::MemoryOutputStream text;
    char chunk[4096];
    for (;;)
    {
        const auto n = ::read (fd, chunk, sizeof (chunk));
        if (n <= 0 || text.getDataSize() > 1 << 20)
            break;
        text.write (chunk, (size_t) n);
    }
    ::close (fd);
    return text.toString();
}

/** The number after "key:" on its own line (the unit, if any, left out); 0 when absent. */
juce::uint64 keyedValue (const juce::String& text, const juce::String& key)
{
    for (const auto& line : juce::StringArray::fromLines (text))
        if (line.startsWith (key + ":"))
            return (juce::uint64) line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
    return 0;
}

/** The system's busy and total times from the "cpu" line of /proc/stat: user, nice,
    system, idle, iowait, irq, softirq and steal make the total (guest time is already
    inside user and nice); busy leaves out idle and iowait. */
void systemTimes (const juce::String& stat, juce::int64& busy, juce::uint64& total)
{
    busy = 0;
    total = 0;
    for (const auto& line : juce::StringArray::fromLines (stat))
    {
        if (! line.startsWith ("cpu "))
            continue;
        auto fields = juce::StringArray::fromTokens (line.substring (4), " ", {});
        fields.removeEmptyStrings();
        juce::uint64 values[8] {};
        for (int i = 0; i < 8 && i < fields.size(); ++i)
            values[i] = (juce::uint64) fields[i].getLargeIntValue();
        for (auto v : values)
            total += v;
        busy = (juce::int64) (total - values[3] - values[4]);
        return;
    }
}

/** The process's user plus system time in clock ticks from /proc/self/stat (fields 14
    and 15; the name in field 2 may hold spaces and parentheses, so counting starts after
    its last ')'). Negative when the text holds no such fields. */
double processTicks (const juce::String& selfStat)
{
    const int close = selfStat.lastIndexOfChar (')');
    if (close < 0)
        return -1.0;
    auto fields = juce::StringArray::fromTokens (selfStat.substring (close + 1), " \n", {});
    fields.removeEmptyStrings();
    if (fields.size() < 13)
        return -1.0;
    return (double) fields[11].getLargeIntValue() + (double) fields[12].getLargeIntValue();
}
} // namespace

ProcTexts ProcTexts::live()
{
    ProcTexts texts;
    texts.stat = readProcFile ("/proc/stat");
    texts.meminfo = readProcFile ("/proc/meminfo");
    texts.selfStat = readProcFile ("/proc/self/stat");
    texts.selfStatus = readProcFile ("/proc/self/status");
    texts.selfIo = readProcFile ("/proc/self/io");
    texts.seconds = juce::Time::getMillisecondCounterHiRes() / 1000.0;
    texts.processors = juce::jmax (1, (int) ::sysconf (_SC_NPROCESSORS_ONLN));
    const auto ticks = ::sysconf (_SC_CLK_TCK);
    texts.ticksPerSecond = ticks > 0 ? (double) ticks : 100.0;
    return texts;
}

ResourceSample ResourceSampler::sample (const ProcTexts& texts)
{
    ResourceSample s;
    const double now = texts.seconds;

    const auto memTotal = (double) keyedValue (texts.meminfo, "MemTotal");
    const auto memAvailable = (double) keyedValue (texts.meminfo, "MemAvailable");
    s.totalMemoryGb = memTotal / kibPerGib;
    s.usedMemoryGb = memTotal > 0.0 ? (memTotal - memAvailable) / kibPerGib : 0.0;
    s.processMemoryGb = (double) keyedValue (texts.selfStatus, "VmRSS") / kibPerGib;

    juce::int64 busy = 0;
    juce::uint64 total = 0;
    systemTimes (texts.stat, busy, total);

    const double ticks = processTicks (texts.selfStat);
    const double cpuSeconds = ticks >= 0.0 ? ticks / juce::jmax (1.0, texts.ticksPerSecond) : 0.0;
    const double ioBytes = (double) keyedValue (texts.selfIo, "rchar") + (double) keyedValue (texts.selfIo, "wchar");

    if (previousTotal != 0 && previousTotal < total && previousCpuSeconds >= 0.0 && now > previousTime)
    {
        const double elapsed = now - previousTime;
        s.systemCpu = (float) juce::jlimit (0.0, 100.0, (double) (busy - previousBusy) * 100.0 / (double) (total - previousTotal));
        s.processCpu = (float) juce::jlimit (0.0, 100.0, (cpuSeconds - previousCpuSeconds) * 100.0
                                                             / ((double) juce::jmax (1, texts.processors) * elapsed));
        s.diskMbPerSecond = juce::jmax (0.0, (ioBytes - previousIoBytes) / elapsed / bytesPerMib);
        s.valid = true;
    }

    previousBusy = busy;
    previousTotal = total;
    previousCpuSeconds = cpuSeconds;
    previousTime = now;
    previousIoBytes = ioBytes;

    s.usedMemoryGb = juce::jlimit (0.0, s.totalMemoryGb, s.usedMemoryGb);
    return s;
}

} // namespace vesk
