// The eight built-in effects driven as processors with sines and impulses; their state
// and description saved and restored; one inserted by the plug-in host.

#include "selftest/SelfTest.h"

#include "fx/BuiltinFx.h"

#include <cmath>

using namespace vesk;

namespace
{
// Signals and effects share this rate, so a sample index divided by 48000 is its time in seconds.
constexpr double rate = 48000.0;
// Also the largest block announced to prepareToPlay, so process must not pass longer pieces.
constexpr int block = 512;
using Kind = BuiltinFx::Kind;
using Signal = std::vector<float>;

std::unique_ptr<BuiltinFx> makeFx (Kind kind, std::initializer_list<std::pair<const char*, float>> values)
{
    auto fx = std::make_unique<BuiltinFx> (kind);
    // prepareToPlay does not record the rate and block size in the JUCE base class, so they are
    // stored first for code that asks the processor for them.
    fx->setRateAndBufferSizeDetails (rate, block);
    fx->prepareToPlay (rate, block);
    // Values are given in the parameter's own units and normalised to 0..1, as JUCE expects. An
    // unknown id is skipped silently and leaves the default in place, so a misspelt one shows up
    // as a failed threshold at best.
    for (auto& [id, value] : values)
        if (auto* parameter = fx->findParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    return fx;
}

// The amplitude is the peak value, and the phase starts at zero.
Signal sine (double frequency, double amplitude, int length)
{
    Signal s ((size_t) length);
    for (int i = 0; i < length; ++i)
        s[(size_t) i] = (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate));
    return s;
}

Signal impulse (int length, int at)
{
    Signal s ((size_t) length, 0.0f);
    // The index at must lie within the signal, since it is not checked.
    s[(size_t) at] = 1.0f;
    return s;
}

// The signal on both channels through the effect in blocks of 512; the first channel.
Signal process (juce::AudioProcessor& fx, const Signal& signal)
{
    const auto length = (int) signal.size();
    // The effect works in place on this copy, leaving the input intact for later comparison.
    // Nothing is reset here, so an effect carries its state from one call to the next unless the
    // caller resets it.
    juce::AudioBuffer<float> buffer (2, length);
    for (int c = 0; c < 2; ++c)
        buffer.copyFrom (c, 0, signal.data(), length);
    juce::MidiBuffer midi;
    for (int start = 0; start < length; start += block)
    {
        // piece refers to buffer's own memory, so the processed samples land back there. The last
        // piece may be shorter: 24000 samples make 46 full blocks and one of 448.
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), 2, start, juce::jmin (block, length - start));
        fx.processBlock (piece, midi);
    }
    return Signal (buffer.getReadPointer (0), buffer.getReadPointer (0) + length);
}

float peak (const Signal& s, int from, int to)
{
    // Covers from up to but not including to. A NaN sample loses the comparison and is skipped, so
    // a peak alone does not prove that the output is finite.
    float top = 0.0f;
    for (int i = from; i < to; ++i)
        top = juce::jmax (top, std::abs (s[(size_t) i]));
    return top;
}

double amplitude (const Signal& s, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += (double) s[(size_t) i] * s[(size_t) i];
    // For a sine the peak is the square root of twice the mean square. That is exact over whole
    // cycles, as in the callers' windows: 60 Hz over 12000 samples is 15 cycles. The range must
    // not be empty.
    return std::sqrt (2.0 * sum / (to - from));
}

juce::String fixed (double value, int decimals)
{
    return juce::String (value, decimals);
}

float parameterValue (BuiltinFx& fx, const char* id)
{
    auto* parameter = fx.findParameter (id);
    // A missing parameter yields a value far outside any tolerance, so the caller's check fails
    // without a null access.
    return parameter != nullptr ? parameter->convertFrom0to1 (parameter->getValue()) : -1.0e9f;
}
} // namespace

//==============================================================================
void SelfTest::stepBuiltin()
{
    {
        auto fx = makeFx (Kind::filter, { { "hp", 300.0f }, { "lp", 4000.0f } });
        // Measuring the second half second leaves the filter's settling out of the peak. It also
        // lets remains of the previous tone fade, as the three runs share one instance without a
        // reset.
        const auto p50 = peak (process (*fx, sine (50, 0.8, 48000)), 24000, 48000);
        const auto p1k = peak (process (*fx, sine (1000, 0.8, 48000)), 24000, 48000);
        const auto p12k = peak (process (*fx, sine (12000, 0.8, 48000)), 24000, 48000);
        // Relative to the 0.8 input, the limits ask for at least 24 dB of cut at 50 Hz and 18 dB
        // at 12 kHz, and allow about 0.9 dB of loss at 1 kHz.
        expect (p50 < 0.05f && p1k > 0.72f && p12k < 0.1f,
                "filtro HP/LP: taglia 50 Hz e 12 kHz, passa 1 kHz (" + fixed (p50, 3) + " / " + fixed (p1k, 3) + " / "
                    + fixed (p12k, 3) + ")");
    }

    {
        auto fx = makeFx (Kind::deesser, { { "freq", 5000.0f }, { "thr", -30.0f }, { "max", 12.0f } });
        const auto p8k = peak (process (*fx, sine (8000, 0.3, 48000)), 24000, 48000);
        // Starts the 200 Hz run without the filter and gain history left by the 8 kHz tone.
        fx->reset();
        const auto p200 = peak (process (*fx, sine (200, 0.3, 48000)), 24000, 48000);
        expect (p8k < 0.15f && p200 > 0.29f,
                "de-esser: riduce 8 kHz (0.3 -> " + fixed (p8k, 3) + "), lascia 200 Hz (" + fixed (p200, 3) + ")");
    }

    {
        auto fx = makeFx (Kind::gate, { { "thr", -50.0f }, { "range", 40.0f }, { "att", 1.0f }, { "rel", 50.0f } });
        // An amplitude of 0.001 is -60 dBFS, 10 dB under the threshold, so the gate should close.
        const auto quiet = peak (process (*fx, sine (300, 0.001, 48000)), 24000, 48000);
        // The meter has to be read before the reset and the loud tone, which would replace the
        // closed gate's reading.
        const auto reduction = fx->gainReduction[0].load();
        expect (reduction > 30.0f, "gate: misuratore di riduzione leggibile (" + fixed (reduction, 1) + " dB)");
        fx->reset();
        const auto loud = peak (process (*fx, sine (300, 0.5, 48000)), 24000, 48000);
        expect (quiet < 0.0002f && loud > 0.49f,
                "gate: segnale basso attenuato (" + fixed (quiet, 5) + "), forte intatto (" + fixed (loud, 3) + ")");
    }

    {
        // With every ratio at 1 no band compresses, so any deviation comes from splitting and
        // summing the bands.
        auto fx = makeFx (Kind::multiband, { { "lowRatio", 1.0f }, { "midRatio", 1.0f }, { "highRatio", 1.0f } });
        double deviation = 0.0;
        for (double f : { 60.0, 200.0, 500.0, 3000.0, 8000.0 })
        {
            fx->reset();
            const auto a = amplitude (process (*fx, sine (f, 0.5, 24000)), 12000, 24000);
            // The input peak is 0.5, so doubling the measured amplitude puts unchanged level at 0
            // dB. A reading of 0.47 would give about -0.54 dB and fail. The small constant keeps
            // the logarithm finite on silence.
            deviation = juce::jmax (deviation, std::abs (20.0 * std::log10 (2.0 * a + 1.0e-9)));
        }
        expect (deviation < 0.5, "multibanda: 1:1 trasparente da 60 Hz a 8 kHz (scarto max " + fixed (deviation, 2) + " dB)");
    }

    {
        auto fx = makeFx (Kind::multiband, { { "lowThr", -30.0f }, { "lowRatio", 10.0f }, { "highRatio", 1.0f }, { "midRatio", 1.0f } });
        const auto low = amplitude (process (*fx, sine (100, 0.5, 24000)), 12000, 24000);
        // Index 0 is the low band and index 2 the high one. This one is read before the reset,
        // while the 100 Hz tone is still the last signal processed.
        const auto lowReduction = fx->gainReduction[0].load();
        fx->reset();
        const auto high = amplitude (process (*fx, sine (8000, 0.5, 24000)), 12000, 24000);
        const auto highReduction = fx->gainReduction[2].load();
        expect (lowReduction > 5.0f && highReduction < 0.5f,
                "multibanda: misuratori (bassi " + fixed (lowReduction, 1) + " dB, alti " + fixed (highReduction, 1) + " dB)");
        expect (low < 0.2 && high > 0.47,
                "multibanda: comprime i bassi (0.5 -> " + fixed (low, 3) + ") e non tocca gli alti (" + fixed (high, 3) + ")");
    }

    {
        auto wet = makeFx (Kind::reverb, { { "mix", 100.0f }, { "size", 0.8f } });
        // The search starts 4800 samples, or 100 ms, after the impulse, so the direct sound cannot
        // pass for a tail.
        const auto tail = peak (process (*wet, impulse (24000, 2400)), 7200, 24000);
        auto dry = makeFx (Kind::reverb, { { "mix", 0.0f } });
        const auto y = process (*dry, impulse (7200, 2400));
        // The dry impulse must come out at its own index, 2400, so the check also rules out added
        // latency.
        expect (tail > 0.001f && std::abs (y[2400] - 1.0f) < 0.001f && peak (y, 2401, 7200) < 1.0e-5f,
                "riverbero: coda presente (" + fixed (tail, 4) + "), con mix 0 passa solo il secco");
    }

    {
        auto fx = makeFx (Kind::delay, { { "time", 250.0f }, { "fb", 50.0f }, { "mix", 50.0f } });
        const auto y = process (*fx, impulse (48000, 0));
        // 250 ms is 12000 samples. At 50% mix the direct impulse stays at 1.0 while the echo is
        // 0.5, so mix does not lower the dry signal here. The second echo is sought from 24000 on
        // and needs just 0.05, and sample 6000 must be silent between them.
        expect (std::abs (y[0] - 1.0f) < 1.0e-4f && std::abs (y[12000] - 0.5f) < 0.001f && peak (y, 24000, 24200) > 0.05f
                    && std::abs (y[6000]) < 1.0e-5f,
                "delay: eco a 250 ms (" + fixed (y[12000], 3) + ") e ripetizione con feedback");
    }

    {
        auto fx = makeFx (Kind::saturator, { { "drive", 20.0f }, { "tone", 20000.0f }, { "mix", 100.0f }, { "out", 0.0f } });
        // 20 dB of drive turns 0.1 into 1.0 before shaping, so the output must land between 0.7
        // and 1.0.
        const auto s = peak (process (*fx, sine (200, 0.1, 4800)), 2400, 4800);
        auto dry = makeFx (Kind::saturator, { { "mix", 0.0f } });
        const auto s0 = peak (process (*dry, sine (200, 0.1, 4800)), 2400, 4800);
        expect (s > 0.7f && s <= 1.0f && std::abs (s0 - 0.1f) < 1.0e-4f, "saturazione: 0.1 -> " + fixed (s, 3) + ", con mix 0 invariato");
    }

    {
        auto fx = makeFx (Kind::chorus, { { "rate", 1.0f }, { "depth", 5.0f }, { "mix", 100.0f } });
        const auto input = sine (440, 0.5, 48000);
        const auto y = process (*fx, input);
        // Tracked separately because a NaN would slip through peak.
        bool finite = true;
        double difference = 0.0;
        for (size_t i = 24000; i < 48000; ++i)
        {
            finite = finite && std::isfinite (y[i]);
            difference += std::abs (y[i] - input[i]);
        }
        // A summed difference of 100 over 24000 samples averages about 0.004 per sample, enough to
        // tell modulation from a plain pass-through. The peak limit leaves 4% above the input's
        // 0.5.
        expect (finite && difference > 100.0 && peak (y, 24000, 48000) <= 0.52f,
                "chorus: modula il segnale senza superare il livello (differenza " + juce::String (juce::roundToInt (difference)) + ")");
    }

    {
        auto saved = makeFx (Kind::reverb, { { "size", 0.9f }, { "mix", 60.0f } });
        juce::MemoryBlock state;
        saved->getStateInformation (state);
        // This instance is not prepared for playback, so the state has to load without
        // prepareToPlay.
        BuiltinFx restored (Kind::reverb);
        restored.setStateInformation (state.getData(), (int) state.getSize());

        // Becomes true only if the description survives the trip through XML and still creates a
        // delay.
        bool described = false;
        if (const auto xml = BuiltinFx::describe (Kind::delay).createXml())
        {
            juce::PluginDescription read;
            if (read.loadFromXml (*xml) && BuiltinFx::createFromDescription (read) != nullptr)
            {
                const auto again = BuiltinFx::createFromDescription (read);
                // The cast gives null both for a missing instance and for a processor of another
                // class, so one test covers the two.
                const auto* fx = dynamic_cast<const BuiltinFx*> (again.get());
                described = fx != nullptr && fx->kind == (int) Kind::delay;
            }
        }
        expect (std::abs (parameterValue (restored, "size") - 0.9f) <= 0.001f && std::abs (parameterValue (restored, "mix") - 60.0f) <= 0.1f
                    && described,
                "effetti integrati: stato e descrizione salvati e ripristinati");
    }

    {
        auto strip = std::make_shared<TrackLive>();
        // The callback holds its own reference to the flag, so it stays valid even if called after
        // this block ends. The flag is read right after addBuiltin, so the insertion must complete
        // within that call for the check to pass.
        auto completed = std::make_shared<bool> (false);
        pluginHost.addBuiltin (strip, Kind::gate, [completed] (const juce::String&) { *completed = true; });
        const auto chain = strip->currentChain();
        // The order matters: each null and size test guards the accesses that follow it through
        // short-circuit evaluation.
        const bool inserted = *completed && chain != nullptr && chain->slots.size() == 1 && chain->slots[0] != nullptr
                              && chain->slots[0]->ready.load() && chain->slots[0]->processor != nullptr
                              && chain->slots[0]->description.name == "Gate / Expander";
        expect (inserted, "host: effetto integrato inserito nella catena e pronto");
    }
}
