#pragma once

#include "engine/RenderGraph.h"
#include "engine/RenderState.h"
#include "model/Session.h"

#include <cmath>
#include <functional>
#include <memory>

/** What the self-test steps share: material made in memory, clips placed directly, and
    offline renders of a session through the engine's renderer. Message thread. */
namespace vesk::selftest
{

/** The rate of every session and signal the steps make. */
inline constexpr double rate = 48000.0;

/** True when value lies within tolerance of expected (an absolute difference). */
inline bool within (double value, double expected, double tolerance)
{
    return std::abs (value - expected) <= tolerance;
}

/** An asset held in memory: channels x length samples, sample i of channel c being
    value (c, i), named and with its overview built. */
std::shared_ptr<Asset> makeAsset (const juce::String& name, int channels, int length,
                                  const std::function<float (int channel, int index)>& value);

/** A clip of the whole placement given, on no track yet. */
Clip makeClip (juce::int64 id, std::shared_ptr<Asset> asset, juce::int64 start, juce::int64 offset, juce::int64 length);

/** The switches a render sets in its fresh render state. */
struct RenderSetup
{
    juce::int64 auditionClipId = 0;
    bool pdc = true;   // false switches delay compensation off
    juce::AudioBuffer<float>* cueTarget = nullptr;
    int block = RenderState::maxPiece;
};

/** Renders of one session: of a render copy made once (Session::cloneForRender, with
    inserts of its own made for each render), or of the session itself with the strips'
    live chains. Every render starts from a fresh graph and render state. */
class StepRender
{
public:
    enum class Source { copy, session };

    StepRender (const Session& source, double rate, Source from = Source::copy);

    /** The session rendered: the copy, whose strips a step may still change. */
    Session& session() noexcept { return copy; }

    /** length samples of the timeline from position into a stereo buffer, in pieces of
        setup.block; silent when the graph cannot be made (see error). */
    juce::AudioBuffer<float> render (juce::int64 position, int length, const RenderSetup& setup = {});

    /** The graph of the last render (its processors keep the meters it raised). */
    std::shared_ptr<RenderGraph> lastGraph;
    juce::String error;

private:
    Session copy;
    const Session* rendered;
    double rate;

    JUCE_DECLARE_NON_COPYABLE (StepRender)
};

/** The left channel of 8192 samples from 0 of a render copy of session, in four
    pieces, with delay compensation on or off: what the delay compensation steps read. */
std::vector<float> renderCompensated (const Session& session, bool pdc);

/** The compensation latency a render with delay compensation finds in the session, read
    from the strips' live chains. */
int sessionLatency (const Session& session);

/** Level in dB of an RMS against 0.17678 (the RMS of a sine of amplitude 0.25); -100 for
    silence or anything lower. */
double levelDb (double rms);

/** RMS of count samples. */
double rmsOf (const float* samples, int count);

} // namespace vesk::selftest
