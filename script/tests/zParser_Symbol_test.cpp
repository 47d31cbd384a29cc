// ============================================================================
//  zParser_Symbol_test.cpp - symbols: storage, member layout, the current
//  instance, the sorted table and the serial forms
// ============================================================================
#include "zParser.h"
#include "zScriptTestKit.h"
#include "zTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks script symbols from declaration to saved bytes: tests declare symbols in a fresh parser,
// write and read values through them, then save and reload single symbols or the whole table. The
// current instance and the scratch cells are static state that outlives a test, so both ends of a
// test clear the instance and the end also resets the scratch. Members are addressed through that
// current instance, so a test has to bind an object and select its symbol first. The recorder lets
// tests check reported errors by their text.
class ScriptSymbols : public ::testing::Test {
protected:
    void SetUp() override { zCScriptSymbol::SetInstance(nullptr); }
    void TearDown() override
    {
        // Runs while the parser member still exists, so the static pointer is dropped before the
        // symbols it may point to are destroyed.
        zCScriptSymbol::SetInstance(nullptr);
        zCScriptSymbol::ResetScratch();
    }

    zCScriptParser parser;
    // Constructed after the parser, by member order, so it starts recording once the parser's own
    // constructor has finished.
    zCLogRecorder log;
};

TEST_F(ScriptSymbols, ClassMembersGetConsecutiveOffsetsAndTheClassItsSize)
{
    // Each offset is the sum of the sizes before it. INT, FLOAT, STRINGP and each FUNC element
    // take 4 bytes, a STRING element 16: A at 0, S at 4, F at 4 + 2 * 16 = 36, P at 40, FN at 44,
    // and 44 + 2 * 4 = 52 for I.
    int cls = zAddClass(parser, "C", { { "A", zPAR_TYPE_INT, 1 },
                                       { "S", zPAR_TYPE_STRING, 2 },
                                       { "F", zPAR_TYPE_FLOAT, 1 },
                                       { "P", zPAR_TYPE_STRINGP, 1 },
                                       { "FN", zPAR_TYPE_FUNC, 2 },
                                       { "I", zPAR_TYPE_INSTANCE, 1 } });
    EXPECT_EQ(parser.GetSymbolByName("C.A")->GetOffset(), 0);
    EXPECT_EQ(parser.GetSymbolByName("C.S")->GetOffset(), 4);
    EXPECT_EQ(parser.GetSymbolByName("C.F")->GetOffset(), 36);
    EXPECT_EQ(parser.GetSymbolByName("C.P")->GetOffset(), 40);
    EXPECT_EQ(parser.GetSymbolByName("C.FN")->GetOffset(), 44);
    EXPECT_EQ(parser.GetSymbolByName("C.I")->GetOffset(), 52);         // takes no space
    // A class symbol's offset holds the size of its objects, so it equals the end of the last
    // member, while its element count is the number of members.
    EXPECT_EQ(parser.GetSymbol(cls)->GetOffset(), 52);
    EXPECT_EQ(parser.GetSymbol(cls)->ele, 6);
}

TEST_F(ScriptSymbols, MemberWithoutElementsIsReportedAndTakesNoSpace)
{
    // The empty member comes first, so any space wrongly given to it would show up as a shifted
    // offset for A.
    int cls = zAddClass(parser, "C", { { "NONE", zPAR_TYPE_INT, 0 }, { "A", zPAR_TYPE_INT, 1 } });
    EXPECT_TRUE(log.Contains("U:SYM:Allocspace with no elements !"));
    EXPECT_EQ(parser.GetSymbolByName("C.A")->GetOffset(), 0);
    EXPECT_EQ(parser.GetSymbol(cls)->GetOffset(), 4);
}

TEST_F(ScriptSymbols, OwnStorageHoldsEveryElement)
{
    zCScriptSymbol* ints = parser.GetSymbol(zAddSymbol(parser, "INTS", zPAR_TYPE_INT, 3));
    zCScriptSymbol* texts = parser.GetSymbol(zAddSymbol(parser, "TEXTS", zPAR_TYPE_STRING, 3));
    zCScriptSymbol* funcs = parser.GetSymbol(zAddSymbol(parser, "FUNCS", zPAR_TYPE_FUNC, 3));
    // The element count of a constant FUNC is its parameter count, unlike the FUNC variable above,
    // where it is an array length. Storage must follow that difference: three cells for the
    // variable, one for the function.
    zCScriptSymbol* function = parser.GetSymbol(zAddSymbol(parser, "F", zPAR_TYPE_FUNC, 5, zPAR_FLAG_CONST));

    ints->SetValue(7, 2);
    texts->SetValue(zTEXT("third"), 2);
    funcs->SetValue(42, 2);                             // a FUNC variable keeps each element
    int value;
    zTEXT text;
    ints->GetValue(value, 2);
    EXPECT_EQ(value, 7);
    texts->GetValue(text, 2);
    EXPECT_EQ(text, "third");
    EXPECT_EQ(static_cast<zSTRINGSLOT*>(texts->GetElementAddress(2))->Get(), "third");
    funcs->GetValue(value, 2);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(funcs->GetStorageCount(), 3);
    EXPECT_EQ(function->GetStorageCount(), 1);          // 5 parameters, one code address

    // Valid indexes are 0 to 2. The variable still holds 42 from the previous read, so the 0 below
    // shows that an out-of-range read overwrites its output instead of leaving it alone.
    ints->SetValue(9, 3);                               // beyond the elements: nothing happens
    ints->GetValue(value, 3);
    EXPECT_EQ(value, 0);
}

TEST_F(ScriptSymbols, ElementAddressBeyondStorageIsAScratchCell)
{
    zCScriptSymbol* ints = parser.GetSymbol(zAddSymbol(parser, "INTS", zPAR_TYPE_INT, 2));
    void* inside = ints->GetElementAddress(1);
    // Index 2 is one past the two elements. The caller still gets an address it can write to, but
    // not the 4 bytes following element 1, which belong to someone else.
    void* outside = ints->GetElementAddress(2);
    EXPECT_NE(outside, nullptr);
    EXPECT_NE(outside, static_cast<char*>(inside) + 4);
    EXPECT_TRUE(log.Contains("U:PAR: Array value out of range : INTS"));
}

TEST_F(ScriptSymbols, MemberIsAddressedInTheCurrentInstancesObject)
{
    int cls = zAddClass(parser, "C", { { "A", zPAR_TYPE_INT, 1 }, { "S", zPAR_TYPE_STRING, 2 } });
    int inst = zAddSymbol(parser, "I", zPAR_TYPE_INSTANCE, 0, 0, parser.GetSymbol(cls));
    // Mirrors the class layout byte for byte: a at 0, s at 4. The expected addresses hold only
    // while a string slot is 16 bytes with no padding before it, as the class offsets assume.
    struct { int32_t a; zSTRINGSLOT s[2]; } block = {};
    parser.GetSymbol(inst)->SetInstanceObject(&block);
    // The object must be bound before this call, since selecting an instance without one leaves no
    // current object.
    zCScriptSymbol::SetInstance(parser.GetSymbol(inst));

    EXPECT_EQ(parser.GetSymbolByName("C.A")->GetElementAddress(0), &block.a);
    // Object address plus member offset plus index times element size: 4 + 1 * 16 = 20 bytes into
    // the block.
    EXPECT_EQ(parser.GetSymbolByName("C.S")->GetElementAddress(1), &block.s[1]);
}

TEST_F(ScriptSymbols, MemberWithoutInstanceReadsZeroFromAScratchCell)
{
    zAddClass(parser, "C", { { "A", zPAR_TYPE_INT, 1 }, { "F", zPAR_TYPE_FLOAT, 1 }, { "S", zPAR_TYPE_STRING, 1 } });
    int32_t* a = static_cast<int32_t*>(parser.GetSymbolByName("C.A")->GetElementAddress(0));
    *a = 99;                                            // touches no object
    // The cell is cleared on each request, so the 99 written through the previous address can't
    // leak into a later read.
    a = static_cast<int32_t*>(parser.GetSymbolByName("C.A")->GetElementAddress(0));
    EXPECT_EQ(*a, 0);
    EXPECT_EQ(*static_cast<float*>(parser.GetSymbolByName("C.F")->GetElementAddress(0)), 0.0f);
    EXPECT_EQ(static_cast<zSTRINGSLOT*>(parser.GetSymbolByName("C.S")->GetElementAddress(0))->Get(), "");
    // One report for each of the two requests for C.A; the FLOAT and STRING requests report under
    // their own names and don't count here.
    EXPECT_EQ(log.Count("U:PAR: Adressing an empty Instance : C.A"), 2);
}

TEST_F(ScriptSymbols, SetInstanceAcceptsOnlyBoundInstancesAndPrototypes)
{
    int cls = zAddClass(parser, "C", { { "A", zPAR_TYPE_INT, 1 } });
    int unbound = zAddSymbol(parser, "UNBOUND", zPAR_TYPE_INSTANCE, 0, 0, parser.GetSymbol(cls));
    int proto = zAddSymbol(parser, "PROTO", zPAR_TYPE_PROTOTYPE, 0, 0, parser.GetSymbol(cls));
    int object = 0;
    parser.GetSymbol(proto)->SetInstanceObject(&object);

    zCScriptSymbol::SetInstance(parser.GetSymbol(proto));
    EXPECT_EQ(zCScriptSymbol::GetCurrentObject(), &object);

    // A class is refused, and the refusal also drops the prototype selected before. Keeping it
    // would let later member accesses land in the wrong object.
    zCScriptSymbol::SetInstance(parser.GetSymbol(cls));
    EXPECT_TRUE(log.Contains("U:PAR:Object is not an instance :C"));
    EXPECT_EQ(zCScriptSymbol::GetCurrentInstance(), nullptr);

    // Selects a bound symbol again, so that the null object below must come from the unbound
    // instance and not from the refusal above.
    zCScriptSymbol::SetInstance(parser.GetSymbol(proto));
    zCScriptSymbol::SetInstance(parser.GetSymbol(unbound));
    EXPECT_EQ(zCScriptSymbol::GetCurrentObject(), nullptr);
}

// ----------------------------------------------------------------------------
//  The table
// ----------------------------------------------------------------------------
TEST_F(ScriptSymbols, TableFindsNamesExactlyAndRefusesDuplicates)
{
    // Declared against alphabetical order, so declaration order and sorted order differ and a
    // mix-up of the two would be noticed.
    int b = zAddSymbol(parser, "BETA", zPAR_TYPE_INT);
    int a = zAddSymbol(parser, "ALPHA", zPAR_TYPE_INT);
    zCScriptSymbolTable& table = parser.GetSymbolTable();

    EXPECT_EQ(table.GetIndex(zTEXT("ALPHA")), a);
    EXPECT_EQ(table.GetIndex(zTEXT("alpha")), -1);                      // the table compares exactly
    EXPECT_EQ(parser.GetIndex("alpha"), a);                             // the parser upper-cases
    // The duplicate has another type on purpose: the next check shows that the first declaration
    // stays as it was.
    EXPECT_EQ(zAddSymbol(parser, "BETA", zPAR_TYPE_FLOAT), -1);
    EXPECT_EQ(table.GetSymbol(b)->type, zPAR_TYPE_INT);
    // The first index past the end and a negative index both yield null, so callers can test the
    // result instead of the range.
    EXPECT_EQ(table.GetSymbol(table.GetCount()), nullptr);
    EXPECT_EQ(table.GetSymbol(-1), nullptr);
    // Declaration order is kept in the next links.
    EXPECT_EQ(table.GetSymbol(b)->GetNext(), table.GetSymbol(a));
    EXPECT_EQ(table.GetLast(), table.GetSymbol(a));
}

TEST_F(ScriptSymbols, UnnamedStringConstantsSortAfterEveryName)
{
    zCScriptSymbolTable& table = parser.GetSymbolTable();
    // The literals are split because a hex escape takes in all the hex digits that follow it;
    // unsplit, the digits of the name would become part of the escape. The repeated name is
    // possible here because the unchecked insert does not refuse duplicates.
    for (const char* name : { "\xFF" "10000", "\xFF" "10001", "ZULU", "ALPHA", "\xFF" "10000" }) {
        zCScriptSymbol* symbol = new zCScriptSymbol(name);
        symbol->type = zPAR_TYPE_STRING;
        table.InsertUnchecked(symbol);
    }
    const zCArray<int>& sorted = table.GetSortedIndex();
    ASSERT_EQ(sorted.GetNumInArray(), table.GetCount());
    // Neighbours may be equal because of the repeated name, hence less-or-equal and not strictly
    // less.
    for (int i = 1; i < sorted.GetNumInArray(); ++i)
        EXPECT_LE(table.GetSymbol(sorted[i - 1])->name.compare(table.GetSymbol(sorted[i])->name), 0);
    // Holds only if bytes compare as unsigned. As a signed char 0xFF is -1 and would sort before
    // the letters.
    EXPECT_EQ(table.GetSymbol(sorted[sorted.GetNumInArray() - 1])->name[0], '\xFF');
    EXPECT_EQ(table.GetSymbolByName("ZULU")->name, "ZULU");
    EXPECT_NE(table.GetIndex(zTEXT("ALPHA")), -1);
}

TEST_F(ScriptSymbols, ResetKeepsOnlyInstanceHelp)
{
    zAddSymbol(parser, "X", zPAR_TYPE_INT);
    // The parser creates this one symbol itself, so the first symbol a script declares gets index
    // 1, not 0.
    parser.Reset();
    ASSERT_EQ(parser.GetSymbolTable().GetCount(), 1);
    zCScriptSymbol* help = parser.GetSymbol(parser.GetInstanceHelpIndex());
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->name, "\xFFINSTANCE_HELP");
    EXPECT_EQ(help->type, zPAR_TYPE_INSTANCE);
    EXPECT_EQ(help->ele, 1);
}

// ----------------------------------------------------------------------------
//  Serial forms
// ----------------------------------------------------------------------------
TEST_F(ScriptSymbols, ImageFormWritesTheFixedLayout)
{
    zCScriptSymbol* ints = parser.GetSymbol(zAddSymbol(parser, "N", zPAR_TYPE_INT, 2, zPAR_FLAG_CONST));
    ints->SetValue(5, 0);
    ints->SetValue(-1, 1);
    ints->SetPosition(3, 1, 40, 12);
    zCScriptByteWriter out;
    ints->Save(out, zPAR_FORM_IMAGE);

    const zTEXT& bytes = out.GetData();
    // A leading int (4), the name with its line end (2), ten 4-byte words (40) and two INT values
    // (8), 54 bytes in all. A changed size would make existing images unreadable.
    ASSERT_EQ(bytes.size(), 4u + 2u + 40u + 8u);
    zCScriptByteReader in(bytes);
    EXPECT_EQ(in.ReadInt(), 1);
    EXPECT_EQ(in.ReadLine(), "N");
    const int32_t words[10] = { 2, zPAR_TYPE_INT, zPAR_FLAG_CONST, 0, 0, 0, 3, 1, 40, 12 };
    for (int32_t word : words)
        EXPECT_EQ(in.ReadInt(), word);
    EXPECT_EQ(in.ReadInt(), 5);
    EXPECT_EQ(in.ReadInt(), -1);
}

TEST_F(ScriptSymbols, BoundObjectsAndEngineRoutinesNeverReachTheImage)
{
    zCScriptSymbol* inst = parser.GetSymbol(zAddSymbol(parser, "I", zPAR_TYPE_INSTANCE, 0, zPAR_FLAG_CONST));
    int object;
    inst->SetInstanceObject(&object);
    // The bound object and the value are held separately: setting one does not replace the other,
    // and only the value is written out.
    inst->SetValue(1234, 0);
    zCScriptByteWriter out;
    inst->Save(out, zPAR_FORM_IMAGE);

    zCScriptSymbol copy;
    zCScriptByteReader in(out.GetData());
    ASSERT_TRUE(copy.Load(in, zPAR_FORM_IMAGE));
    // An object address means nothing to whoever loads the image, so a loaded instance starts
    // unbound.
    EXPECT_EQ(copy.GetInstanceObject(), nullptr);
    int address;
    copy.GetValue(address, 0);
    EXPECT_EQ(address, 1234);
}

TEST_F(ScriptSymbols, TableImageRoundTripKeepsSymbolsParentsAndValues)
{
    int cls = zAddClass(parser, "C", { { "A", zPAR_TYPE_INT, 1 }, { "S", zPAR_TYPE_STRING, 2 } });
    int proto = zAddSymbol(parser, "P", zPAR_TYPE_PROTOTYPE, 0, 0, parser.GetSymbol(cls));
    int inst = zAddSymbol(parser, "I", zPAR_TYPE_INSTANCE, 0, zPAR_FLAG_CONST, parser.GetSymbol(proto));
    zCScriptSymbol* f = parser.GetSymbol(zAddSymbol(parser, "F", zPAR_TYPE_FLOAT, 1, zPAR_FLAG_CONST));
    zCScriptSymbol* s = parser.GetSymbol(zAddSymbol(parser, "S", zPAR_TYPE_STRING, 2, zPAR_FLAG_CONST));
    f->SetValue(1.5f, 0);
    s->SetValue(zTEXT("one"), 0);
    s->SetValue(zTEXT("Two Words"), 1);
    parser.GetSymbol(inst)->SetValue(77, 0);
    // Moves the members but not the size: C.S goes from 4 to 104, while the class stays at 4 + 2 *
    // 16 = 36. The image must therefore store offsets as they are, as recomputing them on load
    // would give 4 again.
    parser.RelocateClassMembers("C", 100);

    zCScriptByteWriter out;
    parser.GetSymbolTable().SaveDat(out);
    zCScriptSymbolTable loaded;
    zCScriptByteReader in(out.GetData());
    ASSERT_TRUE(loaded.LoadDat(in));
    // The reader must end exactly at the last byte written; a remainder would mean that saving and
    // loading disagree about the layout.
    EXPECT_EQ(in.GetRemaining(), 0u);

    ASSERT_EQ(loaded.GetCount(), parser.GetSymbolTable().GetCount());
    for (int i = 0; i < loaded.GetCount(); ++i) {
        const zCScriptSymbol* a = parser.GetSymbol(i);
        const zCScriptSymbol* b = loaded.GetSymbol(i);
        EXPECT_EQ(a->name, b->name);
        EXPECT_EQ(a->type, b->type);
        EXPECT_EQ(a->flags, b->flags);
        EXPECT_EQ(a->ele, b->ele);
        // Parents are compared by name because the loaded table has symbol objects of its own, so
        // the pointers differ even when the link is right.
        EXPECT_EQ(a->parent ? a->parent->name : zTEXT(), b->parent ? b->parent->name : zTEXT());
        if (i + 1 < loaded.GetCount()) {
            EXPECT_EQ(b->GetNext(), loaded.GetSymbol(i + 1));
        }
    }
    EXPECT_EQ(loaded.GetSymbolByName("C.S")->GetOffset(), 104);
    EXPECT_EQ(loaded.GetSymbolByName("C")->GetOffset(), 36);
    float fv;
    loaded.GetSymbolByName("F")->GetValue(fv, 0);
    EXPECT_EQ(fv, 1.5f);
    zTEXT text;
    loaded.GetSymbolByName("S")->GetValue(text, 1);
    EXPECT_EQ(text, "Two Words");
    int address;
    loaded.GetSymbolByName("I")->GetValue(address, 0);
    EXPECT_EQ(address, 77);
    // The parent link must point into the loaded table itself, not back to the parser's symbols.
    EXPECT_EQ(loaded.GetSymbolByName("I")->GetParent(), loaded.GetSymbolByName("P"));
}

TEST_F(ScriptSymbols, CacheFormCarriesContentOnlyForConstants)
{
    zCScriptSymbol* constant = parser.GetSymbol(zAddSymbol(parser, "K", zPAR_TYPE_INT, 1, zPAR_FLAG_CONST));
    zCScriptSymbol* variable = parser.GetSymbol(zAddSymbol(parser, "V", zPAR_TYPE_INT, 1));
    constant->SetValue(12, 0);
    variable->SetValue(34, 0);
    zCScriptByteWriter kOut, vOut;
    constant->Save(kOut, zPAR_FORM_CACHE);
    variable->Save(vOut, zPAR_FORM_CACHE);
    // Both names are one character long, so the 4 extra bytes can only be the constant's single
    // INT value.
    EXPECT_EQ(kOut.GetData().size(), vOut.GetData().size() + 4);

    zCScriptSymbol k, v;
    zCScriptByteReader kIn(kOut.GetData()), vIn(vOut.GetData());
    ASSERT_TRUE(k.Load(kIn, zPAR_FORM_CACHE));
    ASSERT_TRUE(v.Load(vIn, zPAR_FORM_CACHE));
    int value;
    k.GetValue(value, 0);
    EXPECT_EQ(value, 12);
    EXPECT_EQ(v.space, 0);                              // gets its storage when inserted
}

TEST_F(ScriptSymbols, DamagedImagesAreRefused)
{
    zAddClass(parser, "C", { { "A", zPAR_TYPE_INT, 1 } });
    zCScriptSymbol* ints = parser.GetSymbol(zAddSymbol(parser, "N", zPAR_TYPE_INT, 4, zPAR_FLAG_CONST));
    ints->SetValue(1, 3);
    zCScriptByteWriter out;
    parser.GetSymbolTable().SaveDat(out);
    const zTEXT good = out.GetData();

    // Cut anywhere: refused, never read past the end.
    for (size_t cut = 0; cut < good.size(); cut += 3) {
        zCScriptSymbolTable table;
        zCScriptByteReader in(good.data(), cut);
        EXPECT_FALSE(table.LoadDat(in)) << "cut at " << cut;
        // A failed load leaves the table empty, without the symbols read before the cut.
        EXPECT_EQ(table.GetCount(), 0);
    }

    struct Damage { const char* what; int32_t count; };
    for (const Damage& damage : { Damage{ "negative count", -1 }, Damage{ "huge count", 0x7FFFFFFF } }) {
        zTEXT bad = good;
        // The symbol count is the first word of the image. It has to be checked before anything is
        // sized or looped by it.
        std::memcpy(&bad[0], &damage.count, 4);
        zCScriptSymbolTable table;
        zCScriptByteReader in(bad);
        EXPECT_FALSE(table.LoadDat(in)) << damage.what;
    }
}

TEST_F(ScriptSymbols, ScrambledSortedIndexIsRebuilt)
{
    zAddSymbol(parser, "B", zPAR_TYPE_INT);
    zAddSymbol(parser, "A", zPAR_TYPE_INT);
    zCScriptByteWriter out;
    parser.GetSymbolTable().SaveDat(out);
    zTEXT bytes = out.GetData();
    // With the parser's own symbol there are three symbols, indexes 0 to 2, so 7 points outside
    // the table.
    int32_t scrambled = 7;
    std::memcpy(&bytes[4], &scrambled, 4);              // the first sorted entry

    zCScriptSymbolTable table;
    zCScriptByteReader in(bytes);
    // The sorted order can be worked out again from the names, so damage there is reported and
    // repaired, while damage to the symbols themselves fails the load.
    ASSERT_TRUE(table.LoadDat(in));
    EXPECT_EQ(table.GetIndex(zTEXT("A")), 2);
    EXPECT_EQ(table.GetIndex(zTEXT("B")), 1);
    EXPECT_TRUE(log.Contains("symbol index damaged"));
}

// ----------------------------------------------------------------------------
//  String slots
// ----------------------------------------------------------------------------
TEST(ScriptStringSlot, OwnsItsTextAndCopiesDeeply)
{
    zSTRINGSLOT a;
    EXPECT_FALSE(a.IsSet());
    EXPECT_EQ(a.Get(), "");
    a.Set("hello");
    zSTRINGSLOT b = a;
    b.Set("other");
    EXPECT_EQ(a.Get(), "hello");
    // Code may hold on to this pointer: a later Set changes the text in place instead of replacing
    // the string object.
    zTEXT* stable = a.GetText();
    a.Set("changed");
    EXPECT_EQ(a.GetText(), stable);                     // the same engine string, new text
    a = zSTRINGSLOT();
    EXPECT_FALSE(a.IsSet());
}

TEST(ScriptStringSlot, PointerSlotsNameStringsThroughHandles)
{
    zTEXT one("one"), two("two");
    zSTRINGPSLOT p;
    EXPECT_EQ(p.Get(), nullptr);
    p.Set(&one);
    EXPECT_EQ(p.Get(), &one);
    const uint32_t handle = p.GetHandle();
    // This copy also keeps the entry for the first string alive while the other slot points
    // elsewhere for a moment; without it the entry could go and the string come back under a
    // different handle.
    zSTRINGPSLOT q = p;                                 // a copy names the same string
    p.Set(&two);
    p.Set(&one);
    EXPECT_EQ(p.GetHandle(), handle);                   // the same handle while a slot holds it
    EXPECT_EQ(zSTRINGPSLOT::HandleOf(&one), handle);
    const zSTRINGPSLOT& same = p;
    // Assigning a slot to itself must not lose the string by releasing it before taking it again.
    p = same;
    EXPECT_EQ(p.Get(), &one);
    EXPECT_EQ(zSTRINGPSLOT::HandleOf(&two), 0u);        // no slot names it any more
}

// A long game keeps giving slots new strings: the table holds only the
// strings slots name now, and a handle whose entry went reads as nothing.
TEST(ScriptStringSlot, HandleTableForgetsStringsNoSlotNames)
{
    zCLogRecorder log;
    // The handle table is shared by the whole process, so counts are compared with this starting
    // value and not with zero.
    const size_t before = zSTRINGPSLOT::CountHandles();
    // Slots hold the addresses of these elements, so the vector must not grow or shrink from here
    // on.
    std::vector<zTEXT> texts(200, zTEXT("t"));
    uint32_t firstHandle = 0;
    {
        zSTRINGPSLOT a, b;
        std::vector<zSTRINGPSLOT> copies;
        for (zTEXT& text : texts) {
            a.Set(&text);
            b = a;
            copies.push_back(b);
            // Zero is the null handle, so it can stand for "not taken yet".
            if (!firstHandle)
                firstHandle = a.GetHandle();
            copies.pop_back();
        }
        // Each pass moves both slots on to the next string and drops the temporary copy, so of the
        // 200 strings only the last is still named: one entry more than before.
        EXPECT_EQ(zSTRINGPSLOT::CountHandles(), before + 1);
        EXPECT_EQ(b.Get(), &texts.back());
        a.Set(nullptr);
        EXPECT_EQ(b.Get(), &texts.back());              // B still names it
    }
    EXPECT_EQ(zSTRINGPSLOT::CountHandles(), before);
    EXPECT_EQ(zSTRINGPSLOT::HandleOf(&texts.back()), 0u);

    // A handle whose entry went, or whose entry serves another string now
    // (its place taken again, a generation on), is refused and reported,
    // never read: as a handle written over a slot's bytes would be.
    zSTRINGPSLOT live;
    live.Set(&texts[5]);
    // Flipping this bit keeps the entry's place but changes the generation, giving a handle to a
    // living entry that must still be refused.
    const uint32_t otherGeneration = live.GetHandle() ^ (1u << 22);
    log.Clear();
    for (uint32_t gone : { firstHandle, otherGeneration, 0xFFFFFFF0u }) {
        EXPECT_EQ(zSTRINGPSLOT::TextOf(gone), nullptr) << gone;
        EXPECT_TRUE(log.Contains("U:PAR: STRINGP member names no string (handle : " + std::to_string(gone) + " )"));
    }
    EXPECT_EQ(zSTRINGPSLOT::TextOf(live.GetHandle()), &texts[5]);
    EXPECT_EQ(zSTRINGPSLOT::TextOf(0), nullptr);        // null is no fault
    // One line for each of the three refused handles; the live handle and the null handle add
    // none.
    EXPECT_EQ(log.Lines().size(), 3u);
}

} // namespace
