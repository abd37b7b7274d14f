// The demo as a video file: what demo-capture --video writes, probed with
// libavformat, against the PNG capture and xm2wav; its failures; and the
// demo program's behaviour without a display.
#include "tools/demo-capture/capture.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// ---- Running the programs ---------------------------------------------------

struct ProgramRun {
    // When the program is killed by a signal this holds 128 plus the signal number. For example,
    // SIGINT (2) gives 130, which VideoInterrupt expects.
    int status = -1;  // exit status, or 128 + signal
    std::string errors;
};

// The pid from fork, and the file where the child's stderr goes. waitProgram reads that file and
// then deletes it.
struct Child {
    pid_t pid = -1;
    std::string errorFile;
};

// Starts a program with stderr in a file. Each change is NAME=VALUE to set
// or NAME to unset; fileSizeLimit (bytes) limits what it can write.
Child startProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {},
                   long fileSizeLimit = 0)
{
    Child child;
    // The file name joins this process's pid and a rand() value, so that each child started by one
    // test process writes its errors to its own file.
    child.errorFile = (fs::temp_directory_path() / ("video-test-" + std::to_string(getpid()) + "-" +
                                                     std::to_string(std::rand()) + ".err"))
                          .string();
    // The parent returns the pid at once without waiting. Only the child, with pid 0, runs the
    // block below, and it never returns from it.
    child.pid = fork();
    if (child.pid == 0) {
        // The changes are applied in list order inside the child only, so the test process keeps
        // its own environment. A later entry wins: NoDisplay unsets DISPLAY with the defaults and
        // then sets it again from "DISPLAY=:971".
        for (const std::string& change : environment) {
            const size_t equals = change.find('=');
            if (equals == std::string::npos)
                unsetenv(change.c_str());
            else
                setenv(change.substr(0, equals).c_str(), change.substr(equals + 1).c_str(), 1);
        }
        if (fileSizeLimit > 0) {
            // The soft and hard limits are equal, so the program cannot raise them. With the
            // disk_full case's 64 KiB, writes past 65,536 bytes fail as they would on a full disk.
            const rlimit limit{rlim_t(fileSizeLimit), rlim_t(fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        // This is opened after setrlimit, so the size limit also applies to the error file itself.
        const int errors = open(child.errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(errors, STDERR_FILENO);
        // stdout is discarded, so a test can only inspect what the program writes to stderr.
        const int nothing = open("/dev/null", O_WRONLY);
        dup2(nothing, STDOUT_FILENO);
        // The pointers point into the child's copy of argv, and they stay valid up to execv. execv
        // does not search PATH, so argv[0] must be a path.
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        // This is reached only when execv fails. _exit leaves the exit handlers and buffers
        // inherited from the test process untouched, and 127 is the usual "could not run" code.
        _exit(127);
    }
    return child;
}

// Blocks with no timeout until the child ends, then collects its status and everything it wrote to
// stderr.
ProgramRun waitProgram(const Child& child)
{
    ProgramRun run;
    int status = 0;
    waitpid(child.pid, &status, 0);
    // A normal exit keeps its code. A death by signal becomes 128 + the signal, so "exited 130"
    // and "killed by SIGINT" read alike.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream in(child.errorFile);
    run.errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::remove(child.errorFile.c_str());
    return run;
}

ProgramRun runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {},
               long fileSizeLimit = 0)
{
    return waitProgram(startProgram(argv, environment, fileSizeLimit));
}

// Counts newline characters, so a single message ending in '\n' counts 1, and the same message
// without the newline counts 0.
size_t lineCount(const std::string& text)
{
    size_t lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

// A fresh folder for one test's files.
fs::path testFolder(const std::string& name)
{
    // Removing leftovers first keeps files from an earlier run, such as a finished demo.mkv, from
    // satisfying or failing the existence checks.
    const fs::path folder = fs::path(VORTAB_VIDEO_TEST_DIR) / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// ---- Reading a video back ---------------------------------------------------

struct DecodedStream {
    std::string codec;
    int width = 0, height = 0;
    AVRational frameRate{0, 1};
    int sampleRate = 0, channels = 0;
    // Stays AV_NOPTS_VALUE until a decoded frame carries a timestamp.
    int64_t firstTimestamp = AV_NOPTS_VALUE;  // in seconds x 1e6
    // For audio this counts samples per channel, so two seconds of stereo at 44,100 Hz count
    // 88,200.
    int64_t frames = 0;                       // pictures, or audio samples per channel
};

// Decodes every stream of a file; onPicture gets each decoded picture.
bool decodeFile(const std::string& path, std::vector<DecodedStream>* streams,
                const std::function<void(int64_t index, const AVFrame& picture)>& onPicture,
                std::vector<int16_t>* samples)
{
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return false;
    // This fills in values such as avg_frame_rate that the header alone may lack. Its result is
    // ignored.
    avformat_find_stream_info(format, nullptr);
    std::vector<AVCodecContext*> decoders;
    // streams and decoders are both indexed like the file's own streams, and packets are routed by
    // that index.
    streams->assign(format->nb_streams, DecodedStream{});
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* stream = format->streams[i];
        const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
        AVCodecContext* decoder = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(decoder, stream->codecpar);
        avcodec_open2(decoder, codec, nullptr);
        decoders.push_back(decoder);
        DecodedStream& info = (*streams)[i];
        // When no decoder is found for a stream, its codec name is "?".
        info.codec = codec != nullptr ? codec->name : "?";
        info.width = stream->codecpar->width;
        info.height = stream->codecpar->height;
        info.frameRate = stream->avg_frame_rate;
        info.sampleRate = stream->codecpar->sample_rate;
        info.channels = stream->codecpar->ch_layout.nb_channels;
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // Takes every frame the stream's decoder has ready, stopping when avcodec_receive_frame
    // reports no more for now or the end.
    const auto drain = [&](unsigned index) {
        AVCodecContext* decoder = decoders[index];
        DecodedStream& info = (*streams)[index];
        const AVRational timeBase = format->streams[index]->time_base;
        while (avcodec_receive_frame(decoder, frame) == 0) {
            // Only the first frame that has a timestamp sets this. It is rescaled from the
            // stream's time base to microseconds: a timestamp of 100 in a 1/1000 time base gives
            // 100,000.
            if (info.firstTimestamp == AV_NOPTS_VALUE && frame->best_effort_timestamp != AV_NOPTS_VALUE)
                info.firstTimestamp = av_rescale_q(frame->best_effort_timestamp, timeBase, AVRational{1, 1000000});
            if (decoder->codec_type == AVMEDIA_TYPE_VIDEO) {
                if (onPicture)
                    onPicture(info.frames, *frame);
                ++info.frames;
            } else {
                // Only packed 16-bit audio is kept. nb_samples × 2 values are copied, assuming two
                // interleaved channels, so 1,024 samples add 2,048 values.
                if (samples != nullptr && frame->format == AV_SAMPLE_FMT_S16) {
                    const int16_t* data = reinterpret_cast<const int16_t*>(frame->data[0]);
                    samples->insert(samples->end(), data, data + size_t(frame->nb_samples) * 2);
                }
                info.frames += frame->nb_samples;
            }
        }
    };
    // Draining after every packet empties the decoder's output before the next send. Send errors
    // are ignored.
    while (av_read_frame(format, packet) >= 0) {
        const unsigned index = unsigned(packet->stream_index);
        avcodec_send_packet(decoders[index], packet);
        av_packet_unref(packet);
        drain(index);
    }
    for (unsigned i = 0; i < decoders.size(); ++i) {
        // A null packet puts the decoder into flush mode, so the frames it still holds, such as
        // reordered H.264 pictures, come out in this last drain.
        avcodec_send_packet(decoders[i], nullptr);
        drain(i);
        avcodec_free_context(&decoders[i]);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avformat_close_input(&format);
    // Only a failure to open the file returns false. Decoding errors show up as wrong counts in
    // the tests' checks.
    return true;
}

// A decoded bgr0 picture as RGB rows, top row first.
std::vector<uint8_t> rgbOfPicture(const AVFrame& picture)
{
    std::vector<uint8_t> rgb;
    rgb.reserve(size_t(picture.width) * size_t(picture.height) * 3);
    for (int y = 0; y < picture.height; ++y) {
        // Rows are addressed by linesize, which can exceed width × 4 when rows are padded.
        const uint8_t* row = picture.data[0] + size_t(y) * size_t(picture.linesize[0]);
        for (int x = 0; x < picture.width; ++x) {
            // A bgr0 pixel is four bytes in the order B, G, R, unused, so bytes 2, 1 and 0 give R,
            // G, B.
            rgb.push_back(row[x * 4 + 2]);
            rgb.push_back(row[x * 4 + 1]);
            rgb.push_back(row[x * 4 + 0]);
        }
    }
    return rgb;
}

std::vector<int16_t> wavSamples(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Skips a fixed 44-byte header and reads the rest as native-endian 16-bit values. For example,
    // 44 + 1,852,200 bytes give 926,100 values, which is 463,050 stereo samples; an odd trailing
    // byte is dropped.
    constexpr size_t wavHeaderBytes = 44;
    std::vector<int16_t> samples;
    if (bytes.size() >= wavHeaderBytes) {
        samples.resize((bytes.size() - wavHeaderBytes) / 2);
        std::memcpy(samples.data(), bytes.data() + wavHeaderBytes, samples.size() * 2);
    }
    return samples;
}

const std::string capturePath = VORTAB_DEMO_CAPTURE;

// ---- The lossless video -------------------------------------------------------

// 10.5 s at 10 frames per second: the opening picture, and the pillar hall
// from 10 s on, so that a scene change and the state carried across it are
// in the file.
constexpr int lossFps = 10;
constexpr double lossEnd = 10.5;
constexpr int64_t lossFrames = 105;
constexpr int64_t lossSamples = 463050;  // 10.5 x 44,100
// Frames 99 and 100, at 9.9 s and 10.0 s, straddle the scene change. Frame 0 is the first picture
// and frame 104 the last.
const int64_t checkedFrames[] = {0, 37, 99, 100, 104};

TEST(LosslessVideo, MatchesThePngCaptureFrameByFrameAndXm2wavSampleBySample)
{
    const fs::path folder = testFolder("lossless");
    const std::string video = (folder / "demo.mkv").string();
    const ProgramRun made = runProgram({capturePath, "--video", video, "--fps", std::to_string(lossFps), "--to", "10.5"});
    ASSERT_EQ(made.status, 0) << made.errors;
    // A successful run must leave no .part file beside the video.
    EXPECT_FALSE(fs::exists(video + ".part"));

    std::vector<std::string> captureArgs = {capturePath, "--fps", std::to_string(lossFps), "-o",
                                            (folder / "png").string()};
    for (int64_t k : checkedFrames) {
        captureArgs.push_back("--at");
        // Each --at time is k / 10 seconds, for example 37 gives "3.700000". captureFileName below
        // is given the same double, so it finds the same PNG.
        captureArgs.push_back(std::to_string(double(k) / lossFps));
    }
    const ProgramRun captured = runProgram(captureArgs);
    ASSERT_EQ(captured.status, 0) << captured.errors;
    const std::string wav = (folder / "song.wav").string();
    const ProgramRun mixed = runProgram({VORTAB_XM2WAV, VORTAB_SONG, wav, "--seconds", "10.5"});
    ASSERT_EQ(mixed.status, 0) << mixed.errors;

    std::vector<DecodedStream> streams;
    std::vector<int16_t> samples;
    int compared = 0;
    // Called for each decoded picture. compared counts the matches, so a checked index that never
    // decodes fails the count check. An ASSERT in here only returns from the lambda.
    const auto checkPicture = [&](int64_t index, const AVFrame& picture) {
        for (int64_t k : checkedFrames) {
            if (k != index)
                continue;
            CapturedFrame expected;
            ASSERT_TRUE(readFramePng((folder / "png" / captureFileName(double(k) / lossFps)).string(), &expected));
            // rgbOfPicture reads four bytes per pixel in bgr0 order, so any other format is
            // rejected first.
            ASSERT_EQ(picture.format, AV_PIX_FMT_BGR0);
            EXPECT_TRUE(rgbOfPicture(picture) == expected.rgb) << "frame " << k << " differs from the PNG";
            ++compared;
        }
    };
    ASSERT_TRUE(decodeFile(video, &streams, checkPicture, &samples));
    // The checks below expect the picture as stream 0 and the sound as stream 1.
    ASSERT_EQ(streams.size(), 2u);
    const DecodedStream& picture = streams[0];
    const DecodedStream& sound = streams[1];
    EXPECT_EQ(picture.codec, "ffv1");
    EXPECT_EQ(picture.width, 640);
    EXPECT_EQ(picture.height, 480);
    // av_cmp_q returns 0 only when the two rationals are equal.
    EXPECT_EQ(av_cmp_q(picture.frameRate, AVRational{lossFps, 1}), 0);
    EXPECT_EQ(picture.firstTimestamp, 0);
    EXPECT_EQ(picture.frames, lossFrames);
    EXPECT_EQ(compared, int(std::size(checkedFrames)));
    EXPECT_EQ(sound.codec, "flac");
    EXPECT_EQ(sound.sampleRate, 44100);
    EXPECT_EQ(sound.channels, 2);
    EXPECT_EQ(sound.firstTimestamp, 0);
    EXPECT_EQ(sound.frames, lossSamples);
    const std::vector<int16_t> reference = wavSamples(wav);
    // Stereo gives two values per sample: 463,050 × 2 = 926,100.
    ASSERT_EQ(reference.size(), size_t(lossSamples) * 2);
    EXPECT_TRUE(samples == reference) << "the sound differs from xm2wav's";
}

// ---- The published video ------------------------------------------------------

TEST(Mp4Video, HasH264AndAacAtTheAskedSizeRateAndLength)
{
    const fs::path folder = testFolder("mp4");
    const std::string video = (folder / "demo.mp4").string();
    const ProgramRun made =
        runProgram({capturePath, "--video", video, "--fps", "30", "--size", "800x600", "--to", "2"});
    ASSERT_EQ(made.status, 0) << made.errors;
    // The run must print its speed ("x real time") on stderr.
    EXPECT_NE(made.errors.find("x real time"), std::string::npos) << made.errors;

    std::vector<DecodedStream> streams;
    ASSERT_TRUE(decodeFile(video, &streams, nullptr, nullptr));
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0].codec, "h264");
    EXPECT_EQ(streams[0].width, 800);
    EXPECT_EQ(streams[0].height, 600);
    EXPECT_EQ(av_cmp_q(streams[0].frameRate, AVRational{30, 1}), 0);
    EXPECT_EQ(streams[0].firstTimestamp, 0);
    EXPECT_EQ(streams[0].frames, 60);
    EXPECT_EQ(streams[1].codec, "aac");
    EXPECT_EQ(streams[1].sampleRate, 44100);
    EXPECT_EQ(streams[1].channels, 2);
    EXPECT_EQ(streams[1].firstTimestamp, 0);
    // AAC codes whole frames of 1,024 samples; the file's edit cuts the
    // decoder's priming, and the last frame may run on past 2 s.
    EXPECT_GE(streams[1].frames, 88200);
    // 88,200 is 2 s × 44,100. Up to 1,023 samples of the last AAC frame may follow.
    EXPECT_LT(streams[1].frames, 88200 + 1024);
}

// ---- Failures -----------------------------------------------------------------

struct FailureCase {
    const char* name;
    const char* fileName;  // inside the test's folder
    const char* reason;    // part of the one line on stderr
    long fileSizeLimit;    // 0: none
};

// Makes googletest print only the case's name, not the raw bytes of the struct.
void PrintTo(const FailureCase& failure, std::ostream* out)
{
    *out << failure.name;
}

class VideoFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(VideoFailure, SaysWhyInOneLineAndLeavesNoFile)
{
    const FailureCase& failure = GetParam();
    const fs::path folder = testFolder(std::string("failure-") + failure.name);
    // A plain file named a-file means "a-file/demo.mkv" cannot be created. Every case writes it,
    // but only folder_is_a_file uses it.
    std::ofstream(folder / "a-file") << "not a folder\n";
    const std::string video = (folder / failure.fileName).string();
    const ProgramRun run = runProgram({capturePath, "--video", video, "--to", "3"}, {}, failure.fileSizeLimit);
    EXPECT_EQ(run.status, 1);
    // Exactly one newline: a single message, with nothing else printed around it.
    EXPECT_EQ(lineCount(run.errors), 1u) << run.errors;
    EXPECT_NE(run.errors.find(video), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find(failure.reason), std::string::npos) << run.errors;
    // A failure must remove both the finished name and the .part file.
    EXPECT_FALSE(fs::exists(video));
    EXPECT_FALSE(fs::exists(video + ".part"));
}

// The last argument names each instance after its case, for example disk_full.
INSTANTIATE_TEST_SUITE_P(
    Paths, VideoFailure,
    testing::Values(FailureCase{"extension", "demo.avi", "unknown video type", 0},
                    FailureCase{"missing_folder", "no-such-folder/demo.mp4", "cannot write", 0},
                    FailureCase{"folder_is_a_file", "a-file/demo.mkv", "cannot write", 0},
                    // A file-size limit fails the writes as a full disk does.
                    FailureCase{"disk_full", "demo.mkv", "cannot write", 64 * 1024}),
    [](const testing::TestParamInfo<FailureCase>& param) { return std::string(param.param.name); });

TEST(VideoInterrupt, CtrlCLeavesNeitherTheFileNorItsPart)
{
    const fs::path folder = testFolder("interrupt");
    const std::string video = (folder / "demo.mp4").string();
    // Without --to the capture runs the whole demo, so only the interrupt ends it. startProgram
    // returns at once.
    const Child child = startProgram({capturePath, "--video", video});
    // Interrupted once the file is being written.
    for (int i = 0; i < 600 && !(fs::exists(video + ".part") && fs::file_size(video + ".part") > 0); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(fs::exists(video + ".part"));
    // Lets writing go on for a moment, so the interrupt lands in the middle of a file with
    // content.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(child.pid, SIGINT);
    const ProgramRun run = waitProgram(child);
    // 130 is what waitProgram gives both for an exit code of 130 and for death by SIGINT (128 +
    // 2).
    EXPECT_EQ(run.status, 130) << run.errors;
    EXPECT_NE(run.errors.find("interrupted"), std::string::npos) << run.errors;
    EXPECT_FALSE(fs::exists(video));
    EXPECT_FALSE(fs::exists(video + ".part"));
}

// ---- The demo without a display ---------------------------------------------------

struct NoDisplayCase {
    const char* name;
    std::vector<std::string> environment;
};

void PrintTo(const NoDisplayCase& environment, std::ostream* out)
{
    *out << environment.name;
}

class NoDisplay : public testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplay, SaysSoInOneLineNamesTheVideoAndExitsWithOne)
{
    // These three are unset in every case; the case's own entries come after, so what happens to
    // DISPLAY decides each run.
    std::vector<std::string> environment = {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR"};
    environment.insert(environment.end(), GetParam().environment.begin(), GetParam().environment.end());
    // The demo is started with no arguments beyond its path.
    const ProgramRun run = runProgram({VORTAB_VORTABLAZE}, environment);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(lineCount(run.errors), 1u) << run.errors;
    EXPECT_NE(run.errors.find("no display could be opened"), std::string::npos) << run.errors;
    // The one line must also point to the video capture as the way to see the demo.
    EXPECT_NE(run.errors.find("demo-capture --video"), std::string::npos) << run.errors;
}

INSTANTIATE_TEST_SUITE_P(
    Environments, NoDisplay,
    testing::Values(NoDisplayCase{"none_named", {"DISPLAY"}},
                    // A display that nobody serves.
                    NoDisplayCase{"unopenable", {"DISPLAY=:971"}}),
    [](const testing::TestParamInfo<NoDisplayCase>& param) { return std::string(param.param.name); });

}  // namespace
