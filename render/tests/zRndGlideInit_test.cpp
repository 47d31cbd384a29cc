// ============================================================================
//  zRndGlideInit_test.cpp - start-up on every kind of board, the Fatal
//  roads, the environment, converter messages, console and MIPRANGE
// ============================================================================
#include "zRndGlideTest.h"

#include "hWin32.h"
#include "texus.h"

#include <cstdlib>

namespace {

// One row of expectations for a board name given to the headless start-up. lfbAlpha is compared
// with two renderer fields, the alpha and the pipeline one, which agree for every board listed.
struct BoardCase {
    const char* board;
    const char* detected;               // the detection line, null for none
    int         units, fbMB, texMB;
    int         lfbAlpha, primary, usableModes;
};

// The number of usable modes follows the frame-buffer memory: 2 MB gives 3, 4 MB gives 4, and 12
// or 16 MB give 6. Rush, AT3D and unknown boards are primary displays without alpha in the frame
// buffer; the Banshee is primary and has it.
const BoardCase kBoards[] = {
    {"voodoo", "C: Voodoo Graphics detected... ", 1, 2, 2, 1, 0, 3},
    {"voodoo:4", "C: Voodoo Graphics detected... ", 1, 4, 2, 1, 0, 4},
    {"voodoo:12", "C: Voodoo Graphics detected... ", 1, 12, 2, 1, 0, 6},
    {"voodoo2", "C: Voodoo 2 detected... Go for it!", 2, 4, 8, 1, 0, 4},
    {"voodoo2r", "C: Voodoo 2 detected... Go for it!", 2, 4, 8, 1, 0, 4},
    {"banshee", "C: Voodoo Banshee/Voodoo 3 detected... ", 1, 16, 16, 1, 1, 6},
    {"newrev", nullptr, 1, 4, 4, 1, 0, 4},
    {"rush", "C: Voodoo Rush detected... ", 1, 2, 2, 0, 1, 3},
    {"at3d", "C: Voodoo AT3D detected... ", 1, 2, 2, 0, 1, 3},
    {"unknown", "Warn:  C: Unknown Voodoo detected... switching to compatibility mode!", 1, 2, 2, 0, 1, 3},
};

} // namespace

TEST_F(zRndGlideTest, EveryBoardKindIsClassifiedAndSizesItsModes)
{
    for (const BoardCase& c : kBoards) {
        SCOPED_TRACE(c.board);
        log.Clear();
        zCRnd_Glide* r = zRndHeadless_Up(c.board);
        // A board without a detection line must not log another kind's. The dots matter in the
        // search, because the count of boards also ends in "detected".
        if (c.detected)
            EXPECT_TRUE(log.Contains(c.detected));
        else
            EXPECT_FALSE(log.Contains("detected..."));
        EXPECT_EQ(r->numTMU, c.units);
        EXPECT_EQ(r->fbMemoryMB, c.fbMB);
        EXPECT_EQ(r->texMemoryMB, c.texMB);
        EXPECT_EQ(r->lfbAlphaOk, c.lfbAlpha);
        EXPECT_EQ(r->lfbPipelineOk, c.lfbAlpha);
        EXPECT_EQ(r->primaryDisplay, c.primary);
        EXPECT_EQ(zrndGlide.usableModes, c.usableModes);
        EXPECT_TRUE(log.Contains("C: Total Framebuffer memory: " + std::to_string(c.fbMB)));
        EXPECT_TRUE(log.Contains("C: Total Texture     memory: " + std::to_string(c.texMB)));
        EXPECT_TRUE(log.Contains("C: Glide Init ok."));
        // construction defaults
        EXPECT_EQ(r->GetZBufferMode(), 1);
        EXPECT_EQ(r->screenWidth, 640);
        EXPECT_EQ(r->Vid_GetGammaCorrection(), 0.2f);
        // Each board needs a start-up of its own, so the renderer goes down before the next name
        // is tried.
        zRndHeadless_Down();
    }
}

TEST_F(zRndGlideTest, StartUpLogsItsLinesInOrder)
{
    zRndHeadless_Up("voodoo2");
    const std::vector<std::string> want = {
        "C: 3dfx-glide Renderer Implementation v0.44f", "C: 1 Voodoo Board(s) detected",
        "C: Initializing glide version ",               "C: Voodoo 2 detected... Go for it!",
        "C: Total Framebuffer memory: 4",               "C: Total Texture     memory: 8",
        "C: Glide Init ok.",
    };
    // Counts how many wanted lines were met so far. Other lines may stand between them, but a line
    // that comes too early is not counted, and the total then stays short.
    size_t at = 0;
    for (const std::string& line : log.Lines())
        if (at < want.size() && line.find(want[at]) != std::string::npos)
            ++at;
    EXPECT_EQ(at, want.size());
}

TEST_F(zRndGlideTest, MissingLibraryNoBoardAndFailingBoardAreFatal)
{
    struct {
        const char* board;
        bool        hideLibrary;
        const char* text;
    } cases[] = {
        {"voodoo", true, "C: zRndGlide(zCRndGlide::zCRndGlide): glide2x.dll not found"},
        {"none", false, "C:zRndGlide(zCRndGlide::zCRndGlide):No 3dfx-hardware present !\n"},
        {"failing", false, "C:zRndGlide(zCRndGlide::zCRndGlide):No Voodoo Graphics System found !\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        static const char* const kPaths[] = {"C:\\WINDOWS\\glide2x.dll", "C:\\WINDOWS\\SYSTEM\\glide2x.dll"};
        // Both places where the library can be found are covered by a module that offers no
        // functions and answers FALSE, so loading fails at either path.
        if (c.hideLibrary)
            for (const char* path : kPaths)
                hostRegisterModule({path, [](const char*) -> FARPROC { return nullptr; }, [] { return FALSE; }});
        // The capture must exist before start-up, because it turns the fatal report into an
        // exception and keeps its text.
        zCFatalCapture fatal;
        EXPECT_THROW(zRndHeadless_Up(c.board), zTFatalReport);
        EXPECT_NE(fatal.LastFatal().find(c.text), std::string::npos) << fatal.LastFatal();
        for (const char* path : kPaths)
            hostUnregisterModule(path);
        // The exception leaves start-up half done, possibly with the library loaded, and no normal
        // shut-down follows. Releasing it here gives the next case a fresh load.
        FreeGlideLibrary();
    }
}

TEST_F(zRndGlideTest, EnvironmentGetsTheSplashSwitchAndLosesTheGammaOverrides)
{
    const char* const gammas[] = {"SST_RGAMMA",   "SST_GGAMMA",   "SST_BGAMMA",   "SSTH3_RGAMMA", "SSTH3_GGAMMA",
                                  "SSTH3_BGAMMA", "SSTV2_RGAMMA", "SSTV2_GGAMMA", "SSTV2_BGAMMA"};
    for (bool splash : {false, true}) {
        // Set again in each round, because the start-up before has removed them. Their absence
        // afterwards is then the work of this start-up.
        for (const char* name : gammas)
            setenv(name, "1.7", 1);
        zconfig.SetCommandLine(splash ? "-SHOWSPLASH" : "");
        zRndHeadless_Up();
        const char* value = getenv("FX_GLIDE_NO_SPLASH");
        ASSERT_NE(value, nullptr);
        EXPECT_STREQ(value, splash ? "1;" : ";");
        for (const char* name : gammas)
            EXPECT_EQ(getenv(name), nullptr) << name;
        zRndHeadless_Down();
    }
}

TEST_F(zRndGlideTest, ConverterMessagesAndTheDebugToggle)
{
    zTConsoleEvalFunc eval = nullptr;
    // The lambdas below capture nothing and reach the test through these statics. The list
    // outlives the test, so it is cleared before use.
    static zTConsoleEvalFunc* s_eval;
    static std::vector<std::string> s_commands;
    s_eval = &eval;
    s_commands.clear();
    zrndConsole.registerCommand = [](const zTEXT& command, const zTEXT& help) {
        s_commands.push_back(command + "|" + help);
    };
    // Both console hooks have to be in place before start-up, which is when the renderer registers
    // its command and its evaluator.
    zrndConsole.addEvalFunc = [](zTConsoleEvalFunc f) { *s_eval = f; };
    zRndHeadless_Up();
    ASSERT_EQ(s_commands.size(), 1u);
    EXPECT_EQ(s_commands[0], "TOGGLE TEXUSDEBUG|Toggles texus debugging output messages while converting textures");
    ASSERT_NE(eval, nullptr);

    // Setting a callback returns the one before it, so the renderer's own is read by replacing it
    // for a moment and putting it straight back.
    TxErrorCallback callback = txErrorSetCallback(nullptr);
    txErrorSetCallback(callback);
    ASSERT_NE(callback, nullptr);
    log.Clear();
    callback(".", 0);
    callback("quantising", 0);
    EXPECT_TRUE(log.Lines().empty()) << "dots and non-fatal messages stay quiet while debugging is off";

    zTEXT reply;
    EXPECT_EQ(eval("toggle texusdebug", reply), 1);
    EXPECT_EQ(reply, "Enabled TexConvert debugging messages");
    // With debugging on, the text is logged but the dot is still dropped, which leaves exactly one
    // line.
    callback(".", 0);
    callback("quantising", 0);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("Info:  C: Texus :quantising"), std::string::npos);
    // Commands match whatever their case, and the same command switches the messages off again.
    EXPECT_EQ(eval("Toggle TexusDebug", reply), 1);
    EXPECT_EQ(reply, "Disabled TexConvert debugging messages");

    // The result tells whether the command was handled: 1 for a known one, 0 for another word or
    // an empty line.
    EXPECT_EQ(eval("grtexstat", reply), 1);
    EXPECT_EQ(eval("toggle other", reply), 0);
    EXPECT_EQ(eval("", reply), 0);

    zCFatalCapture fatal;
    // Debugging is off again by now, and a message marked 1 is fatal all the same.
    EXPECT_THROW(callback("bad mip", 1), zTFatalReport);
    EXPECT_NE(fatal.LastFatal().find("C: TexConvert reported fatal error:bad mip"), std::string::npos);
}

TEST_F(zRndGlideTest, MipRangeFromTheCommandLineAndItsBadValues)
{
    // The number ends at the space, so "2.5 -X" gives 2.5. Zero, negative, non-numeric and absent
    // values keep 10000 with a warning, while leaving the parameter out keeps it silently.
    struct {
        const char* commandLine;
        float       range;
        bool        warned;
    } cases[] = {
        {"", 10000.0f, false},          {"-MIPRANGE:500", 500.0f, false}, {"-MIPRANGE:2.5 -X", 2.5f, false},
        {"-MIPRANGE:0", 10000.0f, true}, {"-MIPRANGE:-3", 10000.0f, true}, {"-MIPRANGE:ABC", 10000.0f, true},
        {"-MIPRANGE", 10000.0f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine);
        zconfig.SetCommandLine(c.commandLine);
        log.Clear();
        zRndHeadless_Up();
        EXPECT_EQ(zrndGlide.mipRange, c.range);
        // The stored inverse must follow the range: 500 gives 0.002.
        EXPECT_FLOAT_EQ(zrndGlide.mipRangeInv, 1.0f / c.range);
        EXPECT_EQ(log.Contains("is not a positive number, keeping 10000"), c.warned);
        zRndHeadless_Down();
    }
}

TEST_F(zRndGlideTest, ShutDownLogsAndReleasesTheLibrary)
{
    zRndHeadless_Up();
    zRndHeadless_Down();
    EXPECT_TRUE(log.Contains("C: Shutting down glide ..."));
    // The module handle must be null again, so that a later start-up loads the library afresh, and
    // no task switch lock may outlive the renderer.
    EXPECT_EQ(zglideModule, nullptr);
    EXPECT_EQ(IsTaskSwitchingDisabled(), 0);
}
