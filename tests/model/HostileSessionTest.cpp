// Damaged and hostile session files opened through ProjectFiles::loadSession: each read ends,
// in bounded memory, with the session's own texts or clamped values, the files on disk
// untouched and a render without a NaN or an infinity.

#include "model/TrackPicture.h"
#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/PeakMemory.h"
#include "support/RenderFixtures.h"
#include "support/SessionFixtures.h"
#include "support/TestFifo.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <zlib.h>

using namespace vesk;

namespace
{
// Unit of the memory limits below. It is a long long, so the products and the differences of peak
// readings compared with them are 64-bit.
constexpr long long megabyte = 1024 * 1024;
// Length of voce.wav, one second at 48 kHz: ten times the 4800 samples that the rendered clips ask
// for.
constexpr juce::int64 sourceSamples = 48000;

// GoogleTest builds a new one for each test, so a session opened by one test never reaches the
// next. A test writes film.qly into the scratch folder, opens it through load or loadFile,
// compares the returned messages, then looks at the project or renders the last session that the
// fixture saw published.
struct HostileSession : ::testing::Test
{
    HostileSession()
    {
        // The members are already set when this body runs, so the folder exists. The tone is the
        // one playable file here: session texts name it by its bare name, which is looked up
        // beside the session file.
        test::writeAudioFile (folder.getChildFile ("voce.wav"), 48000.0, 1, sourceSamples, test::sine (440.0, 48000.0));
    }

    // Writes the text as a session file and opens it; the load must finish (a read that
    // hangs fails here instead of waiting for ever).
    juce::String load (const juce::String& text, int timeoutMs = 60000)
    {
        // EXPECT rather than ASSERT, since GoogleTest's fatal checks work only in functions that
        // return void.
        EXPECT_TRUE (sessionFile.replaceWithText (text));
        return loadFile (timeoutMs);
    }

    // Opens the session file as it is on the disk.
    juce::String loadFile (int timeoutMs = 60000)
    {
        int calls = 0;
        juce::String messages;
        // The load reports through this callback while the message loop runs; nothing can be read
        // from messages before that.
        p.files().loadSession (sessionFile, [&] (juce::String m) { ++calls; messages = m; });
        // Waits for both the callback and an empty job list, so that a test looks at the project
        // only when no background work is still changing it.
        EXPECT_TRUE (test::runMessageLoopUntil ([&] { return calls > 0 && p.getPendingJobs() == 0; }, timeoutMs))
            << "the load did not end";
        return messages;
    }

    // Every sample of the last published session, rendered as the engine renders it
    // (the renderer keeps the graph).
    juce::AudioBuffer<float> renderPublished (int length)
    {
        // Needs at least one published session, since back() on an empty list is undefined; the
        // tests call it after a load that succeeded.
        return test::renderSession (renderer, *fixture.published.back(), 0, length);
    }

    // A member and not a local of renderPublished, so that a test can still inspect renderer.graph
    // after the render.
    test::Renderer renderer;

    // One NaN or infinity in any channel is enough for false. A buffer without samples counts as
    // finite, so the tests that use it also check the magnitude.
    static bool allFinite (const juce::AudioBuffer<float>& b)
    {
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            for (int i = 0; i < b.getNumSamples(); ++i)
                if (! std::isfinite (b.getSample (ch, i)))
                    return false;
        return true;
    }

    // The order of these four matters: members are initialised as declared, p refers into fixture
    // and sessionFile is made from folder.
    test::PublishingProject fixture;
    Project& p = *fixture.project;
    juce::File folder = test::scratchFolder();
    juce::File sessionFile = folder.getChildFile ("film.qly");
};

// A real PNG file whose header declares width x height: the pixel data is that of a 1 x 1
// picture, which no decoder gets to before it has made room for the declared size.
juce::MemoryBlock pngDeclaring (juce::uint32 width, juce::uint32 height)
{
    // The start is a valid picture from the application's own encoder. That gives Base64 text,
    // which is turned back into bytes so that the header can be patched in place.
    juce::MemoryOutputStream bytes;
    juce::Base64::convertFromBase64 (bytes, imageToBase64Png (juce::Image (juce::Image::RGB, 1, 1, true)));
    juce::MemoryBlock png (bytes.getData(), bytes.getDataSize());

    auto* data = static_cast<unsigned char*> (png.getData());
    const auto putBigEndian = [] (unsigned char* at, juce::uint32 v)
    {
        // The highest byte goes first, as PNG stores its integers: 16384 is 0x00004000 and becomes
        // 00 00 40 00.
        for (int i = 0; i < 4; ++i)
            at[i] = (unsigned char) (v >> (24 - 8 * i));
    };
    putBigEndian (data + 16, width);   // IHDR: length 8, type 12, width 16, height 20, CRC 29
    putBigEndian (data + 20, height);
    // Comes after both sizes are in place, because the checksum covers them: 17 bytes from offset
    // 12, the 4 of the chunk type and the 13 of its data. With the old checksum a decoder could
    // refuse the header as corrupt and never get to the declared size.
    putBigEndian (data + 29, (juce::uint32) crc32 (0, data + 12, 17));
    return png;
}
} // namespace

// The quote after the minus sign has no partner, so a scan that only pairs quotes would take the
// million brackets for the inside of a string. A reader that recursed for each of them would go a
// million levels deep. The text must end as invalid JSON instead.
TEST_F (HostileSession, NestingThatTheParserReadsAsANumberIsRefused)
{
    // Gives the open session something to lose: a refused load must keep its tracks.
    p.tracks().createTrack();
    const auto tracksBefore = p.session().tracks.size();

    const auto text = R"({"tracks": [-",)" + juce::String::repeatedString ("[", 1000000);
    EXPECT_EQ (load (text), "File di sessione non valido.\nIl testo non e' JSON valido.");
    EXPECT_EQ (p.session().tracks.size(), tracksBefore);
    // The refused file does not become the project's file either, and the next check shows that
    // its text on the disk is unchanged.
    EXPECT_EQ (p.file(), juce::File());
    EXPECT_EQ (sessionFile.loadFileAsString(), text);
}

// A file whose first characters cannot open a session is refused there, unread: a sparse
// gigabyte of zero bytes costs no memory. White space before them is not held either, and
// a session in UTF-16 still opens.
TEST_F (HostileSession, AFileThatCannotBeASessionIsRefusedAtItsFirstCharacters)
{
    const juce::String notSession ("File di sessione non valido.\nQuesto file non contiene una sessione: non l'ho letto.");
    // Encodes each character as one 16-bit unit, which is enough for the plain ASCII texts used
    // here; a character past 0xFFFF would be cut.
    const auto utf16 = [] (const juce::String& text, bool littleEndian) {
        juce::MemoryOutputStream bytes;
        bytes.writeShortBigEndian ((short) 0xfeff);   // the mark as the order writes it
        for (auto c : text)
            bytes.writeShortBigEndian ((short) c);
        auto block = bytes.getMemoryBlock();
        // Swaps the two bytes of every unit, the mark included: FE FF 00 5B, the mark and "[",
        // becomes FF FE 5B 00.
        if (littleEndian)
            for (size_t i = 0; i + 1 < block.getSize(); i += 2)
                std::swap (block[i], block[i + 1]);
        return block;
    };
    const auto writeBytes = [this] (const juce::MemoryBlock& bytes) { return sessionFile.replaceWithData (bytes.getData(), bytes.getSize()); };
    const auto gigabyte = (std::uintmax_t) 1 << 30;

    // The file is made by a function, run just before its load, because all cases share one path
    // and the large ones should not exist together. False from write means the file could not be
    // made; empty messages mean that the session must open.
    struct Case
    {
        const char* name;
        std::function<bool()> write;
        juce::String messages;
    };
    // The session that opens stands last. The refused cases compare with a track count taken
    // before the loop, which a successful load replaces.
    const Case cases[] = {
        { "a sparse gigabyte of zero bytes", [&] {
              // Leaves an empty file, which is then grown without writing: resize_file fills the
              // new range with zero bytes, and a file system with sparse files gives it no blocks.
              if (! sessionFile.replaceWithText ({}))
                  return false;
              std::filesystem::resize_file (sessionFile.getFullPathName().toStdString(), gigabyte);
              return sessionFile.getSize() == (juce::int64) gigabyte;
          }, notSession },
        { "96 MB of white space, then an array", [&] {
              // A FileOutputStream on an existing file appends to it, so the previous case's
              // gigabyte has to go first.
              if (! sessionFile.deleteFile())
                  return false;
              juce::FileOutputStream out (sessionFile);
              // One block of 1 MiB written 96 times. The total is above the 64 MB limit checked
              // below, so a reader that held the white space while looking for the first real
              // character would fail there.
              const std::string spaces (1 << 20, ' ');
              for (int i = 0; out.openedOk() && i < 96; ++i)
                  out.write (spaces.data(), spaces.size());
              // The flush stands before the status, since buffered bytes may fail only when they
              // reach the disk.
              return out.openedOk() && out.writeText ("[{\"tracks\": []}]", false, false, nullptr) && (out.flush(), out.getStatus().wasOk());
          }, notSession },
        { "UTF-16 big-endian array", [&] { return sessionFile.deleteFile() && writeBytes (utf16 ("[1]", false)); }, notSession },
        { "UTF-16 little-endian session after white space", [&] {
              return sessionFile.deleteFile() && writeBytes (utf16 (" \r\n {\"tracks\": [{\"name\": \"Voce\"}]}", true));
          }, "" },
    };

    p.tracks().createTrack();
    const auto tracksBefore = p.session().tracks.size();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Fatal, because loading a file that was not written would test the previous case's
        // content or nothing.
        ASSERT_TRUE (c.write()) << "the file was not written";
        // Where the peak cannot be reset, only the memory check is dropped; the messages and the
        // session are still compared.
        const bool measured = test::resetPeakMemory();
        // Read after the reset, so the difference below is what the load itself adds at its
        // highest point.
        const auto start = test::peakMemoryBytes();
        EXPECT_EQ (loadFile(), c.messages);
        if (measured)
            EXPECT_LT (test::peakMemoryBytes() - start, 64 * megabyte);
        if (c.messages.isEmpty())
        {
            ASSERT_EQ (p.session().tracks.size(), 1u) << "the session did not open";
            EXPECT_EQ (p.session().tracks[0].name, "Voce");
        }
        else
        {
            EXPECT_EQ (p.session().tracks.size(), tracksBefore) << "the open session changed";
        }
    }
    sessionFile.deleteFile();
}

// Opening a FIFO for reading normally waits until some writer opens it, so one such path in a
// session could hang the load. All the places that name media are tried: a clip, a frozen track,
// the video, and a link that leads to a FIFO.
TEST_F (HostileSession, FifosAreMissingMediaAndAreNeverOpened)
{
    test::TestFifo fifos[] = { test::TestFifo (folder.getChildFile ("fifo.wav")),
                               test::TestFifo (folder.getChildFile ("Freeze/traccia.wav")),
                               test::TestFifo (folder.getChildFile ("film.mov")) };
    // Without real FIFOs the test would pass for missing files and prove nothing.
    for (auto& f : fifos)
        ASSERT_TRUE (f.made) << f.file.getFileName();
    // The link has an ordinary name of its own, so the kind of file must be judged on the target.
    ASSERT_TRUE (folder.getChildFile ("fifo.wav").createSymbolicLink (folder.getChildFile ("link.wav"), true));

    // The regular voce.wav shares a track with the link, to show that one refused file does not
    // cost its neighbours. The wait is 20 seconds in place of 60.
    const auto messages = load (R"({"video": "film.mov", "videoOffset": 1.5, "tracks": [
        {"frozenFile": "Freeze/traccia.wav", "clips": [{"file": "fifo.wav", "length": 100}]},
        {"clips": [{"file": "link.wav", "length": 200}, {"file": "voce.wav", "length": 300}]}]})", 20000);
    // Checked before the release, while the FIFOs are still as the load left them.
    for (auto& f : fifos)
        EXPECT_TRUE (f.stillAFifo()) << f.file.getFileName();
    for (auto& f : fifos)
        f.release();   // frees a read that waits on one, should the test fail

    // The whole text is compared, so the order counts too: the freeze, then the clips' files as
    // they occur, then the video.
    const juce::StringArray expected {
        "File del Freeze non trovato (la traccia torna in tempo reale): Freeze/traccia.wav",
        "File non trovato: fifo.wav",
        "File non trovato: link.wav",
        "Video non trovato: " + folder.getChildFile ("film.mov").getFullPathName() };
    EXPECT_EQ (messages, expected.joinIntoString ("\n"));

    ASSERT_EQ (p.session().tracks.size(), 2u);
    const auto& tracks = p.session().tracks;
    EXPECT_EQ (tracks[0].frozen, nullptr);
    ASSERT_EQ (tracks[0].clips.size(), 1u);
    EXPECT_TRUE (tracks[0].clips[0].asset->missing);
    EXPECT_EQ (tracks[0].clips[0].length, 100) << "kept on a placeholder for relinking";
    EXPECT_TRUE (tracks[1].clips[0].asset->missing);
    EXPECT_FALSE (tracks[1].clips[1].asset->missing) << "the regular file beside them loads";
    EXPECT_EQ (p.session().video, nullptr);
    // The path is kept as the session wrote it, relative, while the message above shows the full
    // one.
    EXPECT_EQ (p.files().getMissingVideoPath(), "film.mov");
}

TEST_F (HostileSession, ATrackPictureDeclaringAHugeSizeIsNoPicture)
{
    // 16384 x 4096 is 67,108,864 pixels, or 256 MiB at 4 bytes each. Decoding a single one of the
    // twenty would already break the 64 MB limit below.
    const auto png = pngDeclaring (16384, 4096);
    const auto hugeText = juce::Base64::toBase64 (png.getData(), png.getSize());
    ASSERT_LT (png.getSize(), 200u) << "a tiny file";

    // The counterpart, a picture of ordinary size, placed after the twenty so that it also shows
    // the load going on past them.
    juce::Image picture (juce::Image::ARGB, 96, 96, true);
    picture.clear (picture.getBounds(), juce::Colours::orange);
    const auto realText = imageToBase64Png (picture);

    juce::StringArray tracks;
    for (int i = 0; i < 20; ++i)
        tracks.add (R"({"image": ")" + hugeText + R"("})");
    tracks.add (R"({"image": ")" + realText + R"("})");

    const bool measured = test::resetPeakMemory();
    const auto start = test::peakMemoryBytes();
    // No message is expected: a picture that is refused leaves its track in place, only without an
    // image.
    EXPECT_EQ (load (R"({"tracks": [)" + tracks.joinIntoString (",") + "]}"), "");

    if (measured)
        EXPECT_LT (test::peakMemoryBytes() - start, 64 * megabyte) << "decoded no declared picture";
    ASSERT_EQ (p.session().tracks.size(), 21u);
    for (int i = 0; i < 20; ++i)
        EXPECT_FALSE (p.session().tracks[(size_t) i].image.isValid()) << "track " << i;
    const auto& kept = fieldsOf (p).session.tracks.back().image;
    ASSERT_TRUE (kept.isValid()) << "a real track picture still loads";
    EXPECT_EQ (kept.getWidth(), 96);
    // PNG is lossless and the picture has one colour, so the pixel must match exactly.
    EXPECT_EQ (kept.getPixelAt (40, 40).getARGB(), juce::Colours::orange.getARGB());
}

// 30 kB of empty tracks: memory follows what the file holds, not the engine's buffers.
TEST_F (HostileSession, TenThousandEmptyTracksCostWhatTheyHold)
{
    constexpr int emptyTracks = 10000;
    // Each repeated "{}," ends in a comma, which is valid only because the track with the clip
    // follows. That track is last, so its index is emptyTracks.
    const auto text = R"({"tracks": [)" + juce::String::repeatedString ("{},", emptyTracks)
                      + R"({"clips": [{"file": "voce.wav", "length": 4800}]}]})";
    ASSERT_LT (text.length(), 32 * 1024);

    const bool measured = test::resetPeakMemory();
    const auto start = test::peakMemoryBytes();
    EXPECT_EQ (load (text), "");
    // Rendered inside the measured stretch, so that the memory of the engine's graph counts as
    // well as that of the loaded session.
    const auto out = renderPublished (4800);

    // Shared among 10001 tracks, 500 MB is about 52 kB each, the session, its published copy and
    // the graph together.
    if (measured)
        EXPECT_LT (test::peakMemoryBytes() - start, 500 * megabyte);
    ASSERT_EQ (p.session().tracks.size(), (size_t) emptyTracks + 1);
    ASSERT_EQ (fixture.published.back()->tracks.size(), (size_t) emptyTracks + 1);

    // This refers to the graph that the renderer kept from renderPublished, so it has to come
    // after that call.
    const auto& graph = *renderer.graph;
    int withMemory = 0;
    for (size_t i = 0; i < graph.trackCount(); ++i)
        withMemory += graph.track (i).memory() != nullptr ? 1 : 0;
    EXPECT_EQ (withMemory, 1) << "only the track that plays gets delay lines and a limiter";
    EXPECT_NE (graph.track (graph.trackCount() - 1).memory(), nullptr);

    EXPECT_TRUE (allFinite (out));
    // 4800 samples hold 44 whole periods of 440 Hz, so the tone reaches its full height within the
    // render.
    EXPECT_NEAR (out.getMagnitude (0, 0, 4800), 0.5f, 0.01f) << "the one clip plays";
}

// Parsed, "[0,0]," takes some 35 times its text, so that a file of such points would take
// many gigabytes; this one, some 280 MB. It is refused before any of it is parsed.
TEST_F (HostileSession, TextThatWouldParseIntoManyTimesItsSizeIsRefused)
{
    // The final "[0,0]" without a comma and the closing brackets make this valid JSON, so that
    // only its size can be the reason for refusing it. The text is 1,300,000 times 6 characters,
    // some 7.8 MB.
    const auto text = R"({"tracks": [{"volAuto": [)" + juce::String::repeatedString ("[0,0],", 1300000) + "[0,0]]}]}";
    const auto tracksBefore = p.session().tracks.size();

    const bool measured = test::resetPeakMemory();
    const auto start = test::peakMemoryBytes();
    EXPECT_EQ (load (text), "File di sessione non valido.\nIl testo occuperebbe troppa memoria una volta letto.");
    // The parsed form would be several times this limit, so staying below it shows that the parse
    // never started.
    if (measured)
        EXPECT_LT (test::peakMemoryBytes() - start, 64 * megabyte);
    EXPECT_EQ (p.session().tracks.size(), tracksBefore);
}

TEST_F (HostileSession, ClipGainIsClampedAndTheRenderStaysFinite)
{
    // stored is pasted into the session as it stands, so a case can be a JSON number or, with its
    // own quotes, a JSON string.
    struct Case { const char* stored; float gainDb; };
    // Gains are held to -100..+100 dB. Unlimited, 800 dB would be a factor of 10^40, more than a
    // float can hold, and the render would turn infinite. 1e999 is already past the range of a
    // double when read, both as a number and as text.
    const Case cases[] = {
        { "800", 100.0f },
        { "1e30", 100.0f },
        { "\"1e999\"", 100.0f },
        { "1e999", 100.0f },
        { "-1e30", -100.0f },
        { "-10000000000000000000", -100.0f },   // wrapped, it reads as +8.4e18
        { "10000000000000000000", 100.0f },     // wrapped, -8.4e18
        { "-6", -6.0f },
    };

    juce::StringArray tracks;
    for (auto& c : cases)
        tracks.add (R"({"clips": [{"file": "voce.wav", "length": 4800, "gainDb": )" + juce::String (c.stored) + "}]}");
    // The same number below the 64-bit range, here as an offset, on a track of its own after the
    // gain cases.
    tracks.add (R"({"clips": [{"file": "voce.wav", "offset": -10000000000000000000, "length": 4800}]})");

    // The count is 1, so the message is about the offset alone: the clamped gains are not
    // reported.
    EXPECT_EQ (load (R"({"tracks": [)" + tracks.joinIntoString (",") + "]}"),
               "Posizioni o durate oltre le 48 ore della sessione, riportate a 48 ore: 1") << "the offset";
    ASSERT_EQ (p.session().tracks.size(), std::size (cases) + 1);

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& clips = p.session().tracks[i].clips;
        ASSERT_EQ (clips.size(), 1u) << cases[i].stored;
        EXPECT_EQ (clips[0].gainDb, cases[i].gainDb) << cases[i].stored;
    }

    const auto& clamped = fieldsOf (p).session.tracks.back().clips;
    ASSERT_EQ (clamped.size(), 1u) << "an offset far below zero is clamped, not wrapped past the source";
    // It is counted as beyond 48 hours but ends at 0, the start of the source, and the clip keeps
    // its full length.
    EXPECT_EQ (clamped[0].offset, 0);
    EXPECT_EQ (clamped[0].length, 4800);

    const auto out = renderPublished (4800);
    EXPECT_TRUE (allFinite (out));
    // +100 dB is a factor of 100000, so a magnitude above 1000 can come only from the boosted
    // clips; the others are at -6 dB or lower, or at no gain.
    EXPECT_GT (out.getMagnitude (0, 0, 4800), 1000.0f) << "the +100 dB clips sound, finitely";
}

// A position, length or time past 48 hours comes from a damaged or hostile file (one
// past 2^53 froze the timeline's painting for good): each is brought back to 48 hours at
// the session's rate and the load says how many; one at the bound is kept as stored.
TEST_F (HostileSession, PositionsBeyondFortyEightHoursAreBroughtBackWithAWord)
{
    // 8,294,400,000 samples, more than 32 bits hold, hence the LL on the first factor.
    constexpr juce::int64 bound = 48LL * 3600 * 48000;
    // Each kind of stored position gets a value far outside, as an integer or in exponent form,
    // and some get the bound itself. manca.wav does not exist, so its clip becomes a placeholder
    // and keeps the stored numbers.
    const auto messages = load (R"({"sampleRate": 48000, "tcStart": 1e300, "exportIn": 4000000000000000000, "exportOut": -5,
        "video": "film.mov", "videoOffset": -1e300,
        "adrCues": [{"in": 4000000000000000000, "out": 4e18}, {"in": 8294400000, "out": 8294400001}],
        "markers": [{"pos": -4e18, "end": 4e18}],
        "tracks": [{"volAuto": [[4e18, 0]], "clips": [
            {"file": "voce.wav", "start": 4000000000000000000, "length": 4800},
            {"file": "manca.wav", "start": 480000, "offset": 96000, "length": 4e18, "fadeIn": 4e18, "env": [[4e18, -6]]},
            {"file": "voce.wav", "start": 8294400000, "length": 4800}]}]})");

    // The 13 are tcStart, exportIn, videoOffset, in and out of the first cue, out of the second
    // (one sample over), both ends of the marker, the volume point, the start of the first clip,
    // and length, fadeIn and envelope point of the second. exportOut of -5 and the values exactly
    // at the bound are not counted.
    const juce::StringArray expected { "File non trovato: manca.wav",
                                       "Video non trovato: " + folder.getChildFile ("film.mov").getFullPathName(),
                                       "Posizioni o durate oltre le 48 ore della sessione, riportate a 48 ore: 13" };
    EXPECT_EQ (messages, expected.joinIntoString ("\n"));

    // Kept in seconds, so the limit is 172800 and does not depend on the rate.
    EXPECT_EQ (p.settings().tcStart, 48.0 * 3600.0);
    // The limit holds on both sides of zero, and the offset is remembered although the video is
    // missing.
    EXPECT_EQ (p.files().getMissingVideoOffset(), -48.0 * 3600.0);
    EXPECT_EQ (p.settings().exportIn, bound);
    EXPECT_EQ (p.settings().exportOut, -1) << "a negative end is still no range";

    ASSERT_EQ (p.session().adrCues.size(), 2u);
    EXPECT_EQ (p.session().adrCues[0].in, bound);
    EXPECT_EQ (p.session().adrCues[0].out, bound);
    EXPECT_EQ (p.session().adrCues[1].in, bound) << "at the bound: kept";
    EXPECT_EQ (p.session().adrCues[1].out, bound);
    ASSERT_EQ (p.session().markers.size(), 1u);
    EXPECT_EQ (p.session().markers[0].pos, -bound);
    EXPECT_EQ (p.session().markers[0].end, bound);

    ASSERT_EQ (p.session().tracks.size(), 1u);
    const auto& track = p.session().tracks[0];
    ASSERT_EQ (track.volAuto.size(), 1u);
    EXPECT_EQ (track.volAuto[0].time, bound);

    ASSERT_EQ (track.clips.size(), 3u);
    const auto& far = track.clips[0];
    EXPECT_EQ (far.start, bound);
    // Each value is limited by itself, not their sum: this clip starts at the bound and ends 4800
    // samples past it.
    EXPECT_EQ (far.length, 4800);
    const auto& placeholder = track.clips[1];
    EXPECT_TRUE (placeholder.asset->missing);
    EXPECT_EQ (placeholder.start, 480000);
    EXPECT_EQ (placeholder.offset, 96000);
    EXPECT_EQ (placeholder.length, bound);
    EXPECT_EQ (placeholder.asset->length, 96000 + bound) << "the placeholder grows to the bounded clip";
    EXPECT_EQ (placeholder.fadeIn, bound);
    ASSERT_EQ (placeholder.env.size(), 1u);
    EXPECT_EQ (placeholder.env[0].time, bound);
    EXPECT_EQ (track.clips[2].start, bound);
}

// The bound holds at the session's rate: positions of a 96 kHz file are rescaled first.
TEST_F (HostileSession, TheBoundIsTakenAfterRescaling)
{
    constexpr juce::int64 bound = 48LL * 3600 * 48000;
    // pos is the JSON text of the marker's position at 96 kHz, read the position expected at the
    // session's 48 kHz.
    struct Case { const char* pos; juce::int64 read; const char* message; };
    // 16588800000 halves to exactly the bound and is kept. 16588800002 halves to 8294400001, one
    // sample over, and is reported. Were the limit applied before halving, the first would be
    // reported too and end at half the bound.
    const Case cases[] = {
        { "16588800000", bound, "" },
        { "16588800002", bound, "Posizioni o durate oltre le 48 ore della sessione, riportate a 48 ore: 1" },
        { "-16588800000", -bound, "" },
        { "96000", 48000, "" },
    };
    for (auto& c : cases)
    {
        EXPECT_EQ (load (juce::String (R"({"sampleRate": 96000, "tracks": [], "markers": [{"pos": )") + c.pos + "}]}"), c.message) << c.pos;
        // The project is reused, so a count of one also shows that each load replaces the markers
        // of the one before.
        ASSERT_EQ (p.session().markers.size(), 1u) << c.pos;
        EXPECT_EQ (p.session().markers[0].pos, c.read) << c.pos;
    }
}
