// The real vortablaze program on a private Xvfb, driven as a user would: the
// start-up question answered with keys, the window measured with xwininfo,
// Escape sent with xdotool, and the exit code taken.
#include "tests/shell/x11_session.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

constexpr const char* programPath = VORTABLAZE_PATH;
constexpr const char* messageBoxPath = SHOW_MESSAGE_BOX_PATH;
constexpr const char* title = "(T)ulvO";
constexpr int demoWidth = 640;
constexpr int demoHeight = 480;

// Guards: a program stuck in a box ignores SIGTERM, so it is killed outright.
constexpr const char* killAfterSeconds = "200";
constexpr double boxWaitSeconds = 15.0;
constexpr double windowWaitSeconds = 30.0;
constexpr double promptExitSeconds = 5.0;
constexpr double keyHoldSeconds = 0.15;
constexpr int boxAnswerAttempts = 10;
constexpr double boxAnswerSeconds = 0.5;
// Time a box takes to draw itself after it appears.
constexpr std::chrono::milliseconds boxDrawSeconds{500};

// The demo's own length after its first frame, and what set-up may add.
constexpr double demoSeconds = 116.0;
constexpr double setUpAllowanceSeconds = 30.0;

class VortablazeOnX : public ::testing::Test {
protected:
    void run(int width, int height, const char* audioDriver = "dummy")
    {
        ASSERT_TRUE(startXvfb(&server, width, height));
        ASSERT_TRUE(startProgram(&program, {"timeout", "-s", "KILL", killAfterSeconds, programPath},
                                 {std::string("SDL_AUDIODRIVER=") + audioDriver}));
    }
    void TearDown() override
    {
        if (programRunning(&program))
            waitForProgram(&program, 0);
        stopXvfb(&server);
    }

    // Waits for a box titled caption that does not look like the box skip.
    // (Boxes are told apart by size: a box that follows another one can get
    // the same window id from the server.)
    XWindow waitForBox(const std::string& caption, const XWindow& skip = XWindow{},
                       const std::string& skipId = "")
    {
        const double deadline = nowSeconds() + boxWaitSeconds;
        while (nowSeconds() < deadline) {
            for (const XWindow& window : findWindows(server, caption))
                if (window.mapped && window.id != skipId &&
                    !(window.width == skip.width && window.height == skip.height) &&
                    !(window.width == demoWidth && window.height == demoHeight))
                    return window;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return XWindow{};
    }

    // Answers the start-up question with key (Return: Yes, Escape: No),
    // after checking its text when asked to.
    void answerQuestion(const char* key, bool checkText = false)
    {
        const XWindow question = waitForBox(title);
        ASSERT_FALSE(question.id.empty()) << "no start-up question";
        if (checkText)
            expectBoxReads(question, "yesno", "question", "Suffer In Fullscreen Mode?");
        answerBox(question, key);
    }

    // Waits for the demo window and checks it is 640 x 480 at the top-left.
    XWindow expectDemoWindow()
    {
        XWindow window;
        EXPECT_TRUE(waitForWindow(server, title, demoWidth, demoHeight, windowWaitSeconds, &window))
            << "no 640 x 480 window";
        EXPECT_EQ(window.x, 0);
        EXPECT_EQ(window.y, 0);
        return window;
    }

    // Runs the demo for a few seconds, then presses Escape: it must exit
    // promptly with code 0.
    void expectEscapeEndsIt(const XWindow& window)
    {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        ASSERT_TRUE(programRunning(&program));
        holdKey(server, window, "Escape", keyHoldSeconds);
        EXPECT_EQ(waitForProgram(&program, promptExitSeconds), 0);
    }

    // Presses key on a box until the box is gone: a box takes keys only once
    // its own event loop runs, a little after it appears.
    void answerBox(const XWindow& box, const char* key)
    {
        for (int attempt = 0; attempt < boxAnswerAttempts; ++attempt) {
            pressKey(server, box, key);
            const double deadline = nowSeconds() + boxAnswerSeconds;
            while (nowSeconds() < deadline) {
                bool shown = false;
                for (const XWindow& window : findWindows(server, box.name))
                    shown = shown || (window.mapped && window.id == box.id &&
                                      window.width == box.width && window.height == box.height);
                if (!shown)
                    return;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        ADD_FAILURE() << "the box \"" << box.name << "\" does not take " << key;
    }

    // Checks that box reads text: it must look the same, pixel for pixel, as
    // a box of that kind (ok or yesno), icon and caption made with the text.
    void expectBoxReads(const XWindow& box, const char* kind, const char* icon, const char* text)
    {
        std::this_thread::sleep_for(boxDrawSeconds);
        const std::vector<uint32_t> shown = windowPixels(server, box);
        ChildProcess reference;
        ASSERT_TRUE(startProgram(&reference, {messageBoxPath, kind, icon, text, box.name}, {}));
        const XWindow referenceBox = waitForBox(box.name, XWindow{}, box.id);
        ASSERT_FALSE(referenceBox.id.empty()) << "no reference box";
        std::this_thread::sleep_for(boxDrawSeconds);
        const std::vector<uint32_t> expected = windowPixels(server, referenceBox);
        answerBox(referenceBox, std::string(kind) == "yesno" ? "Escape" : "Return");
        EXPECT_EQ(waitForProgram(&reference, promptExitSeconds), 0);
        EXPECT_FALSE(shown.empty());
        EXPECT_TRUE(shown == expected) << "the box \"" << box.name << "\" does not read \"" << text
                                       << "\"";
    }

    // The window's icon as the window manager would read it.
    std::string windowIcon(const XWindow& window)
    {
        const std::string icon = runCommand("xprop -display :" + std::to_string(server.display) +
                                            " -id " + window.id + " _NET_WM_ICON");
        return icon.substr(0, icon.find('\n', icon.find("Icon")));
    }

    // Whether a 640 x 480 demo window is shown now.
    bool demoWindowShown()
    {
        for (const XWindow& window : findWindows(server, title))
            if (window.mapped && window.width == demoWidth && window.height == demoHeight)
                return true;
        return false;
    }

    XvfbServer server;
    ChildProcess program;
};

TEST_F(VortablazeOnX, WindowedRunEndsByItselfAfterTheTimeline)
{
    run(1024, 768);
    answerQuestion("Escape");
    expectDemoWindow();
    const double shownAt = nowSeconds();
    EXPECT_EQ(waitForProgram(&program, demoSeconds + setUpAllowanceSeconds), 0);
    const double ranFor = nowSeconds() - shownAt;
    EXPECT_GE(ranFor, demoSeconds - 1.0);
    EXPECT_LE(ranFor, demoSeconds + setUpAllowanceSeconds);
}

TEST_F(VortablazeOnX, EscapeEndsTheDemoPromptlyWithExitCodeZero)
{
    run(1024, 768);
    answerQuestion("Escape", true);
    const XWindow window = expectDemoWindow();
    EXPECT_NE(windowIcon(window).find("Icon (32 x 32)"), std::string::npos);
    expectEscapeEndsIt(window);
}

TEST_F(VortablazeOnX, TheCloseBoxEndsTheDemoWithExitCodeZero)
{
    run(1024, 768);
    answerQuestion("Escape");
    const XWindow window = expectDemoWindow();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    ASSERT_TRUE(programRunning(&program));
    requestClose(server, window);
    EXPECT_EQ(waitForProgram(&program, promptExitSeconds), 0);
}

TEST_F(VortablazeOnX, AltF4EndsTheDemoWithExitCodeZero)
{
    run(1024, 768);
    answerQuestion("Escape");
    const XWindow window = expectDemoWindow();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    ASSERT_TRUE(programRunning(&program));
    pressKey(server, window, "alt+F4");
    EXPECT_EQ(waitForProgram(&program, promptExitSeconds), 0);
}

TEST_F(VortablazeOnX, FullscreenOnA640x480ScreenFillsIt)
{
    run(640, 480);
    answerQuestion("Return");
    const XWindow window = expectDemoWindow();
    EXPECT_TRUE(findWindows(server, "ErroR").empty()) << "fullscreen was refused";
    expectEscapeEndsIt(window);
}

TEST_F(VortablazeOnX, RefusedFullscreenOfferedWindowedAndAcceptedRunsWindowed)
{
    run(1024, 768);
    answerQuestion("Return");
    const XWindow fallback = waitForBox("ErroR");
    ASSERT_FALSE(fallback.id.empty()) << "no fallback question";
    EXPECT_FALSE(demoWindowShown());
    answerBox(fallback, "Return");
    const XWindow window = expectDemoWindow();
    expectEscapeEndsIt(window);
}

TEST_F(VortablazeOnX, RefusedFullscreenAndRefusedWindowSaysByeAndExitsWithZero)
{
    run(1024, 768);
    answerQuestion("Return");
    const XWindow fallback = waitForBox("ErroR");
    ASSERT_FALSE(fallback.id.empty()) << "no fallback question";
    expectBoxReads(fallback, "yesno", "exclamation",
                   "The Requested Fullscreen Mode Is Not Supported By\nYour Video Card. Use "
                   "Windowed Mode Instead?");
    answerBox(fallback, "Escape");
    const XWindow bye = waitForBox("ErroR", fallback);
    ASSERT_FALSE(bye.id.empty()) << "no \"Bye!.\" box";
    EXPECT_FALSE(demoWindowShown());
    expectBoxReads(bye, "ok", "stop", "Bye!.");
    answerBox(bye, "Return");
    EXPECT_EQ(waitForProgram(&program, promptExitSeconds), 0);
}

TEST_F(VortablazeOnX, WithoutSoundTheFailureIsToldAndThePicturesRun)
{
    run(1024, 768, "no-such-driver");
    answerQuestion("Escape");
    const XWindow box = waitForBox("ERROR");
    ASSERT_FALSE(box.id.empty()) << "no box about the sound";
    expectBoxReads(box, "ok", "exclamation", "Failed to init sound system");
    answerBox(box, "Return");
    expectEscapeEndsIt(expectDemoWindow());
}
}  // namespace
