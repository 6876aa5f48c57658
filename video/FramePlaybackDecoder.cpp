// The frame player's decoder thread and its ffmpeg child process.

#include "video/FramePlayback.h"

#include "video/VideoTools.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <limits>

namespace vesk
{

namespace
{
constexpr int pipeBytes = 16 * 1024 * 1024;
constexpr size_t maxQueued = 10;
}

//==============================================================================
bool FramePlayback::PipeProcess::start (const juce::StringArray& argv)
{
    if (argv.isEmpty() || process != nullptr)
        return false;

    const auto exe = video::resolveExecutable (argv[0]);
    if (exe.isEmpty())
        return false;

    auto command = argv;
    command.set (0, exe);

    // Its own session: a busy program or terminal beside it cannot take the picture's share
    // of the machine by running many threads.
    process = std::make_unique<video::ToolProcess>();
    process->setOwnSession (true);
    if (! process->start (command, true, false, pipeBytes))
    {
        process.reset();
        return false;
    }
    return true;
}

size_t FramePlayback::PipeProcess::readFully (void* buffer, size_t numBytes)
{
    return process != nullptr ? process->readFully (buffer, numBytes) : 0;
}

void FramePlayback::PipeProcess::terminate()
{
    if (process != nullptr)
        process->terminate();
}

void FramePlayback::PipeProcess::close()
{
    removeFifo();
    if (process == nullptr)
        return;

    process->terminate();
    process->waitForExit (2000);
    process.reset();
}

FramePlayback::PipeProcess::~PipeProcess()
{
    removeFifo();   // the process itself is ended and reaped with its ToolProcess
}

void FramePlayback::PipeProcess::removeFifo()
{
    if (fifo != juce::File())
        ::unlink (fifo.getFullPathName().toRawUTF8());
    fifo = juce::File();
}

bool FramePlayback::PipeProcess::startWaiting (const juce::StringArray& argvBeforeInput,
                                               const juce::StringArray& argvAfterInput)
{
    if (process != nullptr || argvBeforeInput.isEmpty())
        return false;

    static std::atomic<int> made { 0 };
    const auto name = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("quillory-frames-" + juce::String ((int) ::getpid()) + "-"
                                         + juce::String (++made) + ".fifo");
    if (::mkfifo (name.getFullPathName().toRawUTF8(), 0600) != 0)
        return false;
    fifo = name;

    auto command = argvBeforeInput;
    command.add (name.getFullPathName());
    command.addArray (argvAfterInput);
    if (! start (command))
    {
        removeFifo();
        return false;
    }
    return true;
}

bool FramePlayback::PipeProcess::isWaiting()
{
    return process != nullptr && fifo != juce::File() && process->isRunning();
}

namespace
{
// A reader that has gone gives EPIPE, not a signal that ends the program.
bool writeWithoutSigpipe (int fd, const std::string& bytes)
{
    sigset_t pipeSignal, old;
    sigemptyset (&pipeSignal);
    sigaddset (&pipeSignal, SIGPIPE);
    pthread_sigmask (SIG_BLOCK, &pipeSignal, &old);

    size_t done = 0;
    bool broken = false;
    while (done < bytes.size())
    {
        const auto n = ::write (fd, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += (size_t) n;
        else if (n < 0 && errno == EINTR)
            continue;
        else
        {
            broken = n < 0 && errno == EPIPE;
            break;
        }
    }

    if (broken)
    {
        const timespec none {};
        sigtimedwait (&pipeSignal, nullptr, &none);   // the pending one, for this thread
    }
    pthread_sigmask (SIG_SETMASK, &old, nullptr);
    return done == bytes.size();
}
} // namespace

FramePlayback::PipeProcess::Told FramePlayback::PipeProcess::tell (const juce::String& inputList,
                                                                   const std::function<bool()>& keepWaiting)
{
    if (process == nullptr || fifo == juce::File())
        return Told::gone;

    const auto path = fifo.getFullPathName();
    for (;;)
    {
        // Opening the writing end without waiting succeeds once ffmpeg has opened the reading end.
        const int fd = ::open (path.toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
        {
            removeFifo();
            const auto written = writeWithoutSigpipe (fd, inputList.toStdString());
            ::close (fd);   // the end of the list: ffmpeg goes on to the film
            return written ? Told::told : Told::gone;
        }
        if (errno != ENXIO && errno != EINTR)
            return Told::gone;
        if (! process->isRunning())
            return Told::gone;
        if (! keepWaiting())
            return Told::notNow;
        juce::Thread::sleep (2);   // ffmpeg is still loading
    }
}

//==============================================================================
juce::String FramePlayback::locateFfmpeg()
{
    // findTool's folders without "Resources", and no cache.
    auto folders = video::toolFolders();
    const auto exeFolder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    folders.removeFirstMatchingValue (exeFolder.getParentDirectory().getChildFile ("Resources"));
    return video::findToolIn ("ffmpeg", folders);
}

juce::StringArray FramePlayback::decodeCommand (const juce::String& ffmpeg, const juce::File& film, int width,
                                                    int height, double fps, juce::int64 first, bool continuous,
                                                    bool hardware, double pictureStart)
{
    // ffmpeg starts at the first frame at or after the -ss time (counted from the film's
    // start); half a frame before the wanted frame is safe from rounded time stamps on
    // either side.
    const auto seekTime = juce::jmax (0.0, pictureStart + ((double) first - 0.5) / fps);

    juce::StringArray args { ffmpeg, "-nostdin", "-v", "error" };
    if (hardware)
        args.addArray ({ "-hwaccel", "auto" });
    // One still comes sooner from one decoding thread: frame threads cost their start-up
    // and hold frames back, which a busy machine makes worse.
    if (! continuous)
        args.addArray ({ "-threads", "1" });
    args.addArray ({ "-ss", juce::String (seekTime, 6),
                             "-i", film.getFullPathName(),
                             "-an", "-sn",
                             "-vf", "scale=" + juce::String (width) + ":" + juce::String (height) + ":flags=fast_bilinear",
                             "-pix_fmt", "bgra" });
    if (! continuous)
        args.addArray ({ "-frames:v", "1" });
    args.addArray ({ "-f", "rawvideo", "pipe:1" });
    return args;
}

std::pair<juce::StringArray, juce::StringArray> FramePlayback::waitingCommand (const juce::String& ffmpeg, int width,
                                                                                int height, bool continuous, bool hardware)
{
    juce::StringArray before { ffmpeg, "-nostdin", "-v", "error" };
    if (hardware)
        before.addArray ({ "-hwaccel", "auto" });
    if (! continuous)
        before.addArray ({ "-threads", "1" });
    // The input list names the film and its in point. With its time stamps kept, the frames
    // decoded from the key frame before the in point come before 0 and are left out.
    before.addArray ({ "-copyts", "-f", "concat", "-safe", "0", "-i" });

    juce::StringArray after { "-an", "-sn",
                              "-vf", "select=gte(t\\,0),scale=" + juce::String (width) + ":" + juce::String (height)
                                         + ":flags=fast_bilinear",
                              "-pix_fmt", "bgra" };
    if (! continuous)
        after.addArray ({ "-frames:v", "1" });
    after.addArray ({ "-f", "rawvideo", "pipe:1" });
    return { before, after };
}

juce::String FramePlayback::inputList (const juce::File& film, double pictureStamp, double fps, juce::int64 first)
{
    const auto path = film.getFullPathName();
    if (path.containsAnyOf ("\r\n"))
        return {};

    // The in point is in the film's own time stamps; half a frame before the wanted frame,
    // as decodeCommand's -ss.
    const auto seekTime = juce::jmax (0.0, ((double) first - 0.5) / fps);
    return "ffconcat version 1.0\nfile '" + path.replace ("'", "'\\''") + "'\ninpoint "
           + juce::String (pictureStamp + seekTime, 6) + "\n";
}

juce::Image FramePlayback::imageFromBgra (const void* bytes, int width, int height)
{
    // BGRA bytes are the ARGB image's own layout on this platform: rows are copied as they are.
    juce::Image image (juce::Image::ARGB, width, height, false, juce::SoftwareImageType());
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    const auto rowBytes = (size_t) width * 4;
    const auto* source = static_cast<const juce::uint8*> (bytes);

    for (int y = 0; y < height; ++y)
        std::memcpy (pixels.getLinePointer (y), source + (size_t) y * rowBytes, rowBytes);
    return image;
}

//==============================================================================
FramePlayback::Decoder::Decoder (FramePlayback& owner, const juce::File& film, int w, int h, double rate,
                                 const juce::String& ffmpegPath, double start, double picture)
    : juce::Thread ("ZEV video"), player (owner), file (film), width (w), height (h), fps (rate), ffmpeg (ffmpegPath),
      filmStart (start), pictureStart (picture)
{
}

FramePlayback::Decoder::~Decoder()
{
    signalThreadShouldExit();
    {
        const juce::ScopedLock sl (lock);
        continuousRequest = false;
        startRequest = -1.0;
        loopRequest = {};
        generationRequest = 0;
        pending = true;
        if (running != nullptr)
            running->terminate();
    }
    wake.signal();
    stopThread (-1);   // its ffmpeg is ended above, so the thread ends soon
}

void FramePlayback::Decoder::request (bool continuous, double startTime, int generation, LoopPass loop)
{
    {
        const juce::ScopedLock sl (lock);
        continuousRequest = continuous;
        startRequest = startTime;
        loopRequest = loop;
        generationRequest = generation;
        pending = true;
        if (running != nullptr)
            running->terminate();   // its pipe closes, so a waiting read returns
    }
    wake.signal();
}

bool FramePlayback::Decoder::stillValid (int generation)
{
    const juce::ScopedLock sl (lock);
    return ! pending && generationRequest == generation;
}

void FramePlayback::Decoder::run()
{
    prepareWaiting (false);
    prepareWaiting (true);

    while (! threadShouldExit())
    {
        bool have = false, continuous = false;
        double start = 0.0;
        int generation = 0;
        LoopPass loop;
        {
            const juce::ScopedLock sl (lock);
            if (pending)
            {
                have = true;
                pending = false;
                continuous = continuousRequest;
                start = startRequest;
                generation = generationRequest;
                loop = loopRequest;
            }
        }

        if (have && generation != 0)
            decode (continuous, start, generation, loop);
        else
            wake.wait (200);
    }
}

void FramePlayback::Decoder::decode (bool continuous, double startTime, int generation, LoopPass loop)
{
    for (;;)
    {
        // Hardware decoding that gives no first frame is given up for good: the same decode
        // runs again in software, and so does every later one.
        const bool withHardware = hardware.load();
        auto outcome = runDecode (continuous, startTime, generation, withHardware, loop);
        if (outcome == Outcome::noFrame && withHardware && ! threadShouldExit() && stillValid (generation))
        {
            hardware = false;
            outcome = runDecode (continuous, startTime, generation, false, loop);
        }

        // At the loop's end the decode goes on from its start, ahead of the clock's jump.
        if (outcome != Outcome::loopEnd || threadShouldExit() || ! stillValid (generation))
            return;
        startTime = loop.in;
        ++loop.pass;
    }
}

void FramePlayback::Decoder::prepareWaiting (bool continuous)
{
    auto& slot = waiting[continuous ? 1 : 0];
    const bool withHardware = hardware.load();
    if (slot.process != nullptr && slot.hardware == withHardware && slot.process->isWaiting())
        return;
    slot.process.reset();
    if (threadShouldExit())
        return;

    const auto command = waitingCommand (ffmpeg.isNotEmpty() ? ffmpeg : locateFfmpeg(), width, height, continuous,
                                         withHardware);
    auto process = std::make_unique<PipeProcess>();
    if (process->startWaiting (command.first, command.second))
        slot = { std::move (process), withHardware };
}

FramePlayback::Decoder::Taken FramePlayback::Decoder::takeWaiting (bool continuous, bool withHardware, juce::int64 first,
                                                                   int generation, std::unique_ptr<PipeProcess>& process)
{
    const auto list = inputList (file, filmStart + pictureStart, fps, first);
    if (list.isEmpty())
        return Taken::none;

    auto& slot = waiting[continuous ? 1 : 0];
    const auto keepWaiting = [this, generation] { return ! threadShouldExit() && stillValid (generation); };

    // One that ended while it waited (or one for the other way of decoding) is replaced once;
    // when that ends too, ffmpeg is started the ordinary way.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        if (slot.process == nullptr || slot.hardware != withHardware)
        {
            slot.process.reset();
            const auto command = waitingCommand (ffmpeg.isNotEmpty() ? ffmpeg : locateFfmpeg(), width, height,
                                                 continuous, withHardware);
            auto fresh = std::make_unique<PipeProcess>();
            if (! fresh->startWaiting (command.first, command.second))
                return Taken::none;   // no FIFO here: ffmpeg is started the ordinary way
            slot = { std::move (fresh), withHardware };
        }

        switch (slot.process->tell (list, keepWaiting))
        {
            case PipeProcess::Told::told:   process = std::move (slot.process); return Taken::told;
            case PipeProcess::Told::notNow: return Taken::requestChanged;
            case PipeProcess::Told::gone:   slot.process.reset(); break;
        }
    }
    return Taken::none;
}

FramePlayback::Decoder::Outcome FramePlayback::Decoder::runDecode (bool continuous, double startTime, int generation,
                                                                    bool withHardware, const LoopPass& loop)
{
    const auto first = frameAt (startTime - pictureStart, fps);
    // The first frame past a loop: the transport jumps back at the loop's end.
    const bool loops = continuous && loop.loops();
    const auto pastLoop = loops ? (juce::int64) std::ceil ((loop.out - pictureStart) * fps - 1.0e-6)
                                : std::numeric_limits<juce::int64>::max();

    if (! stillValid (generation))
        return Outcome::notStarted;

    std::unique_ptr<PipeProcess> process;
    switch (takeWaiting (continuous, withHardware, first, generation, process))
    {
        case Taken::told:
            // The next locate may come before this still is out: an ffmpeg for it loads
            // meanwhile, in a session of its own beside this one.
            if (! continuous)
                prepareWaiting (false);
            break;
        case Taken::requestChanged: return Outcome::notStarted;
        case Taken::none:
            process = std::make_unique<PipeProcess>();
            if (! process->start (decodeCommand (ffmpeg.isNotEmpty() ? ffmpeg : locateFfmpeg(), file, width, height, fps,
                                                 first, continuous, withHardware, pictureStart)))
                return Outcome::notStarted;   // no ffmpeg: no frame comes, the picture on screen stays
            break;
    }

    bool valid = false;
    {
        const juce::ScopedLock sl (lock);
        valid = ! pending && generationRequest == generation;
        if (valid)
            running = process.get();
    }
    if (! valid)
    {
        process->close();
        return Outcome::notStarted;
    }

    const auto frameBytes = (size_t) width * (size_t) height * 4;
    juce::HeapBlock<juce::uint8> scratch;   // for frames that come too late to be shown
    auto outcome = Outcome::noFrame;
    bool replaced = false;

    // Each frame carries its own time: frame first + i is shown at pictureStart + (first + i)
    // / fps, in the loop's pass. A frame that may be shown is read straight into an image; a
    // late one only into scratch.
    for (juce::int64 i = 0;; ++i)
    {
        if (first + i >= pastLoop)
        {
            outcome = Outcome::loopEnd;
            break;
        }
        const auto pts = pictureStart + (double) (first + i) / fps;
        const auto due = loop.dueOf (pts);
        auto image = player.useOfFrame (pts, due, generation, continuous, false) == Use::show ? spareImage() : juce::Image();
        bool whole = false;
        if (image.isValid())
        {
            const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
            whole = process->readFully (pixels.data, frameBytes) == frameBytes;
        }
        else
        {
            if (scratch == nullptr)
                scratch.malloc (frameBytes);
            whole = process->readFully (scratch.get(), frameBytes) == frameBytes;
        }
        if (! whole)
        {
            // A loop that ends past the film's last frame goes on from its start there.
            if (loops && outcome == Outcome::decoded)
                outcome = Outcome::loopEnd;
            break;
        }

        outcome = Outcome::decoded;
        if (threadShouldExit() || ! stillValid (generation))
            break;

        const auto use = player.useOfFrame (pts, due, generation, continuous, true);
        if (use == Use::stop)
            break;
        if (use == Use::skip || ! image.isValid())
            continue;

        if (! deliver (continuous, Frame { std::move (image), pts, 0.0, due }, generation) || ! continuous)
            break;

        // The ffmpeg for the next restart starts once this decode keeps up with the clock,
        // not while it catches up: its start would slow that down.
        if (! replaced)
        {
            replaced = true;
            prepareWaiting (true);
        }
    }

    {
        const juce::ScopedLock sl (lock);
        running = nullptr;
    }
    process->close();

    if (outcome == Outcome::decoded || outcome == Outcome::loopEnd)
    {
        prepareWaiting (continuous);
        prepareWaiting (! continuous);
    }
    return outcome;
}

juce::Image FramePlayback::Decoder::spareImage()
{
    // An image only this decoder still holds is neither queued nor on screen: its pixels
    // are written again, which spares mapping and clearing new memory for every frame.
    for (auto& image : spare)
        if (image.getReferenceCount() == 1)
            return image;

    juce::Image image (juce::Image::ARGB, width, height, false, juce::SoftwareImageType());
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    if (pixels.lineStride != width * 4 || pixels.pixelStride != 4)
        return {};   // not the pipe's layout: this frame is not shown (never the case here)
    if (spare.size() < maxQueued + 4)
        spare.push_back (image);
    return image;
}

bool FramePlayback::Decoder::deliver (bool continuous, Frame frame, int generation)
{
    for (;;)
    {
        {
            const juce::ScopedLock sl (player.queueLock);
            if (player.generation != generation)
                return false;

            if (! continuous)
                player.queue.clear();

            if (! continuous || player.queue.size() < maxQueued)
            {
                frame.decodeTime = now();
                player.queue.push_back (std::move (frame));
                return true;
            }
        }

        if (threadShouldExit() || ! stillValid (generation))
            return false;
        juce::Thread::sleep (6);
    }
}

} // namespace vesk
