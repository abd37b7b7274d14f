// Rendering the demo into a video file: drawing here, encoding beside it.
#include "tools/demo-capture/video_capture.h"

#include "music/loader.h"
#include "music/output.h"
#include "music/resource_source.h"
#include "tools/demo-capture/capture.h"
#include "tools/demo-capture/frame_queue.h"
#include "tools/demo-capture/progress.h"
#include "tools/demo-capture/video_file.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>
#include <unistd.h>

namespace {

// The embedded song, as the demo plays it.
constexpr int32_t songResourceId = 116;
constexpr int bgraBytesPerPixel = 4;
constexpr int interruptedStatus = 130;  // 128 + SIGINT, as shells report it

std::atomic<int> interruptSignal{0};

void noteInterrupt(int signalNumber)
{
    interruptSignal.store(signalNumber);
}

// Ctrl-C, a closed terminal or a kill end the run cleanly, without FILE. A
// file-size limit makes writes fail (reported like a full disk) instead of
// killing the process with the .part file left behind.
void catchInterrupts()
{
    struct sigaction action = {};
    action.sa_handler = noteInterrupt;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signalNumber, &action, nullptr);
    std::signal(SIGXFSZ, SIG_IGN);
}

// The music mixed block by block exactly as xm2wav mixes it, handed out in
// spans of any length.
struct SongPlayback {
    Module* song = nullptr;
    const int16_t* pending = nullptr;  // unread frames of the last mixed block
    int32_t pendingFrames = 0;
};

bool startSong(SongPlayback& playback)
{
    setFileCallbacks(resourceOpen, resourceClose, resourceRead, resourceSeek, resourceTell);
    setupOutput(videoAudioRate);
    playback.song = loadModule(moduleNameId(songResourceId));
    if (playback.song == nullptr)
        return false;
    if (!beginPlay(playback.song)) {
        freeModule(playback.song);
        playback.song = nullptr;
        return false;
    }
    playback.pendingFrames = 0;
    return true;
}

// Writes the next count frames of the song into the file.
bool writeSong(SongPlayback& playback, VideoFile& file, int64_t count)
{
    while (count > 0) {
        if (playback.pendingFrames == 0) {
            const int32_t block = musicOutput.writeBlock;
            mixBlock();
            playback.pending = musicOutput.ring + size_t(block) * size_t(musicOutput.blockFrames) * 2;
            playback.pendingFrames = musicOutput.blockFrames;
        }
        const int32_t take = count < playback.pendingFrames ? int32_t(count) : playback.pendingFrames;
        if (!writeAudioSamples(file, playback.pending, take))
            return false;
        playback.pending += size_t(take) * 2;
        playback.pendingFrames -= take;
        count -= take;
    }
    return true;
}

void stopSong(SongPlayback& playback)
{
    freeModule(playback.song);
    playback.song = nullptr;
}

// What the encoding thread shares with the drawing one.
struct EncoderWork {
    const VideoRequest* request = nullptr;
    VideoFile* file = nullptr;
    SongPlayback* playback = nullptr;
    FrameQueue* queue = nullptr;
    int64_t totalSamples = 0;
    std::atomic<int64_t> framesEncoded{0};
    std::atomic<bool> failed{false};
};

// Encodes each picture the drawer hands over, and the sound up to the end of
// its frame, so that the file's streams stay side by side. The sound after
// the last picture (up to the cut) follows at the end.
void encodeFrames(EncoderWork& work)
{
    const int64_t fps = work.request->framesPerSecond;
    int64_t samplesDone = 0;
    int64_t frame = 0;
    for (;;) {
        const int32_t slot = takeFullFrame(*work.queue);
        if (slot < 0)
            break;
        bool ok = writeVideoFrame(*work.file, work.queue->buffers[slot].data());
        giveBackFrame(*work.queue, slot);
        ++frame;
        int64_t soundEnd = frame * videoAudioRate / fps;
        if (soundEnd > work.totalSamples)
            soundEnd = work.totalSamples;
        ok = ok && writeSong(*work.playback, *work.file, soundEnd - samplesDone);
        samplesDone = soundEnd;
        if (!ok) {
            work.failed.store(true);
            cancelFrameQueue(*work.queue);
            return;
        }
        work.framesEncoded.store(frame);
    }
    if (work.queue->cancelled)
        return;
    if (!writeSong(*work.playback, *work.file, work.totalSamples - samplesDone)) {
        work.failed.store(true);
        return;
    }
}

void removePartial(const std::string& partPath)
{
    std::remove(partPath.c_str());
}

}  // namespace

int64_t videoFrameCount(const VideoRequest& request)
{
    // k / N < end, with an end on a frame boundary not counted twice.
    const double frames = request.endSeconds * request.framesPerSecond;
    const int64_t count = int64_t(std::ceil(frames - 1e-9));
    return count > 0 ? count : 1;
}

int64_t videoSampleCount(const VideoRequest& request)
{
    return std::llround(request.endSeconds * videoAudioRate);
}

int renderVideo(const VideoRequest& request)
{
    const char* path = request.path.c_str();
    const VideoKind kind = videoKindOfName(path);
    if (kind == VideoKind::none) {
        std::fprintf(stderr, "demo-capture: %s: unknown video type (the name must end in .mp4 or .mkv)\n", path);
        return 1;
    }
    catchInterrupts();
    const std::string partPath = request.path + ".part";
    VideoFile file;
    if (!openVideoFile(file, partPath.c_str(), kind, request.width, request.height,
                       request.framesPerSecond)) {
        std::fprintf(stderr, "demo-capture: %s: %s\n", path, file.reason);
        releaseVideoFile(file);
        removePartial(partPath);
        return 1;
    }
    SongPlayback playback;
    if (!startSong(playback)) {
        std::fprintf(stderr, "demo-capture: %s: cannot load the demo's song\n", path);
        releaseVideoFile(file);
        removePartial(partPath);
        return 1;
    }
    if (!startCapture(request.framesPerSecond, request.width, request.height)) {
        std::fprintf(stderr, "demo-capture: %s: cannot draw the demo without a display here\n", path);
        stopSong(playback);
        releaseVideoFile(file);
        removePartial(partPath);
        return 1;
    }

    FrameQueue queue;
    resetFrameQueue(queue, size_t(request.width) * size_t(request.height) * bgraBytesPerPixel);
    EncoderWork work;
    work.request = &request;
    work.file = &file;
    work.playback = &playback;
    work.queue = &queue;
    work.totalSamples = videoSampleCount(request);
    std::thread encoder(encodeFrames, std::ref(work));

    const int64_t totalFrames = videoFrameCount(request);
    ProgressBar progress = startProgress(request.endSeconds, isatty(STDERR_FILENO) != 0);
    for (int64_t frame = 0; frame < totalFrames; ++frame) {
        if (interruptSignal.load() != 0) {
            cancelFrameQueue(queue);
            break;
        }
        const int32_t slot = takeFreeFrame(queue);
        if (slot < 0)
            break;
        drawNextCaptureFrameBgra(queue.buffers[slot].data());
        handOverFrame(queue, slot);
        showProgress(progress, double(work.framesEncoded.load()) / request.framesPerSecond);
    }
    finishFrameQueue(queue);
    encoder.join();
    finishCapture();
    stopSong(playback);

    bool ok = interruptSignal.load() == 0 && !work.failed.load() && file.framesWritten == totalFrames;
    if (ok)
        ok = finishVideoFile(file);
    // A Ctrl-C while the file was being finished still leaves no file.
    const bool interrupted = interruptSignal.load() != 0;
    ok = ok && !interrupted;
    endProgress(progress, double(work.framesEncoded.load()) / request.framesPerSecond);
    if (!ok || std::rename(partPath.c_str(), path) != 0) {
        if (interrupted)
            std::fprintf(stderr, "demo-capture: %s: interrupted, nothing written\n", path);
        else if (file.reason[0] != '\0')
            std::fprintf(stderr, "demo-capture: %s: %s\n", path, file.reason);
        else
            std::fprintf(stderr, "demo-capture: %s: cannot write: %s\n", path, std::strerror(errno));
        releaseVideoFile(file);
        removePartial(partPath);
        return interrupted ? interruptedStatus : 1;
    }
    releaseVideoFile(file);
    const double seconds = progressElapsed(progress);
    std::fprintf(stderr, "demo-capture: %s: %.1f s of demo in %.1f s, %.2fx real time\n", path,
                 request.endSeconds, seconds, seconds > 0.0 ? request.endSeconds / seconds : 0.0);
    return 0;
}
