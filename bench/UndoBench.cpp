// The undo step of a one-clip edit in large sessions, side by side: the whole copy of the
// session an undo step used to be, and the step that shares what the edits left unchanged.
// Time a step on the message thread, and memory a step: the growth of the heap in use
// (glibc's mallinfo2: bytes malloc has handed out and not taken back, mapped blocks
// included) from before the step is made to after, which is what the step holds alone.

#include "BenchSession.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

using namespace vesk;
using bench::fillSession;

namespace
{
long long heapInUse()
{
    const auto info = mallinfo2();
    return (long long) (info.uordblks + info.hblkhd);
}

// Moves one clip by 10 ms, on the next track each time.
void editOneClip (Project& p, int& count)
{
    auto& tracks = fieldsOf (p).session.tracks;
    auto& clips = tracks[(size_t) count % tracks.size()].clips;
    clips[(size_t) (count * 7) % clips.size()].start += 480;
    ++count;
}

struct Figures
{
    long long bytes = 0;
    long long steps = 0;

    void report (benchmark::State& state) const
    {
        state.counters["MB_per_step"] = steps > 0 ? (double) bytes / (double) steps / (1024.0 * 1024.0) : 0.0;
        state.counters["clips"] = (double) (state.range (0) * state.range (1));
        state.counters["points"] = (double) state.range (2);
    }
};

// The old stacks kept their copies, so each took memory the heap had not held before; these
// keep up to this many, dropped between timed parts. (A copy into memory just freed costs a
// fraction: the figures change with the heap's state, the shared step's hardly.)
constexpr size_t copiesKept = 10;

// The step as it was: a copy of the whole session after each edit, pushed on a stack.
void undoStepWholeCopy (benchmark::State& state)
{
    juce::AudioFormatManager formats;
    Project p (formats, 48000.0);
    fillSession (p, (int) state.range (0), (int) state.range (1), (int) state.range (2));

    Figures figures;
    int edits = 0;
    std::vector<Session> stack;
    stack.reserve (copiesKept);
    for (auto _ : state)
    {
        state.PauseTiming();
        if (stack.size() == copiesKept)
            stack.clear();
        editOneClip (p, edits);
        const auto heapBefore = heapInUse();
        state.ResumeTiming();

        stack.push_back (p.session());

        state.PauseTiming();
        figures.bytes += heapInUse() - heapBefore;
        ++figures.steps;
        state.ResumeTiming();
    }
    figures.report (state);
}

// The project's push after each edit: a step that shares what the edit left unchanged with the
// step before it. The session's first step (a whole copy) is made before the timing.
void undoStepShared (benchmark::State& state)
{
    juce::AudioFormatManager formats;
    Project p (formats, 48000.0);
    fillSession (p, (int) state.range (0), (int) state.range (1), (int) state.range (2));
    p.pushUndo();

    Figures figures;
    int edits = 0;
    auto& stack = fieldsOf (p).undoStack;
    for (auto _ : state)
    {
        state.PauseTiming();
        // Kept below the depth, so that no push frees the oldest step while it is measured.
        if ((int) stack.size() >= ProjectContext::maxUndoLevels)
            stack.erase (stack.begin(), stack.end() - 1);
        editOneClip (p, edits);
        const auto heapBefore = heapInUse();
        state.ResumeTiming();

        p.pushUndo();

        state.PauseTiming();
        figures.bytes += heapInUse() - heapBefore;
        ++figures.steps;
        state.ResumeTiming();
    }
    figures.report (state);
}

// Undo of a one-clip edit as it was: the session copied onto the redo stack, the undo copy
// moved in, the end of the edit.
void undoWholeCopy (benchmark::State& state)
{
    juce::AudioFormatManager formats;
    Project p (formats, 48000.0);
    fillSession (p, (int) state.range (0), (int) state.range (1), (int) state.range (2));

    auto& session = fieldsOf (p).session;
    int edits = 0;
    std::vector<Session> redoStack;
    redoStack.reserve (copiesKept);
    for (auto _ : state)
    {
        state.PauseTiming();
        if (redoStack.size() == copiesKept)
            redoStack.clear();
        Session undoCopy (session);
        editOneClip (p, edits);
        state.ResumeTiming();

        redoStack.push_back (session);
        session = std::move (undoCopy);
        p.commit();
    }
    state.counters["clips"] = (double) (state.range (0) * state.range (1));
}

// The project's undo of a one-clip edit: the redo step made against the step undone, and only
// the track that differs copied back.
void undoShared (benchmark::State& state)
{
    juce::AudioFormatManager formats;
    Project p (formats, 48000.0);
    fillSession (p, (int) state.range (0), (int) state.range (1), (int) state.range (2));
    p.pushUndo();

    int edits = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        p.pushUndo();
        editOneClip (p, edits);
        p.commit();
        state.ResumeTiming();

        p.undo();
    }
    state.counters["clips"] = (double) (state.range (0) * state.range (1));
}
} // namespace

BENCHMARK (undoStepWholeCopy)->Args ({ 64, 500, 0 })->Args ({ 64, 500, 256000 })->Unit (benchmark::kMillisecond);
BENCHMARK (undoStepShared)->Args ({ 64, 500, 0 })->Args ({ 64, 500, 256000 })->Unit (benchmark::kMillisecond);
BENCHMARK (undoWholeCopy)->Args ({ 64, 500, 0 })->Args ({ 64, 500, 256000 })->Unit (benchmark::kMillisecond);
BENCHMARK (undoShared)->Args ({ 64, 500, 0 })->Args ({ 64, 500, 256000 })->Unit (benchmark::kMillisecond);
