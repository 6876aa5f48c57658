// The second card on a real JACK server: a JACK client of the test's own is the second
// device and, on its process thread, also stands in for the main engine.

#include "support/SecondCardFixtures.h"

#include "support/MessageLoop.h"

using namespace vesk;

namespace
{
juce::StringArray lines (const juce::String& text)
{
    return juce::StringArray::fromLines (text);
}
} // namespace

TEST (SecondCard, TargetsFollowTheLargerBlock)
{
    struct Case { int mainBlock, cardBlock, target; };
    const Case cases[] = {
        { 512, 512, 1152 },
        { 64, 64, 512 },       // the floor
        { 256, 128, 640 },
        { 64, 1024, 2176 },
        { 2048, 512, 4096 },   // a quarter of the ring
        { 4096, 4096, 4096 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (SecondCard::fifoTarget (c.mainBlock, c.cardBlock, ResamplingFifo::defaultCapacity), c.target)
            << c.mainBlock << " / " << c.cardBlock;
}

TEST (SecondCard, WithoutDeviceAsksToChooseOne)
{
    const test::JackTestLock jackLock;   // opening lists the JACK devices when a server runs
    test::forgetCardSettings();
    SecondCard card;
    EXPECT_EQ (card.statusText(), "Nessuna seconda scheda aperta.");

    getSettings()->setValue ("card2.xml", "<DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"no such device\"/>");
    EXPECT_EQ (card.open(), "Scegli la seconda scheda audio in Impostazioni > Scheda del direttore.");
    EXPECT_EQ (card.statusText(), "Nessuna seconda scheda aperta.");

    float mic[256];
    std::fill (std::begin (mic), std::end (mic), 1.0f);
    card.pullMic (mic, 256);
    for (auto s : mic)
        ASSERT_EQ (s, 0.0f) << "a microphone ring nobody writes must read as silence";
}

TEST (SecondCard, CarriesHeadphonesAndMicrophone)
{
    QUILLORY_REQUIRE_JACK()
    test::forgetCardSettings();

    SecondCard card;
    test::MainEngineStandIn engine (card);
    test::JackProbe probe (test::uniqueJackClientName ("qcard"), 4, 1, [&] (int n) { engine.period (n); });
    ASSERT_TRUE (probe.isRunning());
    ASSERT_EQ (probe.getSampleRate(), 48000.0);
    ASSERT_EQ (probe.getBlockSize(), 512);
    probe.setOutputTone (0.5f, 1000.0);   // the director speaking into input 1

    test::storeCardDevice (probe.getName(), "1111", "1");
    ASSERT_EQ (card.open(), "");
    card.setMainFormat (48000.0, 512);

    EXPECT_EQ (card.toCard.target.load(), 1152);
    EXPECT_EQ (card.fromCard.target.load(), 1152);
    EXPECT_EQ (card.statusText(), probe.getName() + ", 48.0 kHz, 512 campioni\n"
                                  "Ritardo aggiunto dal collegamento fra le due schede: circa 24 ms\n"
                                  "Le due schede sono agganciate.");

    // Headphones on outputs 3 and 4, microphone from input 1.
    card.setRouting ({ true, true, 1, 0 });
    // Blocks the cards play: what reaches each output in that time.
    test::runMessageLoopFor (1000);
    for (int port = 0; port < 4; ++port)
        probe.takeInputPeak (port);
    engine.takeMicPeak();
    test::runMessageLoopFor (500);

    EXPECT_EQ (probe.takeInputPeak (0), 0.0f) << "output 1 is not a headphone output";
    EXPECT_EQ (probe.takeInputPeak (1), 0.0f) << "output 2 is not a headphone output";
    EXPECT_NEAR (probe.takeInputPeak (2), 0.5f, 0.01f) << "left headphone on output 3";
    EXPECT_NEAR (probe.takeInputPeak (3), 0.25f, 0.01f) << "right headphone on output 4";
    EXPECT_NEAR (engine.takeMicPeak(), 0.5f, 0.01f) << "the microphone reaches the main side";

    // The main side stops writing: the headphones fall silent (nothing is replayed) and
    // the status counts the interruption.
    engine.pushing = false;
    test::runMessageLoopFor (300);
    probe.takeInputPeak (2);
    test::runMessageLoopFor (300);
    EXPECT_EQ (probe.takeInputPeak (2), 0.0f);
    EXPECT_GE (card.toCard.underruns.load(), 1);

    const auto interruptions = card.toCard.underruns.load() + card.toCard.resyncs.load()
                             + card.fromCard.underruns.load() + card.fromCard.resyncs.load();
    EXPECT_EQ (lines (card.statusText())[2], "Interruzioni dall'apertura: " + juce::String (interruptions));

    // The device state went into the settings as the open device manager reports it.
    card.saveSettings();
    auto stored = juce::parseXML (getSettings()->getValue ("card2.xml"));
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->getStringAttribute ("audioOutputDeviceName"), probe.getName());

    card.close();
    EXPECT_FALSE (card.isOpen());
    EXPECT_EQ (card.statusText(), "Nessuna seconda scheda aperta.");
}

TEST (SecondCard, StatusFollowsTheMainFormat)
{
    QUILLORY_REQUIRE_JACK()
    test::forgetCardSettings();

    test::JackProbe probe (test::uniqueJackClientName ("qcard"), 2, 1);
    ASSERT_TRUE (probe.isRunning());
    test::storeCardDevice (probe.getName(), "11", "1");

    SecondCard card;
    ASSERT_EQ (card.open(), "");

    struct Case { double mainRate; int mainBlock; int target; const char* line1Tail; const char* delay; };
    const Case cases[] = {
        { 48000.0, 512, 1152, "", "24" },
        { 48000.0, 64, 1152, "", "24" },    // the card's own 512 decides
        { 44100.0, 512, 1152, " (frequenza diversa dalla principale: ricampionata)", "26.1224" },
        { 44100.0, 4096, 4096, " (frequenza diversa dalla principale: ricampionata)", "92.8798" },
        { 48000.5, 512, 1152, "", "23.9998" },   // within 1 Hz counts as the same rate
    };
    for (const auto& c : cases)
    {
        card.setMainFormat (c.mainRate, c.mainBlock);
        EXPECT_EQ (card.toCard.target.load(), c.target) << c.mainRate << " / " << c.mainBlock;
        EXPECT_EQ (card.fromCard.target.load(), c.target) << c.mainRate << " / " << c.mainBlock;

        const auto status = lines (card.statusText());
        EXPECT_EQ (status[0], probe.getName() + ", 48.0 kHz, 512 campioni" + c.line1Tail);
        EXPECT_EQ (status[1], juce::String ("Ritardo aggiunto dal collegamento fra le due schede: circa ") + c.delay + " ms");
    }
}
