// The Win32 backend under Wine (or Windows): resources from the resource
// section, DIB-section bitmaps, the clock sources, the time-critical thread,
// the looping wave-out buffer, and the window, message and wgl primitives.
// The window cases need a display (Xvfb under Wine); the audio cases a
// wave-out device (a PulseAudio null sink under Wine).
#include "platform/audio.h"
#include "platform/bitmaps.h"
#include "platform/clock.h"
#include "platform/gl.h"
#include "platform/glyphs.h"
#include "platform/resources.h"
#include "platform/thread.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int songId = 116;
constexpr int labelBitmapId = 151;
// A 256 x 256 bitmap at 3 bytes a pixel: 256 * 3 = 768 bytes a row, a multiple of 4, so the stored
// rows carry no padding.
constexpr int bitmapSide = 256;
constexpr int bgrRowBytes = bitmapSide * 3;
// The stored bitmap resource starts with this 40-byte header before its rows, so the whole
// resource is 40 + 768 * 256 = 196,648 bytes.
constexpr int bitmapInfoHeaderBytes = 40;

// Seconds from the performance counter.
double counterSeconds()
{
    // The frequency is read again on every call. The result is an absolute reading, so it only
    // means something as the difference of two calls, which is how the wave-out test uses it.
    int64_t frequency = 0;
    readCounterFrequency(&frequency);
    return double(readCounter()) / double(frequency);
}

TEST(Win32Resources, FindsTheSongAsAModuleResource)
{
    ResourceBytes bytes;
    // The module must be over 60 bytes long and begin with the 17 characters "Extended Module: ",
    // the header text of that module format.
    ASSERT_TRUE(findResource(resourceTypeModule, songId, &bytes));
    ASSERT_GT(bytes.size, 60);
    EXPECT_EQ(std::memcmp(bytes.data, "Extended Module: ", 17), 0);
}

TEST(Win32Resources, MissingResourcesAreReportedEmpty)
{
    // Starts non-empty so the test can see that a failed lookup clears both data and size instead
    // of leaving them as they were.
    ResourceBytes bytes{reinterpret_cast<const uint8_t*>("x"), 1};
    EXPECT_FALSE(findResource(resourceTypeModule, songId + 1, &bytes));
    EXPECT_EQ(bytes.data, nullptr);
    EXPECT_EQ(bytes.size, 0);
    // A null type and an unknown type name both make the lookup fail.
    EXPECT_FALSE(findResource(nullptr, songId, &bytes));
    EXPECT_FALSE(findResource("NOSUCHTYPE", songId, &bytes));
}

// LoadImageA's DIB section keeps the stored rows: bottom row first, BGR.
TEST(Win32Bitmaps, LoadsTheStoredPixelsUnchanged)
{
    ResourceBytes stored;
    ASSERT_TRUE(findResource(resourceTypeBitmap, labelBitmapId, &stored));
    // The resource must be exactly the header plus uncompressed rows, so its rows begin at byte
    // 40.
    ASSERT_EQ(stored.size, bitmapInfoHeaderBytes + bgrRowBytes * bitmapSide);

    BitmapPixels bitmap;
    ASSERT_TRUE(loadBitmapPixels(labelBitmapId, &bitmap));
    EXPECT_EQ(bitmap.width, bitmapSide);
    EXPECT_EQ(bitmap.height, bitmapSide);
    ASSERT_NE(bitmap.rows, nullptr);
    // Compares all 768 * 256 = 196,608 row bytes. The loaded pixels must be the stored ones, in
    // the same bottom-up BGR order.
    EXPECT_EQ(std::memcmp(bitmap.rows, stored.data + bitmapInfoHeaderBytes, size_t(bgrRowBytes) * bitmapSide), 0);
    releaseBitmapPixels(&bitmap);
    // Releasing nulls the rows pointer, so the second release below finds nothing left to free.
    EXPECT_EQ(bitmap.rows, nullptr);
    releaseBitmapPixels(&bitmap);  // harmless twice
}

TEST(Win32Bitmaps, EveryPictureLoadsAndAMissingOneDoesNot)
{
    // Each of these ids must name a loadable bitmap. The id tried below must not.
    for (int id : {150, 151, 152, 164}) {
        BitmapPixels bitmap;
        EXPECT_TRUE(loadBitmapPixels(id, &bitmap)) << id;
        releaseBitmapPixels(&bitmap);
    }
    BitmapPixels missing;
    EXPECT_FALSE(loadBitmapPixels(153, &missing));
    // A failed load leaves no handle behind.
    EXPECT_EQ(missing.handle, nullptr);
}

TEST(Win32Clock, CounterAndTickCountFollowRealTime)
{
    int64_t frequency = 0;
    ASSERT_TRUE(readCounterFrequency(&frequency));
    // A counter slower than 1 kHz could not resolve the 300 ms sleep to the 10 ms margin checked
    // below.
    ASSERT_GT(frequency, 1000);
    const int64_t counterBefore = readCounter();
    const uint32_t ticksBefore = readTickCount();
    sleepMilliseconds(300);
    const double counted = double(readCounter() - counterBefore) / double(frequency);
    // Unsigned subtraction gives the right difference even if the tick count wraps between the two
    // reads.
    const uint32_t ticked = readTickCount() - ticksBefore;
    // Both clocks must see the 300 ms sleep. The lower bounds allow for coarse tick resolution,
    // and the upper bounds for a scheduler that oversleeps.
    EXPECT_GE(counted, 0.29);
    EXPECT_LT(counted, 0.6);
    EXPECT_GE(ticked, 280u);
    EXPECT_LT(ticked, 600u);
}

// Written by the started thread and read by the test after the join, so two threads touch it.
std::atomic<int> threadPriorityInside{0};

void notePriority()
{
    threadPriorityInside = GetThreadPriority(GetCurrentThread());
}

TEST(Win32Thread, RunsTheEntryAtTimeCriticalPriority)
{
    threadPriorityInside = 0;
    PlatformThread* thread = startHighPriorityThread(notePriority);
    ASSERT_NE(thread, nullptr);
    // Read before the join: the priority the start call reports having granted. The test expects
    // it to be real-time.
    const ThreadPriority granted = grantedPriority(thread);
    joinThread(thread);
    EXPECT_EQ(granted, ThreadPriority::realTime);
    // The entry may run before the raise: it sees the raise or the default.
    EXPECT_TRUE(threadPriorityInside == THREAD_PRIORITY_TIME_CRITICAL ||
                threadPriorityInside == THREAD_PRIORITY_NORMAL);
    // Joining a null thread must be accepted and do nothing.
    joinThread(nullptr);
}

// The demo's ring: 100 blocks of 884 frames at 44,100 Hz.
constexpr int32_t ringFrames = 88400;
// At 44,100 frames a second, one ring of 88,400 frames lasts about 2.0 s.
constexpr int32_t rate = 44100;

// The position keeps rising past the ring's length: the one header loops.
// How close to real time it plays is measured by the xmplay check of
// wine-checks.sh; here a loaded machine only makes the wait longer.
TEST(Win32WaveOut, LoopingBufferPlaysPastItsLength)
{
    ASSERT_TRUE(openAudioDevice(rate)) << "no wave-out device";
    // Stereo, so two int16 samples a frame. All are zero, so the test plays silence.
    std::vector<int16_t> ring(size_t(ringFrames) * 2, 0);
    EXPECT_EQ(audioPlayPosition(), 0u);
    playAudioLoop(ring.data(), ringFrames);
    const double start = counterSeconds();
    // 1.5 rings is 132,600 frames, about 3.0 s. A position beyond it shows that the single buffer
    // wrapped at least once.
    const uint64_t pastOneAndAHalfRings = uint64_t(ringFrames) * 3 / 2;
    uint64_t previous = 0;
    uint64_t position = 0;
    double now = start;
    // Polls until the position passes 1.5 rings or 20 s of counter time have gone by, so a stalled
    // device fails the test instead of hanging it.
    while (position <= pastOneAndAHalfRings && now - start < 20.0) {
        sleepMilliseconds(5);
        position = audioPlayPosition();
        // The position must never move backwards, not even across the wrap.
        EXPECT_GE(position, previous);
        previous = position;
        now = counterSeconds();
    }
    EXPECT_GT(position, pastOneAndAHalfRings);
    // Frames played per second of wall time, divided by the rate. It is near 1 when playback keeps
    // real time, and it is only recorded, not asserted.
    RecordProperty("realTimeRatio", std::to_string(double(position) / rate / (now - start)));

    // Resetting stops playback and puts the position back to 0.
    resetAudioDevice();
    EXPECT_EQ(audioPlayPosition(), 0u);
    closeAudioDevice();
    closeAudioDevice();  // harmless twice
    // A reset after the device is closed must also be harmless.
    resetAudioDevice();
}

TEST(Win32WaveOut, NothingOpenMeansNothingPlays)
{
    // Closes first so the test does not depend on what ran before it.
    closeAudioDevice();
    int16_t frames[8] = {};
    // With no device open, queueing a loop does nothing and the position stays 0.
    playAudioLoop(frames, 2);
    EXPECT_EQ(audioPlayPosition(), 0u);
    // A rate of 0 is refused.
    EXPECT_FALSE(openAudioDevice(0));
}

// ---- Window, messages and wgl ----------------------------------------------

constexpr const char* testClass = "TULVOTESTCLASS";

// Counts what recordingProcedure received. The procedure is a plain function with no per-test
// state, so SetUp resets this global before each window test.
struct SeenMessages {
    int keyDowns = 0;
    uintptr_t lastKey = 0;
    int closes = 0;
    int sysCommands = 0;
    int sizes = 0;
};
SeenMessages seen;

// Records what the shell's procedure would act on; swallows close.
intptr_t recordingProcedure(const WindowMessage& message)
{
    switch (message.kind) {
    case WindowMessageKind::keyDown:
        ++seen.keyDowns;
        seen.lastKey = message.wParam;
        return 0;
    case WindowMessageKind::close:
        // Returning 0 without the default handling keeps a close request from destroying the
        // window, so TearDown still owns it.
        ++seen.closes;
        return 0;
    case WindowMessageKind::sysCommand:
        ++seen.sysCommands;
        // Screen-save requests are swallowed with 0. Any other system command, such as SC_CLOSE,
        // goes to the default handling, which turns it into a close message.
        return message.wParam == sysCommandScreenSave ? 0 : defaultWindowProc(message);
    case WindowMessageKind::size:
        ++seen.sizes;
        return 0;
    default:
        return defaultWindowProc(message);
    }
}

class Win32Window : public ::testing::Test {
protected:
    void SetUp() override
    {
        seen = SeenMessages{};
        instance = currentInstance();
        ASSERT_NE(instance, nullptr);
        ASSERT_TRUE(registerWindowClass(instance, testClass, 101, recordingProcedure));
        // Grows the wanted 640 x 480 client rectangle by the overlapped frame, so the created
        // window's client area comes out at exactly 640 x 480.
        const WindowRect outer = adjustWindowRect(WindowRect{0, 0, 640, 480}, WindowFrame::overlapped);
        window = createWindow(testClass, "(T)ulvO test", WindowFrame::overlapped, outer, instance);
        ASSERT_NE(window, nullptr);
    }

    void TearDown() override
    {
        // Unbinds the render context before deleting it, and releases the device context before
        // destroying the window it belongs to.
        if (renderContext != nullptr) {
            makeRenderContextCurrent(nullptr, nullptr);
            deleteRenderContext(renderContext);
        }
        if (deviceContext != nullptr)
            releaseDeviceContext(window, deviceContext);
        if (window != nullptr)
            EXPECT_TRUE(destroyWindow(window));
        // Dispatches whatever the destruction left queued before the class is unregistered.
        drainMessages();
        EXPECT_TRUE(unregisterWindowClass(testClass, instance));
    }

    // Dispatches what is waiting; returns the last quit's exit code or -1.
    int64_t drainMessages()
    {
        int64_t quitCode = -1;
        WindowMessage message;
        while (peekMessage(&message)) {
            // A quit targets no window, so it is not dispatched. Its code is kept and draining
            // goes on, so a later quit overrides an earlier one.
            if (message.kind == WindowMessageKind::quit) {
                quitCode = int64_t(message.wParam);
                continue;
            }
            // Translation before dispatch lets key messages produce character messages, as an
            // ordinary message loop does.
            translateMessage(message);
            dispatchMessage(message);
        }
        return quitCode;
    }

    // Makes the 16-bit depth, double-buffered RGBA context current.
    void makeContext()
    {
        deviceContext = getDeviceContext(window);
        ASSERT_NE(deviceContext, nullptr);
        const PixelFormatRequest request{true, 32, 16, 0};
        // Returns 0 when no format fits the request. The same request is passed again to
        // setPixelFormat.
        const int32_t format = choosePixelFormat(deviceContext, request);
        ASSERT_NE(format, 0);
        ASSERT_TRUE(setPixelFormat(deviceContext, format, request));
        renderContext = createRenderContext(deviceContext);
        ASSERT_NE(renderContext, nullptr);
        ASSERT_TRUE(makeRenderContextCurrent(deviceContext, renderContext));
    }

    // TearDown releases only the handles that were made. A test that never calls makeContext
    // leaves both contexts null.
    InstanceHandle instance = nullptr;
    WindowHandle window = nullptr;
    DeviceContextHandle deviceContext = nullptr;
    RenderContextHandle renderContext = nullptr;
};

TEST_F(Win32Window, ClientAreaIsExactly640By480AtTheTopLeft)
{
    showWindow(window);
    // Dispatching after the window is shown delivers the size messages counted below.
    drainMessages();
    RECT client{};
    ASSERT_TRUE(GetClientRect(static_cast<HWND>(window), &client));
    EXPECT_EQ(client.right - client.left, 640);
    EXPECT_EQ(client.bottom - client.top, 480);
    RECT outer{};
    ASSERT_TRUE(GetWindowRect(static_cast<HWND>(window), &outer));
    // The outer corner, not the client corner, sits at the screen's top-left.
    EXPECT_EQ(outer.left, 0);
    EXPECT_EQ(outer.top, 0);
    EXPECT_GT(seen.sizes, 0);
}

TEST_F(Win32Window, KeysCloseAndSystemCommandsReachTheProcedure)
{
    // Posted rather than sent, so it waits in the queue until peekMessage returns it, and only
    // then is it dispatched by hand.
    PostMessageA(static_cast<HWND>(window), WM_KEYDOWN, VK_ESCAPE, 1);
    WindowMessage message;
    ASSERT_TRUE(peekMessage(&message));
    EXPECT_EQ(message.kind, WindowMessageKind::keyDown);
    EXPECT_EQ(message.window, window);
    EXPECT_EQ(message.wParam, uintptr_t(virtualKeyEscape));
    dispatchMessage(message);
    EXPECT_EQ(seen.keyDowns, 1);
    EXPECT_EQ(seen.lastKey, uintptr_t(virtualKeyEscape));

    // The default handling of SC_CLOSE sends WM_CLOSE.
    SendMessageA(static_cast<HWND>(window), WM_SYSCOMMAND, SC_CLOSE, 0);
    // Exactly one close arrives, and the procedure swallows it, so the window survives for
    // TearDown.
    EXPECT_EQ(seen.closes, 1);
    // The screen-save command is swallowed with 0. It is the second system command, after
    // SC_CLOSE.
    EXPECT_EQ(SendMessageA(static_cast<HWND>(window), WM_SYSCOMMAND, SC_SCREENSAVE, 0), 0);
    EXPECT_EQ(seen.sysCommands, 2);
}

TEST_F(Win32Window, PostedQuitComesOutWithItsExitCode)
{
    // Empties the queue first so the only quit drained below is the posted one.
    drainMessages();
    postQuitMessage(7);
    EXPECT_EQ(drainMessages(), 7);
    WindowMessage message;
    // Draining removed the quit, so nothing is left in the queue.
    EXPECT_FALSE(peekMessage(&message));
}

TEST_F(Win32Window, ContextClearsAndSwaps)
{
    makeContext();
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    unsigned char pixel[4] = {};
    // Clearing to white must leave 255 in red. The read comes from the back buffer, before any
    // swap.
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    // At least the 16 depth bits that were requested.
    EXPECT_GE(depthBits, 16);
    EXPECT_TRUE(swapBuffers(deviceContext));
}

// Arial's bold advances, in ems (Liberation Sans Bold under Wine).
TEST_F(Win32Window, GlyphOutlinesOfBoldArialAdvanceByTheirWidths)
{
    makeContext();
    // Every entry starts at -1 so the test can tell which entries buildGlyphOutlines filled in.
    std::vector<GlyphMetricsFloat> metrics(256, GlyphMetricsFloat{-1, -1, -1, -1, -1, -1});
    // Reserves 256 consecutive display lists, one per character code, so character c's list is
    // listBase + c.
    const GLuint listBase = glGenLists(256);
    // Builds 255 codes starting at 0, which is 0 through 254. That is why entry 255 keeps its -1.
    ASSERT_TRUE(buildGlyphOutlines(deviceContext, "Arial", listBase, 0, 255, metrics.data()));
    EXPECT_NEAR(metrics['A'].cellIncX, 0.7227f, 0.01f);
    EXPECT_NEAR(metrics['W'].cellIncX, 0.9443f, 0.01f);
    EXPECT_NEAR(metrics['i'].cellIncX, 0.2783f, 0.01f);
    // Horizontal text has no vertical advance.
    EXPECT_FLOAT_EQ(metrics['A'].cellIncY, 0.0f);
    EXPECT_FLOAT_EQ(metrics[255].cellIncX, -1.0f);  // not built, left alone

    // A glyph list moves the matrix by its advance.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glCallList(listBase + 'W');
    GLfloat matrix[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
    // Element 12 of the column-major matrix is the x translation. Calling W's list from the
    // identity must leave it equal to W's advance.
    EXPECT_NEAR(matrix[12], metrics['W'].cellIncX, 1e-5);
}

TEST(Win32DisplayMode, ANonsenseSizeIsRefused)
{
    // 123 x 45 is refused. Restoring afterwards must work even though nothing was changed.
    EXPECT_FALSE(changeDisplayMode(123, 45, 32));
    restoreDisplayMode();
}

} // namespace
