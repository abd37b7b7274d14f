// The window procedure's handling of activation, keys, close and system
// commands, fed with messages directly.
#include "platform/window.h"
#include "shell/main_loop.h"
#include "shell/shell_state.h"
#include "tests/shell/shell_doubles.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds a message with a null window and the last two fields zero, so each test varies only the
// kind and wParam.
WindowMessage message(WindowMessageKind kind, uintptr_t wParam)
{
    return WindowMessage{nullptr, kind, wParam, 0, 0};
}

// Minimised flag in the high word of an activation's wParam.
constexpr uintptr_t minimised = uintptr_t(1) << highWordShift;
// WA_CLICKACTIVE: activated by a mouse click.
constexpr uintptr_t activateClick = 2;

// One activation case: the active flag set before the message, the message's wParam, and the flag
// expected after it.
struct ActivationCase {
    const char* what;
    bool activeBefore;
    uintptr_t wParam;
    bool activeAfter;
};

class ActivationTest : public ::testing::TestWithParam<ActivationCase> {};

// Each case starts from reset shell state, since shell is global and shared by all tests. Example:
// FocusLostNotMinimised sends activateInactive with no high-word flag, and windowActive stays
// true.
TEST_P(ActivationTest, OnlyTheMinimisedFlagStopsFrames)
{
    resetShellForTest();
    const ActivationCase& c = GetParam();
    shell.windowActive = c.activeBefore;
    EXPECT_EQ(demoWindowProc(message(WindowMessageKind::activate, c.wParam)), 0);
    EXPECT_EQ(shell.windowActive, c.activeAfter) << c.what;
}

// The last case shows the high word taking precedence: activateActive combined with the minimised
// bit still leaves the window inactive.
INSTANTIATE_TEST_SUITE_P(
    WindowProc, ActivationTest,
    ::testing::Values(ActivationCase{"Minimised", true, activateInactive | minimised, false},
                      ActivationCase{"Restored", false, activateActive, true},
                      ActivationCase{"ClickedBack", false, activateClick, true},
                      ActivationCase{"FocusLostNotMinimised", true, activateInactive, true},
                      ActivationCase{"ActiveButMinimised", true, activateActive | minimised,
                                     false}),
    [](const ::testing::TestParamInfo<ActivationCase>& testCase) {
        // The case's label becomes the test name's suffix, so each label must be unique and made
        // only of letters, digits and underscores.
        return std::string(testCase.param.what);
    });

TEST(WindowProc, KeyDownAndUpSetAndClearTheKeyFlag)
{
    resetShellForTest();
    demoWindowProc(message(WindowMessageKind::keyDown, virtualKeyEscape));
    EXPECT_TRUE(shell.keyDown[virtualKeyEscape]);
    demoWindowProc(message(WindowMessageKind::keyDown, virtualKeyA));
    // Releasing Escape while A is still down clears only Escape's flag, so each key is tracked on
    // its own.
    demoWindowProc(message(WindowMessageKind::keyUp, virtualKeyEscape));
    EXPECT_FALSE(shell.keyDown[virtualKeyEscape]);
    EXPECT_TRUE(shell.keyDown[virtualKeyA]);
}

TEST(WindowProc, KeyCodesBeyondTheTableAreIgnored)
{
    resetShellForTest();
    // Both codes lie past the end of keyDown, even the largest uintptr_t. Every flag must stay
    // false, and the procedure must still return 0.
    EXPECT_EQ(demoWindowProc(message(WindowMessageKind::keyDown, 0x1FF)), 0);
    EXPECT_EQ(demoWindowProc(message(WindowMessageKind::keyUp, ~uintptr_t(0))), 0);
    for (bool down : shell.keyDown)
        EXPECT_FALSE(down);
}

TEST(WindowProc, SystemKeysNeverTouchTheKeyFlags)
{
    resetShellForTest();
    // A system key down with Escape's code must not set Escape's flag.
    demoWindowProc(message(WindowMessageKind::sysKeyDown, virtualKeyEscape));
    EXPECT_FALSE(shell.keyDown[virtualKeyEscape]);
}

TEST(WindowProc, ClosePostsQuitWithExitCodeZero)
{
    resetShellForTest();
    // Close only posts a quit with code 0 and leaves demoDone alone. peekMessage then takes that
    // quit from the queue straight away.
    EXPECT_EQ(demoWindowProc(message(WindowMessageKind::close, 0)), 0);
    WindowMessage posted;
    ASSERT_TRUE(peekMessage(&posted));
    EXPECT_EQ(posted.kind, WindowMessageKind::quit);
    EXPECT_EQ(posted.wParam, 0u);
    EXPECT_EQ(shell.demoDone, 0);  // the loop ends when it takes the quit
}
}  // namespace
