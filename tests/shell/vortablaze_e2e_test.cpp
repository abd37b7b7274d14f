// The real vortablaze program on a private Xvfb, driven as a user would: the
// start-up question answered with keys, the window measured on the server,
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
constexpr const char* killAfterSeconds = "280";
// Waits are generous: the tests share a loaded machine with builds and other
// tests, and each wait ends as soon as its condition holds.
constexpr double boxWaitSeconds = 30.0;
constexpr double windowWaitSeconds = 30.0;
constexpr double promptExitSeconds = 5.0;
constexpr double boxAnswerSeconds = 30.0;
// A box has drawn itself once two looks this far apart see the same pixels.
constexpr std::chrono::milliseconds boxDrawnInterval{300};
constexpr double boxDrawSeconds = 15.0;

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

    // Runs the demo for a few seconds, then holds Escape down: it must exit
    // promptly with code 0. The demo looks at whether Escape is down between
    // frames, so the key is held until the program ends, as a person would:
    // a frame can take longer than any fixed hold on a loaded machine, and a
    // press and release taken in the same round would go unseen.
    void expectEscapeEndsIt(const XWindow& window)
    {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        ASSERT_TRUE(programRunning(&program));
        setKeyHeld(server, window, "Escape", true);
        EXPECT_EQ(waitForProgram(&program, promptExitSeconds), 0);
        setKeyHeld(server, window, "Escape", false);
    }

    // Answers a box with key: presses it again while the box is still shown
    // (a box takes keys only once its own event loop runs), and never sends
    // it to a later window that got the box's id.
    void answerBox(const XWindow& box, const char* key)
    {
        EXPECT_TRUE(answerWindow(server, box, key, boxAnswerSeconds))
            << "the box \"" << box.name << "\" does not take " << key;
    }

    // The window's pixels once it has drawn itself: two looks a little apart
    // see the same pixels (the last look when that does not happen in time).
    std::vector<uint32_t> drawnPixels(const XWindow& window)
    {
        const double deadline = nowSeconds() + boxDrawSeconds;
        std::this_thread::sleep_for(boxDrawnInterval);
        std::vector<uint32_t> previous = windowPixels(server, window);
        for (;;) {
            std::this_thread::sleep_for(boxDrawnInterval);
            std::vector<uint32_t> now = windowPixels(server, window);
            if ((!now.empty() && now == previous) || nowSeconds() >= deadline)
                return now;
            previous = std::move(now);
        }
    }

    // Checks that box reads text: it must look the same, pixel for pixel, as
    // a box of that kind (ok or yesno), icon and caption made with the text.
    void expectBoxReads(const XWindow& box, const char* kind, const char* icon, const char* text)
    {
        const std::vector<uint32_t> shown = drawnPixels(box);
        ChildProcess reference;
        ASSERT_TRUE(startProgram(&reference, {messageBoxPath, kind, icon, text, box.name}, {}));
        const XWindow referenceBox = waitForBox(box.name, XWindow{}, box.id);
        ASSERT_FALSE(referenceBox.id.empty()) << "no reference box";
        const std::vector<uint32_t> expected = drawnPixels(referenceBox);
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
