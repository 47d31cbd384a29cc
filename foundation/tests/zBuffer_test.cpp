// ============================================================================
//  zBuffer_test.cpp - the memory buffer and its overflow reports
// ============================================================================
#include "zBuffer.h"

#include "zTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks the memory buffer through its cursor and used size: writes and reads advance the cursor,
// and the tests rewind it by assigning it directly. A Write or Read that does not fit raises a
// fatal report and leaves bytes and cursor as they were. Tests that expect a report create a
// zCFatalCapture first, then catch zTFatalReport and look up the text through LastFatal.
TEST(zBuffer, WritesUpToItsSizeAndRefusesTheNextByteWhole)
{
    zCFatalCapture fatal;
    zCBuffer buffer(4);
    EXPECT_EQ(buffer.GetMode(), 1);
    EXPECT_EQ(buffer.Write("abcd", 4), 4u);
    EXPECT_EQ(buffer.GetUsedSize(), 4u);
    EXPECT_THROW(buffer.Write("e", 1), zTFatalReport);
    EXPECT_NE(fatal.LastFatal().find("B: (zCBuffer::Write) Maximum size (4 bytes) of buffer reached."), std::string::npos);
    EXPECT_EQ(buffer.GetCursor(), 4u);
    EXPECT_EQ(buffer.GetUsedSize(), 4u);

    // From position 2 only two of the four bytes remain, so three cannot fit; comparing all four
    // bytes shows that "xy" was not stored before the refusal.
    buffer.cursor = 2;
    EXPECT_THROW(buffer.Write("xyz", 3), zTFatalReport);     // no partial write either
    EXPECT_EQ(memcmp(buffer.GetData(), "abcd", 4), 0);
    EXPECT_EQ(buffer.GetCursor(), 2u);
}

TEST(zBuffer, ReadsBackWhatWasWrittenAndNothingBeyond)
{
    zCFatalCapture fatal;
    zCBuffer buffer(64);
    EXPECT_EQ(buffer.Write("0123456789", 10), 10u);
    buffer.cursor = 0;
    char out[16] = {};
    EXPECT_EQ(buffer.Read(out, 10), 10u);
    EXPECT_STREQ(out, "0123456789");

    // The fill makes a stray copied byte visible. The message counts the position the read would
    // have reached, cursor 10 plus 1, and not the length asked for.
    memset(out, '#', sizeof out);
    EXPECT_THROW(buffer.Read(out, 1), zTFatalReport);
    EXPECT_NE(fatal.LastFatal().find("B: (zCBuffer::Read) There are only 10 bytes of data in this buffer. "
                                     "You tried to read 11 bytes."), std::string::npos) << fatal.LastFatal();
    EXPECT_EQ(out[0], '#');
    EXPECT_EQ(buffer.GetCursor(), 10u);
}

TEST(zBuffer, UsedSizeIsTheHighestPositionWritten)
{
    zCBuffer buffer(8);
    buffer.Write("abc", 3);
    buffer.cursor = 0;
    buffer.Write("z", 1);
    EXPECT_EQ(buffer.GetUsedSize(), 3u);
    // The cursor stands at 1 after the overwrite, so the zeros fill positions 1 to 4 and the used
    // size grows from 3 to 5.
    buffer.Write(nullptr, 4);                               // null data writes zeros
    EXPECT_EQ(buffer.GetUsedSize(), 5u);
    EXPECT_EQ(memcmp(buffer.GetData(), "z\0\0\0\0", 5), 0);
}

TEST(zBuffer, StringsAreZeroTerminated)
{
    zCFatalCapture fatal;
    zCBuffer buffer(32);
    // An empty string still costs its terminator, and "PC_HERO" takes 7 + 1 bytes.
    EXPECT_EQ(buffer.WriteString(""), 1u);
    EXPECT_EQ(buffer.WriteString("PC_HERO"), 8u);
    buffer.Write("NOEND", 5);
    buffer.cursor = 0;
    EXPECT_EQ(buffer.ReadString(), "");
    EXPECT_EQ(buffer.ReadString(), "PC_HERO");
    EXPECT_THROW(buffer.ReadString(), zTFatalReport);        // runs off the data: reported, never past it
}

TEST(zBuffer, WrapsACallersBlockWithoutOwningIt)
{
    char block[6] = "hello";
    {
        zCBuffer buffer(block, 6);
        EXPECT_EQ(buffer.GetUsedSize(), 6u);
        EXPECT_EQ(buffer.ReadString(), "hello");
        // SetMode answers with the mode it replaces.
        EXPECT_EQ(buffer.SetMode(0), 1);
        EXPECT_EQ(buffer.SetMode(1), 0);
    }
    EXPECT_STREQ(block, "hello");
}

} // namespace
