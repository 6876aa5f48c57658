// The time-code chase's panel on the test display: the state of the code in the theme's
// colours (probed in the painted panel), the offset typed and stored, the stored values
// shown after a restart with the chase off, and an input that cannot be opened.

#include "base/Settings.h"
#include "engine/AudioEngine.h"
#include "support/MessageLoop.h"
#include "support/MtcMessages.h"
#include "support/Pixels.h"
#include "support/TestEnvironment.h"
#include "ui/dialogs/MtcPanel.h"
#include "ui/look/Theme.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

using namespace vesk;

namespace
{
template <typename T>
T& child (juce::Component& panel, const char* id)
{
    auto* c = dynamic_cast<T*> (panel.findChildWithID (id));
    if (c == nullptr)
        throw std::runtime_error (std::string ("no child ") + id);
    return *c;
}

void forgetSettings()
{
    settings::remove (settings::mtcDevice.name);
    settings::remove (settings::mtcOffsetMs.name);
}

// Pixels of the label's area in the painted panel that show the colour.
int pixelsOf (juce::Component& panel, juce::Label& label, juce::Colour colour)
{
    return test::areaPixelsNear (test::paintedComponent (panel, juce::Colours::black), label.getBounds(), colour, 12);
}

void type (juce::TextEditor& field, const juce::String& text)
{
    field.selectAll();
    for (auto c : text)
        field.keyPressed (juce::KeyPress ((int) c, 0, c));
}

// Quarter frames of 01:00:00:00 onwards at the real 25 fps through the MIDI callback.
struct Feeder
{
    explicit Feeder (mtc::Sync& s) : sync (s) {}
    ~Feeder() { stop(); }

    void stop()
    {
        feeding = false;
        if (thread.joinable())
            thread.join();
    }

    mtc::Sync& sync;
    std::atomic<bool> feeding { true };
    std::thread thread { [this]
    {
        for (int frame = 0; feeding; frame += 2)
            for (const auto& m : test::quarterFrames (1, 0, frame / 25, frame % 25, 1))
            {
                sync.handleIncomingMidiMessage (nullptr, m);
                juce::Thread::sleep (10);
            }
    } };
};
} // namespace

TEST (MtcPanel, ShowsTheCodeInTheThemeColours)
{
    QUILLORY_REQUIRE_DISPLAY()
    forgetSettings();
    const auto& colours = theme::colourTable;

    AudioEngine engine;
    mtc::Sync sync (engine, [] { return 3600.0; });
    mtc::Panel panel (sync, {});
    panel.setSize (640, 360);
    auto& status = child<juce::Label> (panel, "mtc.status");
    auto& inputs = child<juce::ComboBox> (panel, "mtc.device");

    EXPECT_EQ (inputs.getNumItems(), 0);
    EXPECT_EQ (inputs.getSelectedId(), 0);
    EXPECT_EQ (inputs.getTextWhenNothingSelected(), "(nessun ingresso MIDI)");
    EXPECT_EQ (status.getText(), "Non agganciato");

    auto shows = [&] (const std::function<bool (const juce::String&)>& text, juce::Colour colour)
    {
        return test::runMessageLoopUntil ([&] { return text (status.getText())
                                                       && status.findColour (juce::Label::textColourId) == colour; },
                                          2000)
               && pixelsOf (panel, status, colour) > 20;
    };

    sync.setEnabled (true);
    EXPECT_TRUE (shows ([] (auto& t) { return t == "In attesa del timecode..."; }, colours.dim)) << status.getText();

    {
        Feeder feeder (sync);
        EXPECT_TRUE (shows ([] (auto& t) { return t.startsWith ("AGGANCIATO  01:00:0") && t.endsWith ("  (25 fps)")
                                                  && t.length() == juce::String ("AGGANCIATO  01:00:00:00  (25 fps)").length(); },
                            colours.green))
            << status.getText();
    }

    EXPECT_TRUE (shows ([] (auto& t) { return t.startsWith ("Timecode fermo a 01:00:0") && t.length() == 28; },
                        colours.yellow))
        << status.getText();
    const auto stoppedAt = status.getText().fromFirstOccurrenceOf ("fermo a ", false, false);
    EXPECT_EQ (stoppedAt, sync.status().text);

    sync.setEnabled (false);
    EXPECT_TRUE (shows ([&] (auto& t) { return t == "Non agganciato (ultimo timecode ricevuto " + stoppedAt + ")"; },
                        colours.dim))
        << status.getText();

    // The panel's own colour fills it.
    const auto image = test::paintedComponent (panel, juce::Colours::black);
    EXPECT_EQ (image.getPixelAt (3, 3), colours.panel);
    EXPECT_EQ (image.getPixelAt (636, 356), colours.panel);
}

TEST (MtcPanel, OffsetIsStoredAsTypedAndARestartShowsItWithTheChaseOff)
{
    QUILLORY_REQUIRE_DISPLAY()
    forgetSettings();

    AudioEngine engine;
    {
        mtc::Sync sync (engine, [] { return 3600.0; });
        mtc::Panel panel (sync, {});
        auto& field = child<juce::TextEditor> (panel, "mtc.offsetMs");
        EXPECT_EQ (field.getText(), "0");

        struct Case
        {
            const char* typed;
            const char* kept;
            double seconds;
        };
        const Case cases[] = {
            { "-250", "-250", -0.25 },
            { "1x2,5 ms", "12,5", 0.0125 },
            { "", "", 0.0 },
            { "123456789", "12345678", 12345.678 },
            { "12,5", "12,5", 0.0125 },
        };
        for (const auto& c : cases)
        {
            type (field, c.typed);
            if (juce::String (c.typed).isEmpty())
                field.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey));
            EXPECT_EQ (field.getText(), c.kept) << c.typed;
            EXPECT_TRUE (test::runMessageLoopUntil ([&] { return settings::read (settings::mtcOffsetMs) == c.kept; }, 30000))
                << c.typed;
            EXPECT_DOUBLE_EQ (sync.getOffsetSeconds(), c.seconds) << c.typed;
        }

        // With no input chosen the switch does not start the chase: it goes back off and
        // the status says what is missing, while the panel's timer runs on and until a
        // control changes.
        auto& toggle = child<juce::ToggleButton> (panel, "mtc.chase");
        auto& status = child<juce::Label> (panel, "mtc.status");
        toggle.setToggleState (true, juce::sendNotificationSync);
        EXPECT_FALSE (sync.isEnabled());
        EXPECT_FALSE (toggle.getToggleState()) << "the switch stays off without an input";
        test::runMessageLoopFor (350);   // ticks of the panel's timer, which must leave the reason
        EXPECT_EQ (status.getText(), "Scegli prima l'ingresso MIDI da cui arriva il timecode.");
        EXPECT_EQ (status.findColour (juce::Label::textColourId), theme::colourTable.yellow);
        type (field, "12,5");
        EXPECT_TRUE (test::runMessageLoopUntil ([&] { return status.getText() == "Non agganciato"; }, 30000)) << status.getText();
    }

    // A restart: the stored offset is shown, not applied, and the chase is off.
    mtc::Sync sync (engine, [] { return 3600.0; });
    mtc::Panel panel (sync, {});
    EXPECT_EQ (child<juce::TextEditor> (panel, "mtc.offsetMs").getText(), "12,5");
    EXPECT_FALSE (child<juce::ToggleButton> (panel, "mtc.chase").getToggleState());
    EXPECT_FALSE (sync.isEnabled());
    EXPECT_EQ (sync.getOffsetSeconds(), 0.0);
}

// No MIDI input exists here, so the panel is offered one that JUCE cannot open.
TEST (MtcPanel, AnInputThatCannotBeOpenedSwitchesTheChaseOffAndSaysSo)
{
    QUILLORY_REQUIRE_DISPLAY()
    forgetSettings();
    settings::write (settings::mtcDevice, "quillory-test:7");
    const juce::Array<juce::MidiDeviceInfo> offered { juce::MidiDeviceInfo ("Porta di prova", "quillory-test:7") };

    AudioEngine engine;
    mtc::Sync sync (engine, [] { return 3600.0; });
    mtc::Panel panel (sync, offered);
    panel.setSize (640, 360);
    auto& inputs = child<juce::ComboBox> (panel, "mtc.device");
    auto& toggle = child<juce::ToggleButton> (panel, "mtc.chase");
    auto& status = child<juce::Label> (panel, "mtc.status");

    EXPECT_EQ (inputs.getSelectedId(), 1) << "the stored input is shown";
    EXPECT_EQ (inputs.getText(), "Porta di prova");
    EXPECT_FALSE (sync.isOpen()) << "and not opened until a control changes";

    toggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_FALSE (toggle.getToggleState());
    EXPECT_FALSE (sync.isEnabled());
    EXPECT_EQ (settings::read (settings::mtcDevice), "quillory-test:7");

    // The reason stays in view while the panel's timer runs on.
    test::runMessageLoopFor (350);   // ticks of the panel's timer, which must leave the reason
    EXPECT_EQ (status.getText(), "Impossibile aprire l'ingresso MIDI.");
    EXPECT_EQ (status.findColour (juce::Label::textColourId), theme::colourTable.yellow);
    EXPECT_GT (pixelsOf (panel, status, theme::colourTable.yellow), 20);
}
