/*
 * Finds how long a FLAC or Ogg Vorbis file is by walking its compressed audio without decoding
 * samples. For FLAC, libFLAC skips from frame to frame and the block sizes are summed. For Ogg,
 * the file is read in 64 KiB pieces, libogg cuts them into pages, and the current stream turns its
 * pages into packets that add to one running total. Packet order matters, since each packet's
 * share depends on the block before it.
 */
#include "media/CountedFrames.h"

#include <FLAC/stream_decoder.h>
#include <ogg/ogg.h>
#include <vorbis/codec.h>

namespace vesk
{

namespace
{
// libFLAC refuses to initialise without a write and an error callback, though skipping frames
// needs no samples.
FLAC__StreamDecoderWriteStatus ignoreSamples (const FLAC__StreamDecoder*, const FLAC__Frame*, const FLAC__int32* const[], void*)
{
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void ignoreError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

/** One logical Vorbis stream of an Ogg file: its headers, then its audio packets counted. */
struct VorbisStream
{
    explicit VorbisStream (int serial)
    {
        ogg_stream_init (&stream, serial);
        vorbis_info_init (&info);
        vorbis_comment_init (&comment);
    }

    ~VorbisStream()
    {
        vorbis_comment_clear (&comment);
        vorbis_info_clear (&info);
        ogg_stream_clear (&stream);
    }

    /** Takes a page of this stream; false once it proves not to be Vorbis. */
    bool take (ogg_page& page, juce::int64& frames)
    {
        // A page libogg rejects is passed over; it does not prove the stream to be something other
        // than Vorbis.
        if (ogg_stream_pagein (&stream, &page) != 0)
            return true;

        ogg_packet packet;
        while (ogg_stream_packetout (&stream, &packet) == 1)
        {
            // Vorbis puts three header packets before the audio, and the block sizes are unknown
            // until they have been read.
            if (headers < 3)
            {
                if (vorbis_synthesis_headerin (&info, &comment, &packet) != 0)
                    return false;
                ++headers;
                continue;
            }

            // An audio packet's samples overlap half of each neighbour: the first gives none.
            const auto size = vorbis_packet_blocksize (&info, &packet);
            // A packet that is not valid audio adds nothing and leaves `previous` as it was.
            if (size <= 0)
                continue;
            // A block of 256 followed by one of 2048 gives (256 + 2048) / 4 = 576 frames; another
            // 2048 gives 1024.
            if (previous > 0)
                frames += (previous + size) / 4;
            previous = size;
        }
        return true;
    }

    ogg_stream_state stream;
    vorbis_info info;
    vorbis_comment comment;
    int headers = 0;
    long previous = 0;

    JUCE_DECLARE_NON_COPYABLE (VorbisStream)
};
} // namespace

juce::int64 countFlacFrames (const juce::File& file)
{
    auto* decoder = FLAC__stream_decoder_new();
    if (decoder == nullptr)
        return -1;

    juce::int64 frames = -1;
    if (FLAC__stream_decoder_init_file (decoder, file.getFullPathName().toRawUTF8(), ignoreSamples, nullptr, ignoreError, nullptr)
            == FLAC__STREAM_DECODER_INIT_STATUS_OK
        && FLAC__stream_decoder_process_until_end_of_metadata (decoder))
    {
        frames = 0;
        // Skipping also succeeds on reaching the end of the stream, so the state is tested too;
        // otherwise the last block would be counted twice.
        while (FLAC__stream_decoder_skip_single_frame (decoder)
               && FLAC__stream_decoder_get_state (decoder) != FLAC__STREAM_DECODER_END_OF_STREAM)
            frames += FLAC__stream_decoder_get_blocksize (decoder);
    }

    FLAC__stream_decoder_delete (decoder);
    return frames;
}

juce::int64 countVorbisFrames (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (in.failedToOpen())
        return -1;

    ogg_sync_state sync;
    ogg_sync_init (&sync);

    // The streams one after another (a chained file); streams of other codecs interleaved
    // with a Vorbis one are passed over.
    std::unique_ptr<VorbisStream> current;
    bool foundVorbis = false, ended = true;
    juce::int64 frames = 0;

    for (;;)
    {
        ogg_page page;
        const auto got = ogg_sync_pageout (&sync, &page);
        if (got < 0)
            continue;   // bytes skipped to the next page
        if (got == 0)
        {
            constexpr int chunk = 1 << 16;
            auto* buffer = ogg_sync_buffer (&sync, chunk);
            const auto num = in.read (buffer, chunk);
            if (num <= 0)
                break;
            ogg_sync_wrote (&sync, num);
            continue;
        }

        const auto serial = ogg_page_serialno (&page);
        // A first page opens a stream only when none is running. If a video stream comes first,
        // take() refuses it and sets `ended` again, so the Vorbis stream's first page still gets
        // its turn.
        if (ogg_page_bos (&page) && ended)
        {
            current = std::make_unique<VorbisStream> (serial);
            ended = false;
        }
        if (current == nullptr || serial != current->stream.serialno)
            continue;

        if (! current->take (page, frames))
        {
            current.reset();
            ended = true;
            continue;
        }
        foundVorbis = foundVorbis || current->headers == 3;
        if (ogg_page_eos (&page))
            ended = true;
    }

    ogg_sync_clear (&sync);
    // Complete headers without audio give 0, which differs from the -1 of a file with no Vorbis
    // stream.
    return foundVorbis ? frames : -1;
}

} // namespace vesk
