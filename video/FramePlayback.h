#pragma once

#include "base/JobLauncher.h"
#include "video/ToolProcess.h"

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace vesk
{

/** A film's picture as it plays, decoded by ffmpeg in a child process: what the frame
    player shows, without the screen.

    A decoder thread runs ffmpeg from a given frame, reads raw BGRA frames from a pipe and
    queues them with their presentation times; advance(), called about 60 times a second,
    takes each one when the playback's own clock reaches it. The owner keeps that clock on
    the session by seeking about 30 times a second while the transport plays.

    Frames are counted from the picture's first one, which may come after the film's start
    (sound that starts before the picture): the picture for video time t is frame
    floor((t - pictureStart) x fps), held to the picture's last frame, and each frame
    carries its own time (pictureStart + frame number / fps) as `shownPts`.

    A loop (setLoop) is followed as the transport follows its own: the clock that plays up
    to the loop's end goes on from its start, and the decode, reaching the end, goes on
    from the start ahead of the clock, so that the picture after each jump back is there
    in time. The clock and the queue then count time on through the jumps ("counted
    time": the video time until the first jump, then one loop's length more each time).

    Message thread only, except where a method says otherwise. */
class FramePlayback
{
public:
    FramePlayback();
    virtual ~FramePlayback();

    /** Probes the URL's local file on a job and calls back on the message thread with the
        URL and an ok result, or a failure carrying the probe's error. A player deleted
        meanwhile never calls back (its destructor ends the probe's ffprobe and waits for the
        job), nor does a load overtaken by a newer load or by close(). Whatever was loaded is
        closed at once. */
    void loadAsync (const juce::URL& url, std::function<void (const juce::URL&, juce::Result)> callback);

    /** Stops everything and forgets the file. */
    void close();

    void play();
    void pause();

    /** Moves to a video time in seconds: while playing, small moves only re-anchor the
        clock; while paused, a new frame number decodes one still. */
    void seek (double seconds);

    /** The clock's video time in seconds. */
    double getPosition() const;

    /** The span the transport loops over, in video seconds, for the clock to follow while
        it plays up to the span's end; a span shorter than minLoopSeconds is none (each jump
        back is then a seek from outside). A new span while playing goes on from the picture's
        time with a new decode. */
    void setLoop (double start, double end);

    /** The shortest loop the decode follows: a shorter one would start ffmpeg again faster
        than it brings frames. */
    static constexpr double minLoopSeconds = 0.5;

    /** Takes the queued frame that is due and restarts a decode that lags; true when the
        picture changed. About 60 times a second once loaded. */
    bool advance();

    /** The frame on screen: invalid before the first one and after close(). */
    const juce::Image& picture() const noexcept { return currentFrame; }

    /** The size of the decoded frames for a film of that size: at most 1280 wide, aspect
        kept, both sides even and at least 2. */
    static juce::Point<int> outputSize (int width, int height);

    /** The decoded size for a film of that size shown inside an area of that size: the
        film fitted inside the area when that is smaller than outputSize, else outputSize;
        aspect kept, both sides even and at least 2. An empty area gives outputSize. */
    static juce::Point<int> outputSize (int width, int height, int shownWidth, int shownHeight);

    /** The size the picture is shown at: frames are decoded to fit it, so that they are drawn
        unscaled. A new size takes effect once it has held for a quarter of a second (a
        window being dragged larger restarts no decode on the way); the decode in progress
        starts again at that size. */
    void setShownSize (int width, int height);

    /** The frame shown at a video time: floor(seconds x fps), with a margin for times
        written as rounded decimals. Never below 0. */
    static juce::int64 frameAt (double seconds, double fps);

    /** Presentation time of the frame on screen (its frame number / fps). */
    double shownPts = 0.0;

    /** Frames taken from the queue for display while playing, over the player's life. */
    int framesShown = 0;

    /** Continuous decodes restarted from a new time while playing (a seek outside the
        clock's window, or a picture that lagged), over the player's life. */
    int repositions = 0;

    /** Decoded frames never shown because the clock had passed them, over the player's life.
        Counted by the decoder thread and the message thread; read on any thread. */
    std::atomic<int> framesDropped { 0 };

    /** The largest age (clock minus presentation time, seconds) of a frame when it was
        taken for display while playing, over the player's life. */
    double oldestShown = 0.0;

    /** How many frame periods old a frame may be and still be shown while playing: an
        older one is dropped, and the picture on screen stays until a newer one comes. */
    static constexpr double staleFrames = 2.0;

    //==============================================================================
    /** A decoded frame and its times. */
    struct Frame
    {
        juce::Image image;          // ARGB, the output size
        double pts = 0.0;           // video time, seconds
        double decodeTime = 0.0;    // wall clock when it was queued, seconds
        double due = 0.0;           // the counted time at which it is shown while playing
    };

    /** Where a continuous decode goes on at a loop's end: the loop in video seconds (none
        when it is empty) and how many jumps back of the clock come before its frames. */
    struct LoopPass
    {
        double in = 0.0, out = 0.0;
        int pass = 0;

        bool loops() const noexcept { return out > in; }
        /** The counted time of a frame of this pass: after a jump, a frame that began
            before the loop's start is due at the jump. */
        double dueOf (double pts) const noexcept { return pass > 0 ? juce::jmax (pts, in) + pass * (out - in) : pts; }
    };

    /** The decoder's child process: ffmpeg writing frames to a large pipe that is read
        whole frame by whole frame. */
    class PipeProcess
    {
    public:
        /** Starts argv[0] (a path or a name found on the PATH) with standard output to the
            pipe, standard input and error to /dev/null. */
        bool start (const juce::StringArray& argv);

        /** Reads numBytes, fewer when the output ends first. Returns the bytes read. */
        size_t readFully (void* buffer, size_t numBytes);

        /** Kills the process; a readFully() waiting on another thread returns. */
        void terminate();

        /** Kills the process, waits at most 2000 ms for it to be reaped, closes the pipe. */
        void close();

        ~PipeProcess();

        /** Starts an ffmpeg ahead of need on a command that reads its input list from a
            FIFO (see waitingCommand): it loads and then waits on that FIFO, made here,
            until tell() names the film and the point to start from. False when the FIFO
            cannot be made or the process cannot start. */
        bool startWaiting (const juce::StringArray& argvBeforeInput, const juce::StringArray& argvAfterInput);

        enum class Told { told, gone, notNow };

        /** Writes the input list to a process started waiting, once it has opened its FIFO:
            told; gone when it ended before that; notNow when keepWaiting() said no first
            (the process still waits and may be told later). Decoder thread. */
        Told tell (const juce::String& inputList, const std::function<bool()>& keepWaiting);

        /** True for a process started waiting and not told yet that still runs. */
        bool isWaiting();

    private:
        void removeFifo();

        std::unique_ptr<video::ToolProcess> process;
        juce::File fifo;   // set while a process started waiting has not been told
    };

    /** The ffmpeg command line that decodes from frame `first` of a film's picture at `fps`
        (whose frame 0 comes `pictureStart` seconds after the film's start) into width x
        height BGRA frames on standard output: one frame, or all to the end; with
        `hardware`, ffmpeg may decode on a graphics device ("-hwaccel auto"). */
    static juce::StringArray decodeCommand (const juce::String& ffmpeg, const juce::File& film, int width, int height,
                                            double fps, juce::int64 first, bool continuous, bool hardware = false,
                                            double pictureStart = 0.0);

    /** The ffmpeg command that waits, loaded, for an input list on `fifo` (inputList) and
        then decodes as decodeCommand does: the arguments before and after the FIFO's name. */
    static std::pair<juce::StringArray, juce::StringArray> waitingCommand (const juce::String& ffmpeg, int width, int height,
                                                                           bool continuous, bool hardware);

    /** The input list that sends a waiting ffmpeg to frame `first` of a film whose picture's
        frame 0 has the time stamp `pictureStamp` (seconds); empty for a film whose name
        cannot be written in one. */
    static juce::String inputList (const juce::File& film, double pictureStamp, double fps, juce::int64 first);

    /** The ffmpeg to run, looked up at every call: "ffmpeg" beside the program, in its
        "ffmpeg" and "bin" folders, then in /opt/homebrew/bin, /usr/local/bin, /usr/bin;
        else the bare name for the PATH. */
    static juce::String locateFfmpeg();

    /** The ffmpeg that later loads decode with; empty (the default) looks it up at every
        decode (locateFfmpeg). */
    void setFfmpeg (const juce::String& path) { ffmpegPath = path; }

    /** An image of one raw BGRA frame (rows of width x 4 bytes). Any thread. */
    static juce::Image imageFromBgra (const void* bytes, int width, int height);

    //==============================================================================
    /** The thread "ZEV video": runs one decode at a time, as the last request says. */
    class Decoder : public juce::Thread
    {
    public:
        /** filmStart: the film's first time stamp; pictureStart: the time from there to the
            picture's frame 0. Requests name the time of the frame to start from. */
        Decoder (FramePlayback& player, const juce::File& file, int width, int height, double fps,
                 const juce::String& ffmpeg, double filmStart = 0.0, double pictureStart = 0.0);

        /** Stops the thread, ending its decode and its ffmpeg, and waits until it has ended. */
        ~Decoder() override;

        /** Replaces the request and stops the running ffmpeg. Generation 0 only stops. A
            continuous decode with a loop goes on from the loop's start at its end (or at
            the film's end), a pass later. Any thread; never called with the player's queue
            lock held. */
        void request (bool continuous, double startTime, int generation, LoopPass loop);

        void run() override;

        /** False once a decode with hardware decoding gave no first frame: every later
            decode of this decoder runs in software. Any thread. */
        bool hardwareAllowed() const noexcept { return hardware.load(); }

        /** Decodes in software from now on (a decoder replacing one that gave up the hardware). */
        void disableHardware() noexcept { hardware = false; }

    private:
        enum class Outcome { notStarted, noFrame, decoded, loopEnd };

        void decode (bool continuous, double startTime, int generation, LoopPass loop);
        Outcome runDecode (bool continuous, double startTime, int generation, bool withHardware, const LoopPass& loop);
        bool stillValid (int generation);

        /** An ffmpeg of each kind (a still, frames to the end) is started ahead of need and
            waits, loaded, for the next request of its kind: a locate or a restart pays no
            start of ffmpeg. Decoder thread only. */
        struct Waiting
        {
            std::unique_ptr<PipeProcess> process;
            bool hardware = false;
        };
        Waiting waiting[2];   // [continuous]
        void prepareWaiting (bool continuous);

        /** The process for a decode: told, the waiting one sent to frame `first`;
            requestChanged while it was still starting (it waits on); none when ffmpeg must
            be started the ordinary way (no FIFO can be made, a name no input list can hold,
            or it and a fresh one ended before they could be told). */
        enum class Taken { told, requestChanged, none };
        Taken takeWaiting (bool continuous, bool withHardware, juce::int64 first, int generation,
                           std::unique_ptr<PipeProcess>& process);

        /** An image of the output size for the next frame, in the pipe's own layout. */
        juce::Image spareImage();
        std::vector<juce::Image> spare;   // decoder thread only

        /** Queues a frame unless generation is outdated; false when the decode must end. */
        bool deliver (bool continuous, Frame frame, int generation);

        FramePlayback& player;
        const juce::File file;
        const int width, height;
        const double fps;
        const juce::String ffmpeg;
        const double filmStart, pictureStart;

        juce::CriticalSection lock;
        juce::WaitableEvent wake;
        bool continuousRequest = false;
        bool pending = false;
        double startRequest = -1.0;
        LoopPass loopRequest;
        int generationRequest = 0;
        PipeProcess* running = nullptr;
        std::atomic<bool> hardware { true };

        JUCE_DECLARE_NON_COPYABLE (Decoder)
    };

protected:
    /** A film was loaded: advance() is due from now on. */
    virtual void playbackOpened() {}

    /** close() ran: nothing is shown and advance() is due no more. */
    virtual void playbackClosed() {}

private:
    /** Empties the queue, raises the generation and asks the decoder for frames from the
        frame at startTime (held to the last frame): a counted time for a continuous
        decode, a video time for a still. */
    void requestDecode (bool continuous, double startTime);

    /** Empties the queue and raises the generation; returns the new generation. */
    int dropQueued();

    /** What the decoder does with a frame it has just read, due at that counted time.
        Decoder thread. */
    enum class Use { show, skip, stop };
    Use useOfFrame (double pts, double due, int frameGeneration, bool continuous, bool read);

    /** Copies the clock for the decoder thread, which judges from it which frames come
        too late to be shown. */
    void publishClock();

    /** Whether a decode `lag` seconds behind the clock that decodes `rate` seconds of film a
        second reaches the clock sooner than a restart brings its first frame. */
    bool catchesUp (double lag, double rate) const;

    void forgetPicture();

    /** The frame of the picture shown at a video time, held to the last frame. */
    juce::int64 frameOfTime (double seconds) const;

    /** A frame's own video time. */
    double timeOfFrame (juce::int64 frame) const;

    /** The playing clock in counted time. */
    double countedClock() const;
    /** The video time of a counted time of the playing clock. */
    double videoTime (double counted) const;
    /** The loop and pass a continuous decode from that counted time decodes in. */
    LoopPass loopPassAt (double counted) const;
    /** Anchors the playing clock at a video time now; it follows the loop when it starts
        before the loop's end. */
    void anchorClock (double videoSeconds);

    /** Keeps a copy of a frame of the output size that was shown paused (a still, or the
        picture playing stopped on): a locate back to it shows it again without a decode.
        The least recently shown goes first. */
    void keepStill (juce::int64 frame, const juce::Image& image);

    /** Shows the kept picture of that frame through the queue, ending the still decode in
        flight; false when none is kept. */
    bool showKeptStill (juce::int64 frame);
    static double now();

    /** A shown size that has held long enough takes effect: a new decoder of that size
        takes the request of the old one. */
    void applyShownSize();

    juce::String filePath;
    juce::String ffmpegPath;
    int outputWidth = 0, outputHeight = 0;
    int filmWidth = 0, filmHeight = 0;  // as displayed
    juce::Point<int> shownSize, wantedShownSize;
    double shownSizeSince = 0.0;
    double frameRate = 25.0;
    double duration = 0.0;
    double filmStart = 0.0;             // the film's first time stamp, where ffmpeg's -ss counts from
    double pictureStart = 0.0;          // from there to the picture's first frame
    juce::int64 lastFrame = 0;          // counted from the picture stream
    bool playing = false;
    double basePosition = 0.0;          // counted time at anchorTime while playing, else the video time
    double anchorTime = 0.0;
    double loopIn = 0.0, loopOut = 0.0; // empty: no loop
    bool clockLoops = false;            // the playing clock jumps back at loopOut
    juce::int64 lastStillFrame = -1;    // frame of the last still asked for while paused
    double playRequestStart = -1.0;
    double decodeLatency = 0.4;
    double requestTime = 0.0;
    bool awaitingFirstFrame = false;
    juce::Image currentFrame;
    double shownDecodeTime = 0.0;

    // Pictures shown paused, newest last: a return to a cue's start or to where playing
    // began costs no decode. Cleared with the output size.
    struct KeptStill
    {
        juce::int64 frame = -1;
        juce::Image image;
    };
    std::vector<KeptStill> keptStills;
    static constexpr size_t maxKeptStills = 12;

    juce::CriticalSection queueLock;
    std::deque<Frame> queue;
    bool clockRunning = false;          // the clock as the decoder sees it, under the lock
    bool clockCounts = false;           // counting on through the loop: not held at the film's end
    double clockBase = 0.0, clockAnchor = 0.0;
    double newestDecoded = -1.0;        // counted time of the newest frame of this generation read from ffmpeg
    double newestDecodedPts = -1.0;     // and its video time
    double firstDecodedAt = 0.0;        // wall clock when this generation's first frame was read
    std::unique_ptr<Decoder> decoder;
    int generation = 0;
    bool loaded = false;
    double lagStart = 0.0;
    double lagStartNewest = 0.0;        // the newest decoded frame's time when the lag began
    double lastResync = 0.0;

    int loadCount = 0;                  // completions of older loads are dropped
    JobLauncher jobs { [] { return JobStamp {}; } };   // last: it goes first, ending the probe

    JUCE_DECLARE_WEAK_REFERENCEABLE (FramePlayback)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FramePlayback)
};

} // namespace vesk
