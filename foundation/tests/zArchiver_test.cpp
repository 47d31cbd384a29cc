// ============================================================================
//  zArchiver_test.cpp - archives: format, writer, reader, damaged input
// ============================================================================
#include "zArchiver.h"

#include "zArchiveEntries.h"
#include "zBuffer.h"
#include "zDisk.h"
#include "zDiskTestSupport.h"
#include "zDisk_File.h"
#include "zObjectFactory.h"
#include "zTestSupport.h"
#include "zTime.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
//  Test classes. Every instance lives in one pool that the fixture frees, so
//  reference counts can be checked without anything being deleted early.
// ---------------------------------------------------------------------------

class zCTestCounted : public zCObject {
public:
                    // Registers each instance in the pool at birth. FreePool later calls delete on
                    // it, so test objects have to come from a plain new and must not live on the
                    // stack or inside another object.
                    zCTestCounted() { Pool().push_back(this); }
    zCObject*       AddRef() override { ++refCtr; return this; }
    // Counts down without deleting at 0, so a test can still read the counter of an object the
    // archiver has given back. The out-of-date version test relies on this when it expects 0 on
    // the last object in the pool.
    int             Release() override { return --refCtr; }
    int             GetRefCtr() const override { return refCtr; }

    // A function-local static, built on first use and shared by all test classes. Its order is the
    // order of creation, so Pool().back() is the newest object and the growth in size tells how
    // many objects a read has made.
    static std::vector<zCTestCounted*>& Pool() { static std::vector<zCTestCounted*> pool; return pool; }
    // Deletes by pool entry and ignores reference counts. The nodes hold raw pointers and have no
    // destructor that follows them, so shared and cyclic graphs are freed once per object.
    static void     FreePool() { for (zCTestCounted* o : Pool()) delete o; Pool().clear(); }

    // Starts at 0, not 1: creating an object takes no reference. After a read the counter
    // therefore equals the number of pointers the reader has handed out for that object.
    int             refCtr = 0;
};

// Abstract step between zCObject and the stand class. The expected archives name oCAIHuman_Stand
// alone, while zCArcSub with its concrete base is expected as "zCArcSub:zCArcBase".
class zCAIBase : public zCTestCounted {
    zCLASS_DECLARATION(zCAIBase)
};
zCLASS_DEFINITION_ABSTRACT(zCAIBase)

class oCAIHuman_Stand : public zCAIBase {
    zCLASS_DECLARATION(oCAIHuman_Stand)
};
zCLASS_DEFINITION(oCAIHuman_Stand)

// One entry of every kind, three object pointers and a plain nested chunk.
class zCArcNode : public zCTestCounted {
    zCLASS_DECLARATION(zCArcNode)
public:
    // Writes nested objects from inside the object's own chunk: WriteObject calls Archive on a
    // node it has not met yet, so the depth of the file follows the first path through the graph.
    // The order here is the order Unarchive has to keep, because BINARY entries carry no names.
    void Archive(zCArchiver& arc) override
    {
        arc.WriteGroupBegin("values");
        values.Write(arc);
        arc.WriteGroupEnd("values");
        arc.WriteObject("a", a);
        arc.WriteObject("b", b);
        // A node that points at itself is already in the writer's table while its own body is
        // being written, so this becomes a back-reference and not an endless recursion.
        arc.WriteObject("self", self);
        // A plain chunk without an object. Version 7 is an arbitrary non-zero number that
        // Unarchive stores, so the test can tell that name and version both came from the file.
        arc.WriteChunkStart("inner", 7);
        arc.WriteInt("deep", deep);
        arc.WriteChunkEnd();
    }
    // Mirrors Archive entry by entry. The group marks have no counterpart in this method, since
    // only ASCII_PROPS puts them into the data.
    void Unarchive(zCArchiver& arc) override
    {
        values.Read(arc);
        // With nullptr as the object to fill, the reader makes the object or finds it in its
        // table. The node keeps the reference it receives and does not release it, which is what
        // the reference counts in the round-trip test add up.
        a = static_cast<zCArcNode*>(arc.ReadObject("a", nullptr));
        b = static_cast<zCArcNode*>(arc.ReadObject("b", nullptr));
        // Reading a self reference back needs the node to be in the reader's table before its
        // Unarchive runs, because the index it asks for belongs to the object still being read.
        self = static_cast<zCArcNode*>(arc.ReadObject("self", nullptr));
        zTEXT name;
        uint16_t version = 0;
        // Takes the next chunk whatever its name. When there is none, as in a truncated archive,
        // innerName, innerVersion and deep keep their initial values and ReadChunkEnd must not be
        // called.
        if (arc.ReadChunkStart(name, version)) {
            innerName = name;
            innerVersion = version;
            arc.ReadInt("deep", deep);
            arc.ReadChunkEnd();
        }
    }
    // Different seeds give nodes that can be told apart: seeds 1, 2 and 3 make deep 43, 44 and 45,
    // so two nodes swapped by the reader would fail SameValues.
    void Fill(int seed)
    {
        values.Fill(seed);
        deep = 42 + seed;
    }
    // Compares stored values and leaves out the pointers, which differ between an original and its
    // copy by nature. The links are checked separately by comparing the copied nodes with each
    // other.
    bool SameValues(const zCArcNode& o) const { return values == o.values && deep == o.deep; }

    zTArchiveEntries values;
    zCArcNode*  a = nullptr;
    zCArcNode*  b = nullptr;
    zCArcNode*  self = nullptr;
    int         deep = 0;
    // Set by reading alone, like innerVersion, so both stay at their defaults on nodes that were
    // built with Fill.
    zTEXT       innerName;
    uint16_t    innerVersion = 0;
};
zCLASS_DEFINITION(zCArcNode)

// Reads its entries in reverse order and asks for one that was never written.
class zCArcReverse : public zCTestCounted {
    zCLASS_DECLARATION(zCArcReverse)
public:
    void Archive(zCArchiver& arc) override
    {
        arc.WriteInt("one", 1);
        arc.WriteInt("two", 2);
        arc.WriteInt("three", 3);
    }
    void Unarchive(zCArchiver& arc) override
    {
        // Finding "three" first passes over the lines of "one" and "two", which leaves both behind
        // the reader's position.
        three = arc.ReadInt("three");
        // "two" now lies before the current position, so the reader has to start again at the
        // beginning of the object's body. This works by name and therefore in the text modes, not
        // in BINARY.
        two = arc.ReadInt("two");
        missing = arc.ReadInt("missing");
        one = arc.ReadInt("one");           // found at once: a failed lookup leaves the body's start
    }
    // missing starts at -1 so that the 0 returned for an entry that is not there can be told from
    // a field that was not assigned.
    int one = 0, two = 0, three = 0, missing = -1;
};
zCLASS_DEFINITION(zCArcReverse)

class zCArcBase : public zCTestCounted {
    zCLASS_DECLARATION(zCArcBase)
public:
    void Archive(zCArchiver& arc) override { arc.WriteInt("baseValue", baseValue); }
    void Unarchive(zCArchiver& arc) override { arc.ReadInt("baseValue", baseValue); }
    int baseValue = 0;
};
zCLASS_DEFINITION(zCArcBase)

class zCArcSub : public zCArcBase {
    zCLASS_DECLARATION(zCArcSub)
public:
    void Archive(zCArchiver& arc) override
    {
        // The base entries must come first. BINARY data has no names, so a reader that knows
        // zCArcBase alone takes the first four bytes of the body as baseValue; with subValue in
        // front it would read text as a number.
        zCArcBase::Archive(arc);
        // A reader without the subclass leaves this entry unread, and closing the chunk has to
        // carry it past these bytes to whatever follows the object.
        arc.WriteString("subValue", "only the subclass knows");
    }
};
zCLASS_DEFINITION(zCArcSub)

class zCArcVersioned : public zCTestCounted {
    zCLASS_DECLARATION(zCArcVersioned)
public:
    void Archive(zCArchiver& arc) override { arc.WriteInt("value", value); }
    void Unarchive(zCArchiver& arc) override { arc.ReadInt("value", value); }
    int value = 0;
};
zCLASS_DEFINITION(zCArcVersioned)

const zTClassEntry kCoreClasses[] = {
    zCLASS_ENTRY_ABSTRACT(zCAIBase, zCObject, 0),
    zCLASS_ENTRY(oCAIHuman_Stand, zCAIBase, 0),
    zCLASS_ENTRY(zCArcNode, zCObject, 0),
};
const zTClassEntry kReverseClass[] = { zCLASS_ENTRY(zCArcReverse, zCObject, 0) };
const zTClassEntry kBaseClass[]    = { zCLASS_ENTRY(zCArcBase, zCObject, 0) };
const zTClassEntry kSubClass[]     = { zCLASS_ENTRY(zCArcSub, zCArcBase, 0) };
// The same class at archive version 1 while its base stays at 0. Read as the base in BINARY, the
// chunk's version no longer matches; kSubClass above gives the matching case.
const zTClassEntry kSubClassV1[]   = { zCLASS_ENTRY(zCArcSub, zCArcBase, 1) };
const zTClassEntry kVersioned0[]   = { zCLASS_ENTRY(zCArcVersioned, zCObject, 0) };
// Together with kVersioned0 this plays two builds of one program: data is written with the class
// registered at version 1 and read with it registered at 0.
const zTClassEntry kVersioned1[]   = { zCLASS_ENTRY(zCArcVersioned, zCObject, 1) };

// The modes that round trips and damage tests loop over. ASCII_PROPS differs from ASCII in the
// group lines and in its silence in the log.
const int kModes[] = { zARC_MODE_BINARY, zARC_MODE_ASCII, zARC_MODE_ASCII_PROPS };

// Two bytes, low byte first, whatever the machine's own order: 65535 gives FF FF and 32 gives 20
// 00. U32 joins two of these with the low half first, so 32 becomes 20 00 00 00.
std::string U16(uint16_t v) { return std::string{ char(v & 0xFF), char(v >> 8) }; }
std::string U32(uint32_t v) { return U16(uint16_t(v)) + U16(uint16_t(v >> 16)); }
// Adds the closing 0 byte that BINARY strings carry, so Z("first") is 6 bytes long. The bare
// pointer means the text itself ends at its first 0.
std::string Z(const char* s) { return std::string(s) + '\0'; }

// Builds the header a writer is expected to produce, up to and including the blank line after END.
// The date is the one SetUp fixes, and its parts have no leading zeros.
std::string Header(const char* mode, int objects, bool saveGame = false)
{
    // The count sits in a field of fixed width so that it can be filled in later without moving
    // the data behind it: 1 becomes "1" and eight blanks, and 999999999 fills the field
    // completely.
    std::string count = std::to_string(objects);
    count.resize(9, ' ');
    return std::string("Tarvex Archive\nver 0\n") + mode + "\nsaveGame " + (saveGame ? "1" : "0") +
           "\ndate 2.7.1999 14:5:9\nobjects " + count + "\nEND\n\n";
}

std::string Contents(zCBuffer* buffer)
{
    // The length comes from usedSize and not from a search for a 0 byte, because BINARY archives
    // contain zeros. The result is a copy and stays valid after the archiver is closed.
    return std::string(reinterpret_cast<const char*>(buffer->data), buffer->usedSize);
}

// ---------------------------------------------------------------------------
//  Fixture: a scratch disk root, the core classes, the example's date
// ---------------------------------------------------------------------------

class zCArchiverTest : public zCDiskFixture {
protected:
    void SetUp() override
    {
        zCDiskFixture::SetUp();
        // The two registrations last as long as the optionals hold a value. They are made after
        // the disk root exists and undone in TearDown in reverse order, the core classes first.
        foundation.emplace(zGetFoundationClassList());
        core.emplace(kCoreClasses);
        struct tm fixed = {};
        fixed.tm_mday = 2;
        // struct tm counts months from 0 and years from 1900, so 6 and 99 mean July 1999 and the
        // header reads "date 2.7.1999 14:5:9". Without a fixed time no archive could be compared
        // byte for byte.
        fixed.tm_mon = 6;
        fixed.tm_year = 99;
        fixed.tm_hour = 14;
        fixed.tm_min = 5;
        fixed.tm_sec = 9;
        zFixLocalTime(&fixed);
    }
    void TearDown() override
    {
        // Takes back the fixed time, so that it does not reach into tests that run later in the
        // same process.
        zFixLocalTime(nullptr);
        core.reset();
        foundation.reset();
        // By now the archivers and readers of the test body are gone, since its locals are
        // destroyed before TearDown runs, so nothing still uses the objects that are deleted here.
        zCTestCounted::FreePool();
        zCDiskFixture::TearDown();
    }

    // The worked example: an int, one object twice, a null pointer.
    static void WriteExample(zCArchiver& arc)
    {
        // Not released or deleted here: the pool owns it until TearDown.
        zCObject* stand = new oCAIHuman_Stand;
        arc.WriteInt("count", 2);
        arc.WriteObject("first", stand);
        // The second write of the same pointer gives a chunk with the mark A7 in place of the
        // class and index 0, and an empty body. The null pointer below gets "%" as its class
        // instead.
        arc.WriteObject("second", stand);
        arc.WriteObject("none", nullptr);
    }

    // A graph with sharing, a cycle, self references and nulls.
    static zCArcNode* MakeGraph()
    {
        // Written from n0, the nodes receive their indices depth first: n0 is 0, its a is n1 and
        // gets 1, and n1's a is n2 and gets 2. The other non-null links become back-references to
        // these three, which is why the archive counts 3 objects.
        zCArcNode* n0 = new zCArcNode;
        zCArcNode* n1 = new zCArcNode;
        zCArcNode* n2 = new zCArcNode;
        n0->Fill(1);
        n1->Fill(2);
        n2->Fill(3);
        n0->a = n1;  n0->b = n2;  n0->self = n0;
        n1->a = n2;  n1->b = nullptr;  n1->self = n1;
        // Closes the cycle: n2 points back to n0 and n1 while both are still being written, or on
        // the way back in, still being read.
        n2->a = n0;  n2->b = n1;  n2->self = nullptr;
        return n0;
    }
    static void WriteGraph(zCArchiver& arc, zCArcNode* root)
    {
        arc.WriteInt("count", 3);
        arc.WriteObject("root", root);
        // Already written inside the root, so this is a back-reference with index 1. One of the
        // damage cases searches for exactly this line, "[again", in the text.
        arc.WriteObject("again", root->a);
        arc.WriteObject("nothing", nullptr);
    }
    // The initial values are ones a successful read does not leave behind: the count is 3 and not
    // -1, and nothing becomes null. If the archive does not open, they remain and must not be
    // followed as pointers.
    struct zTGraphRead {
        int         count = -1;
        zCArcNode*  root = nullptr;
        zCObject*   again = nullptr;
        zCObject*   nothing = reinterpret_cast<zCObject*>(1);
    };
    static zTGraphRead ReadGraph(zCArchiver& arc)
    {
        zTGraphRead r;
        r.count = arc.ReadInt("count");
        // The dynamic_cast yields null when damaged data names another class, so callers have to
        // check root before using it.
        r.root = dynamic_cast<zCArcNode*>(arc.ReadObject("root", nullptr));
        r.again = arc.ReadObject("again", nullptr);
        r.nothing = arc.ReadObject("nothing", nullptr);
        return r;
    }

    // Written graph as bytes, through a memory archive.
    std::string GraphArchive(int mode)
    {
        zCArchiver arc;
        arc.OpenWriteBuffer(mode);
        WriteGraph(arc, MakeGraph());
        // The bytes are copied while the archiver is still open, and the object count is expected
        // to be in the header already at this point.
        std::string bytes = Contents(arc.GetBuffer());
        arc.Close();
        return bytes;
    }

    // Reads `data` from a block of exactly its size, so that a read past the
    // data is caught by the address sanitizer.
    zTGraphRead ReadGraphFrom(const std::string& data, bool* opened = nullptr, bool* readError = nullptr)
    {
        std::unique_ptr<uint8_t[]> block(new uint8_t[data.size() + 1]);
        std::memcpy(block.get(), data.data(), data.size());
        zCBuffer buffer(block.get(), uint32_t(data.size()));
        zCArchiver arc;
        zTGraphRead r;
        // A refused header leaves r at its initial values. Once the header is accepted, damage in
        // the body shows in the log and in HasReadError and not in this result.
        const bool ok = arc.OpenBuffer(&buffer) != 0;
        if (ok)
            r = ReadGraph(arc);
        if (opened)
            *opened = ok;
        if (readError)
            *readError = arc.HasReadError();
        // The objects in r outlive the archiver, as their pool frees them in TearDown, so the
        // result can be inspected after this call.
        arc.Close();
        return r;
    }

    // Turns a fatal report into a zTFatalReport exception and counts it. Tests on damaged input
    // check that the count stays 0.
    zCFatalCapture fatal;
    // Collects the log lines for Contains and Count. It runs for the whole test, so checks for a
    // line that must be absent usually clear it first.
    zCLogRecorder log;
    std::optional<zCClassRegistration> foundation;
    std::optional<zCClassRegistration> core;
};

// ===========================================================================
//  The format: the worked example byte for byte
// ===========================================================================

TEST_F(zCArchiverTest, WorkedExampleMatchesTheGoldensInBothModes)
{
    // A chunk line holds name, class, version and object index, and "[]" closes it. A7 marks a
    // back-reference and "%" a null pointer; both have version and index 0 here, for the reference
    // because the object it means has index 0.
    const std::string asciiBody = "count=int:2\n[first oCAIHuman_Stand 0 0]\n[]\n[second \xA7 0 0]\n[]\n[none % 0 0]\n[]\n";
    // The chunk size counts itself: 4 bytes of size, 2 of version and 4 of index, then the two
    // strings with their 0 bytes. For "first" that is 10 + 6 + 16 = 32, for "second" 10 + 7 + 2 =
    // 19 and for "none" 10 + 5 + 2 = 17. No end mark follows, since the size says where a chunk
    // stops.
    const std::string binaryBody = U32(2) +
        U32(32) + U16(0) + U32(0) + Z("first") + Z("oCAIHuman_Stand") +
        U32(19) + U16(0) + U32(0) + Z("second") + Z("\xA7") +
        U32(17) + U16(0) + U32(0) + Z("none") + Z("%");
    // Checks the expected bytes themselves: their length must be the 4 bytes of the int plus the
    // three chunk sizes stated in them, 72 in all.
    ASSERT_EQ(binaryBody.size(), 4u + 32 + 19 + 17);

    struct Case { int mode; std::string golden; } cases[] = {
        { zARC_MODE_ASCII,  Header("ASCII", 1) + asciiBody },
        { zARC_MODE_BINARY, Header("BINARY", 1) + binaryBody },
    };
    for (const Case& c : cases) {
        zCArchiver arc;
        ASSERT_EQ(arc.OpenWriteBuffer(c.mode), 1);
        WriteExample(arc);
        // Compared before Close, so the header must show the count of 1 while the archive is still
        // open.
        EXPECT_EQ(Contents(arc.GetBuffer()), c.golden) << c.mode;
        EXPECT_EQ(arc.Close(), 1);

        // The same archiver is used again for a file. The new archive has to begin with an empty
        // object table, or the first object would not get index 0 a second time.
        ASSERT_EQ(arc.OpenWriteFile("\\EXAMPLE.TVX", c.mode, 0), 1);
        WriteExample(arc);
        EXPECT_EQ(arc.Close(), 1);
        EXPECT_EQ(Get("EXAMPLE.TVX"), c.golden) << c.mode;

        // ... and it reads back as one object seen twice and a null.
        ASSERT_EQ(arc.OpenFile("\\EXAMPLE.TVX"), 1);
        EXPECT_EQ(arc.GetMode(), c.mode);
        EXPECT_EQ(arc.ReadInt("count"), 2);
        zCObject* first = arc.ReadObject("first", nullptr);
        ASSERT_NE(dynamic_cast<oCAIHuman_Stand*>(first), nullptr);
        EXPECT_EQ(arc.ReadObject("second", nullptr), first);
        EXPECT_EQ(arc.ReadObject("none", nullptr), nullptr);
        // One reference for "first" and one for "second". The archive is still open, so this also
        // shows that the reader's own table adds none to the count.
        EXPECT_EQ(first->GetRefCtr(), 2);
        EXPECT_EQ(arc.GetChunkDepth(), 0);
        EXPECT_FALSE(arc.HasReadError());
        arc.Close();
    }
    EXPECT_FALSE(log.Contains("Fault:"));
}

TEST_F(zCArchiverTest, HeaderCountFieldSavegameFlagAndLogLines)
{
    zCArchiver arc;
    arc.OpenWriteBuffer(zARC_MODE_ASCII);
    for (int k = 0; k < 123; ++k)
        arc.WriteObject(new oCAIHuman_Stand);
    const std::string text = Contents(arc.GetBuffer());
    EXPECT_NE(text.find("\nobjects 123      \nEND\n\n"), std::string::npos);    // 17 characters kept
    arc.Close();
    EXPECT_TRUE(log.Contains("D: ARC: Writing archive buffer (ASCII) .."));
    EXPECT_TRUE(log.Contains("D: ARC: .. Closing (123 objects)"));

    ASSERT_EQ(arc.OpenWriteFile("\\SAVE.SAV", zARC_MODE_BINARY, 1), 1);
    EXPECT_EQ(arc.InSaveGame(), 1);
    arc.Close();
    // An archive closed without any entry is still complete: the full header, a count of 0 and
    // nothing after the blank line.
    EXPECT_EQ(Get("SAVE.SAV"), Header("BINARY", 0, true));
    EXPECT_TRUE(log.Contains("D: ARC: Writing archive '\\SAVE.SAV' (BINARY) .."));
    ASSERT_EQ(arc.OpenFile("\\SAVE.SAV"), 1);
    EXPECT_EQ(arc.InSaveGame(), 1);
    EXPECT_TRUE(log.Contains("D: ARC: Reading archive '\\SAVE.SAV' (BINARY) .."));
    arc.Close();

    // ASCII_PROPS logs nothing of its own.
    log.Clear();
    arc.OpenWriteBuffer(zARC_MODE_ASCII_PROPS);
    EXPECT_EQ(Contents(arc.GetBuffer()), Header("ASCII_PROPS", 0));
    arc.Close();
    EXPECT_FALSE(log.Contains("D: ARC:"));
}

TEST_F(zCArchiverTest, HeaderReaderTakesModeAndKeysAndRefusesOtherData)
{
    // The mode word is compared by case: "ascii" opens as ASCII_PROPS. The keys may come in
    // another order, be missing or be unknown like "author", and version 9 is accepted. The first
    // line, in contrast, has to match exactly, so a small t or a missing letter refuses the data.
    struct Case { std::string data; int opens; int mode; int objects; } cases[] = {
        { "Tarvex Archive\nver 0\nascii\nsaveGame 1\nEND\n\n", 1, zARC_MODE_ASCII_PROPS, 0 },
        { "Tarvex Archive\nver 9\nASCII\nauthor me\nobjects 2\nsaveGame 0\nEND\n\n", 1, zARC_MODE_ASCII, 2 },
        { "Tarvex Archive\nver 0\nBINARY\nobjects 0\nEND\n\n", 1, zARC_MODE_BINARY, 0 },
        { "tarvex Archive\nver 0\nASCII\nEND\n\n", 0, 0, 0 },
        { "Tarvex Archiv\n", 0, 0, 0 },
        { "", 0, 0, 0 },
    };
    for (const Case& c : cases) {
        log.Clear();
        std::vector<uint8_t> block(c.data.begin(), c.data.end());
        // The extra byte is not part of the size passed on. It makes sure that the block has an
        // address even in the case with empty data.
        block.push_back(0);
        zCBuffer buffer(block.data(), uint32_t(c.data.size()));
        zCArchiver arc;
        EXPECT_EQ(arc.OpenBuffer(&buffer), c.opens) << c.data;
        if (c.opens) {
            EXPECT_EQ(arc.GetMode(), c.mode) << c.data;
            // The number comes from the header as soon as the archive is open, although no objects
            // follow in these samples.
            EXPECT_EQ(arc.GetNumObjects(), c.objects) << c.data;
        } else {
            EXPECT_FALSE(arc.IsOpen());
            EXPECT_TRUE(log.Contains("D: zArchiver(zCArchiver::ReadHeader): file ist not a Tarvex Archive"));
        }
    }
}

// ===========================================================================
//  Entries
// ===========================================================================

TEST_F(zCArchiverTest, EveryEntryKindHasItsTextAndBytes)
{
    // The values sit at edges: 200 does not fit a signed byte, 65535 is the largest word, and the
    // bool 2 shows that the byte is kept as it is. The floats can be held exactly, 0.0009765625
    // being 2^-10 and 1e10 being 9765625 * 2^10, so they can be compared with ==.
    auto writeAll = [](zCArchiver& arc) {
        const float rf[2] = { 1.0f, 0.25f };
        arc.WriteGroupBegin("g");
        arc.WriteInt("i", -5);
        arc.WriteByte("by", 200);
        arc.WriteWord("w", 65535);
        arc.WriteFloat("f", 0.0009765625f);
        arc.WriteFloat("h", 100.0f);
        arc.WriteBool("bo", 2);
        arc.WriteString("s", "a b");
        arc.WriteVec3("v", zVEC3(1.0f, 0.5f, 1.0e10f));
        arc.WriteColor("c", zTRGBA{ 1, 2, 3, 4 });
        arc.WriteRaw("r", "\x00\xAB\x7F", 3);
        // The size is given in bytes and not in floats: 8 stands for the two values.
        arc.WriteRawFloat("rf", rf, 8);
        arc.WriteEnum("e", "NONE;YAW;FULL", 2);
        arc.WriteGroupEnd("g");
    };
    // Floats drop their trailing zeros but keep the point, and exponents have three digits, so 100
    // is "100." and 1e10 is "1.e+010". Byte and word are written as int, each number of a rawFloat
    // is followed by a blank, and an enum carries its list of choices in the type.
    const std::string asciiBody =
        "i=int:-5\nby=int:200\nw=int:65535\nf=float:9.765625e-004\nh=float:100.\nbo=bool:2\ns=string:a b\n"
        "v=vec3:1. 0.5 1.e+010\nc=color:1 2 3 4\nr=raw:00ab7f\nrf=rawFloat:1. 0.25 \ne=enum;NONE;YAW;FULL:2\n";
    // Plain values one after another, without names or types; the enum keeps its index in one byte
    // and drops the choices. "\x02" and "a b" are separate strings on purpose: joined in one
    // literal, the a would be read as a further hex digit.
    const std::string binaryBody = U32(uint32_t(-5)) + "\xC8" + U16(65535) + U32(0x3A800000) + U32(0x42C80000) +
        "\x02" + Z("a b") + U32(0x3F800000) + U32(0x3F000000) + U32(0x501502F9) + "\x01\x02\x03\x04" +
        std::string("\x00\xAB\x7F", 3) + U32(0x3F800000) + U32(0x3E800000) + "\x02";
    struct Case { int mode; std::string expected; } cases[] = {
        { zARC_MODE_BINARY,      Header("BINARY", 0) + binaryBody },
        { zARC_MODE_ASCII,       Header("ASCII", 0) + asciiBody },
        { zARC_MODE_ASCII_PROPS, Header("ASCII_PROPS", 0) + "g=groupBegin:\n" + asciiBody + "g=groupEnd:\n" },
    };
    for (const Case& c : cases) {
        zCArchiver arc;
        arc.OpenWriteBuffer(c.mode);
        writeAll(arc);
        const std::string written = Contents(arc.GetBuffer());
        EXPECT_EQ(written, c.expected) << c.mode;

        // Read back in the order written.
        zCArchiver reader;
        // Reads the writer's own buffer while the writer is still open, so the reader has to be
        // closed first. Elsewhere the order of declaration does the same, as the reader is
        // destroyed before the archiver it reads from.
        ASSERT_EQ(reader.OpenBuffer(arc.GetBuffer()), 1);
        EXPECT_EQ(reader.ReadInt("i"), -5);
        EXPECT_EQ(reader.ReadByte("by"), 200);
        EXPECT_EQ(reader.ReadWord("w"), 65535);
        EXPECT_EQ(reader.ReadFloat("f"), 0.0009765625f);
        EXPECT_EQ(reader.ReadFloat("h"), 100.0f);
        EXPECT_EQ(reader.ReadBool("bo"), 2);
        EXPECT_EQ(reader.ReadString("s"), "a b");
        EXPECT_EQ(reader.ReadVec3("v"), zVEC3(1.0f, 0.5f, 1.0e10f));
        const zTRGBA color = reader.ReadColor("c");
        EXPECT_EQ(color.GetPacked(), zTRGBA({ 1, 2, 3, 4 }).GetPacked());
        uint8_t raw[3] = {};
        reader.ReadRaw("r", raw, 3);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(raw), 3), std::string("\x00\xAB\x7F", 3));
        float rf[2] = {};
        reader.ReadRawFloat("rf", rf, 8);
        EXPECT_EQ(rf[0], 1.0f);
        EXPECT_EQ(rf[1], 0.25f);
        EXPECT_EQ(reader.ReadEnum("e"), 2);
        EXPECT_FALSE(reader.GetTestEntryNotFound());
        reader.Close();
        arc.Close();
    }
}

// Every float comes back from its 9-digit text bit for bit, the ends of the
// range included (the largest float's text lies above it and once read back
// as infinite); only a text beyond the range reads as infinite.
TEST_F(zCArchiverTest, ASCIIFloatsKeepTheEndsOfTheRange)
{
    const float kMax = std::numeric_limits<float>::max();
    // The largest float with both signs and its lower neighbour, the smallest normal and the
    // smallest denormal value, and 1 plus its last bit. A text with too few digits would merge
    // such neighbours.
    const float values[] = { kMax, -kMax, std::nextafter(kMax, 0.0f), std::numeric_limits<float>::min(),
                             std::numeric_limits<float>::denorm_min(), 1.0f + FLT_EPSILON, 3.40282e38f };
    zCArchiver arc;
    arc.OpenWriteBuffer(zARC_MODE_ASCII);
    for (float v : values) {
        // The names "f" and "v" repeat for each value. The reader has to go on from where it
        // stands, since a search from the start would find the first "f" every time.
        arc.WriteFloat("f", v);
        arc.WriteVec3("v", zVEC3(v, -v, v));
    }
    zCArchiver reader;
    ASSERT_EQ(reader.OpenBuffer(arc.GetBuffer()), 1);
    for (float v : values) {
        EXPECT_EQ(reader.ReadFloat("f"), v) << v;
        EXPECT_EQ(reader.ReadVec3("v"), zVEC3(v, -v, v)) << v;
    }
    reader.Close();
    arc.Close();

    // The largest float is about 3.40282347e38. The text 3.5e+038 and, on the negative side,
    // -1.e+039 lie beyond it, while 3.4028235e+038 is above it by less than half a step between
    // floats and so rounds back to it.
    std::string beyond = Header("ASCII", 0) + "f=float:3.5e+038\ng=float:-1.e+039\nh=float:3.4028235e+038\n";
    zCBuffer buffer(beyond.data(), uint32_t(beyond.size()));
    zCArchiver text;
    ASSERT_EQ(text.OpenBuffer(&buffer), 1);
    EXPECT_EQ(text.ReadFloat("f"), INFINITY);
    EXPECT_EQ(text.ReadFloat("g"), -INFINITY);
    EXPECT_EQ(text.ReadFloat("h"), kMax) << "rounds to the largest float";
    text.Close();
}

TEST_F(zCArchiverTest, MissingASCIIEntriesGiveTheirDefaults)
{
    zCArchiver arc;
    arc.OpenWriteBuffer(zARC_MODE_ASCII);
    arc.WriteChunkStart("c", 0);
    arc.WriteInt("present", 1);
    arc.WriteChunkEnd();
    zCArchiver reader;
    reader.OpenBuffer(arc.GetBuffer());
    zTEXT name;
    uint16_t version;
    ASSERT_TRUE(reader.ReadChunkStart(name, version));
    // None of the entries asked for below exists. The initial values show which calls keep the
    // caller's value: float, vec3, colour and raw bytes stay, while int becomes 0, the string
    // empty and the raw floats 0.
    float f = 9.0f;
    zVEC3 v(1, 2, 3);
    zTRGBA c{ 5, 6, 7, 8 };
    int i = 9;
    zTEXT s = "kept?";
    uint8_t raw[2] = { 0xEE, 0xEE };
    float rf[2] = { 5, 5 };
    reader.ReadFloat("nf", f);
    reader.ReadVec3("nv", v);
    reader.ReadColor("nc", c);
    reader.ReadInt("ni", i);
    reader.ReadString("ns", s);
    reader.ReadRaw("nr", raw, 2);
    reader.ReadRawFloat("nrf", rf, 8);
    EXPECT_EQ(f, 9.0f);
    EXPECT_EQ(v, zVEC3(1, 2, 3));
    EXPECT_EQ(c.GetPacked(), zTRGBA({ 5, 6, 7, 8 }).GetPacked());
    EXPECT_EQ(i, 0);
    EXPECT_EQ(s, "");
    EXPECT_EQ(raw[0], 0xEE);
    EXPECT_EQ(rf[0], 0.0f);
    // The form that returns its value has nothing to keep and gives 0, unlike the form above that
    // leaves the caller's 9 in place.
    EXPECT_EQ(reader.ReadFloat("nf"), 0.0f);
    EXPECT_EQ(reader.ReadColor("nc").GetPacked(), 0u);
    EXPECT_EQ(reader.ReadInt("present"), 1);       // each miss left the chunk's start behind
    // Seven calls with a variable and two that return a value missed their entry; "present" was
    // found and is not counted.
    EXPECT_EQ(log.Count("D: zArchiver(zCArchiver::Read..): expected entry not found: "), 9);
    EXPECT_TRUE(reader.GetTestEntryNotFound());
    EXPECT_FALSE(reader.HasReadError());            // missing is normal, not damage
}

TEST_F(zCArchiverTest, RawSizeMismatchIsReportedAndFillsTheSmallerCount)
{
    zCArchiver arc;
    arc.OpenWriteBuffer(zARC_MODE_ASCII);
    arc.WriteRaw("r", "\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    zCArchiver reader;
    reader.OpenBuffer(arc.GetBuffer());
    // Four bytes are asked for out of eight. The two EE bytes behind them are guards: they change
    // if the reader fills in what the file holds and not what was requested.
    uint8_t four[6] = { 0, 0, 0, 0, 0xEE, 0xEE };
    reader.ReadRaw("r", four, 4);
    EXPECT_TRUE(log.Contains("size of requested data does not equal size of available data: 4/8"));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(four), 6), "\x01\x02\x03\x04\xEE\xEE");
}

// Characters that mean something to the reader are reported; what it could
// still read back is written, the rest left out (see the test below).
TEST_F(zCArchiverTest, IllegalCharactersAreReported)
{
    // Two outcomes count as reported. "[" and "%" in a value bring a message but the line is
    // written; a line break in the value or "=" in the name would break the line format, so the
    // entry is left out. BINARY has no use for "[" and "%" and accepts them silently.
    struct Case { int mode; const char* name; zTEXT value; bool reported; } cases[] = {
        { zARC_MODE_ASCII,  "s", "a[b", true },
        { zARC_MODE_ASCII,  "s", "100%", true },
        { zARC_MODE_ASCII,  "s", "line\nfeed", true },
        { zARC_MODE_ASCII,  "s", "carriage\rreturn", true },
        { zARC_MODE_ASCII,  "n=m", "fine", true },
        { zARC_MODE_ASCII,  "s", "plain text; with: colons", false },
        { zARC_MODE_BINARY, "s", "line\nfeed", true },
        { zARC_MODE_BINARY, "s", "a[b%", false },
    };
    for (const Case& c : cases) {
        log.Clear();
        zCArchiver arc;
        arc.OpenWriteBuffer(c.mode);
        arc.WriteString(c.name, c.value);
        arc.WriteInt("after", 5);
        EXPECT_EQ(log.Contains("string contains illegal characters: \"" + std::string(c.name) + " / ") ||
                  log.Contains("entry cannot be read back, left out: \"" + std::string(c.name) + "\""), c.reported)
            << c.value;
        if (c.mode == zARC_MODE_BINARY) {
            // The BINARY reader takes a string up to its 0 byte, line feeds included.
            zCArchiver reader;
            reader.OpenBuffer(arc.GetBuffer());
            // A reported string is still written in BINARY, and the int after it is found, so the
            // message does not mean a loss in this mode.
            EXPECT_EQ(reader.ReadString(c.name), c.value);
            EXPECT_EQ(reader.ReadInt("after"), 5);
        }
    }
}

// ===========================================================================
//  Objects: round trips, order, versions, class lists
// ===========================================================================

TEST_F(zCArchiverTest, ObjectGraphRoundTripsInEveryModeInMemoryAndOnDisk)
{
    for (int mode : kModes) {
        for (bool onDisk : { false, true }) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << (onDisk ? " file" : " buffer"));
            zCArcNode* original = MakeGraph();
            zCArchiver arc;
            zCArchiver reader;
            if (onDisk) {
                ASSERT_EQ(arc.OpenWriteFile("\\GRAPH.TVX", mode, 0), 1);
                WriteGraph(arc, original);
                EXPECT_EQ(arc.GetNumObjects(), 3);
                ASSERT_EQ(arc.Close(), 1);
                ASSERT_EQ(reader.OpenFile("\\GRAPH.TVX"), 1);
            } else {
                // The buffer belongs to the writer, so arc stays open until the end of the loop
                // body, where it is closed after the reader.
                arc.OpenWriteBuffer(mode);
                WriteGraph(arc, original);
                ASSERT_EQ(reader.OpenBuffer(arc.GetBuffer()), 1);
            }
            EXPECT_EQ(reader.GetNumObjects(), 3);
            const zTGraphRead r = ReadGraph(reader);
            EXPECT_EQ(reader.GetChunkDepth(), 0);
            EXPECT_FALSE(reader.HasReadError());
            // Closing before the checks shows that the objects read do not depend on the archiver
            // that made them.
            reader.Close();

            EXPECT_EQ(r.count, 3);
            ASSERT_NE(r.root, nullptr);
            zCArcNode* n0 = r.root;
            zCArcNode* n1 = n0->a;
            zCArcNode* n2 = n0->b;
            ASSERT_TRUE(n1 && n2);
            // Without this, a reader that handed back the original from memory would pass the
            // comparisons below.
            EXPECT_NE(n0, original);
            EXPECT_TRUE(n0->SameValues(*original));
            EXPECT_TRUE(n1->SameValues(*original->a));
            EXPECT_TRUE(n2->SameValues(*original->b));
            EXPECT_EQ(n0->self, n0);
            EXPECT_EQ(n1->a, n2);
            EXPECT_EQ(n1->b, nullptr);
            EXPECT_EQ(n1->self, n1);
            EXPECT_EQ(n2->a, n0);
            EXPECT_EQ(n2->b, n1);
            EXPECT_EQ(n2->self, nullptr);
            EXPECT_EQ(r.again, n1);
            EXPECT_EQ(r.nothing, nullptr);
            EXPECT_EQ(n0->innerName, "inner");
            EXPECT_EQ(n0->innerVersion, 7);
            // One reference per pointer handed out.
            EXPECT_EQ(n0->GetRefCtr(), 3);
            // Counting the pointers from the file: n0 is held by root, its own self and n2's a,
            // which makes 3. n1 is held by n0's a, its own self, n2's b and "again", which makes
            // 4. n2 is held by n1's a and n0's b, which makes 2.
            EXPECT_EQ(n1->GetRefCtr(), 4);
            EXPECT_EQ(n2->GetRefCtr(), 2);
            arc.Close();
        }
    }
    // Covers all six runs, three modes in memory and on disk, since the log is not cleared between
    // them.
    EXPECT_FALSE(log.Contains("Fault:"));
    EXPECT_FALSE(log.Contains("Warn:"));
    EXPECT_EQ(fatal.Count(), 0);
}

TEST_F(zCArchiverTest, BackReferencesCarryTheIndexOfTheFirstFullWrite)
{
    // Written in this order, the objects get the indices 0 to 3. They have no entry name, which
    // the text shows as "%" in the first field.
    zCObject* objects[4] = { new oCAIHuman_Stand, new oCAIHuman_Stand, new oCAIHuman_Stand, new oCAIHuman_Stand };
    zCArchiver arc;
    arc.OpenWriteBuffer(zARC_MODE_ASCII);
    for (zCObject* o : objects)
        arc.WriteObject(o);
    // Refers to the objects out of order, so an index taken from the last write or from a running
    // counter would give a wrong number.
    arc.WriteObject("x", objects[2]);
    arc.WriteObject("y", objects[0]);
    arc.WriteObject("z", objects[3]);
    const std::string text = Contents(arc.GetBuffer());
    EXPECT_NE(text.find("[% oCAIHuman_Stand 0 3]\n[]\n[x \xA7 0 2]\n[]\n[y \xA7 0 0]\n[]\n[z \xA7 0 3]\n"),
              std::string::npos);
    EXPECT_EQ(arc.GetNumObjects(), 4);

    // Closing and reopening starts a new table.
    arc.OpenWriteBuffer(zARC_MODE_ASCII);
    // The object that had index 2 in the archive before is now written in full with index 0.
    arc.WriteObject("again", objects[2]);
    EXPECT_NE(Contents(arc.GetBuffer()).find("[again oCAIHuman_Stand 0 0]"), std::string::npos);
}

TEST_F(zCArchiverTest, ASCIIReadsInAnotherOrderAndRecoversFromAMissingEntry)
{
    zCClassRegistration reverse(kReverseClass);
    zCArcReverse* original = new zCArcReverse;
    zCArchiver arc;
    arc.OpenWriteBuffer(zARC_MODE_ASCII);
    arc.WriteObject("obj", original);
    arc.WriteInt("after", 77);

    zCArchiver reader;
    // Clears the flags first, so what they say at the end comes from this read.
    reader.ClearTestFlags();
    reader.OpenBuffer(arc.GetBuffer());
    zCArcReverse* read = dynamic_cast<zCArcReverse*>(reader.ReadObject("obj", nullptr));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->three, 3);
    EXPECT_EQ(read->two, 2);
    EXPECT_EQ(read->one, 1);
    EXPECT_EQ(read->missing, 0);
    EXPECT_TRUE(log.Contains("expected entry not found: missing"));
    // The entries are found, but not in the order of the file. The flags keep this apart from an
    // entry that does not exist, which is reported as well.
    EXPECT_TRUE(reader.GetTestOrderDiffers());
    EXPECT_TRUE(reader.GetTestEntryNotFound());
    EXPECT_TRUE(reader.GetTestLinesSkipped());       // "two" and "three" were passed again at the end
    // Leaving the object's chunk brings the reader behind its end line, wherever the last search
    // inside the body stopped.
    EXPECT_EQ(reader.ReadInt("after"), 77);
}

TEST_F(zCArchiverTest, ChunksOpenByNameSkipAndReopen)
{
    zCArchiver arc;
    arc.OpenWriteBuffer(zARC_MODE_ASCII);
    arc.WriteChunkStart("outer", 3);
    arc.WriteChunkStart("skipMe", 1);
    arc.WriteInt("hidden", 1);
    // A chunk inside the one to be skipped: the reader has to count starts and ends, or it would
    // take the end of "deeper" for the end of "skipMe" and search on inside it.
    arc.WriteChunkStart("deeper", 1);
    arc.WriteChunkEnd();
    arc.WriteChunkEnd();
    arc.WriteObject("obj", new oCAIHuman_Stand);
    arc.WriteChunkStart("", 2);                     // stored as "%"
    arc.WriteInt("v", 5);
    arc.WriteChunkEnd();
    arc.WriteChunkEnd();
    EXPECT_NE(Contents(arc.GetBuffer()).find("\t[% % 2 0]\n\t\tv=int:5\n\t[]\n[]\n"), std::string::npos);

    zCArchiver reader;
    reader.OpenBuffer(arc.GetBuffer());
    zTEXT name;
    uint16_t version = 0;
    ASSERT_TRUE(reader.ReadChunkStart(name, version));
    EXPECT_EQ(name, "outer");
    EXPECT_EQ(version, 3);
    // A named search passes over chunks of other names.
    EXPECT_NE(dynamic_cast<oCAIHuman_Stand*>(reader.ReadObject("obj", nullptr)), nullptr);
    // The search goes on behind "obj" and finds the unnamed chunk, not "skipMe", which was passed
    // on the way.
    ASSERT_TRUE(reader.ReadChunkStart(name, version));
    EXPECT_EQ(name, "%");
    EXPECT_EQ(reader.ReadInt("v"), 5);
    reader.ReadChunkEnd();
    // After the last nested chunk the search starts over at the first.
    ASSERT_TRUE(reader.ReadChunkStart(name, version));
    EXPECT_EQ(name, "skipMe");
    // Closes "skipMe" without reading "hidden" or entering "deeper"; both are skipped with it.
    reader.ReadChunkEnd();
    reader.ReadChunkEnd();
    EXPECT_EQ(reader.GetChunkDepth(), 0);
    // Outside any chunk the search does not start over at the first one: "outer" exists, yet the
    // answer is false and the name is emptied.
    EXPECT_FALSE(reader.ReadChunkStart(name, version));
    EXPECT_EQ(name, "");

    // A chunk stored as "%" answers to any name.
    zCArchiver props;
    props.OpenWriteBuffer(zARC_MODE_ASCII);
    props.WriteChunkStart("", 0);
    props.WriteChunkEnd();
    zCArchiver propsReader;
    propsReader.OpenBuffer(props.GetBuffer());
    // The class of this chunk is "%" too, the mark of a null pointer, so the match on the name
    // gives null without any warning.
    EXPECT_EQ(propsReader.ReadObject("anything", nullptr), nullptr);
    EXPECT_FALSE(log.Contains("Warn:"));
}

TEST_F(zCArchiverTest, OutOfDateVersionIsSkippedInBinaryAndReadInASCII)
{
    for (int mode : { zARC_MODE_BINARY, zARC_MODE_ASCII }) {
        log.Clear();
        // Carries the archive out of the block below. Its registration ends with that block, so
        // that the class can be registered again with another version.
        std::string data;
        {
            zCClassRegistration v1(kVersioned1);
            zCArcVersioned* o = new zCArcVersioned;
            o->value = 31;
            zCArchiver arc;
            arc.OpenWriteBuffer(mode);
            arc.WriteObject("o", o);
            arc.WriteInt("after", 8);
            data = Contents(arc.GetBuffer());
        }
        zCClassRegistration v0(kVersioned0);
        std::vector<uint8_t> block(data.begin(), data.end());
        zCBuffer buffer(block.data(), uint32_t(block.size()));
        zCArchiver reader;
        reader.OpenBuffer(&buffer);
        zCObject* read = reader.ReadObject("o", nullptr);
        // BINARY entries have no names, so a body in another version cannot be interpreted and is
        // passed over by its size. ASCII can still look its entries up by name and reads the
        // object after a message.
        if (mode == zARC_MODE_BINARY) {
            EXPECT_EQ(read, nullptr);
            EXPECT_TRUE(log.Contains("skipping object-chunk, tried to read object-chunk with out-of-date version: zCArcVersioned"));
            // The object made for the skipped chunk was given back.
            EXPECT_EQ(zCTestCounted::Pool().back()->GetRefCtr(), 0);
        } else {
            ASSERT_NE(read, nullptr);
            EXPECT_EQ(static_cast<zCArcVersioned*>(read)->value, 31);
            EXPECT_TRUE(log.Contains("D: Archiver(::ReadObject): tried to read object-chunk with out-of-date version: zCArcVersioned"));
        }
        EXPECT_EQ(reader.ReadInt("after"), 8);
    }
}

TEST_F(zCArchiverTest, SubBaseClassListIsReadAsBaseByABuildWithoutTheSubclass)
{
    struct Case { int mode; std::span<const zTClassEntry> sub; bool read; } cases[] = {
        { zARC_MODE_BINARY,      kSubClass,   true },
        { zARC_MODE_ASCII,       kSubClass,   true },
        { zARC_MODE_ASCII_PROPS, kSubClass,   true },
        { zARC_MODE_BINARY,      kSubClassV1, false },     // Sub's archive version is not Base's
        { zARC_MODE_ASCII,       kSubClassV1, true },
    };
    // Stays registered through all cases, while the subclass exists just for the time of writing.
    zCClassRegistration base(kBaseClass);
    for (const Case& c : cases) {
        std::string data;
        {
            zCClassRegistration sub(c.sub);
            zCArcSub* o = new zCArcSub;
            o->baseValue = 12;
            zCArchiver arc;
            arc.OpenWriteBuffer(c.mode);
            arc.WriteObject("o", o);
            arc.WriteInt("after", 9);
            data = Contents(arc.GetBuffer());
            // The archive stores the class together with its base, which is what lets a build
            // without the subclass fall back to the base.
            EXPECT_NE(data.find("zCArcSub:zCArcBase"), std::string::npos);
        }
        // The precondition of the case: with the subclass still registered, the fallback to the
        // base would not be tested.
        ASSERT_EQ(zCClassDef::GetClassDefByName("zCArcSub"), nullptr);
        std::vector<uint8_t> block(data.begin(), data.end());
        zCBuffer buffer(block.data(), uint32_t(block.size()));
        zCArchiver reader;
        reader.OpenBuffer(&buffer);
        zCObject* read = reader.ReadObject("o", nullptr);
        if (c.read) {
            ASSERT_NE(read, nullptr) << c.mode;
            EXPECT_EQ(read->GetClassDef(), zCArcBase::classDef);
            EXPECT_EQ(static_cast<zCArcBase*>(read)->baseValue, 12);
        } else {
            EXPECT_EQ(read, nullptr);
        }
        // Whether the object was read as its base or refused, the reader has to end up behind the
        // chunk, past the subclass's string.
        EXPECT_EQ(reader.ReadInt("after"), 9) << c.mode;
    }
}

TEST_F(zCArchiverTest, ObjectToFillMustMatchTheFile)
{
    zCClassRegistration base(kBaseClass);
    zCArcBase* original = new zCArcBase;
    original->baseValue = 5;
    zCArchiver arc;
    arc.OpenWriteBuffer(zARC_MODE_BINARY);
    arc.WriteObject("o", original);
    // The same object again, so the file holds a back-reference and no second body that could fill
    // another object.
    arc.WriteObject("ref", original);
    arc.WriteObject("other", new oCAIHuman_Stand);

    zCArchiver reader;
    reader.OpenBuffer(arc.GetBuffer());
    zCArcBase* fill = new zCArcBase;
    EXPECT_EQ(reader.ReadObject("o", fill), fill);
    EXPECT_EQ(fill->baseValue, 5);
    EXPECT_EQ(fill->GetRefCtr(), 0);                // the caller's object gains no reference

    zCArcBase* other = new zCArcBase;
    EXPECT_EQ(reader.ReadObject("ref", other), fill);   // a back-reference wins, with a Fault
    EXPECT_TRUE(log.Contains("found an objectPtr in file, tried to write this to an 'objectUseThis'"));

    // The value must survive: the chunk belongs to another class, so nothing is read into the
    // object, although ReadObject still returns the one it was given.
    other->baseValue = 77;
    EXPECT_EQ(reader.ReadObject("other", other), other);
    EXPECT_EQ(other->baseValue, 77);
    EXPECT_TRUE(log.Contains("class from file does not match class from 'objectUseThis', file:oCAIHuman_Stand, obj: zCArcBase"));
    EXPECT_EQ(fatal.Count(), 0);
}

// Asks for more children than it wrote.
class zCArcGreedy : public zCTestCounted {
    zCLASS_DECLARATION(zCArcGreedy)
public:
    void Archive(zCArchiver& arc) override { arc.WriteObject("child", child); }
    void Unarchive(zCArchiver& arc) override
    {
        // The file holds one "child" per object. From the second round on, the search starts over
        // in the body and comes to the same chunk again, which must then count as a reference to
        // the object already read.
        for (zCObject*& c : children)
            c = arc.ReadObject("child", nullptr);
    }
    zCObject* child = nullptr;
    zCObject* children[4] = {};
};
zCLASS_DEFINITION(zCArcGreedy)
const zTClassEntry kGreedyClass[] = { zCLASS_ENTRY(zCArcGreedy, zCObject, 0) };

TEST_F(zCArchiverTest, AnObjectChunkFoundAgainIsTheSameObject)
{
    // Read naively, every level would read the one below it four times:
    // 4^40 objects. Each chunk is read once.
    zCClassRegistration greedy(kGreedyClass);
    std::vector<zCArcGreedy*> chain;
    for (int k = 0; k < 40; ++k) {
        chain.push_back(new zCArcGreedy);
        if (k)
            chain[size_t(k) - 1]->child = chain.back();
    }
    zCArchiver arc;
    arc.OpenWriteBuffer(zARC_MODE_ASCII);
    arc.WriteObject("root", chain[0]);
    // Taken after the originals are made and written, so the difference after the read counts the
    // reader's objects alone.
    const size_t before = zCTestCounted::Pool().size();

    zCArchiver reader;
    reader.OpenBuffer(arc.GetBuffer());
    zCArcGreedy* root = dynamic_cast<zCArcGreedy*>(reader.ReadObject("root", nullptr));
    ASSERT_NE(root, nullptr);
    // One new object for each of the 40 levels. The last level has a null child and adds none.
    EXPECT_EQ(zCTestCounted::Pool().size() - before, 40u);
    for (int k = 1; k < 4; ++k)
        EXPECT_EQ(root->children[k], root->children[0]);
    EXPECT_TRUE(log.Contains("object chunk found a second time, taken as a reference: zCArcGreedy"));
    EXPECT_EQ(reader.GetChunkDepth(), 0);
}

// ===========================================================================
//  Integrity test
// ===========================================================================

class zCArcMisread : public zCTestCounted {
    zCLASS_DECLARATION(zCArcMisread)
public:
    void Archive(zCArchiver& arc) override { arc.WriteInt("a", 1); arc.WriteInt("b", 2); }
    // One class that causes the three complaints checked below: "b" before "a" changes the order,
    // "c" was not written, and the failed search for it leaves the reader at the start of the body
    // with lines still ahead of it.
    void Unarchive(zCArchiver& arc) override { arc.ReadInt("b"); arc.ReadInt("a"); arc.ReadInt("c"); }
};
zCLASS_DEFINITION(zCArcMisread)
const zTClassEntry kMisreadClass[] = { zCLASS_ENTRY(zCArcMisread, zCObject, 0) };

TEST_F(zCArchiverTest, TestClassIntegrityPassesSoundClassesAndNamesFaultyOnes)
{
    zCClassRegistration base(kBaseClass);
    // Runs over the registered classes before the faulty one is added, so the check that no fault
    // was logged covers the sound classes.
    zCArchiver::TestClassIntegrity();
    for (const char* name : { "oCAIHuman_Stand", "zCArcNode", "zCArcBase" })
        EXPECT_TRUE(log.Contains(std::string("D: ARC: Testing class: ") + name)) << name;
    EXPECT_FALSE(log.Contains("D: ARC: Testing class: zCAIBase"));      // abstract
    EXPECT_FALSE(log.Contains("Fault:"));

    zCClassRegistration misread(kMisreadClass);
    log.Clear();
    zCArchiver::TestClassIntegrity();
    // Exactly three, one for each message below. A fault in any other registered class would raise
    // the number.
    EXPECT_EQ(log.Count("Fault:"), 3);
    EXPECT_TRUE(log.Contains("D: ARC: expected entry not found !"));
    EXPECT_TRUE(log.Contains("D: ARC: entry was not read !"));
    EXPECT_TRUE(log.Contains("D: ARC: order differs: reading/writing entrys !"));
}

// ===========================================================================
//  Files and failures of the writer
// ===========================================================================

// A plain file whose writes come up short once armed.
class zCFailingFile : public zFILE_FILE {
public:
    using zFILE_FILE::zFILE_FILE;
    using zFILE_FILE::Write;
    // Takes each write from the budget. With 150 left, a write of 100 passes and leaves 50; a
    // following one of 60 brings it to -10 and stores 30 bytes. The budget is then negative, which
    // reads as unlimited, so later writes succeed again and the caller has to remember the one
    // short write.
    long Write(const void* data, long count) override
    {
        if (s_bytesLeft >= 0 && (s_bytesLeft -= int(count)) < 0)
            return zFILE_FILE::Write(data, count / 2);
        return zFILE_FILE::Write(data, count);
    }
    // Static because the factory creates the file out of the test's reach. A test that arms it has
    // to set it back to -1.
    static int s_bytesLeft;                         // -1: never fails
};
int zCFailingFile::s_bytesLeft = -1;

class zCFailingFactory : public zCObjectFactory {
public:
    // The way the failing file gets into the archiver: while zfactory points here, a file opened
    // by path is a zCFailingFile.
    zFILE* CreateZFile(const zTEXT& path) override { return new zCFailingFile(path); }
};

TEST_F(zCArchiverTest, WriterFailuresAreReportedByClose)
{
    zCArchiver arc;
    // A file that cannot be created is not an open archive.
    EXPECT_EQ(arc.OpenWriteFile("\\NO\\SUCH\\DIR\\W.TVX", zARC_MODE_BINARY, 0), 0);
    EXPECT_FALSE(arc.IsOpen());
    EXPECT_TRUE(log.Contains("D: zArchiver(zCArchiver::OpenWriteFile): could not create archive"));
    // Closing after a failed open counts as success, since there is no archive whose data could
    // have been lost.
    EXPECT_EQ(arc.Close(), 1);

    // A disk that fills up half-way.
    zCFailingFactory failing;
    zfactory = &failing;
    // The ASCII header is 82 bytes long, so the budget runs out in the body. Opening still
    // succeeds, and the failure has to be carried to Close.
    zCFailingFile::s_bytesLeft = 150;
    ASSERT_EQ(arc.OpenWriteFile("\\FULL.TVX", zARC_MODE_ASCII, 0), 1);
    WriteGraph(arc, MakeGraph());
    EXPECT_EQ(arc.Close(), 0);
    // The state outlives Close, so a caller can still ask for it afterwards.
    EXPECT_TRUE(arc.HasWriteError());
    EXPECT_TRUE(log.Contains("D: zArchiver(zCArchiver::Close): writing the archive failed, the previous file is kept: \\FULL.TVX"));
    zCFailingFile::s_bytesLeft = -1;
    // zfactory is global and points to a local object, so it must be reset before that object goes
    // out of scope.
    zfactory = nullptr;

    // Chunk end without a chunk is a program error.
    arc.OpenWriteBuffer(zARC_MODE_BINARY);
    // The fatal report arrives as an exception here, which lets the test go on and look at its
    // text.
    EXPECT_THROW(arc.WriteChunkEnd(), zTFatalReport);
    EXPECT_NE(fatal.LastFatal().find("write chunk end with no open chunk !"), std::string::npos);
}

// A save cut short at every 64-byte step (a full disk, a quota): Close says
// so, the previous file keeps its bytes, no temporary is left beside it and
// the next load reads the previous content.
TEST_F(zCArchiverTest, ASaveCutAtAnyPointKeepsThePreviousFile)
{
    zCArcNode* expected = new zCArcNode;        // in the pool, as every node
    expected->Fill(9);
    for (int mode : { zARC_MODE_ASCII, zARC_MODE_BINARY }) {
        zCArchiver arc;
        ASSERT_EQ(arc.OpenWriteFile("\\WORLD.TVX", mode, 0), 1);
        zCArcNode* previousNode = new zCArcNode;
        previousNode->Fill(9);
        arc.WriteInt("count", 1);
        arc.WriteObject("root", previousNode);
        ASSERT_EQ(arc.Close(), 1);
        const std::string previous = Get("WORLD.TVX");
        // The names in the scratch directory before any failed save. Comparing with this list
        // later shows a temporary file that was left behind.
        const std::vector<std::string> files = Listing();
        // The complete new save, built in memory. Its size bounds the cuts, and its bytes can be
        // compared with the file at the end because the date is fixed.
        const std::string next = GraphArchive(mode);

        for (size_t cut = 0; cut < next.size(); cut += 64) {
            {
                // The limit is gone at the end of this block, so it covers opening, writing and
                // closing but not the checks. At cut 0 nothing can be stored at all, yet opening
                // still reports success and Close alone tells of the failure.
                zCFileSizeLimit limit(cut);
                ASSERT_EQ(arc.OpenWriteFile("\\WORLD.TVX", mode, 0), 1);
                WriteGraph(arc, MakeGraph());
                EXPECT_EQ(arc.Close(), 0) << mode << " cut at " << cut;
            }
            EXPECT_EQ(Get("WORLD.TVX"), previous) << mode << " cut at " << cut;
            EXPECT_EQ(Listing(), files) << mode << " cut at " << cut;

            zCArchiver reader;
            ASSERT_EQ(reader.OpenFile("\\WORLD.TVX"), 1);
            EXPECT_EQ(reader.ReadInt("count"), 1);
            zCArcNode* node = dynamic_cast<zCArcNode*>(reader.ReadObject("root", nullptr));
            ASSERT_NE(node, nullptr);
            EXPECT_TRUE(node->SameValues(*expected));
            EXPECT_FALSE(reader.HasReadError());
        }
        EXPECT_TRUE(log.Contains("D: zArchiver(zCArchiver::Close): writing the archive failed, the previous file is kept: \\WORLD.TVX"));

        // Uncut, the new save takes the file's place.
        ASSERT_EQ(arc.OpenWriteFile("\\WORLD.TVX", mode, 0), 1);
        WriteGraph(arc, MakeGraph());
        EXPECT_EQ(arc.Close(), 1);
        // Byte for byte the same as the memory archive, so the many failed attempts before it have
        // left nothing in the archiver or in the file.
        EXPECT_EQ(Get("WORLD.TVX"), next);
        EXPECT_EQ(Listing(), files);
    }
}

TEST_F(zCArchiverTest, AnArchiverFailureAloneAlsoKeepsThePreviousFile)
{
    // The file layer saw nothing wrong; the archiver's own failure decides.
    Put("OLD.TVX", "previous bytes");
    zCFailingFactory failing;
    zfactory = &failing;
    // The BINARY header takes 83 bytes, so the short write falls into the body.
    zCFailingFile::s_bytesLeft = 100;
    zCArchiver arc;
    ASSERT_EQ(arc.OpenWriteFile("\\OLD.TVX", zARC_MODE_BINARY, 0), 1);
    WriteGraph(arc, MakeGraph());
    EXPECT_EQ(arc.Close(), 0);
    zCFailingFile::s_bytesLeft = -1;
    zfactory = nullptr;
    EXPECT_EQ(Get("OLD.TVX"), "previous bytes");
    // The listing holds the old file alone, so the unfinished new one has been removed as well.
    EXPECT_EQ(Listing(), std::vector<std::string>{ "OLD.TVX" });
}

// Entries whose line the reader could not take back are left out and
// reported; the lines around them stay readable.
TEST_F(zCArchiverTest, EntriesTheReaderCannotReadBackAreLeftOut)
{
    // Each sample would make a line that reads as something else: a blank, a tab or "=" cuts the
    // name, "[" looks like a chunk, and "one\nkey=int:5" would add an entry of its own.
    struct Case { const char* what; zTEXT name; zTEXT value; } cases[] = {
        { "empty name",          "",          "v" },
        { "blank in the name",   "a b",       "v" },
        { "= in the name",       "a=b",       "v" },
        { "tab in the name",     "a\tb",      "v" },
        { "line feed in name",   "a\nb",      "v" },
        { "chunk-like name",     "[a",        "v" },
        { "line feed in value",  "text",      "one\nkey=int:5" },
        { "return in value",     "text",      "one\rtwo" },
    };
    for (const Case& c : cases) {
        log.Clear();
        zCArchiver arc;
        arc.OpenWriteBuffer(zARC_MODE_ASCII);
        arc.WriteInt("before", 1);
        arc.WriteString(c.name.c_str(), c.value);
        arc.WriteInt("after", 2);
        zTEXT text;
        arc.GetBufferString(text);
        arc.Close();
        EXPECT_TRUE(log.Contains("D: zArchiver(zCArchiver::WriteASCIILine): entry cannot be read back, left out")) << c.what;
        // The two neighbours stand directly behind one another, so no part of the rejected line
        // has been written, not even its line feed.
        EXPECT_NE(text.find("END\n\nbefore=int:1\nafter=int:2\n"), std::string::npos) << c.what;
    }

    // What the rule lets through reads back exactly: a colon in the name, a
    // tab, "=" or "[" inside a value.
    zCArchiver arc;
    arc.OpenWriteBuffer(zARC_MODE_ASCII);
    arc.WriteString("time:of:day", "12:30");
    // In a value these characters do no harm, because name and type end at the first "=" and the
    // ":" after the type, and the rest of the line is the value.
    arc.WriteString("tabbed", "a\tb=[c]");
    std::string bytes = Contents(arc.GetBuffer());
    arc.Close();
    // A block of exactly the archive's size and without a closing 0, so a reader that looks for
    // one would run past the end.
    std::unique_ptr<uint8_t[]> block(new uint8_t[bytes.size()]);
    std::memcpy(block.get(), bytes.data(), bytes.size());
    zCBuffer buffer(block.get(), uint32_t(bytes.size()));
    zCArchiver reader;
    ASSERT_EQ(reader.OpenBuffer(&buffer), 1);
    EXPECT_EQ(reader.ReadString("time:of:day"), "12:30");
    EXPECT_EQ(reader.ReadString("tabbed"), "a\tb=[c]");
    EXPECT_EQ(reader.GetNumMissingReads(), 0);
    reader.Close();
}

TEST_F(zCArchiverTest, CallersFileStaysOpenAndGetsItsCount)
{
    std::unique_ptr<zFILE> file(new zFILE_FILE("\\MESH.BIN"));
    // Files report success with 0, while the archiver's open and close calls report it with 1.
    ASSERT_EQ(file->Create(), 0);
    // Puts the archive at offset 6, so its count field has to be found relative to where the
    // archive began and not to the start of the file.
    file->Write("prefix", 6);
    zCArchiver arc;
    ASSERT_EQ(arc.OpenWriteFile(file.get(), zARC_MODE_BINARY, 0), 1);
    WriteExample(arc);
    EXPECT_EQ(arc.Close(), 1);
    EXPECT_TRUE(file->IsOpen());
    // The file still belongs to the caller after Close and takes further writes.
    file->Write("suffix", 6);
    file->Close();
    const std::string disk = Get("MESH.BIN");
    EXPECT_EQ(disk.substr(0, 6), "prefix");
    // The count was filled in inside the header and the field kept its width: "1" and eight
    // blanks.
    EXPECT_NE(disk.find("objects 1        \n"), std::string::npos);

    // Reading from a caller's file: a status for archives and for other data.
    ASSERT_EQ(file->Open(), 0);
    // The archiver starts at the file's current position, so the prefix has to be skipped first.
    // At position 0 the same file is refused below.
    file->Seek(6);
    EXPECT_EQ(arc.OpenFile(file.get()), 1);
    EXPECT_EQ(arc.ReadInt("count"), 2);
    arc.Close();
    EXPECT_TRUE(file->IsOpen());
    file->Seek(0);
    EXPECT_EQ(arc.OpenFile(file.get()), 0);
    EXPECT_FALSE(arc.IsOpen());
    // The cast picks the overload for a file object; a bare nullptr would leave the choice to the
    // compiler.
    EXPECT_EQ(arc.OpenFile(static_cast<zFILE*>(nullptr)), 0);
}

// Like a world's compiled BSP: bytes of its own inside a chunk, written to and
// read from the archive's file directly.
TEST_F(zCArchiverTest, BytesPutStraightIntoTheFileSitInsideTheirChunk)
{
    // Ten bytes chosen to disturb a text reader: a line feed, a 0 byte and a "[]" like the end of
    // a chunk. The length is passed because of the 0.
    const std::string block("BSP\n\0\x01[]\n\xFF", 10);
    for (int mode : kModes) {
        zCArchiver arc;
        ASSERT_EQ(arc.OpenWriteFile("\\WORLD.TVX", mode, 0), 1);
        arc.WriteInt("before", 1);
        arc.WriteChunkStart("MeshAndBsp", 0);
        ASSERT_NE(arc.GetFile(), nullptr);
        // Goes past the archiver, so the chunk's start must already be in the file at this moment,
        // or the bytes would end up in front of it.
        EXPECT_EQ(arc.GetFile()->Write(block.data(), long(block.size())), long(block.size()));
        arc.WriteChunkEnd();
        arc.WriteInt("after", 2);
        ASSERT_EQ(arc.Close(), 1);
        if (mode == zARC_MODE_BINARY) {
            // The size is 4 + 2 + 4 for the fixed fields, 11 for the name, 1 for an empty class
            // and 10 for the block, together 32. It includes bytes the archiver did not write
            // itself.
            EXPECT_NE(Get("WORLD.TVX").find(U32(4 + 2 + 4 + 11 + 1 + 10) + U16(0) + U32(0) + Z("MeshAndBsp")), std::string::npos);
        } else {
            EXPECT_NE(Get("WORLD.TVX").find("[MeshAndBsp % 0 0]\n" + block + "[]\nafter=int:2\n"), std::string::npos);
        }

        ASSERT_EQ(arc.OpenFile("\\WORLD.TVX"), 1);
        EXPECT_EQ(arc.ReadInt("before"), 1);
        zTEXT name;
        uint16_t version;
        ASSERT_TRUE(arc.ReadChunkStart(name, version));
        EXPECT_EQ(name, "MeshAndBsp");
        std::string got(block.size(), ' ');
        // Reads directly from the file, which works if the archiver has not read ahead: the
        // position must be right behind the chunk's start. Reading the whole block also keeps the
        // "[]" inside it from being taken for the end.
        EXPECT_EQ(arc.GetFile()->Read(got.data(), long(got.size())), long(block.size()));
        EXPECT_EQ(got, block);
        arc.ReadChunkEnd();
        EXPECT_EQ(arc.ReadInt("after"), 2) << mode;
        EXPECT_FALSE(arc.HasReadError());
        arc.Close();
    }
}

TEST_F(zCArchiverTest, OpenFileFailsForMissingAndTinyFiles)
{
    zCArchiver arc;
    EXPECT_EQ(arc.OpenFile("\\MISSING.TVX"), 0);
    EXPECT_TRUE(log.Contains("D: zArchiver(::OpenFile): file does not exist: \\MISSING.TVX"));
    // Two bytes, less than the first line of a header. Such a file is refused like any other data,
    // without a fault.
    Put("TINY.TVX", "Ta");
    log.Clear();
    EXPECT_EQ(arc.OpenFile("\\TINY.TVX"), 0);
    EXPECT_FALSE(log.Contains("Fault:"));
    EXPECT_FALSE(arc.IsOpen());
}

// Only an archive that was open logs its close: a fresh archiver, or one
// whose file could not be opened, has nothing to close.
TEST_F(zCArchiverTest, ClosingIsLoggedOnlyForAnArchiveThatWasOpen)
{
    {
        zCArchiver writer;
        ASSERT_EQ(writer.OpenWriteFile("\\GOOD.TVX", zARC_MODE_ASCII, 0), 1);
        writer.Close();
    }
    log.Clear();
    zCArchiver arc;
    EXPECT_EQ(arc.OpenFile("\\MISSING.TVX"), 0);
    // The failed attempt has closed nothing, and opening the good file afterwards finds no earlier
    // archive to close either.
    EXPECT_EQ(log.Count("Closing"), 0);
    ASSERT_EQ(arc.OpenFile("\\GOOD.TVX"), 1);
    EXPECT_EQ(log.Count("Closing"), 0);
    arc.Close();
    EXPECT_EQ(log.Count("D: ARC: .. Closing (0 objects)"), 1);
}

TEST_F(zCArchiverTest, ClosedArchiverNeitherReadsNorWrites)
{
    zCArchiver arc;
    std::vector<uint8_t> notAnArchive = { 'h', 'e', 'l', 'l', 'o', '\n' };
    zCBuffer buffer(notAnArchive.data(), uint32_t(notAnArchive.size()));
    // The refused data leaves the archiver closed. Every call below must then do nothing, give
    // back its default and write no log line.
    EXPECT_EQ(arc.OpenBuffer(&buffer), 0);
    log.Clear();
    arc.WriteInt("x", 1);
    arc.WriteChunkStart("c", 0);
    arc.WriteObject("o", new oCAIHuman_Stand);
    EXPECT_EQ(arc.GetChunkDepth(), 0);
    EXPECT_EQ(arc.GetNumObjects(), 0);
    EXPECT_EQ(arc.ReadInt("x"), 0);
    EXPECT_EQ(arc.ReadString("s"), "");
    EXPECT_EQ(arc.ReadObject("o", nullptr), nullptr);
    zTEXT name = "kept?";
    uint16_t version = 0;
    EXPECT_FALSE(arc.ReadChunkStart(name, version));
    EXPECT_EQ(name, "");
    EXPECT_TRUE(log.Lines().empty());
    // The header check took the single line of 6 bytes, and the cursor has not moved since.
    EXPECT_EQ(buffer.cursor, 6u);                   // nothing was read after the refusal

    // The next archive starts clean.
    arc.OpenWriteBuffer(zARC_MODE_ASCII);
    WriteExample(arc);
    EXPECT_NE(Contents(arc.GetBuffer()).find("\ncount=int:2\n[first oCAIHuman_Stand 0 0]\n"), std::string::npos);
}

TEST_F(zCArchiverTest, BufferStringGivesTheASCIIText)
{
    zCArchiver arc;
    arc.OpenWriteBuffer(zARC_MODE_ASCII);
    WriteExample(arc);
    zTEXT text;
    arc.GetBufferString(text);
    EXPECT_EQ(text, Header("ASCII", 1) + "count=int:2\n[first oCAIHuman_Stand 0 0]\n[]\n[second \xA7 0 0]\n[]\n[none % 0 0]\n[]\n");
    arc.OpenWriteBuffer(zARC_MODE_BINARY);
    // A BINARY archive has no text to give, and the string, which still holds the ASCII text from
    // above, is emptied.
    arc.GetBufferString(text);
    EXPECT_EQ(text, "");
}

// ===========================================================================
//  Damaged input: reported, never fatal, never read past the data
// ===========================================================================

TEST_F(zCArchiverTest, TruncatedArchivesAreReportedAtEveryCut)
{
    for (int mode : kModes) {
        const std::string whole = GraphArchive(mode);
        // The 5 skips "END" and its two line feeds. The cuts start behind the header, so the
        // archive opens in each run.
        const size_t bodyStart = whole.find("END\n\n") + 5;
        // Only the final line feed can go without loss.
        const size_t lastCut = mode == zARC_MODE_BINARY ? whole.size() : whole.size() - 1;
        for (size_t cut = bodyStart; cut < lastCut; ++cut) {
            log.Clear();
            bool opened = false, readError = false;
            ReadGraphFrom(whole.substr(0, cut), &opened, &readError);
            EXPECT_TRUE(opened);
            EXPECT_TRUE(log.Contains("Fault:") || log.Contains("Warn:")) << "mode " << mode << " cut " << cut;
            // The error flag is required in BINARY alone. In text a cut can look like an entry
            // that is not there, which is logged but not counted as damage.
            if (mode == zARC_MODE_BINARY) {
                EXPECT_TRUE(readError) << "cut " << cut;
            }
        }
    }
    EXPECT_EQ(fatal.Count(), 0);
}

TEST_F(zCArchiverTest, GarbledBytesNeverCrashOrEndTheProgram)
{
    for (int mode : kModes) {
        const std::string whole = GraphArchive(mode);
        const size_t bodyStart = whole.find("END\n\n") + 5;
        for (size_t at = bodyStart; at < whole.size(); ++at) {
            // Flips all bits, the lowest or the highest bit of one byte. A changed byte inside a
            // value is still valid data, so the test asks for no message, just that reading ends
            // without a fatal report.
            for (uint8_t x : { uint8_t(0xFF), uint8_t(0x01), uint8_t(0x80) }) {
                std::string bad = whole;
                bad[at] = char(bad[at] ^ x);
                ReadGraphFrom(bad);
            }
        }
    }
    EXPECT_EQ(fatal.Count(), 0);
}

TEST_F(zCArchiverTest, DamagedStructuresAreNamedInTheLog)
{
    const std::string binary = GraphArchive(zARC_MODE_BINARY);
    const std::string ascii = GraphArchive(zARC_MODE_ASCII);
    const size_t binBody = binary.find("END\n\n") + 5;
    auto withChunkSize = [&](uint32_t size) {
        // The 4 skips the count written in front of the root chunk. The smallest possible chunk
        // has 12 bytes, 10 of fixed fields and two empty strings, so 11 is one too few.
        std::string s = binary;
        s.replace(binBody + 4, 4, U32(size));       // the root's chunk size
        return s;
    };
    // Changes the first match alone. If the text is not found, the data stays sound and the case
    // fails for want of its message.
    auto replaced = [](std::string s, const std::string& from, const std::string& to) {
        const size_t at = s.find(from);
        return at == std::string::npos ? s : s.replace(at, from.size(), to);
    };
    // The replaced counts keep the length of their text, so the header stays well formed. With the
    // root stored under index 5, the links back to index 0 find no object. In the last case the
    // final 0 byte, the end of the class "%", becomes an x.
    struct Case { const char* what; std::string data; const char* expected; } cases[] = {
        { "chunk size 0",          withChunkSize(0),          "illegal chunk size 0" },
        { "chunk size too small",  withChunkSize(11),         "illegal chunk size 11" },
        { "chunk size too large",  withChunkSize(0xFFFFFFFF), "illegal chunk size 4294967295" },
        { "unknown class binary",  replaced(binary, "zCArcNode", "zCArcNope"), "no class of the list is known" },
        { "unknown class ascii",   replaced(ascii, "[root zCArcNode", "[root zCArcNope"), "no class of the list is known" },
        { "count lies low",        replaced(binary, "objects 3", "objects 0"), "object-index out of range: 0" },
        { "count lies low ascii",  replaced(ascii, "objects 3", "objects 1"), "object-index out of range: 1" },
        { "count lies high",       replaced(ascii, "objects 3        ", "objects 999999999"), "object count larger than the archive can hold" },
        { "reference not read",    replaced(ascii, "[root zCArcNode 0 0]", "[root zCArcNode 0 5]"), "referenced object has not been read, object index: 0" },
        { "reference out of range", replaced(ascii, "[again \xA7 0 1]", "[again \xA7 0 4000000000]"), "objRef, illegal object index: " },
        { "string without end",    binary.substr(0, binary.size() - 1) + "x", "string runs past the end" },
    };
    for (const Case& c : cases) {
        log.Clear();
        bool opened = false;
        ReadGraphFrom(c.data, &opened);
        EXPECT_TRUE(opened) << c.what;
        EXPECT_TRUE(log.Contains(c.expected)) << c.what;
        EXPECT_TRUE(log.Contains("Fault:") || log.Contains("Warn:")) << c.what;
    }
    EXPECT_EQ(fatal.Count(), 0);
}

TEST_F(zCArchiverTest, DeepNestingIsRefusedBeforeTheStackRunsOut)
{
    // 200 levels beyond the reader's limit. The writer has no such limit and stores the whole
    // chain.
    const int depth = zCArchiver::zARC_MAX_READ_DEPTH + 200;
    for (int mode : { zARC_MODE_BINARY, zARC_MODE_ASCII }) {
        log.Clear();
        std::vector<zCArcNode*> chain;
        for (int k = 0; k < depth; ++k)
            chain.push_back(new zCArcNode);
        for (int k = 0; k + 1 < depth; ++k)
            chain[k]->a = chain[k + 1];
        zCArchiver arc;
        arc.OpenWriteFile("\\DEEP.TVX", mode, 0);
        arc.WriteObject("root", chain[0]);
        ASSERT_EQ(arc.Close(), 1);
        if (mode == zARC_MODE_ASCII) {
            const std::string text = Get("DEEP.TVX");
            EXPECT_NE(text.find(std::string(66, '\t') + "["), std::string::npos);
            EXPECT_EQ(text.find(std::string(67, '\t')), std::string::npos);   // indentation stops at 66
        }

        ASSERT_EQ(arc.OpenFile("\\DEEP.TVX"), 1);
        // The objects down to the limit are kept: the read does not fail as a whole, and the
        // refusal shows in the log and the error flag.
        EXPECT_NE(arc.ReadObject("root", nullptr), nullptr);
        EXPECT_TRUE(log.Contains("chunks nested deeper than 1024"));
        EXPECT_TRUE(arc.HasReadError());
        // Refusing a chunk must not leave any of the levels above it open.
        EXPECT_EQ(arc.GetChunkDepth(), 0);
        arc.Close();
    }
    EXPECT_EQ(fatal.Count(), 0);
}

} // namespace
