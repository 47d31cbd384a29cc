// ============================================================================
//  zRndGlideLib_test.cpp - binding "glide2x.dll" and the video-mode table
//
//  Doubles registered for the two directory paths stand in front of the real
//  board: one that is absent, one that forwards every name to the board but
//  a chosen one.
// ============================================================================
#include "zRndGlideTest.h"

#include "hWin32.h"

#include <cstring>

namespace {

// These strings are the keys under which the doubles are registered and removed again; the loader
// turns to the SYSTEM path when the Windows one fails.
const char kWindowsCopy[] = "C:\\WINDOWS\\glide2x.dll";
const char kSystemCopy[] = "C:\\WINDOWS\\SYSTEM\\glide2x.dll";

// Null forwards every name; TearDown resets it so that a later test gets the whole board again.
const char* s_droppedName = nullptr;
int s_lookups = 0;

BOOL Absent() { return FALSE; }
FARPROC NoProc(const char*) { return nullptr; }

// The real board, reached through its bare name (never a registered double).
FARPROC ForwardToBoard(const char* name)
{
    // Counted before the drop test, so the refused lookup counts too and the last binding test can
    // expect dropped + 1.
    ++s_lookups;
    if (s_droppedName && strcmp(name, s_droppedName) == 0)
        return nullptr;
    // Loaded on the first lookup and kept, so later lookups reuse one handle.
    static HMODULE board = LoadLibraryA("glide2x.dll");
    return board ? GetProcAddress(board, name) : nullptr;
}

class GlideBinding : public zRndGlideTest {
protected:
    void TearDown() override
    {
        hostUnregisterModule(kWindowsCopy);
        hostUnregisterModule(kSystemCopy);
        s_droppedName = nullptr;
        zRndGlideTest::TearDown();
    }
};

} // namespace

TEST_F(GlideBinding, WindowsCopyIsBoundWithEveryEntryPoint)
{
    ASSERT_EQ(LoadGlideLibrary(), 0);
    EXPECT_NE(zglideModule, nullptr);
    // Reads the zglide struct as a flat array, which holds as long as its pointers stand in the
    // order of GetGlideExportName.
    auto** procs = reinterpret_cast<void**>(&zglide);
    for (int i = 0; i < zGLIDE_PROC_COUNT; ++i)
        EXPECT_NE(procs[i], nullptr) << GetGlideExportName(i);
    EXPECT_NE(zglideExtras.setPresentHook, nullptr);
    EXPECT_STREQ(GetGlideExportName(0), "_grDrawLine@8");
    EXPECT_STREQ(GetGlideExportName(123), "_gu3dfLoad@8");
    // Valid indices run from 0 to 123; the first one past the end answers null.
    EXPECT_EQ(GetGlideExportName(124), nullptr);
    FreeGlideLibrary();
    EXPECT_EQ(zglideModule, nullptr);
    EXPECT_EQ(zglide.grDrawLine, nullptr);
}

TEST_F(GlideBinding, SystemDirectoryCopyIsBoundWhenTheWindowsCopyIsMissing)
{
    hostRegisterModule({kWindowsCopy, &NoProc, &Absent});
    hostRegisterModule({kSystemCopy, &ForwardToBoard, nullptr});
    s_lookups = 0;
    ASSERT_EQ(LoadGlideLibrary(), 0);
    // At least, not exactly, which leaves room for lookups outside the counted table.
    EXPECT_GE(s_lookups, zGLIDE_PROC_COUNT);
    EXPECT_NE(zglide.gu3dfLoad, nullptr);
}

TEST_F(GlideBinding, NoLibraryInEitherDirectoryGivesMinusOne)
{
    hostRegisterModule({kWindowsCopy, &NoProc, &Absent});
    hostRegisterModule({kSystemCopy, &NoProc, &Absent});
    EXPECT_EQ(LoadGlideLibrary(), -1);
    EXPECT_EQ(zglideModule, nullptr);
}

TEST_F(GlideBinding, AnyMissingNameGivesOneAndReleasesTheLibrary)
{
    hostRegisterModule({kWindowsCopy, &ForwardToBoard, nullptr});
    // A first, a middle and the last name: with index 61 dropped, for example, binding must stop
    // after 62 lookups.
    for (int dropped : {0, 61, zGLIDE_PROC_COUNT - 1}) {
        s_droppedName = GetGlideExportName(dropped);
        s_lookups = 0;
        EXPECT_EQ(LoadGlideLibrary(), 1) << s_droppedName;
        EXPECT_EQ(s_lookups, dropped + 1) << "binding stops at the first missing name";
        EXPECT_EQ(zglideModule, nullptr);
        FreeGlideLibrary();                 // nothing held: nothing happens
        EXPECT_EQ(zglideModule, nullptr);
    }
}

TEST(GlideModes, LookupsSearchAllSixRows)
{
    // The argument is a mode code and the answer its row, so code 13 sits in the last of rows 0 to
    // 5.
    EXPECT_EQ(GetGlideModeIndex(13), 5);
    EXPECT_EQ(GetGlideModeIndex(9), -1);

    int code = -7;
    // A marker value: finding -7 unchanged after the 800 x 601 search shows that a miss writes
    // nothing.
    FindGlideModeBySize(code, 800, 600);
    EXPECT_EQ(code, 8);
    code = -7;
    FindGlideModeBySize(code, 800, 601);
    EXPECT_EQ(code, -7);

    float w = -1, h = -1;
    GetGlideModeSize(12, w, h);
    EXPECT_EQ(w, 1024.0f);
    EXPECT_EQ(h, 768.0f);
    w = h = -1;
    GetGlideModeSize(9, w, h);
    EXPECT_EQ(w, -1.0f);

    EXPECT_EQ(FindGlideModeByName("glide 640x480x16", w, h), 7);
    EXPECT_EQ(w, 640.0f);
    EXPECT_EQ(h, 480.0f);
    w = h = -1;
    // Names must match exactly: a capital letter or a trailing space is a miss, which answers 255
    // and leaves w and h alone.
    EXPECT_EQ(FindGlideModeByName("Glide 640x480x16", w, h), 255);
    EXPECT_EQ(FindGlideModeByName("glide 640x480x16 ", w, h), 255);
    EXPECT_EQ(FindGlideModeByName(nullptr, w, h), 255);
    EXPECT_EQ(w, -1.0f);
}
