/*
 * Finds an external encoder, runs it as a child process on a temporary output and moves the result
 * over the target once the process has ended well. One function builds the command, the other runs
 * it and polls in two phases, first reading the output, then waiting for the exit. Cancellation is
 * asked for before the start and during both phases.
 */
#include "export/Mp3Encoder.h"

#include "export/ExportWriter.h"

#include "video/ToolProcess.h"
#include "video/VideoTools.h"

namespace vesk
{

namespace
{
constexpr int pollMs = 50;
} // namespace

juce::StringArray mp3EncoderCommand (const juce::File& wav, const juce::File& mp3, int kbps,
                                     const juce::File& programFolder)
{
    const auto folder = programFolder == juce::File()
                            ? juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory()
                            : programFolder;

    // A lame beside the program wins over any ffmpeg. At 192 kbps lame is given "192", while
    // ffmpeg needs the suffix, "192k".
    const auto lame = video::resolveExecutable (folder.getChildFile ("lame").getFullPathName());
    if (lame.isNotEmpty())
        return { lame, "--quiet", "--noreplaygain", "-q", "2", "-b", juce::String (kbps),
                 wav.getFullPathName(), mp3.getFullPathName() };

    for (auto candidate : { folder.getChildFile ("ffmpeg").getFullPathName(),
                            folder.getChildFile ("ffmpeg").getChildFile ("ffmpeg").getFullPathName(),
                            juce::String ("ffmpeg") })
    {
        const auto ffmpeg = video::resolveExecutable (candidate);
        if (ffmpeg.isNotEmpty())
            return { ffmpeg, "-v", "error", "-y", "-i", wav.getFullPathName(),
                     "-c:a", "libmp3lame", "-b:a", juce::String (kbps) + "k", mp3.getFullPathName() };
    }
    return {};
}

bool encodeMp3 (const juce::File& wav, const juce::File& mp3, int kbps, juce::String& error,
                const std::function<bool()>& keepGoing, const juce::File& programFolder)
{
    // True only when the callback exists and answers false. It sets the error itself, so the
    // caller just cleans up and returns.
    const auto cancelled = [&keepGoing, &error]
    {
        if (! keepGoing || keepGoing())
            return false;
        error = TRANS ("Esportazione annullata.");
        return true;
    };
    if (cancelled())
        return false;

    if (mp3.isDirectory())
    {
        error = folderAtTarget (mp3);
        return false;
    }
    if (! mp3.getParentDirectory().createDirectory())
    {
        error = TRANS ("Impossibile creare ") + mp3.getFullPathName();
        return false;
    }

    // The encoder writes a sibling of the MP3 (same extension, which ffmpeg reads the
    // format from); it replaces the MP3 only once it is whole.
    juce::TemporaryFile temporary (mp3);
    // The encoder is given the temporary path, so a half-written result never stands at mp3.
    const auto command = mp3EncoderCommand (wav, temporary.getFile(), kbps, programFolder);

    video::ToolProcess process;
    if (command.isEmpty() || ! process.start (command, true, true))
    {
        error = TRANS ("Non trovo l'encoder MP3 (lame o ffmpeg).");
        return false;
    }

    // The output is drained while the encoder runs, so a chatty one never blocks on a
    // full pipe; an encoder that has ended is not waited for beyond its last output.
    juce::String output;
    while (! process.readAll (output, pollMs))
    {
        if (cancelled())
        {
            // The encoder is ended before the return, because leaving this function deletes the
            // temporary file it writes to.
            process.kill();
            return false;
        }
        if (! process.isRunning())
        {
            // Picks up what the encoder wrote between the last read and its exit, which the error
            // text below may quote.
            process.readAll (output, pollMs);
            break;
        }
    }

    // The output can close before the process has exited, and the exit code is read only after
    // this wait.
    while (! process.waitForExit (pollMs))
    {
        if (cancelled())
        {
            process.kill();
            return false;
        }
    }

    const auto encoded = temporary.getFile();
    // An exit code of 0 is not enough: the file must also exist and hold data.
    if (process.getExitCode() != 0 || ! encoded.existsAsFile() || encoded.getSize() == 0)
    {
        error = TRANS ("Codifica MP3 non riuscita: ") + output.trim().substring (0, 300);
        return false;
    }
    // Encoding takes time, so a folder may have appeared at the path since the first check.
    if (mp3.isDirectory())
    {
        error = folderAtTarget (mp3);
        return false;
    }
    if (! temporary.overwriteTargetFileWithTemporary())
    {
        error = TRANS ("Impossibile scrivere ") + mp3.getFullPathName();
        return false;
    }
    return true;
}

} // namespace vesk
