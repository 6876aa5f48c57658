#include "app/QuilloryApplication.h"
#include "selftest/SelfTest.h"

#include <iostream>

QuilloryApplication::QuilloryApplication() = default;
QuilloryApplication::~QuilloryApplication() = default;

bool QuilloryApplication::displayAvailable()
{
    const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
    if (display.isEmpty())
        return false;

    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

void QuilloryApplication::initialise (const juce::String& commandLine)
{
    if (! displayAvailable())
    {
        std::cerr << "Quillory: nessuno schermo disponibile (DISPLAY non impostato o non raggiungibile). "
                     "Avvia il programma da una sessione grafica."
                  << std::endl;
        setApplicationReturnValue (2);
        quit();
        return;
    }

    if (commandLine.contains ("--selftest"))
    {
        startSelfTest (commandLine);
        return;
    }

    std::cout << "Quillory: la finestra principale non e' ancora disponibile in questa versione." << std::endl;
    setApplicationReturnValue (0);
    quit();
}

void QuilloryApplication::shutdown()
{
    selfTest.reset();
}

void QuilloryApplication::startSelfTest (const juce::String& commandLine)
{
    const auto tokens = SelfTest::tokenise (commandLine.fromFirstOccurrenceOf ("--selftest", false, false));
    selfTest = std::make_unique<SelfTest> (tokens);
    selfTest->run ([this] (int failures)
    {
        if (failures == 0)
            std::cout << "TUTTO OK" << std::endl;
        else
            std::cout << "TEST FALLITI: " << failures << std::endl;
        setApplicationReturnValue (failures == 0 ? 0 : 1);
        quit();
    });
}
