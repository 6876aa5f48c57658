#pragma once

#include <juce_core/juce_core.h>

namespace vesk
{

/** A file of its own in a folder (the system's temporary folder unless told): the first free
    name of the stem, then "stem (2)", "stem (3)"... The name is taken by creating the file
    exclusively, so two exports at once, in one program or in two, never write one file.
    Deleted when the object goes. */
class TemporaryRender
{
public:
    explicit TemporaryRender (const juce::String& stem,
                              const juce::File& folder = juce::File::getSpecialLocation (juce::File::tempDirectory));
    ~TemporaryRender();

    /** Empty when no name could be created. */
    const juce::File& getFile() const { return file; }

    /** False with "Impossibile creare un file temporaneo." when no name could be created. */
    bool claimed (juce::String& error) const;

private:
    juce::File file;

    JUCE_DECLARE_NON_COPYABLE (TemporaryRender)
};

} // namespace vesk
