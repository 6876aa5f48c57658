// The built-in effect as a processor: kinds and their texts, parameters, description,
// state, preparation and the dispatch of each block to the kind's routine.

#include "fx/BuiltinFx.h"
#include "model/InsertChain.h"

#include <algorithm>
#include <cmath>

namespace vesk
{

const char* const BuiltinFx::formatName = builtinFormatName;

namespace
{
constexpr const char* identifierPrefix = "builtin:";

bool isKind (BuiltinFx::Kind k) noexcept
{
    return (int) k >= 0 && (int) k < BuiltinFx::numKinds;
}

// Fixed decimals: 2 for a bare number, 1 for a level or time. Frequencies, and every
// value of 100 or more, are written in the stream's general form (250, 20000, 0.8).
juce::String parameterText (float v, const juce::String& suffix)
{
    if (suffix.contains ("Hz") || std::abs (v) >= 100.0f)
        return juce::String ((double) v, 0);

    return juce::String ((double) v, suffix.isEmpty() ? 2 : 1);
}
} // namespace

BuiltinFx::BuiltinFx (Kind k)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("In", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Out", juce::AudioChannelSet::stereo(), true)),
      kind ((int) k)
{
    createParameters();
}

BuiltinFx::~BuiltinFx() = default;

juce::String BuiltinFx::kindWord (Kind k)
{
    static const char* const words[] = { "filter", "deesser", "gate", "multiband",
                                         "reverb", "delay", "saturator", "chorus" };
    return isKind (k) ? juce::String (words[(int) k]) : juce::String();
}

juce::String BuiltinFx::kindName (Kind k)
{
    switch (k)
    {
        case Kind::filter:    return TRANS ("Filtro HP/LP");
        case Kind::deesser:   return TRANS ("De-esser");
        case Kind::gate:      return TRANS ("Gate / Expander");
        case Kind::multiband: return TRANS ("Compressore multibanda");
        case Kind::reverb:    return TRANS ("Riverbero");
        case Kind::delay:     return TRANS ("Delay");
        case Kind::saturator: return TRANS ("Saturazione");
        case Kind::chorus:    return TRANS ("Chorus");
    }
    return {};
}

juce::String BuiltinFx::kindDescription (Kind k)
{
    switch (k)
    {
        case Kind::filter:    return TRANS ("Taglia i bassi (rumble, vento, pop) e gli alti: filtri a 24 dB/ottava.");
        case Kind::deesser:   return TRANS ("Riduce le sibilanti (s, sc) del dialogo senza toccare il resto della voce.");
        case Kind::gate:      return TRANS ("Abbassa il segnale sotto soglia: elimina rumore di fondo e rientri fra le battute.");
        case Kind::multiband: return TRANS ("Comprime separatamente bassi, medi e alti: uniforma la voce senza pompare.");
        case Kind::reverb:    return TRANS ("Riverbero stereo a stanza: per dare ambiente a un dialogo registrato in studio.");
        case Kind::delay:     return TRANS ("Eco stereo con feedback e modalita' ping-pong.");
        case Kind::saturator: return TRANS ("Saturazione morbida (tanh): scalda e fa emergere la voce o gli effetti.");
        case Kind::chorus:    return TRANS ("Raddoppio modulato: allarga e ispessisce il suono.");
    }
    return {};
}

juce::String BuiltinFx::kindCategory (Kind k)
{
    switch (k)
    {
        case Kind::filter:    return TRANS ("Filtro");
        case Kind::deesser:
        case Kind::gate:
        case Kind::multiband: return TRANS ("Dinamica");
        case Kind::reverb:
        case Kind::delay:     return TRANS ("Spazio");
        case Kind::saturator: return TRANS ("Colore");
        case Kind::chorus:    return TRANS ("Modulazione");
    }
    return {};
}

juce::String BuiltinFx::kindTag (Kind k)
{
    static const char* const tags[] = { "HP", "DS", "GT", "MB", "RV", "DL", "ST", "CH" };
    return isKind (k) ? juce::String (tags[(int) k]) : juce::String();
}

juce::PluginDescription BuiltinFx::describe (Kind k)
{
    juce::PluginDescription d;
    d.name = kindName (k);
    d.descriptiveName = kindDescription (k);
    d.pluginFormatName = formatName;
    d.category = TRANS ("Effetto");
    d.manufacturerName = "Quillory";
    d.version = "1.0";
    d.fileOrIdentifier = identifierPrefix + kindWord (k);
    d.isInstrument = false;
    d.numInputChannels = 2;
    d.numOutputChannels = 2;
    d.uniqueId = kindWord (k).hashCode();
    d.deprecatedUid = d.uniqueId;
    return d;
}

std::unique_ptr<juce::AudioProcessor> BuiltinFx::createFromDescription (const juce::PluginDescription& d)
{
    if (d.pluginFormatName != formatName)
        return {};

    for (int i = 0; i < numKinds; ++i)
        if (d.fileOrIdentifier == identifierPrefix + kindWord ((Kind) i))
            return std::make_unique<BuiltinFx> ((Kind) i);

    return {};
}

void BuiltinFx::addFloat (const juce::String& id, const juce::String& name, float minimum, float maximum,
                          float defaultValue, const juce::String& suffix, float skewCentre)
{
    juce::NormalisableRange<float> range (minimum, maximum, 0.0f);
    if (skewCentre > 0.0f)
        range.skew = std::log (0.5f) / std::log ((skewCentre - minimum) / (maximum - minimum));

    auto parameter = std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID (id, 1), name, range, defaultValue,
        juce::AudioParameterFloatAttributes()
            .withLabel (suffix)
            .withStringFromValueFunction ([suffix] (float v, int) { return parameterText (v, suffix); }));

    params.push_back (parameter.get());
    addParameter (parameter.release());
}

void BuiltinFx::addBool (const juce::String& id, const juce::String& name, bool defaultValue)
{
    auto parameter = std::make_unique<juce::AudioParameterBool> (juce::ParameterID (id, 1), name, defaultValue);
    params.push_back (parameter.get());
    addParameter (parameter.release());
}

void BuiltinFx::createParameters()
{
    switch ((Kind) kind)
    {
        case Kind::filter:
            addFloat ("hp", TRANS ("Passa-alto"), 20.0f, 1000.0f, 20.0f, " Hz", 100.0f);
            addFloat ("lp", TRANS ("Passa-basso"), 1000.0f, 20000.0f, 20000.0f, " Hz", 5000.0f);
            break;

        case Kind::deesser:
            addFloat ("freq", TRANS ("Frequenza"), 2000.0f, 12000.0f, 6500.0f, " Hz", 6000.0f);
            addFloat ("thr", TRANS ("Soglia"), -50.0f, 0.0f, -30.0f, " dB", 0.0f);
            addFloat ("max", TRANS ("Riduzione max"), 0.0f, 18.0f, 9.0f, " dB", 0.0f);
            break;

        case Kind::gate:
            addFloat ("thr", TRANS ("Soglia"), -80.0f, 0.0f, -50.0f, " dB", 0.0f);
            addFloat ("range", TRANS ("Attenuazione"), 0.0f, 80.0f, 40.0f, " dB", 0.0f);
            addFloat ("att", TRANS ("Attacco"), 0.1f, 50.0f, 1.0f, " ms", 5.0f);
            addFloat ("rel", TRANS ("Rilascio"), 5.0f, 1000.0f, 120.0f, " ms", 150.0f);
            break;

        case Kind::multiband:
        {
            addFloat ("xo1", TRANS ("Crossover basso/medio"), 50.0f, 1000.0f, 200.0f, " Hz", 250.0f);
            addFloat ("xo2", TRANS ("Crossover medio/alto"), 1000.0f, 12000.0f, 3000.0f, " Hz", 3500.0f);
            addFloat ("att", TRANS ("Attacco"), 0.5f, 100.0f, 10.0f, " ms", 15.0f);
            addFloat ("rel", TRANS ("Rilascio"), 20.0f, 1000.0f, 150.0f, " ms", 200.0f);
            addFloat ("out", TRANS ("Uscita"), -12.0f, 12.0f, 0.0f, " dB", 0.0f);

            const juce::String ids[] = { "low", "mid", "high" };
            const juce::String words[] = { TRANS ("Bassi"), TRANS ("Medi"), TRANS ("Alti") };
            for (int band = 0; band < 3; ++band)
            {
                addFloat (ids[band] + "Thr", words[band] + TRANS (" - soglia"), -60.0f, 0.0f, -24.0f, " dB", 0.0f);
                addFloat (ids[band] + "Ratio", words[band] + TRANS (" - rapporto"), 1.0f, 20.0f, 3.0f, ":1", 4.0f);
                addFloat (ids[band] + "Gain", words[band] + TRANS (" - guadagno"), -12.0f, 12.0f, 0.0f, " dB", 0.0f);
            }
            break;
        }

        case Kind::reverb:
            addFloat ("size", TRANS ("Dimensione"), 0.0f, 1.0f, 0.5f, {}, 0.0f);
            addFloat ("damp", TRANS ("Smorzamento"), 0.0f, 1.0f, 0.5f, {}, 0.0f);
            addFloat ("width", TRANS ("Larghezza"), 0.0f, 1.0f, 1.0f, {}, 0.0f);
            addFloat ("mix", TRANS ("Mix"), 0.0f, 100.0f, 25.0f, " %", 0.0f);
            break;

        case Kind::delay:
            addFloat ("time", TRANS ("Tempo"), 1.0f, 1500.0f, 250.0f, " ms", 300.0f);
            addFloat ("fb", TRANS ("Feedback"), 0.0f, 90.0f, 35.0f, " %", 0.0f);
            addFloat ("mix", TRANS ("Mix"), 0.0f, 100.0f, 30.0f, " %", 0.0f);
            addBool ("pingpong", TRANS ("Ping-pong"), false);
            break;

        case Kind::saturator:
            addFloat ("drive", TRANS ("Drive"), 0.0f, 30.0f, 10.0f, " dB", 0.0f);
            addFloat ("tone", TRANS ("Tono (passa-basso)"), 1000.0f, 20000.0f, 20000.0f, " Hz", 5000.0f);
            addFloat ("mix", TRANS ("Mix"), 0.0f, 100.0f, 100.0f, " %", 0.0f);
            addFloat ("out", TRANS ("Uscita"), -12.0f, 12.0f, 0.0f, " dB", 0.0f);
            break;

        case Kind::chorus:
            addFloat ("rate", TRANS ("Frequenza"), 0.1f, 5.0f, 0.8f, " Hz", 1.0f);
            // The depth's name reads the same in every language.
            addFloat ("depth", juce::String (juce::CharPointer_UTF8 ("Profondit\xc3\xa0")), 0.0f, 10.0f, 4.0f, " ms", 0.0f);
            addFloat ("mix", TRANS ("Mix"), 0.0f, 100.0f, 50.0f, " %", 0.0f);
            break;
    }
}

juce::RangedAudioParameter* BuiltinFx::findParameter (const juce::String& parameterId) const
{
    for (auto* p : params)
        if (p->getParameterID() == parameterId)
            return p;
    return nullptr;
}

float BuiltinFx::value (int index) const noexcept
{
    const auto* p = params[(size_t) index];
    return p->convertFrom0to1 (p->getValue());
}

const juce::String BuiltinFx::getName() const
{
    return kindName ((Kind) kind);
}

bool BuiltinFx::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainInputChannelSet() == juce::AudioChannelSet::stereo()
        && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

double BuiltinFx::getTailLengthSeconds() const
{
    switch ((Kind) kind)
    {
        case Kind::reverb: return 4.0;
        case Kind::delay:  return 6.0;
        case Kind::chorus: return 0.05;
        default:           return 0.0;
    }
}

void BuiltinFx::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement xml ("fx");
    for (auto* p : params)
        xml.setAttribute (p->getParameterID(), (double) p->getValue());
    copyXmlToBinary (xml, destData);
}

void BuiltinFx::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr)
        return;

    for (auto* p : params)
    {
        if (! xml->hasAttribute (p->getParameterID()))
            continue;

        // A value that is no finite number (a damaged session) would reach the DSP as
        // not-a-number: it changes nothing, like a missing attribute.
        const auto v = (float) xml->getDoubleAttribute (p->getParameterID());
        if (std::isfinite (v))
            p->setValueNotifyingHost (v);
    }

    if (kind == (int) Kind::reverb)
        settleReverb();
}

void BuiltinFx::settleReverb()
{
    reverb.setParameters (reverbParameters());
    reverb.setSampleRate (reverbRate);
}

void BuiltinFx::prepareToPlay (double rate, int)
{
    sampleRate = rate;
    reverbRate = rate;
    reverb.setSampleRate (rate);

    double seconds = 0.0;
    if (kind == (int) Kind::delay)
        seconds = 1.6;
    else if (kind == (int) Kind::chorus)
        seconds = 0.1;

    const auto length = (size_t) (seconds * rate) + 4;
    for (auto& line : lines)
        line.assign (length, 0.0f);

    reset();
}

void BuiltinFx::reset()
{
    for (auto& f : filters)
        f.reset();
    for (auto& f : bandFilters)
        f.reset();
    cutoffA = cutoffB = -1.0f;
    envelope = 0.0f;
    gateGain = 1.0f;
    gateOpen = false;
    bandGr = { 0.0f, 0.0f, 0.0f };
    crossoverLow = crossoverHigh = -1.0f;
    for (auto& gr : gainReduction)
        gr.store (0.0f);

    if (kind == (int) Kind::reverb)
        settleReverb();
    else
        reverb.reset();
    for (auto& line : lines)
        std::fill (line.begin(), line.end(), 0.0f);
    writePos = 0;
    damp = { 0.0f, 0.0f };
    smoothedDelay = -1.0f;
    lfoPhase = 0.0;
}

void BuiltinFx::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    // A mono buffer, and channels beyond the second, are never touched.
    if (buffer.getNumChannels() < 2 || buffer.getNumSamples() < 1)
        return;

    switch ((Kind) kind)
    {
        case Kind::filter:    processFilter (buffer); break;
        case Kind::deesser:   processDeesser (buffer); break;
        case Kind::gate:      processGate (buffer); break;
        case Kind::multiband: processMultiband (buffer); break;
        case Kind::reverb:    processReverb (buffer); break;
        case Kind::delay:     processDelay (buffer); break;
        case Kind::saturator: processSaturator (buffer); break;
        case Kind::chorus:    processChorus (buffer); break;
    }
}

} // namespace vesk
