// Recording of armed tracks: the message-thread start and stop, and the audio thread's
// hand-off of each sub-block's input to the writer FIFOs.

#include "engine/AudioEngine.h"
#include "base/ChildFile.h"
#include "engine/InputChoice.h"
#include "engine/RecordingFileWriter.h"

#include <cmath>

namespace vesk
{

namespace
{
// Peaks above full scale are clipped before the cast, which could not hold them: 1.2 becomes
// 32767. The range is symmetric, so -1 becomes -32767.
juce::int16 scalePeak (float v) noexcept
{
    return (juce::int16) (int) juce::jlimit (-32767.0f, 32767.0f, v * 32767.0f);
}

// A performer hears the playback late by the output latency and the input arrives late by the
// input latency, so a take is behind by the sum of the two. Without an open device it is zero.
juce::int64 deviceLatency (juce::AudioDeviceManager& manager)
{
    if (auto* device = manager.getCurrentAudioDevice())
        return (juce::int64) device->getInputLatencyInSamples() + device->getOutputLatencyInSamples();
    return 0;
}

// A free name beside the one asked for when that one is taken: an earlier take is never
// replaced by a new one.
juce::File freeTakeFile (const juce::File& wanted)
{
    return wanted.exists() ? nonexistentChildFile (wanted.getParentDirectory(), wanted.getFileNameWithoutExtension(),
                                                   wanted.getFileExtension(), false)
                           : wanted;
}
} // namespace

//==============================================================================
AudioEngine::LivePeaks::LivePeaks (int track, double rate)
    : trackId (track)
{
    // Room for three hours, which is 518400000 samples at 48000 Hz, is taken here on the message
    // thread because push runs on the audio thread and must not allocate.
    const auto buckets = (size_t) (rate * 3.0 * 3600.0 / bucketSize) + 1;
    mins.assign (buckets, 0);
    maxs.assign (buckets, 0);
}

// Folds both channels into one minimum and maximum per bucket. A bucket may be filled over several
// calls, as bucketFill and the two extremes keep their values in between.
void AudioEngine::LivePeaks::push (const float* left, const float* right, int num) noexcept
{
    int stored = count.load (std::memory_order_relaxed);
    for (int i = 0; i < num; ++i)
    {
        const float lo = juce::jmin (left[i], right[i]);
        const float hi = juce::jmax (left[i], right[i]);
        if (bucketFill == 0)
        {
            bucketMin = lo;
            bucketMax = hi;
        }
        else
        {
            bucketMin = juce::jmin (bucketMin, lo);
            bucketMax = juce::jmax (bucketMax, hi);
        }

        if (++bucketFill == bucketSize)
        {
            // Once the arrays are full no more peaks are stored, but the recording itself does not
            // depend on them and goes on.
            if ((size_t) stored < mins.size())
            {
                mins[(size_t) stored] = scalePeak (bucketMin);
                maxs[(size_t) stored] = scalePeak (bucketMax);
                // The count is raised after both values are written, with release order, so a
                // reader that loads it with acquire sees complete buckets below it.
                count.store (++stored, std::memory_order_release);
            }
            bucketFill = 0;
        }
    }
}

//==============================================================================
juce::int64 AudioEngine::recordLatencySamples()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // outputLatency moves only while the transport plays, so before the first played block,
    // or after a change made while stopped, it is out of date; the snapshot's own latency
    // is what the recording will meet. Same terms as the render's.
    juce::int64 render = latency.load();
    if (newest.graph != nullptr)
        render = (listening.delayCompensation() ? newest.graph->latencySamples() : 0)
                 + newest.graph->masterLatency (deviceRate.load(), false);
    return deviceLatency (deviceManager) + render;
}

// Returns an empty string on success. Everything slow, such as creating files and taking memory,
// happens before the streams are handed over, and the recording flag is raised last, so the audio
// thread never meets a half-built stream.
juce::String AudioEngine::startRecording (const std::vector<RecordTarget>& targets)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (recording.isRecording())
        return TRANS ("Registrazione gia' in corso.");
    if (targets.empty())
        return TRANS ("Nessuna traccia armata.");
    const int inputs = inputCount.load();
    if (inputs <= 0)
        return TRANS ("Nessun ingresso audio attivo: controlla Impostazioni audio e il permesso del microfono.");

    if (! writerThread.isThreadRunning())
        writerThread.startThread();

    // Read once, so that all takes of this recording carry the same latency and stay aligned with
    // each other.
    const auto takeLatency = recordLatencySamples();
    const double rate = deviceRate.load();

    std::vector<std::unique_ptr<RecordStream>> made;
    // On a failure the files opened so far are closed and removed (they were all new).
    const auto failWith = [&made] (const juce::String& message)
    {
        // The paths are copied first because clearing the streams destroys them. Clearing also
        // closes the files, which some systems require before a delete.
        std::vector<juce::File> files;
        for (auto& stream : made)
            files.push_back (stream->file);
        made.clear();
        for (auto& file : files)
            file.deleteFile();
        return message;
    };

    for (auto& target : targets)
    {
        auto stream = std::make_unique<RecordStream>();
        stream->trackId = target.trackId;
        stream->file = freeTakeFile (target.file);
        stream->latency = takeLatency;
        // Takes are mono: of a stereo choice only the left channel is recorded.
        stream->leftChannel = resolveInputChoice (target.inputChoice, defaultChoice.load(), inputs).first;
        stream->rightChannel = -1;

        stream->file.getParentDirectory().createDirectory();
        auto out = std::make_unique<juce::FileOutputStream> (stream->file, 32768);
        if (! out->openedOk())
            return failWith (TRANS ("Impossibile creare ") + stream->file.getFullPathName());

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> wavWriter (
            wav.createWriterFor (out.get(), rate, 1, recording.bits(), {}, 0));
        if (wavWriter == nullptr)
        {
            // On failure the stream is still owned here, so it is closed before its file is
            // deleted.
            out.reset();
            stream->file.deleteFile();
            return failWith (TRANS ("Impossibile creare il file WAV di registrazione."));
        }
        out.release(); // owned by the writer now

        // The header is rewritten every second, so that a crash leaves a readable file.
        stream->fileWriter = new RecordingFileWriter (std::move (wavWriter));
        // The threaded writer owns the file writer. The raw pointer kept in the stream serves to
        // read the drained count and is valid only as long as the threaded writer lives.
        stream->writer = std::make_unique<juce::AudioFormatWriter::ThreadedWriter> (
            stream->fileWriter, writerThread, recordFifoSamples);
        stream->writer->setFlushInterval (juce::jmax (1, (int) rate));
        stream->peaks = std::make_shared<LivePeaks> (target.trackId, rate);
        made.push_back (std::move (stream));
    }

    livePeaks.clear();
    for (auto& stream : made)
        livePeaks.push_back (stream->peaks);
    recording.dropped = 0;
    recording.lockedOut = 0;
    recording.highWater = 0;
    // Minus one means that nothing has been recorded yet. writeToStreams replaces it with the
    // first position it meets.
    recording.firstRecorded = -1;

    {
        const juce::SpinLock::ScopedLockType lock (streamLock);
        // Only pointers are exchanged under the lock, so the audio thread is kept out for a very
        // short time. The generation changes under the same lock, which lets recordSubBlock tell
        // the new streams from the earlier ones.
        streams.swap (made);
        ++streamGeneration;
    }
    recording.recording = true;
    return {};
}

// Lowers the flag, takes the streams away under the lock, closes them and returns the takes that
// hold audio. A callback already past the flag test either finishes its write before the swap or
// finds no streams after it.
std::vector<RecordedTake> AudioEngine::stopRecording()
{
    JUCE_ASSERT_MESSAGE_THREAD

    recording.recording = false;

    std::vector<std::unique_ptr<RecordStream>> finished;
    {
        const juce::SpinLock::ScopedLockType lock (streamLock);
        finished.swap (streams);
        livePeaks.clear();
    }

    // What the takes need is copied now, because closing the files below destroys the streams.
    std::vector<RecordedTake> takes;
    for (auto& stream : finished)
    {
        RecordedTake take;
        take.trackId = stream->trackId;
        take.file = stream->file;
        // A stream that never received a sample still has a negative first position, which becomes
        // zero.
        take.firstSample = juce::jmax (stream->firstSample, (juce::int64) 0);
        take.latency = stream->latency;
        take.samplesWritten = stream->samplesWritten.load();
        takes.push_back (take);
    }

    // Each threaded writer drains its FIFO and closes its file as it goes.
    finished.clear();
    recording.firstRecorded = -1;

    std::vector<RecordedTake> kept;
    for (auto& take : takes)
    {
        // An empty take, for instance when the punch range was never reached, leaves no file
        // behind. The delete has to wait until the writer has closed the file.
        if (take.samplesWritten <= 0)
            take.file.deleteFile();
        else
            kept.push_back (take);
    }
    return kept;
}

//==============================================================================
void AudioEngine::recordSubBlock (juce::int64 position, int n, const float* const* inputs, int numInputs,
                                  int offset) noexcept
{
    if (! recording.isRecording() || numInputs <= 0)
        return;

    // The audio thread must not wait for the message thread, so it only tries the lock.
    if (! streamLock.tryEnter())
    {
        // The sub-block is kept as a place to fill with silence once the lock is free.
        if (numMissedSpans > 0)
        {
            auto& last = missedSpans[(size_t) (numMissedSpans - 1)];
            // Adjoining spans are joined: 64 samples at 1000 followed by 64 at 1064 become 128 at
            // 1000. The limit keeps a joined span no longer than a sub-block can be, as the
            // silence is written from one buffer in a single call.
            if (last.position + last.length == position && last.length + n <= RenderState::maxPiece)
            {
                last.length += n;
                ++recording.lockedOut;
                ++recording.dropped;
                return;
            }
        }
        if (numMissedSpans < (int) missedSpans.size())
            missedSpans[(size_t) numMissedSpans++] = { position, n };
        ++recording.lockedOut;
        ++recording.dropped;
        return;
    }

    // Sub-blocks missed before another start belong to no stream of this recording.
    if (seenGeneration != streamGeneration)
    {
        seenGeneration = streamGeneration;
        numMissedSpans = 0;
    }
    // The missed spans go first, so that the samples in each file stay in time order. The null
    // input asks for silence.
    for (int i = 0; i < numMissedSpans; ++i)
        writeToStreams (missedSpans[(size_t) i].position, missedSpans[(size_t) i].length, nullptr, numInputs, 0);
    numMissedSpans = 0;

    writeToStreams (position, n, inputs, numInputs, offset);
    streamLock.exit();
}

// Writes the part of one sub-block that lies inside the punch range to each stream. Call it with
// the stream lock held, since it walks the streams and changes their state.
void AudioEngine::writeToStreams (juce::int64 position, int n, const float* const* inputs, int numInputs,
                                  int offset) noexcept
{
    const auto in = recording.punchIn();
    const auto out = recording.punchOut();
    int from = 0, to = n;
    if (in >= 0)
    {
        // Both ends are limited to the sub-block. For a punch from 1000 to 1500, a block of 128 at
        // 960 gives 40 to 128, and one at 1472 gives 0 to 28. A negative punch-in means no punch,
        // and the whole block is written.
        from = (int) juce::jlimit ((juce::int64) 0, (juce::int64) n, in - position);
        to = (int) juce::jlimit ((juce::int64) 0, (juce::int64) n, out - position);
    }
    if (from >= to)
        return;

    for (auto& holder : streams)
    {
        auto& stream = *holder;
        const float* source = nullptr;
        if (inputs == nullptr)
        {
            source = silence.data();
        }
        else
        {
            if (! juce::isPositiveAndBelow (stream.leftChannel, numInputs) || inputs[stream.leftChannel] == nullptr)
                continue;
            source = inputs[stream.leftChannel] + offset;
        }
        source += from;
        const int count = to - from;

        if (stream.firstSample < 0)
        {
            // The start includes the punch offset, so it is the place of the first sample in the
            // file and not of the sub-block.
            stream.firstSample = position + from;
            stream.peaks->firstSample = stream.firstSample;
            juce::int64 unset = -1;
            // The exchange succeeds only while the value is still -1, so the first stream to start
            // sets it and the later ones leave it alone.
            recording.firstRecorded.compare_exchange_strong (unset, stream.firstSample);
        }

        const float* channels[1] = { source };
        if (stream.writer->write (channels, count))
        {
            const auto accepted = stream.samplesWritten.fetch_add (count) + count;
            // Samples accepted so far minus samples drained to the file gives what is waiting in
            // the FIFO. The largest value shows how close the disk came to falling behind.
            const auto waiting = (int) (accepted - stream.fileWriter->drained.load());
            if (waiting > recording.highWater.load (std::memory_order_relaxed))
                recording.highWater.store (waiting, std::memory_order_relaxed);
        }
        else
        {
            ++recording.dropped;
        }

        // The take is mono, so the same samples serve as left and right.
        stream.peaks->push (source, source, count);
    }
}

} // namespace vesk
