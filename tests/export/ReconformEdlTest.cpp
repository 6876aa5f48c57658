// The ReConform reader on edit lists written here from the CMX3600 layout: event lines with
// and without a transition's duration, clip-name and other comments, FCM and M2 lines,
// audio-only events, the three kinds of line end, and lists it was never written against.

#include "export/ReconformEdl.h"
#include "support/MediaFiles.h"
#include "support/TestFifo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <random>
#include <thread>

using namespace vesk;
using namespace vesk::reconform;

namespace
{
// An index into the reader's table of formats, not a frame rate. The tests below show index 2
// reported as "25 fps", 4 chosen for drop frame and 5 taking frame 29.
constexpr int fps25 = 2;

// The three warnings are compared whole, so a change of wording in the reader has to be made here
// too, down to the apostrophes that stand in for accents.
const juce::String noVideoWarning = "L'EDL non ha eventi video (canale V): uso tutti gli eventi.";
const juce::String dissolveWarning = "L'EDL contiene dissolvenze o wipe: sono trattate come tagli netti all'inizio dell'evento.";
const juce::String speedWarning = "Alcuni eventi hanno un cambio di velocita' (M2): non e' supportato, quegli eventi non vengono seguiti.";

// The line counts from 1 and includes blank, comment and FCM lines. The format is the name the
// message shows, such as "25 fps" or "23,976 fps" with a decimal comma.
juce::String invalidAt (int line, const juce::String& format)
{
    return "riga " + juce::String (line) + ": timecode non valido per il formato " + format
           + " (i fotogrammi del file superano quelli del formato?).";
}

/** A cut as an editor writes it: the outgoing event of a dissolve has no length in record
    time, the incoming one carries the transition's duration between D and the time codes. */
const char* const film = R"(TITLE: FILM REEL 1
FCM: NON-DROP FRAME

001  A001C003 V     C        01:00:10:00 01:00:15:00 01:00:00:00 01:00:05:00
* FROM CLIP NAME: SCENA UNO
* COMMENT: primo piano

002  A001C004 V     C        01:00:20:00 01:00:20:00 01:00:05:00 01:00:05:00
002  B002C001 V     D    025 02:00:00:00 02:00:04:12 01:00:05:00 01:00:09:12
* FROM CLIP NAME: SCENA DUE
003  A003 AA    C        00:10:00:00 00:10:09:00 01:00:09:12 01:00:18:12
004	A001C003	B	W001	010	01:00:30:00	01:00:31:00	01:00:18:12	01:00:19:12
M2   A001C003       050.0                01:00:30:00
)";

// Comparing the numbers in list order checks in one step which events were kept, which were
// dropped and that their order held. Several tests assert on this first, because they index into
// the events afterwards.
std::vector<int> numbersOf (const Edl& edl)
{
    std::vector<int> numbers;
    for (const auto& e : edl.events)
        numbers.push_back (e.number);
    return numbers;
}
} // namespace

TEST (ReconformEdl, ReadsVideoEventsInSecondsWithTheSameResultForEveryLineEnd)
{
    // A lone CR is the telling case: a reader that splits at LF alone would see the whole list as
    // a single line.
    for (const auto* lineEnd : { "\n", "\r\n", "\r" })
    {
        // The raw literal holds bare LF line ends, so one replacement gives each variant.
        // Everything expected below must then come out the same three times.
        const auto text = juce::String (film).replace ("\n", lineEnd);
        const auto edl = parseEdl (text, fps25);
        // Names the line end in a failure message as CR, LF or CRLF, since the characters
        // themselves would not show there.
        SCOPED_TRACE (juce::String (lineEnd).replace ("\r", "CR").replace ("\n", "LF").toStdString());

        // -1 means the list does not impose a format, so the one passed in by the caller stays in
        // force. NON-DROP FRAME therefore does not pick a format.
        EXPECT_EQ (edl.formatIndex, -1);
        // The first 002 line has 01:00:05:00 as both record in and record out, so it has no
        // length. Event 003 is on channel AA, and a list that has picture events leaves the others
        // out.
        ASSERT_EQ (numbersOf (edl), (std::vector<int> { 1, 2, 4 })) << "the silent outgoing event and the audio event are gone";

        const auto& first = edl.events[0];
        EXPECT_EQ (first.reel, "A001C003");
        EXPECT_EQ (first.clipName, "SCENA UNO");
        EXPECT_EQ (first.transition, "C");
        // Hours, minutes and seconds convert directly: 01:00:10:00 is 3600 + 10 = 3610 seconds.
        // Frames add a fraction, seen in the dissolve below.
        EXPECT_DOUBLE_EQ (first.sourceIn, 3610.0);
        EXPECT_DOUBLE_EQ (first.sourceOut, 3615.0);
        EXPECT_DOUBLE_EQ (first.recordIn, 3600.0);
        EXPECT_DOUBLE_EQ (first.recordOut, 3605.0);
        EXPECT_FALSE (first.speedChange);

        const auto& dissolve = edl.events[1];
        EXPECT_EQ (dissolve.reel, "B002C001");
        EXPECT_EQ (dissolve.clipName, "SCENA DUE") << "the comment names the event above it, not the silent one";
        EXPECT_EQ (dissolve.transition, "D");
        EXPECT_DOUBLE_EQ (dissolve.sourceIn, 7200.0) << "the last four fields, past the duration";
        // 02:00:04:12 at 25 fps is 7204 + 12/25 = 7204.48 seconds. The record out 01:00:09:12
        // becomes 3609.48 in the same way.
        EXPECT_DOUBLE_EQ (dissolve.sourceOut, 7204.48);
        EXPECT_DOUBLE_EQ (dissolve.recordOut, 3609.48);

        const auto& wipe = edl.events[2];
        EXPECT_EQ (wipe.transition, "W001") << "fields split at tabs as at blanks";
        EXPECT_TRUE (wipe.video) << "channel B is picture";
        // The M2 line names reel A001C003, which event 001 uses as well, yet the first event's
        // flag was false above. The mark goes by position in the list, not by reel name.
        EXPECT_TRUE (wipe.speedChange);
        EXPECT_TRUE (wipe.clipName.isEmpty());

        // A dissolve and a wipe share one warning, so warnings are given once per kind and not
        // once per event. Their order is part of what is checked.
        EXPECT_EQ (edl.warnings, juce::StringArray (dissolveWarning, speedWarning));
    }
}

TEST (ReconformEdl, TimecodesFollowTheSessionFormatUnlessTheListDeclaresDropFrame)
{
    // Frame 29 sits in the source in, so this event is readable when a second counts 30 frames or
    // more. The second event uses frame 00 throughout and can be read at every rate tried here.
    const juce::String event29 = "001  R1  V  C  01:00:00:29 01:00:01:00 01:00:00:00 01:00:00:01\n";
    const juce::String event10 = "002  R1  V  C  01:00:00:00 01:00:01:00 01:00:00:00 01:00:01:00\n";

    // 29 frames do not exist at 25 fps.
    auto edl = parseEdl ("FCM: NON-DROP FRAME\n" + event29 + event10, fps25);
    EXPECT_EQ (edl.formatIndex, -1);
    EXPECT_EQ (numbersOf (edl), (std::vector<int> { 2 }));
    EXPECT_EQ (edl.errors, juce::StringArray (invalidAt (2, "25 fps")));
    EXPECT_TRUE (edl.warnings.isEmpty());

    // Any FCM line asking for drop frame counts, wherever it stands and in any case.
    for (const auto* fcm : { "FCM: DROP FRAME\n", "fcm: drop frame\n" })
    {
        // The drop frame line stands after both events and before a NON-DROP line. A reader that
        // converted time codes as it went, or let the last FCM line win, would fail here.
        edl = parseEdl (event29 + event10 + fcm + "FCM: NON-DROP FRAME\n", fps25);
        EXPECT_EQ (edl.formatIndex, 4) << fcm;
        // Drop frame skips two frame numbers in 54 of the 60 minutes of an hour, so 01:00:00:00 is
        // frame 108000 - 108 = 107892. At 1001/30000 seconds a frame that is 3599.9964 seconds,
        // slightly short of the hour on the clock.
        ASSERT_EQ (numbersOf (edl), (std::vector<int> { 1, 2 })) << fcm;
        // 01:00:00;00 in drop frame is frame 107892 of 29.97 fps.
        EXPECT_NEAR (edl.events[1].recordIn, 107892.0 * 1001.0 / 30000.0, 1e-9);
        EXPECT_TRUE (edl.warnings.isEmpty());
        EXPECT_TRUE (edl.errors.isEmpty());
    }

    // The session's own format, clamped to the table.
    EXPECT_EQ (numbersOf (parseEdl (event29 + event10, 5)), (std::vector<int> { 1, 2 })) << "30 fps";
    // 99 is past the end and falls back to the last format, where frame 29 exists.
    EXPECT_EQ (parseEdl (event29, 99).errors, juce::StringArray()) << "60 fps";
    // -5 falls back to the first format, whose frames stop at 23, so the same event is refused.
    EXPECT_EQ (parseEdl (event29, -5).errors, juce::StringArray (invalidAt (1, "23,976 fps")));
}

TEST (ReconformEdl, CommentsAndSpeedChangesBelongToTheEventLineAboveThem)
{
    // The clip name and the M2 line at the top have no event to belong to. Event 002 fails on
    // frame 27, event 003 has record in equal to record out, and event 004 has its source times
    // reversed. Each is followed by lines that could wrongly slip back to event 001, the last one
    // kept.
    const auto edl = parseEdl ("* FROM CLIP NAME: PRIMA DI TUTTO\n"
                               "M2   R0   050.0   01:00:00:00\n"
                               "001  R1  V  C  01:00:00:00 01:00:02:00 01:00:00:00 01:00:02:00\n"
                               "*FROM CLIP NAME:   SCENA: UNO  \n"
                               "002  R1  V  C  01:00:00:27 01:00:02:00 01:00:02:00 01:00:04:00\n"
                               "* FROM CLIP NAME: DEL SALTATO\n"
                               "m2   R1   025.0   01:00:00:00\n"
                               "003  R2  V  C  01:00:00:00 01:00:02:00 01:00:04:00 01:00:04:00\n"
                               "* FROM CLIP NAME: DEL VUOTO\n"
                               "004  R3  V  C  01:00:02:00 01:00:00:00 01:00:04:00 01:00:06:00\n"
                               "005  R4  V  C  01:00:00:00 01:00:02:00 01:00:06:00 01:00:08:00\n"
                               "* from clip name: scena cinque\n",
                               fps25);

    ASSERT_EQ (numbersOf (edl), (std::vector<int> { 1, 5 })) << "an unreadable, an empty and a reversed event are not kept";
    // The reader cuts at the first colon of the line, so a colon inside the name survives and the
    // blanks around it do not. The missing blank after the asterisk makes no difference.
    EXPECT_EQ (edl.events[0].clipName, "SCENA: UNO") << "the text after the first colon, trimmed";
    EXPECT_FALSE (edl.events[0].speedChange) << "the M2 line of the skipped event is not given to the one before";
    EXPECT_EQ (edl.events[1].clipName, "scena cinque");
    // The warning is raised although neither M2 line belongs to an event that was kept: one
    // precedes all events, the other follows the skipped event 002.
    EXPECT_EQ (edl.warnings, juce::StringArray (speedWarning));
    EXPECT_EQ (edl.errors, juce::StringArray (invalidAt (5, "25 fps"), "riga 10: il source out viene prima del source in."))
        << "an event of no length holds nothing and goes without a word";
}

// Channels are judged over the whole list: one picture event is enough to drop the audio events,
// even those that stand before it. With none at all, the audio events are kept and a warning says
// so.
TEST (ReconformEdl, OnlyVideoEventsUnlessThereAreNone)
{
    const juce::String audio = "001  R1  A   C  01:00:00:00 01:00:02:00 01:00:00:00 01:00:02:00\n"
                               "002  R1  A2  C  01:00:02:00 01:00:04:00 01:00:02:00 01:00:04:00\n";
    const juce::String video = "003  R2  V   C  01:00:00:00 01:00:02:00 01:00:04:00 01:00:06:00\n";

    auto edl = parseEdl (audio + video, fps25);
    EXPECT_EQ (numbersOf (edl), (std::vector<int> { 3 }));
    EXPECT_TRUE (edl.warnings.isEmpty());

    edl = parseEdl (audio, fps25);
    EXPECT_EQ (numbersOf (edl), (std::vector<int> { 1, 2 }));
    EXPECT_EQ (edl.warnings, juce::StringArray (noVideoWarning));

    // All four, in their order.
    edl = parseEdl ("M2   R1   050.0   01:00:00:00\n"
                    "001  R1  A  D  030 01:00:00:00 01:00:02:00 01:00:00:00 01:00:02:00\n"
                    "002  R1  A  C  01:00:00:99 01:00:02:00 01:00:02:00 01:00:04:00\n",
                    fps25);
    // The M2 line counts although no event stands above it, and the dissolve counts although it is
    // on an audio channel. Frame 99 goes to the errors, which are kept apart from the warnings.
    EXPECT_EQ (edl.warnings, juce::StringArray (noVideoWarning, dissolveWarning, speedWarning));
    EXPECT_EQ (edl.errors, juce::StringArray (invalidAt (3, "25 fps")));

    EXPECT_TRUE (parseEdl ({}, fps25).warnings.isEmpty()) << "no events, no warning about them";
}

// Looking at the first letter would take VO and VOICE for picture, and looking for a V anywhere
// would also take A/V. The lists fix both edges: V2, VIDEO and AA/V are picture, A/V is not, and
// case does not matter.
TEST (ReconformEdl, VideoChannels)
{
    for (const auto* video : { "V", "v", "B", "VA", "AA/V", "aa/v", "V2", "VIDEO" })
        EXPECT_TRUE (isVideoChannel (video)) << video;
    for (const auto* audio : { "A", "A2", "AA", "A/V", "VO", "vo", "VOICE", "NONE", "" })
        EXPECT_FALSE (isVideoChannel (audio)) << audio;
}

TEST (ReconformEdl, EventNumbersAndFieldsItWasNotWrittenAgainst)
{
    // Leading zeros do not count towards the size of a number, while one too large is held at
    // 999999999. Event 013 has two fields too many, so its times are taken from the end of the
    // line. Dots, commas and semicolons separate time code parts as colons do.
    const auto edl = parseEdl ("0000000000000000000012  R1  V  C  01:00:00:00 01:00:01:00 01:00:00:00 01:00:01:00\n"
                               "99999999999999  R1  V  C  01:00:00:00 01:00:01:00 01:00:01:00 01:00:02:00\n"
                               "013  R1  V  C  K  B  01:00:00:00 01:00:01:00 01:00:02:00 01:00:03:00\n"
                               "014  R1  V  C  01:00:00:00 01:00:01:00 01:00:03:00\n"
                               "15a  R1  V  C  01:00:00:00 01:00:01:00 01:00:03:00 01:00:04:00\n"
                               "016  R1  V  C  01.00.00.00 01,00,01,00 01;00;04;00 01:00:05:00\n"
                               "017  kiwi apple pear plum fig lime date\n",
                               fps25);
    // 15a is missing here and from the errors too: a first field that is not all digits does not
    // make an event line, so it is passed over in silence.
    EXPECT_EQ (numbersOf (edl), (std::vector<int> { 12, 999999999, 13, 16 }));
    EXPECT_TRUE (edl.warnings.isEmpty());
    EXPECT_EQ (edl.errors, juce::StringArray ("riga 4: evento incompleto (servono almeno otto campi).", invalidAt (7, "25 fps")))
        << "event 014 has seven fields, event 017 no time codes";
}

TEST (ReconformEdl, SurvivesEmptyBinaryAndRandomText)
{
    EXPECT_TRUE (parseEdl ({}, fps25).events.empty());

    // The fixed seed gives the same sequence on each run, so a failure can be reproduced.
    std::mt19937 random (108);
    const auto binary = test::scratchFolder().getChildFile ("binary.edl");
    juce::MemoryBlock bytes (65536);
    for (size_t i = 0; i < bytes.getSize(); ++i)
        bytes[i] = (char) random();
    ASSERT_TRUE (binary.replaceWithData (bytes.getData(), bytes.getSize()));
    // Nothing can be said about events found in noise. The reader has three kinds of warning, each
    // given at most once, so three is the bound even for 64 KB of it.
    EXPECT_LE (parseEdl (binary.loadFileAsString(), fps25).warnings.size(), 3);

    // Random words, and now and then a well-formed event among them.
    const juce::StringArray words { "001", "002", "17", "0", "", "M2", "m2", "*", "* FROM CLIP NAME:", "FCM:", "DROP", "NON-DROP",
                                    "V", "A", "B", "VO", "AA/V", "C", "D", "W012", "030", "R1", "01:00:00:00", "01:00:00:24",
                                    "01:00:00:29", "00:59:59:24", "01:00:01:00", "99:59:59:24", "1:2:3:4", "::::", "01:00;00:00",
                                    "01:00:00:00:00", "-01:00:00:00", "\t", "  ", juce::String (juce::CharPointer_UTF8 ("\xc3\xa8")),
                                    "TITLE:" };
    const juce::StringArray channels { "V", "A", "B", "AA", "VO" };
    // Built in a stream: appending to a juce::String copies the whole text at each step.
    juce::MemoryOutputStream out;
    for (int line = 0; line < 10000; ++line)
    {
        // About one line in eight, some 1250 of the 10000, is well formed. Random words alone
        // would seldom make an event, and the checks on kept events would then have little to look
        // at.
        if (random() % 8 == 0)
        {
            // At most 49, so the largest source out is 49 + 1 + 8 = 58 seconds and stays below 60.
            // Every such event lasts at least one second in both source and record.
            const int second = (int) (random() % 50);
            out << juce::String (line) << " R" << juce::String ((int) (random() % 3)) << " "
                << channels[(int) (random() % (unsigned) channels.size())] << " C "
                << juce::String::formatted ("01:00:%02d:00 01:00:%02d:00 01:00:%02d:00 01:00:%02d:00", second, second + 1 + (int) (random() % 9),
                                            second, second + 1);
        }
        else
        {
            const int count = (int) (random() % 12);
            for (int i = 0; i < count; ++i)
                out << words[(int) (random() % (unsigned) words.size())] << " ";
        }
        // Each kind of line end comes up about a third of the time, mixed within one text. A CR
        // followed by an empty line ending in LF also reads as one CRLF, so line counts are not
        // compared here.
        out << (random() % 3 == 0 ? "\r\n" : random() % 2 == 0 ? "\n" : "\r");
    }
    const auto text = out.toUTF8();

    for (const int format : { 2, 4, 7 })
    {
        const auto edl = parseEdl (text, format);
        // The well-formed lines use frame 00 in the first minute of the hour, where drop frame
        // skips nothing, so they are readable in every format tried.
        EXPECT_FALSE (edl.events.empty()) << format;
        const juce::StringArray known { noVideoWarning, dissolveWarning, speedWarning };
        EXPECT_LE (edl.warnings.size(), 3);
        for (const auto& w : edl.warnings)
            EXPECT_TRUE (known.contains (w)) << w;
        // An error either names its line or, in the second form, counts further lines that were
        // not read.
        for (const auto& e : edl.errors)
            EXPECT_TRUE (e.startsWith ("riga ") || e.endsWith (" altre righe non lette.")) << e;
        // The warning about missing picture is the one sign that audio events were let through.
        // Without it, each kept event has to be on a video channel.
        const bool allEvents = edl.warnings.contains (noVideoWarning);
        for (const auto& e : edl.events)
        {
            // Both comparisons are strict: events of no length and reversed ones must be gone from
            // the result, whatever the text.
            EXPECT_LT (e.recordIn, e.recordOut);
            EXPECT_LT (e.sourceIn, e.sourceOut);
            EXPECT_TRUE (allEvents || e.video);
        }
    }
}

TEST (ReconformEdl, EventLinesItCannotReadAreErrorsNamingTheirLine)
{
    const juce::String first = "001  R1  V  C  01:00:00:00 01:00:05:00 01:00:00:00 01:00:05:00\n";
    // The error is held without its "riga 3: " prefix, which the loop adds, since each bad line is
    // put at the same place.
    struct Case { const char* name; juce::String line; juce::String error; };
    // Hours fail in two ways. Eight or twelve digits are still read as a number and reported as
    // past 48 hours, while fourteen digits are not read at all and give the invalid time code
    // message. A lone "002" is already an event line, just an incomplete one.
    const Case cases[] = {
        { "seven fields", "002  R1  V  C  01:00:05:00 01:00:10:00 01:00:05:00", "evento incompleto (servono almeno otto campi)." },
        { "a number alone", "002", "evento incompleto (servono almeno otto campi)." },
        { "record out before record in", "002  R1  V  C  01:00:05:00 01:00:10:00 01:00:10:00 01:00:05:00",
          "il record out viene prima del record in." },
        { "source out before source in", "002  R1  V  C  01:00:10:00 01:00:05:00 01:00:05:00 01:00:10:00",
          "il source out viene prima del source in." },
        { "eight digits of hours", "002  R1  V  C  01:00:05:00 01:00:10:00 99999999:00:00:00 99999999:00:05:00",
          "timecode oltre le 48 ore." },
        { "twelve digits of hours", "002  R1  V  C  999999999999:00:00:00 999999999999:00:05:00 01:00:05:00 01:00:10:00",
          "timecode oltre le 48 ore." },
        { "more digits than a field holds", "002  R1  V  C  10000000000000:00:00:00 01:00:10:00 01:00:05:00 01:00:10:00",
          "timecode non valido per il formato 25 fps (i fotogrammi del file superano quelli del formato?)." },
        { "minutes past 59", "002  R1  V  C  01:60:00:00 01:00:10:00 01:00:05:00 01:00:10:00",
          "timecode non valido per il formato 25 fps (i fotogrammi del file superano quelli del formato?)." },
    };
    for (const auto& c : cases)
    {
        // The bad line is line 3, after a blank one; the event after it is still read.
        const auto edl = parseEdl (first + "\r\n" + c.line + "\r" + "003  R1  V  C  01:00:05:00 01:00:10:00 01:00:05:00 01:00:10:00", fps25);
        // Joining the errors makes a second, unexpected one show up in the comparison along with
        // the first.
        EXPECT_EQ (edl.errors.joinIntoString ("\n"), "riga 3: " + c.error) << c.name;
        EXPECT_EQ (numbersOf (edl), (std::vector<int> { 1, 3 })) << c.name;
        // The blank line counts, and so does the lone CR that ends the bad line. The last event is
        // read although no line end follows it.
        EXPECT_EQ (edl.events.back().line, 4) << c.name;
    }

    // Exactly 48 hours is still a time code.
    EXPECT_TRUE (parseEdl ("001  R1  V  C  47:59:59:00 48:00:00:00 01:00:00:00 01:00:01:00", fps25).errors.isEmpty());
}

TEST (ReconformEdl, FilesAreReadWhenRegularWithinALimitAndWithoutANul)
{
    const auto folder = test::scratchFolder();
    // EXPECT is used because ASSERT returns without a value, which a lambda that returns a file
    // cannot do.
    const auto written = [&folder] (const char* name, const void* bytes, size_t size) {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithData (bytes, size));
        return file;
    };
    const std::string events = "001  R1  V  C  01:00:00:00 01:00:05:00 01:00:00:00 01:00:05:00\n"
                               "002  R2  V  C  01:00:00:00 01:00:05:00 01:00:05:00 01:00:10:00\n";
    const std::string nulLine = "001  R1  V  C  01:00:00:00 01:00:05:00 01:00:00:00 01:00:05:00\r\n"
                                + std::string (1, '\0') + "\r\n002  R2  V  C  01:00:00:00 01:00:05:00 01:00:05:00 01:00:10:00\n";
    const std::string nulReel = events + "003  R3" + std::string (1, '\0') + "X  V  C  01:00:00:00 01:00:05:00 01:00:10:00 01:00:15:00\n";
    juce::MemoryOutputStream utf16;
    // The byte order mark comes first, written in the same byte order as the units after it, so
    // that the text can be recognised as UTF-16.
    utf16.writeShort ((short) 0xfeff);
    for (const char c : std::string ("001  R1  V  C  01:00:00:00 01:00:05:00 01:00:00:00 01:00:05:00\n\nx"))
        utf16.writeShort (c);
    utf16.writeShort (0);

    test::TestFifo fifo (folder.getChildFile ("fifo.edl"));
    ASSERT_TRUE (fifo.made);
    const auto zero = folder.getChildFile ("zero.edl");
    // The link is created at "zero.edl" and points to the device. A read of /dev/zero has no end,
    // so the reader has to check the kind of file behind the link before it reads.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (zero, true));
    const auto sparse = folder.getChildFile ("sparse.edl");
    ASSERT_TRUE (sparse.replaceWithText (events));
    // Growing the file fills it with zeros after two good events. The expected message is about
    // size and not about a NUL, so the limit is checked before the contents.
    std::filesystem::resize_file (sparse.getFullPathName().toStdString(), maxEdlBytes + 1);

    // The two kinds of failure are kept apart: "error" is what readEdlFile returns when the file
    // is not read, "errors" is the list inside the Edl. A NUL goes into the second, with an empty
    // return value and no events kept.
    struct Case { const char* name; juce::File file; juce::String error; juce::StringArray errors; size_t events; };
    const Case cases[] = {
        { "whole", written ("buono.edl", events.data(), events.size()), {}, {}, 2 },
        { "a NUL line after event 001", written ("nul.edl", nulLine.data(), nulLine.size()), {},
          { "riga 2: carattere nullo (il file e' danneggiato?)." }, 0 },
        { "a NUL in a reel name", written ("bobina.edl", nulReel.data(), nulReel.size()), {},
          { "riga 3: carattere nullo (il file e' danneggiato?)." }, 0 },
        { "a NUL in UTF-16", written ("utf16.edl", utf16.getData(), utf16.getDataSize()), {},
          { "riga 3: carattere nullo (il file e' danneggiato?)." }, 0 },
        { "FIFO", fifo.file, "Non e' un file normale: " + fifo.file.getFullPathName(), {}, 0 },
        { "link to /dev/zero", zero, "Non e' un file normale: " + zero.getFullPathName(), {}, 0 },
        { "sparse, past the limit", sparse,
          "Questo file e' troppo grande per essere un EDL (oltre 64 MB): non l'ho letto.\n\n" + sparse.getFullPathName(), {}, 0 },
        { "missing", folder.getChildFile ("manca.edl"), "Impossibile leggere " + folder.getChildFile ("manca.edl").getFullPathName(), {}, 0 },
    };

    // Read on a thread of its own, so that a read waiting on the FIFO fails the test.
    std::vector<std::pair<juce::String, Edl>> read (std::size (cases));
    // The results have one slot per case from the start, so the thread fills existing elements and
    // the vector does not grow. They are compared further down, once the reads are known to have
    // ended.
    const bool ended = fifo.endsWithoutWaitingOnIt ([&] {
        for (size_t i = 0; i < std::size (cases); ++i)
            read[i].first = readEdlFile (cases[i].file, fps25, read[i].second);
    });
    ASSERT_TRUE (ended) << "a read waited on the FIFO";

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        EXPECT_EQ (read[i].first, c.error) << c.name;
        EXPECT_EQ (read[i].second.errors, c.errors) << c.name;
        EXPECT_EQ (read[i].second.events.size(), c.events) << c.name;
    }
}
