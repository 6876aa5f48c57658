// The settings tab of the second card, shown in a window, with a JACK client of the
// test's own as the second device.

#include "support/SecondCardFixtures.h"

#include "support/MessageLoop.h"
#include "ui/dialogs/SecondCardPanel.h"
#include "ui/look/Theme.h"

using namespace vesk;

namespace
{
template <typename T>
T* child (juce::Component& panel, const char* id)
{
    return dynamic_cast<T*> (panel.findChildWithID (id));
}

juce::StringArray itemsOf (juce::ComboBox& list)
{
    juce::StringArray items;
    for (int i = 0; i < list.getNumItems(); ++i)
        items.add (list.getItemText (i));
    return items;
}

struct ShownPanel
{
    explicit ShownPanel (SecondCard& card)
        : window ("Scheda del direttore", juce::Colours::black, 0)
    {
        panel = std::make_unique<SecondCardPanel> (card);
        panel->setSize (900, 520);
        window.setContentNonOwned (panel.get(), true);
        window.setVisible (true);
        vesk::test::runMessageLoopUntil ([this] { return window.isShowing(); }, 3000);
    }

    ~ShownPanel()
    {
        window.clearContentComponent();
    }

    juce::DocumentWindow window;
    std::unique_ptr<SecondCardPanel> panel;
};
} // namespace

TEST (SecondCardPanel, SingleOutputDeviceOffersNoHeadphonePair)
{
    QUILLORY_REQUIRE_DISPLAY()
    QUILLORY_REQUIRE_JACK()
    test::forgetCardSettings();

    SecondCard card;
    test::MainEngineStandIn engine (card);
    test::JackProbe probe (test::uniqueJackClientName ("qpanel"), 1, 1, [&] (int n) { engine.period (n); });
    ASSERT_TRUE (probe.isRunning());
    test::storeCardDevice (probe.getName(), "1", "1");
    getSettings()->setValue ("card2.out", true);
    getSettings()->setValue ("card2.pair", 0);

    ShownPanel shown (card);
    auto& panel = *shown.panel;
    ASSERT_NE (card.getDeviceManager().getCurrentAudioDevice(), nullptr);

    auto* pairs = child<juce::ComboBox> (panel, "card2.pairs");
    auto* inputs = child<juce::ComboBox> (panel, "card2.inputs");
    ASSERT_NE (pairs, nullptr);
    ASSERT_NE (inputs, nullptr);
    // Each port's connection is reported on its own (see below).
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return inputs->getNumItems() == 1; }, 60000))
        << "the device never showed its input active";
    EXPECT_EQ (pairs->getNumItems(), 0);
    EXPECT_FALSE (pairs->isEnabled());
    EXPECT_EQ (itemsOf (*inputs), juce::StringArray ("Ingresso attivo 1"));
    EXPECT_TRUE (inputs->isEnabled());
    EXPECT_TRUE (child<juce::ToggleButton> (panel, "card2.out")->getToggleState());

    // The engine keeps sending the headphone pair, but the only output stays untouched.
    // Blocks the engine plays: what would reach the output in that time.
    test::runMessageLoopFor (600);
    probe.takeInputPeak (0);
    test::runMessageLoopFor (400);
    EXPECT_EQ (probe.takeInputPeak (0), 0.0f);
    EXPECT_GT (card.toCard.written.load(), 0);
}

TEST (SecondCardPanel, ChoosingOutputsThreeAndFourStoresPairOne)
{
    QUILLORY_REQUIRE_DISPLAY()
    QUILLORY_REQUIRE_JACK()
    test::forgetCardSettings();

    test::JackProbe probe (test::uniqueJackClientName ("qpanel"), 4, 2);
    ASSERT_TRUE (probe.isRunning());
    test::storeCardDevice (probe.getName(), "1111", "11");

    SecondCard card;
    ShownPanel shown (card);
    auto& panel = *shown.panel;

    auto* pairs = child<juce::ComboBox> (panel, "card2.pairs");
    auto* inputs = child<juce::ComboBox> (panel, "card2.inputs");
    ASSERT_NE (pairs, nullptr);
    ASSERT_NE (inputs, nullptr);
    // JACK reports each port's connection on its own: on a busy machine the device may show
    // only some of its channels active at first; the lists follow when the rest come.
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return pairs->getNumItems() == 2 && inputs->getNumItems() == 2; }, 60000))
        << "the device never showed its four outputs and two inputs active";
    EXPECT_EQ (itemsOf (*pairs), juce::StringArray ("Uscite attive 1 - 2", "Uscite attive 3 - 4"));
    EXPECT_TRUE (pairs->isEnabled());
    EXPECT_EQ (pairs->getSelectedId(), 1);
    EXPECT_EQ (itemsOf (*inputs), juce::StringArray ("Ingresso attivo 1", "Ingresso attivo 2"));

    card.toCard.resetRequested = false;
    pairs->setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (card.routing().pair, 1);
    EXPECT_EQ (getSettings()->getIntValue ("card2.pair", -1), 1);
    EXPECT_TRUE (card.toCard.resetRequested.load()) << "a new choice primes the rings again";

    inputs->setSelectedId (2, juce::sendNotificationSync);
    child<juce::ToggleButton> (panel, "card2.in")->setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (getSettings()->getIntValue ("card2.mic", -1), 1);
    EXPECT_TRUE (getSettings()->getBoolValue ("card2.in", false));
    EXPECT_FALSE (getSettings()->getBoolValue ("card2.out", true));

    // The stored state reaches the file at once.
    auto file = juce::parseXML (getSettings()->getFile());
    ASSERT_NE (file, nullptr);
    ASSERT_NE (file->getChildByAttribute ("name", "card2.pair"), nullptr);
    EXPECT_EQ (file->getChildByAttribute ("name", "card2.pair")->getStringAttribute ("val"), "1");

    // A device change made in the selector refills the lists: two outputs leave one pair.
    auto setup = card.getDeviceManager().getAudioDeviceSetup();
    setup.useDefaultOutputChannels = false;
    setup.outputChannels.clear();
    setup.outputChannels.setRange (0, 2, true);
    ASSERT_EQ (card.getDeviceManager().setAudioDeviceSetup (setup, true), "");
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return pairs->getNumItems() == 1; }, 30000));
    EXPECT_EQ (pairs->getSelectedId(), 1);

    // The status label follows the card.
    auto* status = [&]() -> juce::Label*
    {
        for (auto* c : panel.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (c))
                if (label->getText().startsWith (probe.getName()))
                    return label;
        return nullptr;
    }();
    ASSERT_NE (status, nullptr);
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return status->getText() == card.statusText(); }, 30000));
}

TEST (SecondCardPanel, PaintsWithTheCurrentPanelColour)
{
    QUILLORY_REQUIRE_DISPLAY()
    const test::JackTestLock jackLock;   // the panel opens the card, which lists JACK devices
    test::forgetCardSettings();

    const auto saved = theme::colourTable.panel;
    SecondCard card;
    SecondCardPanel panel (card);
    panel.setSize (900, 520);

    const juce::Colour colours[] = { saved, juce::Colour (0xff123456u) };
    for (auto colour : colours)
    {
        theme::colourTable.panel = colour;
        const auto snapshot = panel.createComponentSnapshot (panel.getLocalBounds());
        EXPECT_EQ (snapshot.getPixelAt (4, 4).getARGB(), colour.getARGB());
        EXPECT_EQ (snapshot.getPixelAt (895, 515).getARGB(), colour.getARGB());
    }
    theme::colourTable.panel = saved;
}

// Closing the tab while nothing uses the card lets the card go; opening it later brings
// the saved device back.
TEST (SecondCardPanel, ClosedTabLeavesTheCardReopenable)
{
    QUILLORY_REQUIRE_DISPLAY()
    QUILLORY_REQUIRE_JACK()
    test::forgetCardSettings();

    test::JackProbe probe (test::uniqueJackClientName ("qpanel"), 2, 1);
    ASSERT_TRUE (probe.isRunning());
    test::storeCardDevice (probe.getName(), "11", "1");
    getSettings()->setValue ("card2.out", false);
    getSettings()->setValue ("card2.in", false);

    SecondCard card;
    {
        ShownPanel shown (card);
        ASSERT_TRUE (card.isOpen());
        ASSERT_NE (card.getDeviceManager().getCurrentAudioDevice(), nullptr);
    }
    EXPECT_FALSE (card.isOpen());
    EXPECT_EQ (card.getDeviceManager().getCurrentAudioDevice(), nullptr);

    EXPECT_EQ (card.open(), "");
    ASSERT_NE (card.getDeviceManager().getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (card.getDeviceManager().getCurrentAudioDevice()->getName(), probe.getName());

    // With the headphones on the card, closing the tab keeps it running.
    getSettings()->setValue ("card2.out", true);
    {
        ShownPanel shown (card);
    }
    EXPECT_TRUE (card.isOpen());
    EXPECT_NE (card.getDeviceManager().getCurrentAudioDevice(), nullptr);
}
