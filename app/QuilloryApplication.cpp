#include "app/QuilloryApplication.h"

#include <iostream>

bool QuilloryApplication::displayAvailable()
{
    const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
    if (display.isEmpty())
        return false;

    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

void QuilloryApplication::initialise (const juce::String&)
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

    std::cout << "Quillory: la finestra principale non e' ancora disponibile in questa versione." << std::endl;
    setApplicationReturnValue (0);
    quit();
}
