// xm2wav end to end: a rendered WAV file's header and length, and a
// rejected song (one line on stderr, status 1, no output file).
#include "tests/music/xm_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

namespace {

// Appends the name directly to TempDir(), whose result ends with a separator.
std::string tempPath(const char* name)
{
    return testing::TempDir() + name;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Returns an empty vector when the file cannot be opened; the rejection test relies on this to
// show that no output file exists.
std::vector<uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the tool through the shell with stderr sent to errorPath, and returns its exit code, or -1
// when it did not exit normally, for example when it was killed by a signal.
int run(const std::string& arguments, const std::string& errorPath)
{
    const std::string command = std::string(XM2WAV_PATH) + " " + arguments + " 2>" + errorPath;
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads a little-endian 32-bit value from four bytes at at, with no bounds check, so at + 3 must
// lie inside b.
uint32_t le32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// A 400-byte sample looped over its whole length plays note 49 from row 0; 0.5 s at 44100 Hz is
// 22050 frames of 4 bytes each (two 16-bit channels), after a 44-byte header.
TEST(Xm2wav, RendersAStandardWavFile)
{
    SongBuild spec;
    BuiltSample sample;
    sample.data = deltaEncode8(std::vector<int8_t>(400, 50));
    sample.type = 0x01;
    sample.loopLengthBytes = 400;
    spec.instruments.push_back(singleSampleInstrument(sample));
    cellAt(spec.patterns[0], 2, 0, 0) = BuiltCell{49, 1, 0, 0, 0};
    const std::string in = tempPath("xm2wav_in.xm");
    const std::string out = tempPath("xm2wav_out.wav");
    writeFile(in, buildXm(spec));
    // Removing any earlier output first keeps a stale file from passing the size check.
    std::remove(out.c_str());
    ASSERT_EQ(run(in + " " + out + " --seconds 0.5", tempPath("xm2wav_err.txt")), 0);
    const std::vector<uint8_t> wav = readFile(out);
    ASSERT_EQ(wav.size(), 44u + 22050u * 4u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    // The RIFF size counts everything after its first 8 bytes: 44 - 8 = 36 header bytes plus the
    // data.
    EXPECT_EQ(le32(wav, 4), 36u + 22050u * 4u);
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(le32(wav, 16), 16u);
    EXPECT_EQ(wav[20] | wav[21] << 8, 1);  // PCM
    EXPECT_EQ(wav[22] | wav[23] << 8, 2);  // stereo
    EXPECT_EQ(le32(wav, 24), 44100u);
    // The byte rate is 44100 frames times 4 bytes, which is 176400; the block align that follows
    // is 4 bytes per frame, and the sample width is 16 bits.
    EXPECT_EQ(le32(wav, 28), 44100u * 4u);
    EXPECT_EQ(wav[32] | wav[33] << 8, 4);
    EXPECT_EQ(wav[34] | wav[35] << 8, 16);
    EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
    EXPECT_EQ(le32(wav, 40), 22050u * 4u);
    // Scans every 16-bit sample of both channels; a peak above 1000 shows that the note sounded
    // rather than writing silence.
    int peak = 0;
    for (size_t i = 44; i + 1 < wav.size(); i += 2)
        peak = std::max(peak, std::abs(int(int16_t(wav[i] | wav[i + 1] << 8))));
    EXPECT_GT(peak, 1000);
    std::remove(in.c_str());
    std::remove(out.c_str());
}

// An output that is not a regular file (here a pipe; /dev/null alike) is
// written through, not replaced by a finished file renamed over it: the
// reader gets the whole WAV, its sizes right from the start.
TEST(Xm2wav, WritesThroughToAPipeInsteadOfReplacingIt)
{
    // The sample has type 0, with no loop, and 0.25 s gives 11025 frames; with 0 channels, cellAt
    // still puts the cell at index 0.
    SongBuild spec;
    BuiltSample sample;
    sample.data = deltaEncode8(std::vector<int8_t>(400, 50));
    spec.instruments.push_back(singleSampleInstrument(sample));
    cellAt(spec.patterns[0], 0, 0, 0) = BuiltCell{49, 1, 0, 0, 0};
    const std::string in = tempPath("xm2wav_pipe.xm");
    const std::string pipe = tempPath("xm2wav_pipe.fifo");
    const std::string out = tempPath("xm2wav_pipe.wav");
    writeFile(in, buildXm(spec));
    // Removes a leftover pipe from an earlier run, because mkfifo fails when the path already
    // exists.
    std::remove(pipe.c_str());
    std::remove(out.c_str());
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // The reader gives up after a while if nothing ever opens the pipe.
    const std::string command = "timeout 60 cat " + pipe + " >" + out + " & " + std::string(XM2WAV_PATH) + " " + in +
                                " " + pipe + " --seconds 0.25 2>" + tempPath("xm2wav_pipe.txt") +
                                "; status=$?; wait; exit $status";
    // cat drains the FIFO into out in the background; the tool's status is saved before wait, so
    // the shell exits with the tool's code, not cat's.
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    struct stat info {};
    // The path must still be a FIFO afterwards, which shows the tool did not rename a finished
    // file over it.
    ASSERT_EQ(stat(pipe.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    const std::vector<uint8_t> wav = readFile(out);
    // A pipe cannot be rewound, so these size fields, read through it, must already have been
    // right when the header was first written.
    ASSERT_EQ(wav.size(), 44u + 11025u * 4u);
    EXPECT_EQ(le32(wav, 4), 36u + 11025u * 4u);
    EXPECT_EQ(le32(wav, 40), 11025u * 4u);
    std::remove(in.c_str());
    std::remove(pipe.c_str());
    std::remove(out.c_str());
}

// A 40-channel song must be rejected with exit code 1 and a single line naming both the input and
// the channel count, leaving neither the output nor a ".part" file behind.
TEST(Xm2wav, RejectedSongGivesOneLineAndNoFile)
{
    SongBuild spec;
    spec.channels = 40;
    const std::string in = tempPath("xm2wav_bad.xm");
    const std::string out = tempPath("xm2wav_bad.wav");
    const std::string err = tempPath("xm2wav_bad.txt");
    writeFile(in, buildXm(spec));
    std::remove(out.c_str());
    EXPECT_EQ(run(in + " " + out, err), 1);
    const std::vector<uint8_t> message = readFile(err);
    const std::string text(message.begin(), message.end());
    EXPECT_NE(text.find(in), std::string::npos) << text;
    EXPECT_NE(text.find("40 channels"), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_TRUE(readFile(out).empty());
    std::FILE* partial = std::fopen((out + ".part").c_str(), "rb");
    EXPECT_EQ(partial, nullptr);
    if (partial)
        std::fclose(partial);
    // With only the input path given, the exit code is 2.
    EXPECT_EQ(run(in, err), 2);  // usage
    std::remove(in.c_str());
    std::remove(err.c_str());
}

}  // namespace
