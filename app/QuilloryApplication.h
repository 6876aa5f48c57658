#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SelfTest;

/** The application object. The main window arrives with the main component; until
    then a start with a display says so and quits, and a start without one refuses
    cleanly instead of letting the windowing layer crash. "--selftest" runs the built-in
    self-test instead, prints one line a check and quits with 0 when all passed. */
class QuilloryApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Quillory"; }
    const juce::String getApplicationVersion() override { return "0.1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    QuilloryApplication();
    ~QuilloryApplication() override;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override { quit(); }

    /** True when a screen can host the main window. Touching the desktop without an
        X display crashes JUCE's window code, so only the environment is read. */
    static bool displayAvailable();

private:
    void startSelfTest (const juce::String& commandLine);

    std::unique_ptr<SelfTest> selfTest;
};
