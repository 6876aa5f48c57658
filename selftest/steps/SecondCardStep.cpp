// The steps that check the engine's two device-side companions without opening a device:
// the control surface (Mackie Control decoding, the fader law, commands acting on tracks,
// banks and the transport) and the second card (its ring under clock drift and rate
// conversion, and the headphone mix and talkback routed through it).

#include "selftest/SelfTest.h"
#include "selftest/steps/StepHelpers.h"

#include "engine/surface/Surface.h"
#include "selftest/RingDrift.h"
#include "ui/dialogs/SecondCardPanel.h"
#include "ui/look/QuilloryLookAndFeel.h"

#include <cmath>

using namespace vesk;
using namespace vesk::steps;

namespace
{
constexpr double testSampleRate = 48000.0;

// Builds a command by hand, so the desk can be driven without decoding MIDI first. The defaults
// address strip 0 with value 0, which is enough for buttons such as mute and bankUp.
surface::Command command (int kind, int index = 0, float value = 0.0f)
{
    surface::Command c;
    c.kind = kind;
    c.index = index;
    c.value = value;
    return c;
}
} // namespace

void SelfTest::stepSurface()
{
    using surface::Command;
    using surface::decode;

    const auto fader = decode (juce::MidiMessage::pitchWheel (3, 16383));
    expect (fader.kind == Command::fader && fader.index == 2 && fader.value == 1.0f, "Controller: pitch bend sul canale 3 = fader 3 a fondo corsa");
    expect (decode (juce::MidiMessage::pitchWheel (9, 100)).kind == Command::none, "Controller: il fader master (canale 9) non e' mappato");
    // Controller 18 addresses the third knob, index 2. The data byte holds a relative turn: 3 is
    // three clicks to the right, while 66 is 64 + 2, bit 6 marking a left turn, so it decodes to
    // -2.
    const auto right = decode (juce::MidiMessage::controllerEvent (1, 18, 3));
    const auto left = decode (juce::MidiMessage::controllerEvent (1, 18, 66));
    expect (right.kind == Command::vpot && right.index == 2 && right.value == 3.0f && left.value == -2.0f,
            "Controller: manopole, scatti a destra e a sinistra");
    // Buttons are told apart by note number: 16 is mute, 8 is solo and 94 is play. A release
    // arrives as a note-on with velocity 0, so the velocity has to count too, or a press would act
    // twice.
    const auto press = [] (int note, juce::uint8 velocity) { return decode (juce::MidiMessage::noteOn (1, note, velocity)); };
    expect (press (16, 127).kind == Command::mute && press (8, 127).kind == Command::solo && press (94, 127).kind == Command::play,
            "Controller: tasti mute, solo, play");
    expect (press (16, 0).kind == Command::none, "Controller: il rilascio del tasto non fa nulla");
    expect (surface::faderToDb (0.0f) == -80.0f && near (surface::faderToDb (1.0f), 12.0, 0.2) && surface::faderToDb (0.5f) > surface::faderToDb (0.4f),
            "Controller: curva dei fader da -80 a +12 dB");

    Project p (formatManager, testSampleRate);
    // Ten tracks make one full bank of eight and a second with just two, indices 8 and 9; the bank
    // checks further down depend on that.
    while (p.session().tracks.size() < 10)
        p.tracks().addTrack();
    int plays = 0, arms = 0;
    surface::Callbacks callbacks;
    callbacks.play = [&plays] { ++plays; };
    callbacks.stop = [] {};
    callbacks.record = [] {};
    callbacks.previous = [] {};
    callbacks.next = [] {};
    callbacks.toggleArm = [&arms] (const Track& track) { ++arms; track.live->armed.store (true); };
    surface::Surface desk (p, callbacks);

    // The desk starts on the first bank, so strip index and track index agree here. The knob's -4
    // clicks must end at a pan of -0.2, which is 0.05 a click.
    for (auto& c : { command (Command::fader, 1, 1.0f), command (Command::vpot, 1, -4.0f), command (Command::mute), command (Command::solo),
                     command (Command::rec, 2), command (Command::play), command (Command::select, 3) })
        desk.apply (c);
    const auto& tracks = p.session().tracks;
    expect (near (tracks[1].live->volumeDb.load(), 12.0, 0.2) && near (tracks[1].live->pan.load(), -0.2, 1.0e-4),
            "Controller: fader 2 e manopola 2 agiscono sulla traccia 2");
    expect (tracks[0].live->mute.load() && tracks[0].live->solo.load() && arms == 1 && tracks[2].live->armed.load() && plays == 1
                && p.selection().currentTrack == tracks[3].id,
            "Controller: mute, solo, rec, play, select");

    desk.apply (command (Command::mute));
    expect (! tracks[0].live->mute.load(), "Controller: il secondo tocco su mute lo toglie");

    // One bank up shifts the strips by eight, so fader 0 now drives tracks[8]. Track 0 must still
    // read 0 dB, which shows that the move did not reach the first bank.
    desk.apply (command (Command::bankUp));
    desk.apply (command (Command::fader, 0, 1.0f));
    expect (near (tracks[8].live->volumeDb.load(), 12.0, 0.2) && near (tracks[0].live->volumeDb.load(), 0.0, 0.01),
            "Controller: il banco successivo comanda le tracce 9-16");

    // With ten tracks there is no third bank. Two more presses must leave the bank where it is, so
    // fader 0 still lands on tracks[8] and pulls it from +12 to -80 dB.
    desk.apply (command (Command::bankUp));
    desk.apply (command (Command::bankUp));
    desk.apply (command (Command::fader, 0, 0.0f));
    expect (tracks[8].live->volumeDb.load() == -80.0f, "Controller: il banco non va oltre l'ultima traccia");
}

void SelfTest::stepSecondCard()
{
    const auto inBounds = [] (const RingDriftResult& r) { return r.underruns == 0 && r.resyncs == 0; };
    const auto fillNear = [] (const RingDriftResult& r) { return std::abs (r.lastFill - r.target) < 576; };

    // 4.8 / 48000 is 100 ppm. Three minutes at 48 kHz are 8,640,000 samples, so the 7,000,000
    // limit makes sure that most of the run was examined. A full-scale 1 kHz sine moves at most 2
    // pi x 1000 / 48000, about 0.131, between samples, so a limit of 0.14 leaves little room for a
    // click.
    const auto fast = simulateRingDrift (48004.8, 48000.0, 180.0, 1000.0);
    expect (inBounds (fast) && fast.examinedSamples > 7000000 && fast.largestJump < 0.14f && fillNear (fast),
            "seconda scheda: deriva di 100 ppm per 3 minuti senza interruzioni (riempimento " + juce::String (fast.lastFill) + ", salto massimo "
                + juce::String (fast.largestJump, 3) + ")");
    const auto slow = simulateRingDrift (47985.6, 48000.0, 180.0, 1000.0);
    expect (inBounds (slow) && slow.largestJump < 0.14f && fillNear (slow),
            "seconda scheda: deriva di -300 ppm per 3 minuti senza interruzioni (riempimento " + juce::String (slow.lastFill) + ")");
    // At 44.1 kHz a 1 kHz sine takes larger steps, about 0.142 at full scale, so the jump limit
    // rises to 0.16. The final fill is not checked for the two conversions.
    const auto down = simulateRingDrift (48000.0, 44100.0, 120.0, 1000.0);
    expect (inBounds (down) && down.largestJump < 0.16f,
            "seconda scheda: da 48 a 44,1 kHz senza interruzioni (salto massimo " + juce::String (down.largestJump, 3) + ")");
    const auto up = simulateRingDrift (44100.0, 48000.0, 120.0, 1000.0);
    expect (inBounds (up) && up.largestJump < 0.14f,
            "seconda scheda: da 44,1 a 48 kHz senza interruzioni (salto massimo " + juce::String (up.largestJump, 3) + ")");

    // Equal rates: after the ring's delay every sample comes out as it went in.
    {
        ResamplingFifo ring;
        ring.prepare (1, ResamplingFifo::defaultCapacity);
        ring.target = juce::jmin (4096, 640);
        std::vector<float> block (256), out (256), all;
        const float* in[] { block.data() };
        float* outs[] { out.data() };
        // n runs on across the blocks, so the input is one ramp rising 1e-4 per sample. On a ramp
        // a dropped, repeated or altered sample shows up as a wrong difference between neighbours.
        int n = 0;
        for (int b = 0; b < 40; ++b)
        {
            for (auto& s : block)
                s = (float) (n++ * 1.0e-4);
            ring.write (in, 256);
            ring.read (outs, 256, 1.0);
            all.insert (all.end(), out.begin(), out.end());
        }
        size_t first = 0;
        while (first < all.size() && all[first] == 0.0f)
            ++first;
        // If nothing but zeros came out, the loop below has nothing to compare; starting from 1.0
        // makes that case fail.
        double worst = first < all.size() ? 0.0 : 1.0;
        for (auto j = first + 1; j < all.size(); ++j)
            worst = juce::jmax (worst, std::abs ((double) all[j] - all[j - 1] - 1.0e-4));
        expect (first > 0 && worst < 1.0e-6, "seconda scheda: a frequenza uguale il segnale passa senza alterazioni");
    }

    if (const auto picture = juce::SystemStats::getEnvironmentVariable ("ADR_SNAPSHOT_CARD2", {}); picture.isNotEmpty())
    {
        theme::QuilloryLookAndFeel look;
        juce::LookAndFeel::setDefaultLookAndFeel (&look);
        {
            SecondCard card;
            SecondCardPanel panel (card);
            panel.setSize (740, 520);
            writePicture (panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f), picture);
        }
        // The default look must be cleared while look still exists. The inner block has already
        // destroyed the panel, so it does not outlive the look it was drawn with.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    // The headphone mix and the talkback through the second card.
    Project p (formatManager, testSampleRate);
    auto tone = std::make_shared<Asset>();
    tone->name = "tono";
    tone->buffer.setSize (2, 96000);
    // A constant 0.4 has the same peak in whichever blocks are listened to. The 96000 frames far
    // exceed the 30 x 256 = 7680 that a run plays, so the clip does not end during it.
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (tone->buffer.getWritePointer (ch), 0.4f, 96000);
    tone->buildOverview();
    Clip clip;
    clip.id = 1;
    clip.asset = tone;
    clip.length = 96000;
    auto& tracks = p.session().tracks;
    auto& strip = *tracks[0].live;
    p.clips().replaceTrackClips (0, { clip });
    // Processing that could change the level is switched off, here and on the master, so the
    // clip's 0.4 can be expected at the headphones.
    strip.volumeDb.store (0.0f);
    strip.eq.enabled.store (false);
    strip.comp.on.store (false);
    strip.limiter.store (false);
    p.session().master->limiter.store (false);

    struct Heard { float headphones = 0.0f; float outputs34 = 0.0f; };
    const auto route = [&p] (bool playing, float mic, bool talkback)
    {
        AudioEngine engine (1);
        engine.setSession (std::make_shared<Session> (p.session()));
        CueOutputs::Feed feed;
        feed.levelDb = 0.0f;
        feed.talkbackDb = 0.0f;
        feed.duckDb = 0.0f;
        engine.cue.setFeed (feed);
        engine.cue.setEnabled (true);
        engine.cue.holdTalkback (talkback);
        SecondCard::Routing routing;
        routing.headphones = true;
        routing.mic = true;
        engine.secondCard.setRouting (routing);
        engine.secondCard.setMainFormat (testSampleRate, 256);
        for (auto* ring : { &engine.secondCard.toCard, &engine.secondCard.fromCard })
            ring->target = juce::jmin (ring->getCapacity() / 4, 640);
        if (playing)
            engine.transport.play();

        Heard heard;
        std::vector<float> micBlock (256, mic), left (256), right (256);
        // The ring takes one pointer per channel, and they all share micBlock. At least one entry
        // is kept, so data() points to something even if the ring reports no channels.
        std::vector<const float*> micChannels ((size_t) juce::jmax (1, engine.secondCard.fromCard.getNumChannels()), micBlock.data());
        float* phones[] { left.data(), right.data() };
        juce::AudioBuffer<float> out (4, 256);
        for (int b = 0; b < 30; ++b)
        {
            // The order follows the signal: the microphone block goes in, the callback runs the
            // engine by hand with no inputs and four outputs, then the headphone block is taken
            // out.
            engine.secondCard.fromCard.write (micChannels.data(), 256);
            engine.audioDeviceIOCallbackWithContext (nullptr, 0, out.getArrayOfWritePointers(), 4, 256, {});
            engine.secondCard.toCard.read (phones, 256, 1.0);
            // The headphones are judged from block 20 on, 5120 frames in, well past the ring
            // target of at most 640. Outputs 3-4 are watched from the first block, since they must
            // stay silent throughout.
            if (b >= 20)
                heard.headphones = juce::jmax (heard.headphones, juce::FloatVectorOperations::findMaximum (left.data(), 256),
                                               -juce::FloatVectorOperations::findMinimum (left.data(), 256));
            heard.outputs34 = juce::jmax (heard.outputs34, out.getMagnitude (2, 0, 256), out.getMagnitude (3, 0, 256));
        }
        engine.shutdown();
        return heard;
    };

    // The microphone sends 0.3 while talkback is off, so a leak would push the 0.4 to about 0.7.
    const auto mix = route (true, 0.3f, false);
    expect (near (mix.headphones, 0.4, 0.02) && mix.outputs34 == 0.0f,
            "seconda scheda: il mix arriva alle cuffie (" + juce::String (mix.headphones, 3) + ") e le uscite 3-4 della principale restano mute");
    const auto talk = route (false, 0.3f, true);
    expect (near (talk.headphones, 0.3, 0.02) && talk.outputs34 == 0.0f,
            "seconda scheda: il talkback dal microfono del direttore arriva alle cuffie (" + juce::String (talk.headphones, 3) + ")");
    const auto quiet = route (false, 0.3f, false);
    expect (quiet.headphones < 0.001f, "seconda scheda: senza talkback il microfono non si sente");
}
