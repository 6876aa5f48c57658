/*
 * Numbers each session copy on the message thread and lets a job write it beside the target and
 * rename it. The job checks that its number is still the newest before starting, after waiting for
 * the files, and at the rename. The jobs share ownership of the state.
 */
#include "ui/main/AutosaveWriter.h"

#include "model/Project.h"
#include "model/SessionFile.h"

namespace vesk
{

AutosaveWriter::AutosaveWriter (Project& p)
    : project (p), jobs ([&p] { return JobStamp { p.getGeneration(), p.getSampleRate() }; })
{
}

AutosaveWriter::~AutosaveWriter()
{
    stop();
}

void AutosaveWriter::write (const juce::File& copyFile, const juce::File& noteFile)
{
    JUCE_ASSERT_MESSAGE_THREAD

    juce::uint64 number = 0;
    {
        const std::lock_guard<std::mutex> hold (state->lock);
        if (state->stopped)
            return;
        number = ++state->newest;
    }

    auto copy = std::make_shared<const SessionCopy> (project.files().copyForSave());
    const auto noteText = project.file() == juce::File() ? juce::String() : project.file().getFullPathName();

    jobs.launch ([state = state, gate = project.files().generationGate(), copy = std::move (copy), number, copyFile, noteFile,
                  noteText] (const JobStamp& launch) mutable -> JobLauncher::Completion
    {
        // Under state->lock: still the newest copy and not stopped.
        const auto wanted = [&] { return ! state->stopped && state->newest == number; };
        {
            const std::lock_guard<std::mutex> hold (state->lock);
            if (! wanted())
                return {};
        }

        // Waiting here can take as long as another write, hence the second check. fileLock is
        // always taken before lock.
        const std::lock_guard<std::mutex> files (state->fileLock);
        {
            const std::lock_guard<std::mutex> hold (state->lock);
            if (! wanted())
                return {};
        }

        copyFile.getParentDirectory().createDirectory();
        SessionFileWrite file (copyFile);
        const auto written = file.write (*copy);
        copy.reset();
        if (! written)
            return {};

        {
            // Holding both locks keeps the generation, the newest number and the stop flag
            // unchanged through the rename and the note.
            const std::scoped_lock hold (gate->lock, state->lock);
            if (! wanted() || gate->generation != launch.generation || ! file.moveIntoPlace())
                return {};

            noteFile.replaceWithText (noteText, false, false, "\r\n");
        }

        file.settle();
        return {};
    });
}

void AutosaveWriter::stop()
{
    const std::lock_guard<std::mutex> hold (state->lock);
    state->stopped = true;
}

} // namespace vesk
