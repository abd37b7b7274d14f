// Muxing and encoding the demo's video through libavformat and libavcodec.
#include "tools/demo-capture/video_file.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

constexpr int bgraBytesPerPixel = 4;
// FLAC picks its block size itself; 4096 samples is its usual one at 44.1 kHz.
constexpr int flacFrameSamples = 4096;
// Pictures up to 1280x960 get x264's full look-ahead; larger ones a short one.
constexpr int64_t largestFullLookaheadArea = 1280 * 960;

// strcasecmp makes the check ignore case, so "CLIP.MP4" counts. A text shorter than the suffix
// never matches.
bool endsWith(const char* text, const char* suffix)
{
    const size_t length = std::strlen(text), suffixLength = std::strlen(suffix);
    return length >= suffixLength && strcasecmp(text + length - suffixLength, suffix) == 0;
}

// Records why a step failed; returns false.
bool fail(VideoFile& file, const char* what, int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    // The reason reads "what: library text" and is cut to fit the 160-byte field by snprintf.
    std::snprintf(file.reason, sizeof file.reason, "%s: %s", what, text);
    return false;
}

bool failPlain(VideoFile& file, const char* what)
{
    std::snprintf(file.reason, sizeof file.reason, "%s", what);
    return false;
}

// Moves every packet the encoder has ready into the file.
bool drainEncoder(VideoFile& file, AVCodecContext* codec, AVStream* stream)
{
    // EAGAIN means the encoder wants more input, and EOF means it has been fully flushed; both
    // count as success. Each packet is rescaled from the codec's time base to the stream's, which
    // the muxer may change when it writes the header.
    for (;;) {
        int result = avcodec_receive_packet(codec, file.packet);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return true;
        if (result < 0)
            return fail(file, "encoding failed", result);
        av_packet_rescale_ts(file.packet, codec->time_base, stream->time_base);
        file.packet->stream_index = stream->index;
        result = av_interleaved_write_frame(file.format, file.packet);
        if (result < 0)
            return fail(file, "cannot write", result);
    }
}

bool encode(VideoFile& file, AVCodecContext* codec, AVStream* stream, AVFrame* frame)
{
    // A null frame starts the encoder's flush, as finishVideoFile does; draining then collects the
    // held-back packets.
    const int result = avcodec_send_frame(codec, frame);
    if (result < 0)
        return fail(file, "encoding failed", result);
    return drainEncoder(file, codec, stream);
}

// Makes an encoder's stream; the context is opened by the caller.
AVCodecContext* addStream(VideoFile& file, const char* encoderName, AVStream** stream)
{
    // Looked up by name, so an FFmpeg built without libx264 fails here with a readable reason.
    const AVCodec* encoder = avcodec_find_encoder_by_name(encoderName);
    if (encoder == nullptr) {
        std::snprintf(file.reason, sizeof file.reason, "this FFmpeg has no %s encoder", encoderName);
        return nullptr;
    }
    *stream = avformat_new_stream(file.format, nullptr);
    AVCodecContext* codec = avcodec_alloc_context3(encoder);
    if (*stream == nullptr || codec == nullptr) {
        avcodec_free_context(&codec);
        failPlain(file, "out of memory");
        return nullptr;
    }
    (*stream)->id = int(file.format->nb_streams) - 1;
    // Containers that want codec setup data in their header get it from the encoder's extradata
    // instead of in-band.
    if (file.format->oformat->flags & AVFMT_GLOBALHEADER)
        codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    return codec;
}

bool openVideoStream(VideoFile& file)
{
    const bool lossless = file.kind == VideoKind::mkv;
    AVCodecContext* codec = addStream(file, lossless ? "ffv1" : "libx264", &file.videoStream);
    if (codec == nullptr)
        return false;
    file.videoCodec = codec;
    codec->width = file.width;
    codec->height = file.height;
    // With a time base of 1/fps a picture's pts is its frame number. At 60 fps, frame 90 sits at
    // 1.5 s.
    codec->time_base = AVRational{1, file.framesPerSecond};
    codec->framerate = AVRational{file.framesPerSecond, 1};
    file.videoStream->time_base = codec->time_base;
    file.videoStream->avg_frame_rate = codec->framerate;
    AVDictionary* options = nullptr;
    if (lossless) {
        // The GL read-back's own byte order: B, G, R and an unused byte.
        codec->pix_fmt = AV_PIX_FMT_BGR0;
        codec->level = 3;  // FFV1 version 3: slices and per-slice checksums
        av_dict_set(&options, "slicecrc", "1", 0);
    } else {
        codec->pix_fmt = AV_PIX_FMT_YUV420P;
        codec->gop_size = file.framesPerSecond * 2;  // a key frame every 2 s for seeking
        // Studio-range BT.709, said in the stream so that players convert back alike.
        codec->color_range = AVCOL_RANGE_MPEG;
        codec->color_primaries = AVCOL_PRI_BT709;
        codec->color_trc = AVCOL_TRC_BT709;
        codec->colorspace = AVCOL_SPC_BT709;
        // One thread: the encoding thread is the second core already, beside
        // the renderer's; x264's own frame threads would only compete with
        // the drawing and hold more pictures in memory.
        codec->thread_count = 1;
        av_dict_set(&options, "preset", h264Preset, 0);
        av_dict_set(&options, "tune", h264Tune, 0);
        av_dict_set_int(&options, "crf", h264Crf, 0);
        // x264 holds its look-ahead and B-frames as whole pictures with
        // their half-pel planes: above 1280x960 that alone passes 200 MB.
        if (int64_t(file.width) * file.height > largestFullLookaheadArea)
            av_dict_set(&options, "x264-params", "rc-lookahead=4:bframes=1", 0);
    }
    // avcodec_open2 removes the options it used from the dictionary; whatever is left is freed
    // with it.
    int result = avcodec_open2(codec, codec->codec, &options);
    av_dict_free(&options);
    if (result < 0)
        return fail(file, "cannot open the video encoder", result);
    // Copied after opening, so the stream parameters carry the extradata the encoder made when it
    // opened.
    result = avcodec_parameters_from_context(file.videoStream->codecpar, codec);
    if (result < 0)
        return fail(file, "cannot set up the video stream", result);

    file.picture = av_frame_alloc();
    if (file.picture == nullptr)
        return failPlain(file, "out of memory");
    file.picture->format = codec->pix_fmt;
    file.picture->width = file.width;
    file.picture->height = file.height;
    // Allocated once at open; each later picture reuses this frame through av_frame_make_writable.
    result = av_frame_get_buffer(file.picture, 0);
    if (result < 0)
        return fail(file, "cannot allocate a picture", result);
    if (!lossless) {
        // Chroma from the full-width input, and exact rounding: coloured
        // one-pixel edges lose as little as 4:2:0 allows.
        file.converter = sws_getContext(file.width, file.height, AV_PIX_FMT_BGRA, file.width, file.height,
                                        AV_PIX_FMT_YUV420P,
                                        SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP, nullptr,
                                        nullptr, nullptr);
        if (file.converter == nullptr)
            return failPlain(file, "cannot convert the pictures to yuv420p");
        const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
        // Input is full-range RGB (1) and output is studio range (0). Brightness is 0, and
        // contrast and saturation are 1 << 16, which is 1.0 in 16.16 fixed point.
        sws_setColorspaceDetails(file.converter, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    }
    return true;
}

bool openAudioStream(VideoFile& file)
{
    const bool lossless = file.kind == VideoKind::mkv;
    AVCodecContext* codec = addStream(file, lossless ? "flac" : "aac", &file.audioStream);
    if (codec == nullptr)
        return false;
    file.audioCodec = codec;
    codec->sample_rate = videoAudioRate;
    // FLAC takes packed 16-bit stereo, the mixer's own layout, copied as is. AAC takes planar
    // float, converted in writeAudioSamples.
    codec->sample_fmt = lossless ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_FLTP;
    av_channel_layout_default(&codec->ch_layout, videoAudioChannels);
    codec->time_base = AVRational{1, videoAudioRate};
    if (!lossless)
        codec->bit_rate = aacBitRate;
    file.audioStream->time_base = codec->time_base;
    int result = avcodec_open2(codec, codec->codec, nullptr);
    if (result < 0)
        return fail(file, "cannot open the audio encoder", result);
    result = avcodec_parameters_from_context(file.audioStream->codecpar, codec);
    if (result < 0)
        return fail(file, "cannot set up the audio stream", result);

    file.sound = av_frame_alloc();
    if (file.sound == nullptr)
        return failPlain(file, "out of memory");
    file.sound->format = codec->sample_fmt;
    file.sound->sample_rate = codec->sample_rate;
    // An encoder that reports a fixed frame size must get frames of exactly that size, except the
    // last one. When it reports 0, 4096 is used.
    file.sound->nb_samples = codec->frame_size > 0 ? codec->frame_size : flacFrameSamples;
    av_channel_layout_copy(&file.sound->ch_layout, &codec->ch_layout);
    result = av_frame_get_buffer(file.sound, 0);
    if (result < 0)
        return fail(file, "cannot allocate an audio frame", result);
    return true;
}

// Hands the filled part of the audio frame to its encoder.
bool sendSound(VideoFile& file)
{
    const int capacity = file.sound->nb_samples;
    // Shrinks the frame to what was filled, so a last partial frame goes out at its true length.
    // The capacity is restored after the send so later fills see the full buffer.
    file.sound->nb_samples = file.soundFill;
    // The pts counts samples, since the audio time base is 1/44100.
    file.sound->pts = file.samplesWritten;
    const bool sent = encode(file, file.audioCodec, file.audioStream, file.sound);
    file.sound->nb_samples = capacity;
    file.samplesWritten += file.soundFill;
    file.soundFill = 0;
    return sent;
}

}  // namespace

VideoKind videoKindOfName(const char* path)
{
    if (endsWith(path, ".mp4"))
        return VideoKind::mp4;
    if (endsWith(path, ".mkv"))
        return VideoKind::mkv;
    return VideoKind::none;
}

bool openVideoFile(VideoFile& file, const char* path, VideoKind kind, int32_t width, int32_t height,
                   int32_t framesPerSecond)
{
    // Clears any earlier state, so a VideoFile that was already used starts again from null
    // pointers.
    releaseVideoFile(file);
    // The encoders' own statistics are not for the user; errors come through our reasons.
    av_log_set_level(AV_LOG_FATAL);
    file.kind = kind;
    file.width = width;
    file.height = height;
    file.framesPerSecond = framesPerSecond;
    if (kind == VideoKind::none)
        return failPlain(file, "not a .mp4 or .mkv name");
    const char* formatName = kind == VideoKind::mp4 ? "mp4" : "matroska";
    // The format is named, not guessed from the path, which lets the file be written under a name
    // like FILE.mp4.part.
    int result = avformat_alloc_output_context2(&file.format, nullptr, formatName, path);
    if (result < 0 || file.format == nullptr)
        return fail(file, "cannot set up the file", result);
    file.packet = av_packet_alloc();
    if (file.packet == nullptr)
        return failPlain(file, "out of memory");
    // Both streams must be set up before the header is written.
    if (!openVideoStream(file) || !openAudioStream(file))
        return false;
    result = avio_open(&file.format->pb, path, AVIO_FLAG_WRITE);
    if (result < 0)
        return fail(file, "cannot write", result);
    AVDictionary* options = nullptr;
    if (kind == VideoKind::mp4)
        av_dict_set(&options, "movflags", "+faststart", 0);  // plays while it downloads
    result = avformat_write_header(file.format, &options);
    av_dict_free(&options);
    if (result < 0)
        return fail(file, "cannot write", result);
    // headerWritten is what lets finishVideoFile go ahead.
    file.headerWritten = true;
    return true;
}

bool writeVideoFrame(VideoFile& file, const uint8_t* bgraBottomUp)
{
    // The encoder may still hold a reference to the previous picture's buffer; if so, this gives
    // the frame a buffer of its own before it is overwritten.
    int result = av_frame_make_writable(file.picture);
    if (result < 0)
        return fail(file, "cannot allocate a picture", result);
    const int rowBytes = file.width * bgraBytesPerPixel;
    // Rows come bottom row first, so the last row in memory is the picture's top row. At 1920 ×
    // 1080, rowBytes is 7680 and lastRow starts 1079 × 7680 bytes in.
    const uint8_t* lastRow = bgraBottomUp + size_t(file.height - 1) * size_t(rowBytes);
    if (file.kind == VideoKind::mp4) {
        // Read upwards from the last row: the picture comes out top row first.
        const uint8_t* const sourceRows[1] = {lastRow};
        const int sourceStrides[1] = {-rowBytes};
        sws_scale(file.converter, sourceRows, sourceStrides, 0, file.height, file.picture->data,
                  file.picture->linesize);
    } else {
        // Copied row by row because the frame's linesize may be padded beyond rowBytes; BGRA bytes
        // already match bgr0.
        for (int row = 0; row < file.height; ++row)
            std::memcpy(file.picture->data[0] + size_t(row) * size_t(file.picture->linesize[0]),
                        lastRow - size_t(row) * size_t(rowBytes), size_t(rowBytes));
    }
    // The pts is the frame number, in the 1/fps time base.
    file.picture->pts = file.framesWritten;
    if (!encode(file, file.videoCodec, file.videoStream, file.picture))
        return false;
    ++file.framesWritten;
    return true;
}

bool writeAudioSamples(VideoFile& file, const int16_t* samples, int32_t count)
{
    constexpr float pcm16Scale = 1.0f / 32768.0f;
    while (count > 0) {
        // Made writable only when a new frame starts, because a filled frame may still be
        // referenced by the encoder.
        if (file.soundFill == 0) {
            const int result = av_frame_make_writable(file.sound);
            if (result < 0)
                return fail(file, "cannot allocate an audio frame", result);
        }
        // For example, with a capacity of 1024, 1000 filled and 100 given, 24 complete the frame
        // and are sent, and 76 start the next one.
        const int32_t room = file.sound->nb_samples - file.soundFill;
        const int32_t take = count < room ? count : room;
        if (file.kind == VideoKind::mkv) {
            // The offset is doubled because each stereo frame holds two interleaved int16 values.
            std::memcpy(reinterpret_cast<int16_t*>(file.sound->data[0]) + size_t(file.soundFill) * 2, samples,
                        size_t(take) * 2 * sizeof(int16_t));
        } else {
            float* left = reinterpret_cast<float*>(file.sound->data[0]) + file.soundFill;
            float* right = reinterpret_cast<float*>(file.sound->data[1]) + file.soundFill;
            for (int32_t i = 0; i < take; ++i) {
                // Scales to -1..1: -32768 becomes -1.0 and 32767 becomes just under 1.0.
                left[i] = float(samples[2 * i]) * pcm16Scale;
                right[i] = float(samples[2 * i + 1]) * pcm16Scale;
            }
        }
        file.soundFill += take;
        samples += size_t(take) * 2;
        count -= take;
        // Only full frames are sent here; a partial remainder waits for more samples or for
        // finishVideoFile.
        if (file.soundFill == file.sound->nb_samples && !sendSound(file))
            return false;
    }
    return true;
}

bool finishVideoFile(VideoFile& file)
{
    // Without a header written there is nothing to finish, and the result is false with reason
    // left as it was.
    bool ok = file.headerWritten;
    if (ok && file.soundFill > 0)
        ok = sendSound(file);
    if (ok)
        ok = encode(file, file.videoCodec, file.videoStream, nullptr) &&
             encode(file, file.audioCodec, file.audioStream, nullptr);
    if (ok) {
        const int result = av_write_trailer(file.format);
        if (result < 0)
            ok = fail(file, "cannot write", result);
    }
    // Cleared before closing, so a second call returns false.
    file.headerWritten = false;
    if (file.format != nullptr && file.format->pb != nullptr) {
        // Write errors of the last buffered bytes only show here.
        const int pending = file.format->pb->error;
        const int result = avio_closep(&file.format->pb);
        if (ok && (pending < 0 || result < 0))
            ok = fail(file, "cannot write", pending < 0 ? pending : result);
    }
    return ok;
}

void releaseVideoFile(VideoFile& file)
{
    // Closes the output without a trailer, leaving the file unfinished.
    if (file.format != nullptr && file.format->pb != nullptr)
        avio_closep(&file.format->pb);
    // These free functions accept null and set the field to null, so releasing works on a partly
    // opened or already released file.
    avcodec_free_context(&file.videoCodec);
    avcodec_free_context(&file.audioCodec);
    av_frame_free(&file.picture);
    av_frame_free(&file.sound);
    av_packet_free(&file.packet);
    sws_freeContext(file.converter);
    file.converter = nullptr;
    // Freeing the format context also frees its streams, so the stream pointers are only nulled
    // below.
    avformat_free_context(file.format);
    file.format = nullptr;
    file.videoStream = file.audioStream = nullptr;
    file.soundFill = 0;
    file.samplesWritten = file.framesWritten = 0;
    file.headerWritten = false;
}
