// xmplay as a program: its messages and exit statuses, its keys and signals
// on a real terminal (a pseudo-terminal here), and that what it plays is the
// song as xm2wav renders it.
#include "tests/audio/output_fixture.h"
#include "tests/audio/xm_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct ProgramRun {
    int status;  // exit status, or -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Each test runs as a process of its own, side by side with the others:
// the process id keeps one test's files from another's.
std::string temp(const char* name)
{
    return ::testing::TempDir() + std::to_string(getpid()) + "-" + name;
}

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Sets the audio driver (and its file) for a child about to exec.
void useDriver(const char* driver, const std::string& file)
{
    setenv("SDL_AUDIODRIVER", driver, 1);
    if (!file.empty())
        setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
}

// Runs a program with standard input from /dev/null and its output in files.
ProgramRun runProgram(std::vector<std::string> args, const char* driver = "dummy", const std::string& diskFile = "")
{
    const std::string out = temp("vortab_xmplay_out.txt");
    const std::string err = temp("vortab_xmplay_err.txt");
    const pid_t child = fork();
    if (child == 0) {
        useDriver(driver, diskFile);
        const int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return ProgramRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
}

// The reason part of "program: file: reason".
std::string reasonOf(const std::string& line, const std::string& file)
{
    const size_t at = line.find(file + ": ");
    return at == std::string::npos ? line : line.substr(at + file.size() + 2);
}

TEST(Xmplay, HelpDescribesItAndSucceeds)
{
    const ProgramRun run = runProgram({XMPLAY_PATH, "--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("usage: xmplay FILE.xm"), std::string::npos);
}

TEST(Xmplay, WithoutAFileShowsUsage)
{
    const ProgramRun run = runProgram({XMPLAY_PATH});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("usage: xmplay"), std::string::npos);
}

TEST(Xmplay, RejectedFileGivesTheLoadersReasonLikeXm2wav)
{
    const std::string bad = temp("vortab_not_a_song.xm");
    writeFile(bad, std::vector<uint8_t>(400, 'x'));
    const ProgramRun play = runProgram({XMPLAY_PATH, bad});
    const ProgramRun render = runProgram({XM2WAV_PATH, bad, temp("vortab_not_a_song.wav")});
    EXPECT_EQ(play.status, 1);
    EXPECT_EQ(render.status, 1);
    EXPECT_EQ(play.err.find("xmplay: "), 0u) << play.err;
    EXPECT_EQ(std::count(play.err.begin(), play.err.end(), '\n'), 1) << play.err;
    EXPECT_EQ(reasonOf(play.err, bad), reasonOf(render.err, bad));

    const ProgramRun missing = runProgram({XMPLAY_PATH, temp("vortab_no_such_song.xm")});
    EXPECT_EQ(missing.status, 1);
}

TEST(Xmplay, NoAudioDeviceFailsToInitTheSoundSystem)
{
    const std::string song = temp("vortab_xmplay_song.xm");
    writeFile(song, buildTestXm());
    const ProgramRun run = runProgram({XMPLAY_PATH, song}, "no-such-driver");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "xmplay: Failed to init sound system\n");
}

// What xmplay hands the device is what xm2wav writes for the same song.
TEST(Xmplay, PlaysWhatXm2wavRenders)
{
    const std::string song = temp("vortab_xmplay_song.xm");
    const std::string raw = temp("vortab_xmplay_play.raw");
    const std::string wav = temp("vortab_xmplay_render.wav");
    writeFile(song, buildTestXm());
    std::remove(raw.c_str());
    const ProgramRun play = runProgram({XMPLAY_PATH, song, "--seconds", "2"}, "disk", raw);
    ASSERT_EQ(play.status, 0) << play.err;
    EXPECT_NE(play.out.find("row"), std::string::npos);
    ASSERT_EQ(runProgram({XM2WAV_PATH, song, wav, "--seconds", "3"}).status, 0);

    const std::vector<int16_t> played = readRawSamples(raw.c_str());
    std::vector<int16_t> rendered = readRawSamples(wav.c_str());
    constexpr size_t wavHeaderSamples = 22;  // 44 bytes
    rendered.erase(rendered.begin(), rendered.begin() + wavHeaderSamples);
    const size_t playedStart = firstNonZero(played);
    const size_t renderedStart = firstNonZero(rendered);
    const size_t compared = 44100 * 2 * 3 / 2;  // 1.5 s
    ASSERT_GE(played.size(), playedStart + compared);
    ASSERT_GE(rendered.size(), renderedStart + compared);
    EXPECT_TRUE(std::equal(rendered.begin() + long(renderedStart), rendered.begin() + long(renderedStart + compared),
                           played.begin() + long(playedStart)));
}

// Runs xmplay on a pseudo-terminal, stops it with what `stop` does, and
// checks the terminal's modes during play and after the exit.
void expectStopsAndRestoresTerminal(void (*stop)(int master, pid_t child))
{
    const std::string song = temp("vortab_xmplay_song.xm");
    writeFile(song, buildTestXm());
    int master = -1;
    char name[128] = {};
    const pid_t child = forkpty(&master, name, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        useDriver("dummy", "");
        execl(XMPLAY_PATH, XMPLAY_PATH, song.c_str(), "--seconds", "60", static_cast<char*>(nullptr));
        _exit(127);
    }
    const int terminal = open(name, O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    termios before{};
    tcgetattr(terminal, &before);
    ASSERT_NE(before.c_lflag & ICANON, 0u);

    // Drain the child's output (its status line) so that it never blocks.
    bool playing = false;
    for (int i = 0; i < 100 && !playing; ++i) {
        char buffer[512];
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 20) > 0 && read(master, buffer, sizeof buffer) > 0)
            playing = std::string(buffer, sizeof buffer).find("row") != std::string::npos;
    }
    ASSERT_TRUE(playing);
    termios during{};
    tcgetattr(terminal, &during);
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u);

    stop(master, child);
    int status = 0;
    for (int i = 0; i < 300 && waitpid(child, &status, WNOHANG) == 0; ++i) {
        char buffer[512];
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 10) > 0)
            (void)!read(master, buffer, sizeof buffer);
    }
    if (waitpid(child, &status, WNOHANG) == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        ADD_FAILURE() << "xmplay did not stop";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    termios after{};
    tcgetattr(terminal, &after);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    close(terminal);
    close(master);
}

TEST(Xmplay, QStopsItAndRestoresTheTerminal)
{
    expectStopsAndRestoresTerminal([](int master, pid_t) { (void)!write(master, "q", 1); });
}

TEST(Xmplay, EscapeStopsItAndRestoresTheTerminal)
{
    expectStopsAndRestoresTerminal([](int master, pid_t) { (void)!write(master, "\x1b", 1); });
}

TEST(Xmplay, CtrlCStopsItAndRestoresTheTerminal)
{
    // The terminal turns Ctrl-C into SIGINT for the program.
    expectStopsAndRestoresTerminal([](int master, pid_t) { (void)!write(master, "\x03", 1); });
}

TEST(Xmplay, TerminationSignalStopsItAndRestoresTheTerminal)
{
    expectStopsAndRestoresTerminal([](int, pid_t child) { kill(child, SIGTERM); });
}

} // namespace
