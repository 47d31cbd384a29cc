// ============================================================================
//  ctools_test.cpp - the debug text window through a recording view, and
//  wireframe polygons on the software board
// ============================================================================
#include "zRndGlideTest.h"

#include "ctools.h"
#include "zPolygon.h"

namespace {

using Lines = std::vector<std::string>;

// Records every view call the debug window makes.
Lines s_viewCalls;

// Each call becomes one string with its arguments, so a test can compare content and order in a
// single check. The list lies outside the view and can still be read after the view is deleted.
class zCRecordingView : public zCDebugView {
public:
    void InsertIntoScreen() override { s_viewCalls.push_back("InsertChild"); }
    void SetFlags(int flags) override { s_viewCalls.push_back("SetFlags " + std::to_string(flags)); }
    void SetBackgroundColor(int p) override { s_viewCalls.push_back("SetBackgroundColor " + std::to_string(p)); }
    void SetTransparentColor(int p) override { s_viewCalls.push_back("SetTransparentColor " + std::to_string(p)); }
    void ClearTextWindow() override { s_viewCalls.push_back("ClearTextWindow"); }
    void PrintWindow(const zTEXT& text) override { s_viewCalls.push_back("PrintWindow " + text); }
};

// Installs the hooks and the print switch around each test, and takes down the window state that
// ctools.cpp would otherwise carry into the next one.
class DebugWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        s_viewCalls.clear();
        zdebugViews.create = [](int x1, int y1, int x2, int y2, int mode) -> zCDebugView* {
            s_viewCalls.push_back("zCView " + std::to_string(x1) + " " + std::to_string(y1) + " " +
                                  std::to_string(x2) + " " + std::to_string(y2) + " " + std::to_string(mode));
            // Ownership passes to ctools.cpp; DestroyDebugWindow deletes the view in TearDown.
            return new zCRecordingView;
        };
        // Any value but 0 would do: 0 is what ResetDebugWindow falls back to without this hook, so
        // 33 shows that the hook was asked.
        zdebugViews.screenBlack = [] { return 33; };
        zdebugPrintSwitch = &cameraDebug;
    }
    void TearDown() override
    {
        // Without this the next test's reset would find the window already made and never call
        // create.
        DestroyDebugWindow();
        zdebugViews = zTDebugViewHooks{};
        // The switch points into this fixture object, which is about to be destroyed.
        zdebugPrintSwitch = nullptr;
    }
    int cameraDebug = 0;
};

} // namespace

TEST_F(DebugWindow, NothingHappensBeforeTheWindowIsMade)
{
    ClearDebugWindow();
    // With the switch on and the hooks installed, the missing window is the only thing left to
    // hold the print back.
    cameraDebug = 1;
    DebugPrint("early");
    EXPECT_TRUE(s_viewCalls.empty());
}

TEST_F(DebugWindow, FirstResetMakesTheWindowThenEveryResetClearsIt)
{
    ResetDebugWindow();
    // SetFlags 20 is 4 | 16. The second InsertChild belongs to the sequence, and the clear comes
    // last because the reset ends with it even on first use.
    const Lines made = {"zCView 5200 0 8191 8191 2", "InsertChild", "SetFlags 20", "SetBackgroundColor 33",
                        "SetTransparentColor 33", "InsertChild", "ClearTextWindow"};
    EXPECT_EQ(s_viewCalls, made);
    s_viewCalls.clear();
    // The window exists now, so this reset adds only its clear; the direct call adds the second
    // entry.
    ResetDebugWindow();
    ClearDebugWindow();
    EXPECT_EQ(s_viewCalls, (Lines{"ClearTextWindow", "ClearTextWindow"}));
}

TEST_F(DebugWindow, PrintsOnlyWhileTheCameraDebugDisplayIsOn)
{
    ResetDebugWindow();
    s_viewCalls.clear();
    // Text printed while the switch is off is dropped, not kept for later: it doesn't turn up
    // after cameraDebug becomes 1.
    DebugPrint("hidden");
    cameraDebug = 1;
    DebugPrint("shown");
    DebugPrint(zTEXT("also"));
    EXPECT_EQ(s_viewCalls, (Lines{"PrintWindow shown\n", "PrintWindow also\n"}));
}

// ---- DrawPolyWire -------------------------------------------------------------------------------------
namespace {

// A polygon whose clipped outline is the given screen corners.
struct zTWirePoly {
    // The polygon keeps pointers into this vector, so it is sized once in the constructor and
    // never grows. Being declared first, it is also destroyed after poly.
    std::vector<zCMeshVertex> verts;
    zCPolygon poly;
    explicit zTWirePoly(const std::vector<std::pair<float, float>>& corners) : verts(corners.size())
    {
        for (size_t i = 0; i < corners.size(); ++i) {
            verts[i].vertScrX = corners[i].first;
            verts[i].vertScrY = corners[i].second;
            verts[i].vertCamSpaceZInv = 0.5f;
            poly.AddVertex(&verts[i]);
        }
        // Makes the corners just added the clipped outline, which is what DrawPolyWire reads.
        poly.ResetClipVertList();
    }
};

} // namespace

TEST_F(zRndGlideTest, WirePolygonDrawsEveryEdgeAndLeavesMaterialAndWBuffer)
{
    zCRnd_Glide* r = Up();
    // Starts from a mode other than 0, so the check for 0 at the end proves that DrawPolyWire set
    // it.
    r->SetPolyDrawMode(1);
    zTWirePoly tri({{10, 10}, {100, 10}, {50, 80}});
    Lines calls = Calls([&] { DrawPolyWire(&tri.poly, 0xF800); });
    Lines lines;
    for (const std::string& c : calls)
        if (c.rfind("grAADrawLine(", 0) == 0)
            lines.push_back(c);
    ASSERT_EQ(lines.size(), 3u);
    // "grAADrawLine(" is 13 characters long, so a match at 13 means the text belongs to the line's
    // first vertex.
    auto starts = [](const std::string& line, const char* corner) { return line.find(corner) == 13; };
    // 786442 is 786432 + 10. The colour 0xF800 has only its five red bits set and comes out as
    // 255, 0, 0; 100 is the alpha and 0.5 the inverse depth given by zTWirePoly.
    EXPECT_TRUE(starts(lines[0], "{786442, 786442, 0, 255, 0, 0, 0, 100, 0.5")) << lines[0];
    EXPECT_NE(lines[0].find("}, {786532, 786442,"), std::string::npos) << "0 to 1";
    EXPECT_TRUE(starts(lines[1], "{786532, 786442,")) << "1 to 2";
    EXPECT_NE(lines[1].find("}, {786482, 786512,"), std::string::npos);
    EXPECT_TRUE(starts(lines[2], "{786482, 786512,")) << "2 back to 0";
    EXPECT_NE(lines[2].find("}, {786442, 786442,"), std::string::npos);
    // Third from the end, because the switch back to mode 0 that follows makes two combine calls
    // of its own.
    EXPECT_EQ(calls[calls.size() - 3], "grDepthBufferMode(2)");
    EXPECT_EQ(r->GetPolyDrawMode(), 0);
    EXPECT_EQ(calls[2], "grDepthBufferMode(0)") << "after the wire mode's two combine calls";
}

TEST_F(zRndGlideTest, WireCornerAtTheScreenEdgeDrawsBeyondItWarns)
{
    zCRnd_Glide* r = Up();
    // The range includes the edge itself: 640 passes on this screen.
    zTWirePoly edge({{0, 0}, {640, 0}, {640, 480}});
    Lines calls = Calls([&] { DrawPolyWire(&edge.poly, 0x07E0); });
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](auto& c) { return c.rfind("grAADrawLine", 0) == 0; }), 3);
    EXPECT_FALSE(log.Contains("coords out of clipping range"));

    // Only the second corner is outside, and only by 0.1. The first has passed by then, yet no
    // line may appear, since drawing starts after the last corner is checked.
    zTWirePoly beyond({{0, 0}, {640.1f, 0}, {640, 480}});
    calls = Calls([&] { DrawPolyWire(&beyond.poly, 0x07E0); });
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](auto& c) { return c.rfind("grAADrawLine", 0) == 0; }), 0);
    EXPECT_TRUE(log.Contains("Warn:  C: ctools ( DrawPolyWire ) : coords out of clipping range "));
    ASSERT_GE(calls.size(), 3u);
    // The early exit has to restore the W buffer and mode 0 just as a finished drawing does.
    EXPECT_EQ(calls[calls.size() - 3], "grDepthBufferMode(2)");
    EXPECT_EQ(calls[calls.size() - 2], "grColorCombine(3, 1, 0, 1, 0)") << "mode 0 once more";
    EXPECT_EQ(r->GetPolyDrawMode(), 0);
    // A null polygon is refused before any state change, so not even a depth or mode call is
    // recorded.
    EXPECT_TRUE(Calls([&] { DrawPolyWire(nullptr, 0); }).empty());
}

TEST_F(zRndGlideTest, WirePolygonOfTheLargestSizeStaysInItsBuffer)
{
    Up();
    std::vector<std::pair<float, float>> corners;
    // x runs from 0 to 254 and y alternates between 20 and 10, so every corner is on the screen
    // and only the count is put to the test.
    for (int i = 0; i < 255; ++i)
        corners.push_back({float(i % 640), float(i % 2 ? 10 : 20)});
    zTWirePoly big(corners);
    Lines calls = Calls([&] { DrawPolyWire(&big.poly, 0xFFFF); });
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](auto& c) { return c.rfind("grAADrawLine", 0) == 0; }),
              255);
    // a clipped outline may hold a few corners more than the polygon
    std::vector<zCMeshVertex*> more(big.poly.clipVert, big.poly.clipVert + 255);
    // Repeating the first corner gives 256 valid pointers, one more than the buffer holds.
    more.push_back(more[0]);
    big.poly.clipVert = more.data();
    big.poly.numClipVert = 256;
    calls = Calls([&] { DrawPolyWire(&big.poly, 0xFFFF); });
    // The count is checked before wire mode is set, so the refusal makes no Glide call at all.
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(log.Contains("256 corners, at most 255 are drawn: nothing drawn"));
    // Takes the polygon off the storage of more, which is destroyed before big is.
    big.poly.ResetClipVertList();
}
