/*
 * Claims a file name by creating the file, and holds it for the object's lifetime. An empty file
 * member is the one sign of failure, which claimed turns into a message and the destructor checks
 * before deleting.
 */
#include "export/TemporaryRender.h"

#include "base/ChildFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vesk
{

namespace
{
constexpr int maxNumber = 10000;
}

TemporaryRender::TemporaryRender (const juce::String& stem, const juce::File& folder)
{
    for (int number = 1; number <= maxNumber; ++number)
    {
        const auto name = (number == 1 ? stem : stem + " (" + juce::String (number) + ")") + ".wav";
        const auto candidate = childFile (folder, name);
        // O_CREAT with O_EXCL tests and creates in one step, leaving no gap for another process to
        // take the name.
        const int fd = ::open (candidate.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
        {
            ::close (fd);
            file = candidate;
            return;
        }
        // Only a taken name is worth another number; other errors end the search at once.
        if (errno != EEXIST)
            return;
    }
}

bool TemporaryRender::claimed (juce::String& error) const
{
    if (file != juce::File())
        return true;
    error = TRANS ("Impossibile creare un file temporaneo.");
    return false;
}

TemporaryRender::~TemporaryRender()
{
    if (file != juce::File())
        file.deleteFile();
}

} // namespace vesk
