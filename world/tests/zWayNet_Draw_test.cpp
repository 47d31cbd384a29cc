// ============================================================================
//  zWayNet_Draw_test.cpp - the way net's debug drawing on the headless
//  renderer
//
//  The camera sits at the origin looking along +z over a 640 x 480 screen
//  (projection scale 320, centre 320, 240). The screen view is a stand-in:
//  its clipping keeps lines whose ends are both on the screen, and its text
//  output is recorded.
// ============================================================================
#include "zWayNet.h"

#include "zCamera.h"
#include "zRndGlide_Headless.h"

#include "zTestSupport.h"
#include "zWayNetTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_printed;
// Only its address is used, to identify the screen view; the hooks capture nothing, so it and
// g_printed live outside the fixture.
char g_screenStandIn;

class zWayNetDraw : public zWayNetTest {
protected:
    zCLogRecorder log;
    zCRenderCamera camera;
    // Copied while the fixture is constructed, before SetUp overwrites the static table.
    zTCameraViewCalls savedViewCalls = zCRenderCamera::viewCalls;

    void SetUp() override
    {
        ASSERT_NE(zRndHeadless_Up("voodoo2"), nullptr);
        zrenderer->Vid_SetMode(640, 480, 16);
        zCRenderCamera::viewCalls = zTCameraViewCalls{};
        zCRenderCamera::viewCalls.GetScreen = [] { return reinterpret_cast<zCView*>(&g_screenStandIn); };
        zCRenderCamera::viewCalls.ClipLine = [](zCView*, int& x1, int& y1, int& x2, int& y2) {
            const auto on = [](int x, int y) { return x >= 0 && x < 640 && y >= 0 && y < 480; };
            // A line with one end outside is dropped whole, not shortened; x = 640 already counts
            // as outside.
            return on(x1, y1) && on(x2, y2) ? 1 : 0;
        };
        zCWayNet::s_printHook = [](zCView* view, int x, int y, const zTEXT& text) {
            EXPECT_EQ(view, reinterpret_cast<zCView*>(&g_screenStandIn));
            g_printed.push_back(std::to_string(x) + "," + std::to_string(y) + " " + std::string(text));
        };
        g_printed.clear();
        camera.vpWidth = 640;
        camera.vpHeight = 480;
        camera.UpdateViewport();
    }

    void TearDown() override
    {
        zCWayNet::s_printHook = nullptr;
        zCRenderCamera::viewCalls = savedViewCalls;
        // The camera is a member of the fixture and dies with it, so the static pointer must not
        // keep its address.
        zCRenderCamera::activeCam = nullptr;
        zRndHeadless_Record(false);
        zRndHeadless_Down();
    }

    // The recorded line draws.
    std::vector<std::string> Draw()
    {
        zRndHeadless_Record(true);
        net().DrawDebug(&camera);
        std::vector<std::string> lines;
        for (const std::string& call : zRndHeadless_Recorded())
            if (call.rfind("grDrawLine(", 0) == 0)
                lines.push_back(call);
        zRndHeadless_Record(false);
        return lines;
    }
};

TEST_F(zWayNetDraw, AWayIsARedLineBetweenItsProjectedEndsWithTheNearNamesPrinted)
{
    zCWayNode* near = Node("NEAR", zVEC3(0.0f, 0.0f, 500.0f), zWAYNODE_FLAG_S);
    // 100 * 320 / 2000 = 16, so FAR lands at x = 320 + 16 = 336.
    zCWayNode* far = Node("FAR", zVEC3(100.0f, 0.0f, 2000.0f));
    net().ConnectWayNodes(near, far);

    const std::vector<std::string> lines = Draw();
    ASSERT_EQ(lines.size(), 1u);
    // rfind at position 0 is a prefix test; the values after the colour are left unchecked.
    EXPECT_EQ(lines[0].rfind("grDrawLine({320, 240, 0, 255, 0, 0, ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("}, {336, 240, 0, 255, 0, 0, "), std::string::npos) << lines[0];
    EXPECT_EQ(g_printed, std::vector<std::string>{"320,240 NEAR [S]"});     // FAR lies beyond 1000
}

TEST_F(zWayNetDraw, AnEndBehindTheEyeMovesOntoItsPlaneAndAWayWhollyBehindIsSkipped)
{
    net().ConnectWayNodes(Node("BEHIND", zVEC3(-10.0f, 0.0f, -500.0f)), Node("FRONT", zVEC3(10.0f, 0.0f, 500.0f)));
    net().ConnectWayNodes(Node("BACK1", zVEC3(0.0f, 0.0f, -100.0f)), Node("BACK2", zVEC3(50.0f, 0.0f, -200.0f)));
    // OFF1 projects to x = 320 - 2000 * 320 / 100 = -6080, so ClipLine refuses the way, and OFF2
    // goes unprinted although it projects to the centre.
    net().ConnectWayNodes(Node("OFF1", zVEC3(-2000.0f, 0.0f, 100.0f)), Node("OFF2", zVEC3(0.0f, 0.0f, 100.0f)));

    const std::vector<std::string> lines = Draw();
    ASSERT_EQ(lines.size(), 1u);                                 // the off-screen way is clipped away
    // The crossing point (0, 0, 0) at depth 10 projects to the centre.
    EXPECT_EQ(lines[0].rfind("grDrawLine({320, 240, 0, 255, 0, 0, ", 0), 0u) << lines[0];
    // 10 * 320 / 500 = 6.4, which gives pixel 326.
    EXPECT_NE(lines[0].find("}, {326, 240, 0, 255, 0, 0, "), std::string::npos) << lines[0];
    std::vector<std::string> printed = g_printed;
    // Sorted so that the check does not depend on the order in which the names are printed.
    std::sort(printed.begin(), printed.end());
    EXPECT_EQ(printed, (std::vector<std::string>{"320,240 BEHIND", "326,240 FRONT"}));
}

TEST_F(zWayNetDraw, NothingIsPrintedWithoutTheViewLayer)
{
    // Both nodes stand within 1000 and on the screen, so only the missing hook keeps their names
    // from printing.
    zCWayNet::s_printHook = nullptr;
    net().ConnectWayNodes(Node("A", zVEC3(0.0f, 0.0f, 500.0f)), Node("B", zVEC3(10.0f, 0.0f, 500.0f)));
    EXPECT_EQ(Draw().size(), 1u);
    EXPECT_TRUE(g_printed.empty());
}

} // namespace
