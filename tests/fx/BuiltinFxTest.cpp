// The built-in effect as a processor: kinds and texts, the parameter table, descriptions,
// saved state, buses, tails, bad input and the audio thread's allocations.

#include "BuiltinFxFixtures.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;
using Kind = BuiltinFx::Kind;

namespace
{
// Loops over this array cover a kind only if it is listed here, so a new kind has to be added by
// hand. It also needs a case in busySettings, or the reset and allocation tests would run it at
// its default settings.
const Kind allKinds[] = { Kind::filter, Kind::deesser, Kind::gate,   Kind::multiband,
                          Kind::reverb, Kind::delay,   Kind::saturator, Kind::chorus };

// Joins the IDs in the order getParameters returns them, so one string comparison checks names,
// count and order together. The cast is to a reference: a parameter without an ID throws
// std::bad_cast instead of dropping out of the list.
juce::String idsOf (const juce::AudioProcessor& p)
{
    juce::StringArray ids;
    for (auto* param : p.getParameters())
        ids.add (dynamic_cast<const juce::AudioProcessorParameterWithID&> (*param).getParameterID());
    return ids.joinIntoString (",");
}

juce::MemoryBlock stateOf (BuiltinFx& fx)
{
    juce::MemoryBlock m;
    fx.getStateInformation (m);
    return m;
}

// Wraps hand-written XML in the binary form that setStateInformation receives from a host. The
// text must be well formed, because parseXML returns null otherwise and the result is dereferenced
// at once.
juce::MemoryBlock xmlState (const juce::String& xmlText)
{
    juce::MemoryBlock m;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xmlText), m);
    return m;
}

// Reads every parameter in its own unit, in creation order, so the results for two effects of the
// same kind can be compared index by index. RangedAudioParameter is the common base of the float
// and bool parameters, so ping-pong is included.
std::vector<float> plainValues (const BuiltinFx& fx)
{
    std::vector<float> v;
    for (auto* p : fx.getParameters())
        v.push_back (dynamic_cast<juce::RangedAudioParameter&> (*p).convertFrom0to1 (p->getValue()));
    return v;
}
} // namespace

// No translation is installed here, so the Italian source texts are expected as they stand.
// Descriptions are matched by their opening words only, which leaves the rest free to be reworded.
TEST (BuiltinFx, KindsCarryTheirTextsAndAnOutOfRangeKindHasNone)
{
    struct Case { Kind kind; const char* name; const char* tag; const char* category; const char* descriptionStart; };
    const Case cases[] = {
        { Kind::filter, "Filtro HP/LP", "HP", "Filtro", "Taglia i bassi" },
        { Kind::deesser, "De-esser", "DS", "Dinamica", "Riduce le sibilanti" },
        { Kind::gate, "Gate / Expander", "GT", "Dinamica", "Abbassa il segnale" },
        { Kind::multiband, "Compressore multibanda", "MB", "Dinamica", "Comprime separatamente" },
        { Kind::reverb, "Riverbero", "RV", "Spazio", "Riverbero stereo a stanza" },
        { Kind::delay, "Delay", "DL", "Spazio", "Eco stereo con feedback e modalita' ping-pong." },
        { Kind::saturator, "Saturazione", "ST", "Colore", "Saturazione morbida (tanh)" },
        { Kind::chorus, "Chorus", "CH", "Modulazione", "Raddoppio modulato" },
    };
    for (auto& c : cases)
    {
        EXPECT_EQ (BuiltinFx::kindName (c.kind), c.name);
        EXPECT_EQ (BuiltinFx::kindTag (c.kind), c.tag) << c.name;
        EXPECT_EQ (BuiltinFx::kindCategory (c.kind), c.category) << c.name;
        EXPECT_TRUE (BuiltinFx::kindDescription (c.kind).startsWith (c.descriptionStart)) << c.name;
        EXPECT_EQ (BuiltinFx (c.kind).getName(), c.name);
    }

    // Takes a value below zero, the number of kinds listed in allKinds, and one far beyond. Texts
    // come back empty, and describe yields the bare prefix, which createFromDescription is
    // expected to refuse in the description test below.
    for (int bad : { -1, 8, 100 })
    {
        const auto k = (Kind) bad;
        EXPECT_TRUE (BuiltinFx::kindName (k).isEmpty() && BuiltinFx::kindTag (k).isEmpty()
                     && BuiltinFx::kindCategory (k).isEmpty() && BuiltinFx::kindDescription (k).isEmpty())
            << bad;
        EXPECT_TRUE (BuiltinFx::describe (k).fileOrIdentifier == "builtin:") << bad;
    }
}

TEST (BuiltinFx, TextsGoThroughTheTranslation)
{
    // setCurrentMappings takes ownership of the new object, so nothing here deletes it. The
    // mapping is global to the process: it has to be in place before the effect and the
    // description are built, and gone before other tests compare Italian texts.
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (
        "language: English\n\n\"Riverbero\" = \"Reverb\"\n\"Spazio\" = \"Space\"\n\"Effetto\" = \"Effect\"\n"
        "\"Bassi\" = \"Low\"\n\" - soglia\" = \" - threshold\"\n",
        false));
    // Parameter names are translated while the effect is constructed. That is why getName still
    // gives the English text further down, after the mapping has been removed.
    const auto multiband = std::make_unique<BuiltinFx> (Kind::multiband);
    const auto reverb = BuiltinFx::describe (Kind::reverb);
    const auto tag = BuiltinFx::kindTag (Kind::reverb);
    // Passing null drops the mapping and deletes it. The texts under test are already held in
    // local variables by then, so the checks can follow.
    juce::LocalisedStrings::setCurrentMappings (nullptr);

    EXPECT_EQ (reverb.name, "Reverb");
    // The description's category comes from "Effetto", not from kindCategory, so it reads "Effect"
    // although the mapping also has an entry for "Spazio".
    EXPECT_EQ (reverb.category, "Effect");
    EXPECT_EQ (tag, "RV");
    EXPECT_EQ (multiband->findParameter ("lowThr")->getName (100), "Low - threshold");
    // Band and suffix are looked up separately. "Medi" has no entry and stays as it is, while " -
    // soglia" becomes " - threshold", which gives the mixed name.
    EXPECT_EQ (multiband->findParameter ("midThr")->getName (100), "Medi - threshold");
}

// Creation order matters beyond looks: the saved state test reads its attributes by index, and
// plainValues pairs the parameters of two effects by position. The order table names every ID,
// while the rows below check only some of the multiband's band parameters.
TEST (BuiltinFx, ParametersFollowTheTableInCreationOrder)
{
    const std::pair<Kind, const char*> orders[] = {
        { Kind::filter, "hp,lp" },
        { Kind::deesser, "freq,thr,max" },
        { Kind::gate, "thr,range,att,rel" },
        { Kind::multiband, "xo1,xo2,att,rel,out,lowThr,lowRatio,lowGain,midThr,midRatio,midGain,highThr,highRatio,highGain" },
        { Kind::reverb, "size,damp,width,mix" },
        { Kind::delay, "time,fb,mix,pingpong" },
        { Kind::saturator, "drive,tone,mix,out" },
        { Kind::chorus, "rate,depth,mix" },
    };
    for (auto& [kind, ids] : orders)
        EXPECT_EQ (idsOf (BuiltinFx (kind)), ids) << BuiltinFx::kindName (kind);

    // name, minimum, maximum, default, label, skew centre (0 = linear)
    struct Row { Kind kind; const char* id; const char* name; float lo, hi, def; const char* label; float centre; };
    const Row rows[] = {
        { Kind::filter, "hp", "Passa-alto", 20, 1000, 20, " Hz", 100 },
        { Kind::filter, "lp", "Passa-basso", 1000, 20000, 20000, " Hz", 5000 },
        { Kind::deesser, "freq", "Frequenza", 2000, 12000, 6500, " Hz", 6000 },
        { Kind::deesser, "thr", "Soglia", -50, 0, -30, " dB", 0 },
        { Kind::deesser, "max", "Riduzione max", 0, 18, 9, " dB", 0 },
        { Kind::gate, "thr", "Soglia", -80, 0, -50, " dB", 0 },
        { Kind::gate, "range", "Attenuazione", 0, 80, 40, " dB", 0 },
        { Kind::gate, "att", "Attacco", 0.1f, 50, 1, " ms", 5 },
        { Kind::gate, "rel", "Rilascio", 5, 1000, 120, " ms", 150 },
        { Kind::multiband, "xo1", "Crossover basso/medio", 50, 1000, 200, " Hz", 250 },
        { Kind::multiband, "xo2", "Crossover medio/alto", 1000, 12000, 3000, " Hz", 3500 },
        { Kind::multiband, "att", "Attacco", 0.5f, 100, 10, " ms", 15 },
        { Kind::multiband, "rel", "Rilascio", 20, 1000, 150, " ms", 200 },
        { Kind::multiband, "out", "Uscita", -12, 12, 0, " dB", 0 },
        { Kind::multiband, "lowThr", "Bassi - soglia", -60, 0, -24, " dB", 0 },
        { Kind::multiband, "midRatio", "Medi - rapporto", 1, 20, 3, ":1", 4 },
        { Kind::multiband, "highGain", "Alti - guadagno", -12, 12, 0, " dB", 0 },
        { Kind::reverb, "size", "Dimensione", 0, 1, 0.5f, "", 0 },
        { Kind::reverb, "damp", "Smorzamento", 0, 1, 0.5f, "", 0 },
        { Kind::reverb, "width", "Larghezza", 0, 1, 1, "", 0 },
        { Kind::reverb, "mix", "Mix", 0, 100, 25, " %", 0 },
        { Kind::delay, "time", "Tempo", 1, 1500, 250, " ms", 300 },
        { Kind::delay, "fb", "Feedback", 0, 90, 35, " %", 0 },
        { Kind::delay, "mix", "Mix", 0, 100, 30, " %", 0 },
        { Kind::saturator, "drive", "Drive", 0, 30, 10, " dB", 0 },
        { Kind::saturator, "tone", "Tono (passa-basso)", 1000, 20000, 20000, " Hz", 5000 },
        { Kind::saturator, "mix", "Mix", 0, 100, 100, " %", 0 },
        { Kind::saturator, "out", "Uscita", -12, 12, 0, " dB", 0 },
        { Kind::chorus, "rate", "Frequenza", 0.1f, 5, 0.8f, " Hz", 1 },
        { Kind::chorus, "depth", "Profondit\xc3\xa0", 0, 10, 4, " ms", 0 },
        { Kind::chorus, "mix", "Mix", 0, 100, 50, " %", 0 },
    };
    for (auto& r : rows)
    {
        BuiltinFx fx (r.kind);
        // The cast yields null both for a missing ID and for a parameter that is not a float, so
        // the assertion below covers the two cases and stops before p is used.
        auto* p = dynamic_cast<juce::AudioParameterFloat*> (fx.findParameter (r.id));
        const auto what = BuiltinFx::kindName (r.kind) + " " + r.id;
        ASSERT_NE (p, nullptr) << what;
        // The names are given as UTF-8 bytes, and one contains an accented letter. The explicit
        // CharPointer_UTF8 is needed because juce::String expects plain ASCII from a bare char
        // pointer.
        EXPECT_EQ (p->getName (100), juce::String (juce::CharPointer_UTF8 (r.name))) << what;
        EXPECT_EQ (p->range.start, r.lo) << what;
        EXPECT_EQ (p->range.end, r.hi) << what;
        EXPECT_EQ (p->get(), r.def) << what;
        // The default is stored normalised, so it is converted back before the comparison. The
        // call goes through the base class, where getDefaultValue is public. The tolerance scales
        // with the upper end: 0.1 Hz for "hp", but zero for a range ending at 0, such as the
        // thresholds, where the round trip must be exact.
        EXPECT_NEAR (p->convertFrom0to1 (static_cast<juce::AudioProcessorParameter*> (p)->getDefaultValue()), r.def, 1e-4f * std::abs (r.hi)) << what;
        EXPECT_EQ (p->getLabel(), r.label) << what;
        EXPECT_EQ (p->getVersionHint(), 1) << what;
        // The centre sits at the middle of the control's travel.
        const float middle = p->convertFrom0to1 (0.5f);
        // A skewed range puts its centre at 0.5: "hp" runs from 20 to 1000 Hz, yet half travel
        // gives 100 Hz, within 0.98 Hz. A centre of 0 marks a linear range, where the plain
        // midpoint is expected, such as -25 dB for -50..0.
        EXPECT_NEAR (middle, r.centre > 0 ? r.centre : 0.5f * (r.lo + r.hi), 1e-3f * (r.hi - r.lo)) << what;
    }

    // Ping-pong is a bool parameter and would fail the float cast above, so it is checked apart.
    // The last two lookups show that an effect finds only its own IDs and that case counts: "time"
    // exists, "Time" does not.
    BuiltinFx delay (Kind::delay);
    auto* pingPong = dynamic_cast<juce::AudioParameterBool*> (delay.findParameter ("pingpong"));
    ASSERT_NE (pingPong, nullptr);
    EXPECT_FALSE (pingPong->get());
    EXPECT_EQ (pingPong->getName (100), "Ping-pong");
    EXPECT_EQ (delay.findParameter ("hp"), nullptr);
    EXPECT_EQ (delay.findParameter ("Time"), nullptr);
}

TEST (BuiltinFx, ParameterTextsFollowTheirSuffix)
{
    struct Case { Kind kind; const char* id; float value; const char* text; };
    // The unit is not part of the text: 250 ms reads "250", since the label carries the suffix.
    // The size of the value matters as well as the unit, so two times can differ in form: 1 ms
    // reads "1.0" and 120 ms reads "120".
    const Case cases[] = {
        { Kind::delay, "time", 250.0f, "250" },          // 100 or more: general form
        { Kind::gate, "att", 1.0f, "1.0" },              // a time: one decimal
        { Kind::reverb, "size", 0.5f, "0.50" },          // no suffix: two decimals
        { Kind::chorus, "rate", 0.8f, "0.8" },           // Hz: general form
        { Kind::filter, "lp", 20000.0f, "20000" },
        { Kind::deesser, "thr", -30.0f, "-30.0" },
        { Kind::gate, "rel", 120.0f, "120" },
        { Kind::multiband, "lowRatio", 3.0f, "3.0" },
        { Kind::multiband, "xo1", 200.0f, "200" },
        { Kind::saturator, "out", -12.0f, "-12.0" },
        { Kind::delay, "mix", 100.0f, "100" },
    };
    for (auto& c : cases)
    {
        BuiltinFx fx (c.kind);
        auto* p = fx.findParameter (c.id);
        ASSERT_NE (p, nullptr) << c.id;
        // getText takes a normalised value, so the plain one makes a round trip through the range
        // first. The formatting has to absorb the float error this leaves, or 0.8 could show a
        // tail of digits.
        EXPECT_EQ (p->getText (p->convertTo0to1 (c.value), 100), c.text) << BuiltinFx::kindName (c.kind) << " " << c.id;
    }
}

TEST (BuiltinFx, DescriptionsNameTheirKindAndCreateItBack)
{
    const auto filter = BuiltinFx::describe (Kind::filter);
    EXPECT_EQ (filter.name, "Filtro HP/LP");
    EXPECT_TRUE (filter.descriptiveName.startsWith ("Taglia i bassi"));
    EXPECT_EQ (filter.pluginFormatName, "ZEV Built-in");
    EXPECT_EQ (filter.category, "Effetto");
    EXPECT_EQ (filter.manufacturerName, "Quillory");
    EXPECT_EQ (filter.version, "1.0");
    EXPECT_EQ (filter.fileOrIdentifier, "builtin:filter");
    EXPECT_FALSE (filter.isInstrument);
    EXPECT_EQ (filter.numInputChannels, 2);
    EXPECT_EQ (filter.numOutputChannels, 2);
    // Both IDs are the hash of the text after the "builtin:" prefix. Renaming that text would
    // therefore change the IDs as well as the identifier by which saved descriptions are matched.
    EXPECT_EQ (filter.uniqueId, juce::String ("filter").hashCode());
    EXPECT_EQ (filter.deprecatedUid, juce::String ("filter").hashCode());

    struct Case { const char* format; const char* identifier; int kind; };   // -1: null
    // Format and identifier must both match in full, including case. A missing prefix, a trailing
    // space or an empty kind is refused with a null result rather than replaced by some default
    // kind.
    const Case cases[] = {
        { "ZEV Built-in", "builtin:gate", (int) Kind::gate },
        { "ZEV Built-in", "builtin:chorus", (int) Kind::chorus },
        { "ZEV Built-in", "builtin:Gate", -1 },
        { "ZEV Built-in", "builtin:", -1 },
        { "ZEV Built-in", "gate", -1 },
        { "ZEV Built-in", "builtin:gate ", -1 },
        { "zev built-in", "builtin:gate", -1 },
        { "VST3", "builtin:gate", -1 },
        { "", "builtin:gate", -1 },
    };
    for (auto& c : cases)
    {
        juce::PluginDescription d;
        d.pluginFormatName = c.format;
        d.fileOrIdentifier = c.identifier;
        const auto made = BuiltinFx::createFromDescription (d);
        const auto* fx = dynamic_cast<const BuiltinFx*> (made.get());
        // A null result makes the cast null too, and both are reported as -1, a value that no
        // listed kind uses.
        EXPECT_EQ (fx != nullptr ? fx->kind : -1, c.kind) << c.format << " / " << c.identifier;
    }

    // Every kind survives its description written to XML and read back.
    for (auto kind : allKinds)
    {
        juce::PluginDescription back;
        ASSERT_TRUE (back.loadFromXml (*BuiltinFx::describe (kind).createXml()));
        const auto made = BuiltinFx::createFromDescription (back);
        const auto* fx = dynamic_cast<const BuiltinFx*> (made.get());
        ASSERT_NE (fx, nullptr) << BuiltinFx::kindName (kind);
        EXPECT_EQ (fx->kind, (int) kind);
        EXPECT_EQ (back.uniqueId, BuiltinFx::describe (kind).uniqueId);
    }
}

TEST (BuiltinFx, StateIsAnFxElementOfNormalisedValues)
{
    BuiltinFx filter (Kind::filter);
    const auto defaults = stateOf (filter);
    const auto saved = BuiltinFx::getXmlFromBinary (defaults.getData(), (int) defaults.getSize());
    ASSERT_NE (saved, nullptr);
    EXPECT_TRUE (saved->hasTagName ("fx"));
    EXPECT_EQ (saved->getNumAttributes(), 2);
    EXPECT_EQ (saved->getAttributeName (0), "hp");
    // The fallback of -1 lies outside the normalised range, so a missing attribute cannot pass for
    // a stored one. 20 Hz is the bottom of the "hp" range and is saved as 0; 20000 Hz is the top
    // of "lp" and is saved as 1.
    EXPECT_EQ (saved->getDoubleAttribute ("hp", -1.0), 0.0);
    EXPECT_EQ (saved->getAttributeName (1), "lp");
    EXPECT_EQ (saved->getDoubleAttribute ("lp", -1.0), 1.0);

    struct Case { const char* name; Kind kind; FxSettings before; juce::MemoryBlock state; FxSettings after; };
    // Each case sets some values, loads a state and lists what must hold afterwards. Loading
    // overwrites only what the state gives as a usable number; the rest keeps its current value,
    // not its default. For example lp="0.5" becomes 5000 Hz, the centre of its skewed range, while
    // "hp" stays at the 300 Hz set before.
    const Case cases[] = {
        { "defaults into a fresh filter", Kind::filter, {}, defaults, { { "hp", 20.0f }, { "lp", 20000.0f } } },
        { "an unknown attribute changes nothing else", Kind::filter, { { "hp", 300.0f } },
          xmlState ("<fx lp=\"0.5\" colour=\"0.9\"/>"), { { "hp", 300.0f }, { "lp", 5000.0f } } },
        { "any tag, missing attributes keep their values", Kind::delay, { { "fb", 50.0f } },
          xmlState ("<other pingpong=\"1\"/>"), { { "time", 250.0f }, { "fb", 50.0f }, { "pingpong", 1.0f } } },
        { "a value that is no number changes nothing", Kind::gate, { { "thr", -40.0f } },
          xmlState ("<fx thr=\"nan\" range=\"inf\"/>"), { { "thr", -40.0f }, { "range", 40.0f } } },
        { "bytes that are not XML change nothing", Kind::reverb, { { "size", 0.9f } },
          juce::MemoryBlock ("not xml at all", 14), { { "size", 0.9f }, { "mix", 25.0f } } },
        { "an empty block changes nothing", Kind::reverb, { { "size", 0.9f } }, {}, { { "size", 0.9f } } },
    };
    for (auto& c : cases)
    {
        // The effect is left unprepared on purpose: state can be loaded before prepareToPlay has
        // run.
        auto fx = makeFx (c.kind, c.before, 48000.0, false);
        fx->setStateInformation (c.state.getData(), (int) c.state.getSize());
        for (auto& [id, expected] : c.after)
        {
            auto* p = fx->findParameter (id);
            // The tolerance has a relative part for large values, about 5 Hz at 5000 Hz, and a
            // small fixed part so that an expected value near zero still has some room.
            EXPECT_NEAR (p->convertFrom0to1 (p->getValue()), expected, 1e-3f * std::abs (expected) + 1e-4f)
                << c.name << ": " << id;
        }
    }

    // A saved effect of every kind with changed values loads into a fresh one unchanged.
    for (auto kind : allKinds)
    {
        BuiltinFx source (kind);
        // Maps the normalised range 0..1 onto 0.25..0.5, so a default at either end moves inside:
        // 0 becomes 0.25 and 1 becomes 0.5. Values at the ends could hide a state that is clamped
        // on loading.
        for (auto* p : source.getParameters())
            p->setValueNotifyingHost (0.25f + 0.5f * p->getValue() * 0.5f);
        BuiltinFx copy (kind);
        const auto state = stateOf (source);
        copy.setStateInformation (state.getData(), (int) state.getSize());
        const auto a = plainValues (source), b = plainValues (copy);
        for (size_t i = 0; i < a.size(); ++i)
            EXPECT_NEAR (a[i], b[i], 1e-4f * (std::abs (a[i]) + 1.0f)) << BuiltinFx::kindName (kind) << " " << i;
    }
}

TEST (BuiltinFx, BusesAreStereoOnlyAndTailsFollowTheKind)
{
    BuiltinFx fx (Kind::filter);
    EXPECT_EQ (fx.getTotalNumInputChannels(), 2);
    EXPECT_EQ (fx.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (fx.getBus (true, 0)->getName(), "In");
    EXPECT_EQ (fx.getBus (false, 0)->getName(), "Out");

    using Set = juce::AudioChannelSet;
    struct Case { Set in, out; bool supported; };
    // The mono and disabled cases each break one side only, so input and output must both be
    // tested. The 5.1 case has equal sides and is still refused: matching layouts are not enough,
    // they must be stereo.
    const Case layouts[] = {
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::create5point1(), Set::create5point1(), false },
    };
    for (auto& c : layouts)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (fx.checkBusesLayoutSupported (layout), c.supported) << c.in.getDescription() << " -> " << c.out.getDescription();
    }
    // This layout has no buses at all, unlike the disabled case above, which has an input bus
    // without channels.
    EXPECT_FALSE (fx.checkBusesLayoutSupported ({}));
    EXPECT_FALSE (fx.acceptsMidi() || fx.producesMidi() || fx.hasEditor());
    EXPECT_EQ (fx.getNumPrograms(), 1);

    // The tail is read from an effect that was never prepared or changed, so it has to be known
    // from the kind alone.
    const std::pair<Kind, double> tails[] = {
        { Kind::filter, 0.0 },  { Kind::deesser, 0.0 }, { Kind::gate, 0.0 },      { Kind::multiband, 0.0 },
        { Kind::reverb, 4.0 },  { Kind::delay, 6.0 },   { Kind::saturator, 0.0 }, { Kind::chorus, 0.05 },
    };
    for (auto& [kind, seconds] : tails)
        EXPECT_EQ (BuiltinFx (kind).getTailLengthSeconds(), seconds) << BuiltinFx::kindName (kind);
}

TEST (BuiltinFx, LinesAreSizedByPreparation)
{
    // The lengths fit the rate times a fixed time, plus 4 samples: 48000 * 1.6 + 4 = 76804 for the
    // delay, 48000 * 0.1 + 4 = 4804 for the chorus. The delay's longest time, 1500 ms, needs 72000
    // samples at that rate and so fits. A filter needs no line and gets just the 4.
    struct Case { Kind kind; double rate; int length; };
    const Case cases[] = {
        { Kind::delay, 48000.0, 76804 },
        { Kind::chorus, 48000.0, 4804 },
        { Kind::delay, 44100.0, 70564 },
        { Kind::filter, 48000.0, 4 },
    };
    for (auto& c : cases)
    {
        BuiltinFx fx (c.kind);
        // Zero before preparation is the state that the unprepared delay and chorus meet in the
        // next test.
        EXPECT_EQ (fx.lineLength(), 0) << BuiltinFx::kindName (c.kind);
        fx.prepareToPlay (c.rate, 512);
        EXPECT_EQ (fx.lineLength(), c.length) << BuiltinFx::kindName (c.kind) << " at " << c.rate;
    }
}

TEST (BuiltinFx, BadBuffersAndUnpreparedLinesPassUnchanged)
{
    // A one-channel buffer, whatever the kind and its settings.
    for (auto kind : allKinds)
    {
        auto fx = makeFx (kind, {});
        const auto in = noise (1, 4096);
        auto out = in;
        processInBlocks (*fx, out, 512);
        EXPECT_TRUE (bitIdentical (in, out)) << BuiltinFx::kindName (kind);

        // There is no output to compare here. The call only has to return normally when the buffer
        // has two channels but no samples.
        juce::AudioBuffer<float> empty (2, 0);
        juce::MidiBuffer midi;
        fx->processBlock (empty, midi);
    }

    // A delay or chorus that was never prepared has no lines to read.
    for (auto kind : { Kind::delay, Kind::chorus })
    {
        // At a mix of 100 % the output would hold no dry signal if the effect ran, so an unchanged
        // buffer shows that the block was passed through whole.
        auto fx = makeFx (kind, { { "mix", 100.0f } }, 48000.0, false);
        const auto in = noise (2, 4096);
        auto out = in;
        processInBlocks (*fx, out, 512);
        EXPECT_TRUE (bitIdentical (in, out)) << BuiltinFx::kindName (kind);
    }

    // Channels beyond the second are left as they are.
    auto fx = makeFx (Kind::saturator, { { "drive", 20.0f } });
    const auto in = noise (4, 2048);
    auto out = in;
    processInBlocks (*fx, out, 2048);
    EXPECT_EQ (std::memcmp (in.getReadPointer (2), out.getReadPointer (2), 2048 * sizeof (float)), 0);
    EXPECT_EQ (std::memcmp (in.getReadPointer (3), out.getReadPointer (3), 2048 * sizeof (float)), 0);
    // The first channel must differ, otherwise the two checks above would also hold for an effect
    // that had done nothing.
    EXPECT_NE (std::memcmp (in.getReadPointer (0), out.getReadPointer (0), 2048 * sizeof (float)), 0);
}

TEST (BuiltinFx, ResetClearsStateAndMeters)
{
    for (auto kind : allKinds)
    {
        // The busy settings make sure there is something to clear: filter memory, delay lines,
        // envelopes and gain reduction. Half a second of noise at 48 kHz fills them before the
        // reset.
        auto fx = makeFx (kind, busySettings (kind));
        auto first = noise (2, 24000, 0.5f, 3);
        processInBlocks (*fx, first, 2048);
        fx->reset();
        for (auto& gr : fx->gainReduction)
            EXPECT_EQ (gr.load(), 0.0f) << BuiltinFx::kindName (kind);

        // After a reset the effect sounds exactly like a fresh one; a fresh reverb first
        // glides its levels from JUCE's defaults for 10 ms (480 samples).
        auto fresh = makeFx (kind, busySettings (kind));
        // A different seed from the first run, so that leftovers of the old signal would show up
        // as a difference. Both effects get the same copy, in the same block sizes.
        auto a = noise (2, 24000, 0.5f, 4);
        auto b = a;
        processInBlocks (*fx, a, 2048);
        processInBlocks (*fresh, b, 2048);
        // The comparison is bit for bit, so even a faint remainder in a filter or line fails it.
        // It also demands that both effects start from the same parameter values, since a glide in
        // only one of them would show in the first samples.
        EXPECT_TRUE (bitIdentical (a, b, kind == Kind::reverb ? 480 : 0)) << BuiltinFx::kindName (kind);
    }
}

TEST (BuiltinFx, ProcessBlockAllocatesNothing)
{
    // Counts of zero prove something only if the counter really sees allocations. Without this
    // check, a build where it is not hooked in would pass every kind.
    ASSERT_TRUE (allocationCounterSeesMalloc());

    for (auto kind : allKinds)
    {
        auto fx = makeFx (kind, busySettings (kind));
        auto block = noise (2, 2048);
        juce::MidiBuffer midi;

        // The effect, noise and MIDI buffer are built before this point, so their allocations are
        // not counted. The inner scope ends before the checks, because kindName and the test
        // messages build strings of their own.
        resetAllocationCounts();
        {
            // The same buffer goes through eight times, each block taking the last one's output as
            // input. The parameter changes happen inside the watch too, through setValue rather
            // than setValueNotifyingHost, which keeps listener calls out of the count.
            ScopedAllocationWatch watch;
            for (int b = 0; b < 8; ++b)
            {
                // Frequencies and times change between blocks: new coefficients, a glide.
                if (b == 4)
                    for (auto* p : fx->getParameters())
                        p->setValue (0.3f);
                fx->processBlock (block, midi);
            }
        }
        EXPECT_EQ (allocationCount(), 0) << BuiltinFx::kindName (kind);
        // Frees are checked separately: a block that released memory obtained during preparation
        // would leave the allocation count at zero.
        EXPECT_EQ (freeCount(), 0) << BuiltinFx::kindName (kind);
    }
}
