// The steps that check the transport's time sources and the resource monitor without any
// device: the MIDI time code decoder and the chase decision, shortcuts saved and restored
// through the command manager's key mappings, the resource sampler's two-reading rule and
// ranges, and where playback stops by itself.

#include "selftest/SelfTest.h"

#include "base/ResourceSampler.h"
#include "engine/mtc/Chase.h"
#include "engine/mtc/Parser.h"
#include "model/VideoAsset.h"

#include <cmath>

using namespace vesk;

namespace
{
// The sample positions expected below hold at this rate alone, such as 24000 for half a second.
constexpr double testSampleRate = 48000.0;

/** Feeds the eight quarter frames of a sequence, piece 0 to 7, from startMs every 10 ms. */
void feedSequence (mtc::Parser& parser, const std::array<int, 8>& values, double startMs)
{
    // Piece 7 arrives 70 ms after startMs, which is why the first sequence is queried at 70 and
    // one starting at 30 is queried at 100.
    for (int piece = 0; piece < 8; ++piece)
        parser.feed (juce::MidiMessage::quarterFrame (piece, values[(size_t) piece]), startMs + 10.0 * piece);
}

/** Two commands in the category "Prova"; the first has Ctrl+A as its default key. */
class ShortcutTarget : public juce::ApplicationCommandTarget
{
public:
    // Ends the chain of targets here, so no other target is consulted.
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }

    void getAllCommands (juce::Array<juce::CommandID>& commands) override { commands.addArray ({ 1, 2 }); }

    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        info.setInfo (id == 1 ? "Uno" : "Due", {}, "Prova", 0);
        // Leaving the second command without a key gives the later checks one default to remove
        // and one key to add.
        if (id == 1)
            info.addDefaultKeypress ('a', juce::ModifierKeys::ctrlModifier);
    }

    // Needed by the interface; the step works on the key mappings and invokes no command.
    bool perform (const InvocationInfo&) override { return true; }
};
} // namespace

void SelfTest::stepMtc()
{
    // Each pair of pieces carries a low and a high part, in the order frames, seconds, minutes,
    // hours; piece 7 also holds the rate. So b reads 12 + 16 = 28 frames, 10 + 48 = 58 seconds, 11
    // + 48 = 59 minutes and, from the low bit of 7, 1 + 16 = 17 hours at 30 fps. The others run at
    // 25 fps.
    const std::array<int, 8> a { 4, 0, 3, 0, 2, 0, 1, 2 }, b { 12, 1, 10, 3, 11, 3, 1, 7 }, c { 0, 0, 10, 0, 0, 0, 0, 2 },
        d { 0, 0, 10, 0, 0, 0, 1, 2 };
    {
        mtc::Parser parser;
        feedSequence (parser, a, 0.0);
        // Eight quarter frames take two frames to arrive, so the time they spell is two frames old
        // at the last one: 01:02:03:04 becomes 01:02:03:06.
        const auto s70 = parser.status (70.0);
        expect (s70.hasTime && s70.running && s70.text == "01:02:03:06" && s70.formatIndex == 2,
                "MTC: 8 quarter-frame danno 01:02:03:04 + 2 fotogrammi = " + s70.text);
        // 40 ms later, one frame at 25 fps, 3723.24 s must have become 3723.28 s with no new
        // message.
        const auto s110 = parser.status (110.0);
        expect (s110.running && std::abs (s110.seconds - 3723.28) <= 1.0e-6, "MTC: fra un messaggio e l'altro il timecode avanza con l'orologio");
        // 330 ms after the last message the clock counts as stopped. Asking twice shows that
        // noticing the stop doesn't throw away the last time.
        const auto first = parser.status (400.0);
        const auto second = parser.status (400.0);
        expect (! first.running && second.hasTime, "MTC: senza quarter-frame per 150 ms il timecode e' fermo");
    }
    {
        mtc::Parser parser;
        // The two added frames carry from 58:28 over into 59:00, so this also tests the roll-over
        // at 30 frames.
        feedSequence (parser, b, 0.0);
        const auto s = parser.status (70.0);
        expect (s.text == "17:59:59:00" && s.formatIndex == 5, "MTC: 17:59:58:28 a 30 fps (+2 fotogrammi) = " + s.text);
    }
    {
        mtc::Parser parser;
        parser.feed (juce::MidiMessage::quarterFrame (0, 4), 0.0);
        parser.feed (juce::MidiMessage::quarterFrame (1, 0), 10.0);
        // Jumps from piece 1 to piece 4. What was gathered so far has to be dropped, and the full
        // sequence from 30 ms on must decode by itself.
        parser.feed (juce::MidiMessage::quarterFrame (4, 2), 20.0);
        feedSequence (parser, c, 30.0);
        const auto s = parser.status (100.0);
        expect (s.text == "00:00:10:02", "MTC: dopo un buco ricomincia dal quarter-frame 0 (" + s.text + ")");
    }
    {
        mtc::Parser parser;
        // A full-frame message holds the whole time at once. In 0x41 the low five bits are hour 1
        // and the two bits above them rate 2, 29.97 drop; 0x0a is minute 10. It tells a position
        // but not that time is moving, hence running is false.
        const juce::uint8 full[] { 0xf0, 0x7f, 0x7f, 0x01, 0x01, 0x41, 0x0a, 0x00, 0x02, 0xf7 };
        parser.feed (juce::MidiMessage (full, (int) sizeof (full)), 0.0);
        const auto s = parser.status (10.0);
        expect (s.hasTime && ! s.running && s.formatIndex == 4 && s.text.startsWith ("01:10:00"),
                "MTC: messaggio full-frame a 29,97 drop letto (" + s.text + ")");
    }
    {
        mtc::Parser parser;
        feedSequence (parser, d, 0.0);
        const auto s70 = parser.status (70.0);
        mtc::ChaseState x;
        // Time code 3600 s is mapped to the start of the session, and the last argument is a
        // tolerance of 2 frames, which is 3840 samples at 25 fps. The state is passed by reference
        // because decisions depend on earlier calls.
        const auto chase = [&] (const mtc::Status& s, double offset, bool playing, juce::int64 position, mtc::ChaseState& state)
        { return mtc::chaseStep (s, 3600.0, offset, testSampleRate, playing, position, state, 2.0); };

        // The time is 3610 s plus two frames, 3610.08; less 3600 that is 10.08 s, or 483840
        // samples.
        const auto start = chase (s70, 0.0, false, 0, x);
        const auto t = start.target;
        expect (start.action == mtc::Action::locateAndPlay && std::llabs (t - 483840) <= 1, "MTC: al via si posiziona e parte (" + juce::String (t) + ")");
        expect (chase (s70, 0.0, true, t + 100, x).action == mtc::Action::none, "MTC: dentro la tolleranza non fa nulla");
        // 9600 samples are 5 frames, beyond the tolerance. The two calls are identical and must
        // stay in this order: the first merely notes the drift in x, the second acts on it.
        const auto once = chase (s70, 0.0, true, t + 9600, x).action;
        const auto twice = chase (s70, 0.0, true, t + 9600, x).action;
        expect (once == mtc::Action::none && twice == mtc::Action::relocate,
                "MTC: la deriva oltre 2 fotogrammi riposiziona solo al secondo controllo di fila");
        // Half a second more gives 10.58 s, or 507840 samples.
        const auto shifted = chase (s70, 0.5, false, 0, x);
        expect (std::llabs (shifted.target - 507840) <= 1, "MTC: lo spostamento si somma alla posizione");
        // 930 ms after the last quarter frame, so the time code no longer runs. The stop is
        // expected because x remembers that the chase started playback; the fresh state below has
        // no such memory and leaves the transport alone.
        const auto s1000 = parser.status (1000.0);
        expect (chase (s1000, 0.0, true, 1000, x).action == mtc::Action::stop,
                "MTC: se il timecode si ferma, il trasporto che era partito da MTC si ferma");
        mtc::ChaseState fresh;
        expect (chase (s1000, 0.0, true, 1000, fresh).action == mtc::Action::none,
                "MTC: un trasporto avviato a mano non viene fermato dall'assenza di MTC");
    }

    // Shortcuts: the changes written as the differences from the defaults and restored on
    // a second manager, then the defaults back.
    ShortcutTarget target;
    juce::ApplicationCommandManager m1, m2;
    m1.registerAllCommandsForTarget (&target);
    auto& keys1 = *m1.getKeyMappings();
    expect (keys1.getKeyPressesAssignedToCommand (1).size() == 1, "scorciatoie: tasto predefinito presente");

    // Both kinds of change are made, a default removed and a key added, because a list of
    // differences has to record the removal explicitly.
    keys1.clearAllKeyPresses (1);
    keys1.addKeyPress (2, juce::KeyPress ('k', juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier, 0));
    // The true asks for the differences from the defaults, not for the full set.
    const auto xml = keys1.createXml (true);
    // The commands must be registered before the restore: the saved differences apply on top of
    // their default keys.
    m2.registerAllCommandsForTarget (&target);
    auto& keys2 = *m2.getKeyMappings();
    if (xml != nullptr)
        keys2.restoreFromXml (*xml);
    expect (xml != nullptr && keys2.getKeyPressesAssignedToCommand (1).isEmpty() && keys2.getKeyPressesAssignedToCommand (2).size() == 1,
            "scorciatoie: le modifiche (tasto tolto e tasto nuovo) tornano identiche dopo il salvataggio");
    keys2.resetToDefaultMappings();
    expect (keys2.getKeyPressesAssignedToCommand (1).size() == 1 && keys2.getKeyPressesAssignedToCommand (2).isEmpty(),
            "scorciatoie: ripristino delle predefinite");
}

void SelfTest::stepResources()
{
    ResourceSampler sampler;
    // Serves as the reference for the next reading, since loads and speeds are computed over an
    // interval.
    const auto r1 = sampler.sample();

    juce::Thread::sleep (300);
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("selftest_resmon.bin");
    {
        // Writes 4 MiB between the two readings so that there is some disk activity. The scope
        // frees the block before the memory is sampled.
        juce::MemoryBlock zeros (4194304, true);
        file.replaceWithData (zeros.getData(), zeros.getSize());
    }
    auto r2 = sampler.sample();
    // Gives the sampler up to five more chances, 300 ms apart, before the check fails.
    for (int i = 0; i < 5 && ! r2.valid; ++i)
    {
        juce::Thread::sleep (300);
        r2 = sampler.sample();
    }
    file.deleteFile();

    expect (! r1.valid && r2.valid, "risorse: la prima lettura serve solo da riferimento, la seconda e' valida");
    const auto inRange = [] (float percent) { return percent >= 0.0f && percent <= 100.0f; };
    expect (inRange (r2.systemCpu) && inRange (r2.processCpu),
            "risorse: CPU fra 0 e 100% (" + juce::String (r2.systemCpu, 1) + "%, app " + juce::String (r2.processCpu, 1) + "%)");
    expect (r2.totalMemoryGb > 0.5 && r2.usedMemoryGb > 0.0 && r2.totalMemoryGb >= r2.usedMemoryGb && r2.processMemoryGb > 0.0,
            "risorse: memoria usata " + juce::String (r2.usedMemoryGb, 1) + " di " + juce::String (r2.totalMemoryGb, 1) + " GB, app "
                + juce::String (r2.processMemoryGb, 2) + " GB");
    // Zero passes, because the system may still hold the written data in its cache.
    expect (r2.diskMbPerSecond >= 0.0, "risorse: velocita' del disco " + juce::String (r2.diskMbPerSecond, 1) + " MB/s");
}

void SelfTest::stepPlayback()
{
    Project p (formatManager, testSampleRate);
    auto asset = std::make_shared<Asset>();
    asset->name = "breve";
    asset->buffer.setSize (2, 24000);
    // setSize doesn't promise zeros, so the half second of silence is made explicitly before the
    // overview is built from it.
    asset->buffer.clear();
    asset->buildOverview();
    Clip clip;
    clip.id = 1;
    clip.asset = asset;
    clip.length = 24000;
    auto& tracks = p.session().tracks;
    p.clips().replaceTrackClips (0, { clip });

    // Plays a copy of the session, with the video given, through a fresh engine; the
    // playing flag and the position.
    struct Played { bool playing = false; juce::int64 position = 0; };
    const auto play = [&p] (juce::int64 start, double seconds, std::shared_ptr<VideoAsset> video)
    {
        // The video goes into a copy, so a run with one leaves the project as it was for the next.
        auto copy = std::make_shared<Session> (p.session());
        copy->video = std::move (video);
        AudioEngine player (1);
        player.setSession (copy);
        player.transport.locate (juce::jmax ((juce::int64) 0, start));
        player.transport.play();
        juce::AudioBuffer<float> out (2, 256);
        // Calls the audio callback by hand in place of a device: 4 s at 48 kHz in blocks of 256
        // make 750 calls.
        for (int i = 0, n = (int) (seconds * testSampleRate / 256); i < n; ++i)
            player.audioDeviceIOCallbackWithContext (nullptr, 0, out.getArrayOfWritePointers(), 2, 256, {});
        // A locate not yet taken up by the callback is where the playhead will be, so it wins over
        // the play position; a negative value means none is waiting.
        const auto pending = player.transport.pendingLocate();
        Played result { player.transport.isPlaying(), pending >= 0 ? pending : player.transport.playPosition() };
        player.shutdown();
        return result;
    };
    const auto secondsOf = [] (juce::int64 position) { return juce::String ((double) position / testSampleRate, 2); };

    // The audio ends at 0.5 s. The run is long enough to reach 192000, so a position below 144000,
    // 3 s, shows that the stop came from the transport and not from the end of the loop.
    const auto plain = play (0, 4.0, nullptr);
    expect (! plain.playing && plain.position <= 143999,
            "riproduzione: senza video ne' cue si ferma poco dopo l'ultimo clip (pos " + secondsOf (plain.position) + " s)");

    auto video = std::make_shared<VideoAsset>();
    video->duration = 100.0;
    video->fps = 24.0;
    // Four seconds of playing come to about 192000 samples; asking for more than 168000, 3.5 s,
    // leaves some slack.
    const auto withVideo = play (0, 4.0, video);
    expect (withVideo.playing && withVideo.position > 168000,
            "riproduzione: con un video di 100 s la testina continua ad avanzare oltre l'ultimo clip (pos " + secondsOf (withVideo.position)
                + " s, in play: " + juce::String (withVideo.playing ? 1 : 0) + ")");
    // Starts at 40 s, long after the clip but within the 100 s of video, and must get past 41 s in
    // a run of two.
    const auto far = play (1920000, 2.0, video);
    expect (far.playing && far.position > 1968000,
            "riproduzione: si puo' partire da un punto lontano dall'audio, dentro il video (pos " + secondsOf (far.position) + " s)");
}
