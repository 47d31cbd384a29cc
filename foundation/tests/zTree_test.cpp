// ============================================================================
//  zTree_test.cpp - zCArray, zCArraySort, zCLinkList
// ============================================================================
#include "zTree.h"

#include "zRandom.h"
#include "zTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// An element that counts its live instances, to see what a container frees.
struct zTCounted {
    // The tests share this counter, so each one sets it to 0 first. Only the default constructor
    // counts up, while a copy would be counted down on destruction; containers in these tests
    // therefore hold pointers to zTCounted, not values.
    static int alive;
    zTCounted() { ++alive; }
    ~zTCounted() { --alive; }
};
int zTCounted::alive = 0;

template <class T>
std::vector<T> Contents(const zCArray<T>& a)
{
    return std::vector<T>(a.array, a.array + a.numInArray);
}

} // namespace

// ---------------------------------------------------------------------------
//  zCArray
// ---------------------------------------------------------------------------

TEST(zCArray, GrowsBySixteenThenByHalf)
{
    zCArray<int> a;
    EXPECT_EQ(a.array, nullptr);
    std::vector<int> capacities;
    for (int i = 0; i < 200; ++i) {
        int before = a.numAlloc;
        EXPECT_EQ(a.Append(i), i + 1);
        if (a.numAlloc != before)
            capacities.push_back(a.numAlloc);
    }
    // The first step gives 16, later ones add half of the capacity with the remainder dropped: 16
    // + 8 = 24, 24 + 12 = 36, 54 + 27 = 81, then 81 + 40 = 121.
    EXPECT_EQ(capacities, (std::vector<int>{ 16, 24, 36, 54, 81, 121, 181, 271 }));
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(a[i], i);
}

TEST(zCArray, GrowthStepDependsOnCapacityAtFifteen)
{
    struct Case { int capacity; int grown; };
    // On an empty array Grow(n) gives exactly n, which sets up the capacity to test. Up to 15 the
    // next growth adds a flat 16, so 15 becomes 31 and 1 becomes 17; from 16 on it adds half, so
    // 16 becomes 24.
    for (Case c : { Case{ 15, 31 }, Case{ 16, 24 }, Case{ 1, 17 } }) {
        zCArray<int> a;
        EXPECT_EQ(a.Grow(c.capacity), c.capacity);
        for (int i = 0; i < c.capacity; ++i)
            a.Append(i);
        EXPECT_EQ(a.numAlloc, c.capacity);
        a.Append(99);
        EXPECT_EQ(a.numAlloc, c.grown) << "capacity " << c.capacity;
        EXPECT_EQ(a[c.capacity], 99);
        EXPECT_EQ(a[0], 0);
    }
}

TEST(zCArray, GrowKeepsElementsAndIgnoresNonPositive)
{
    zCArray<int> a;
    a.Append(7);
    a.Append(8);
    // Grow takes an increase, not a target: two appends left 16 places, and 16 + 10 = 26.
    EXPECT_EQ(a.Grow(10), 26);
    EXPECT_EQ(a.Grow(0), 26);
    EXPECT_EQ(a.Grow(-30), 26);       // shrinking below the count would lose elements
    EXPECT_EQ(Contents(a), (std::vector<int>{ 7, 8 }));
}

TEST(zCArray, CopiesAllocateExactlyTheCount)
{
    zCArray<int> src;
    for (int i = 0; i < 5; ++i)
        src.Append(i * 10);
    ASSERT_EQ(src.numAlloc, 16);

    zCArray<int> copy(src);
    EXPECT_EQ(copy.numAlloc, 5);
    EXPECT_EQ(copy.numInArray, 5);
    EXPECT_NE(copy.array, src.array);
    EXPECT_EQ(Contents(copy), Contents(src));

    // 40 elements leave a capacity of 54, so the copy has to replace a larger buffer by one of 5
    // instead of reusing it.
    zCArray<int> target;
    for (int i = 0; i < 40; ++i)
        target.Append(-1);
    target.CopyFrom(src);
    EXPECT_EQ(target.numAlloc, 5);
    EXPECT_EQ(Contents(target), Contents(src));

    target.CopyFrom(target);          // self-assignment keeps the elements
    EXPECT_EQ(Contents(target), Contents(src));

    zCArray<int> empty;
    target.CopyFrom(empty);
    EXPECT_EQ(target.array, nullptr);
    EXPECT_EQ(target.numAlloc, 0);
}

TEST(zCArray, FreeArrayResetsEverything)
{
    zCArray<int> a;
    a.Append(1);
    a.FreeArray();
    EXPECT_EQ(a.array, nullptr);
    EXPECT_EQ(a.numAlloc, 0);
    EXPECT_EQ(a.GetNumInArray(), 0);
    a.Append(2);                      // usable again
    EXPECT_EQ(a.numAlloc, 16);
}

TEST(zCArray, TextElementsSurviveGrowthCopyAndRemoval)
{
    // Texts longer than the small-string buffer own heap memory: a raw byte
    // copy on growth would share or lose it (the sanitizer build catches it).
    auto text = [](int i) { return zTEXT("element number ") + zTEXT(i) + " with a long enough tail"; };
    zCArray<zTEXT> a;
    for (int i = 0; i < 100; ++i)
        a.Append(text(i));
    zCArray<zTEXT> b(a);
    b.RemoveIndex(0);
    a.CopyFrom(b);
    ASSERT_EQ(a.GetNumInArray(), 99);
    for (int i = 0; i < 99; ++i)
        ASSERT_EQ(a[i], text(i + 1));
    a.InsertFront(text(0));
    EXPECT_EQ(a[0], text(0));
    EXPECT_EQ(a[99], text(99));
}

TEST(zCArray, AppendOfOwnElementSurvivesGrowth)
{
    zCArray<zTEXT> a;
    for (int i = 0; i < 16; ++i)
        a.Append(zTEXT("a text that lives on the heap, number ") + zTEXT(i));
    // The buffer has to be exactly full, or the next Append would not replace it and the test
    // would prove nothing.
    ASSERT_EQ(a.numAlloc, a.numInArray);
    a.Append(a[3]);                   // the source lives in the buffer being replaced
    EXPECT_EQ(a[16], a[3]);
    // Here the source moves within the buffer: 17 of 24 places are in use, so no growth is needed,
    // but making room in front shifts a[16] itself. The former a[3] ends up at 4.
    a.InsertFront(a[16]);
    EXPECT_EQ(a[0], a[4]);
}

TEST(zCArray, RemoveIndexKeepsOrderAndIgnoresOutOfRange)
{
    zCArray<int> a;
    for (int i = 0; i < 5; ++i)
        a.Append(i);
    a.RemoveIndex(1);
    EXPECT_EQ(Contents(a), (std::vector<int>{ 0, 2, 3, 4 }));
    a.RemoveIndex(3);                 // the last one: only the count changes
    EXPECT_EQ(Contents(a), (std::vector<int>{ 0, 2, 3 }));
    a.RemoveIndex(3);                 // index == count
    a.RemoveIndex(-1);
    a.RemoveIndex(1000);
    EXPECT_EQ(Contents(a), (std::vector<int>{ 0, 2, 3 }));
    EXPECT_EQ(a.numAlloc, 16);
}

TEST(zCArray, GetSafeClampsTheIndex)
{
    zCArray<int> a;
    for (int i = 0; i < 3; ++i)
        a.Append(i + 10);
    EXPECT_EQ(*a.GetSafe(-5), 10);
    EXPECT_EQ(*a.GetSafe(1), 11);
    EXPECT_EQ(*a.GetSafe(3), 12);
    EXPECT_EQ(a.GetSafe(500), &a[2]);
}

TEST(zCArray, GetSafeOnEmptyArrayIsFatal)
{
    // While this object lives, a fatal report arrives as a zTFatalReport exception, so GetSafe
    // does not return and the message can be read afterwards.
    zCFatalCapture fatal;
    zCArray<int> a;
    EXPECT_THROW(a.GetSafe(0), zTFatalReport);
    EXPECT_NE(fatal.LastFatal().find("Fatal: D: zTree(zCArray::GetSafe): numInArray<=0"), std::string::npos)
        << fatal.LastFatal();

    zCArraySort<int> s;
    EXPECT_THROW(s.GetSafe(0), zTFatalReport);
    EXPECT_NE(fatal.LastFatal().find("D: zTree(zCArraySort::GetSafe): numInArray<=0"), std::string::npos);

    // A count without a buffer breaks the invariant; it is caught as well.
    zCArray<int> broken;
    broken.numInArray = 1;
    EXPECT_THROW(broken.GetSafe(0), zTFatalReport);
    EXPECT_NE(fatal.LastFatal().find("D: zTree(zCArray::GetSafe): numAlloc  <=0"), std::string::npos);
    // Put back before the destructor runs, which would otherwise find one element and no buffer.
    broken.numInArray = 0;
}

TEST(zCArray, GetSafeOnEmptyArrayGivesNullWhenReportingIsOff)
{
    zLOG::SetViewerOutput(0);
    zLOG::SetConsoleOutput(0);
    zCArray<int> a;
    int* element = a.GetSafe(3);
    zLOG::SetViewerOutput(1);
    EXPECT_EQ(element, nullptr);
}

// ---------------------------------------------------------------------------
//  zCArraySort
// ---------------------------------------------------------------------------

TEST(zCArraySort, SearchFindsEveryStoredValueAndNoOther)
{
    for (int n = 0; n <= 40; ++n) {
        zCArraySort<int> a;
        for (int i = 0; i < n; ++i)
            a.Append(i * 2);          // already in order
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(a.Search(i * 2), i) << "size " << n;
        // The odd values fall between the stored even ones and beyond them: with n = 3 the array
        // holds 0, 2, 4 and the probes are -1, 1, 3, 5, 7. The default compare is unsigned, so -1
        // also lies past the end.
        for (int v = -1; v <= 2 * n + 1; v += 2)
            ASSERT_EQ(a.Search(v), -1) << "size " << n << " value " << v;
    }
}

TEST(zCArraySort, InsertSortOrdersAndPutsEqualsInFront)
{
    zCArraySort<int> a;
    for (int v : { 3, 1, 2 })
        a.InsertSort(v);
    EXPECT_EQ(Contents(a), (std::vector<int>{ 1, 2, 3 }));

    struct Keyed { int key; char tag; };
    zCArraySort<Keyed> k;
    // compare gets two element pointers and answers below, at or above zero, as for qsort. It must
    // be set before the first InsertSort, which uses it to find the place.
    k.compare = [](const Keyed* x, const Keyed* y) { return x->key - y->key; };
    for (Keyed e : { Keyed{ 1, 'a' }, Keyed{ 2, 'b' }, Keyed{ 3, 'c' }, Keyed{ 2, 'd' } })
        k.InsertSort(e);
    std::string tags;
    for (int i = 0; i < k.GetNumInArray(); ++i)
        tags += k[i].tag;
    EXPECT_EQ(tags, "adbc");
}

TEST(zCArraySort, InsertSortKeepsManyRandomValuesOrdered)
{
    zSRand(7);
    zCArraySort<int> a;
    std::vector<int> reference;
    for (int i = 0; i < 3000; ++i) {
        // The comparison with std::sort holds for values from 0 up only, because the default
        // compare is unsigned and would put negative ones last. The fixed seed makes a failure
        // repeatable.
        int v = zRand() % 500;        // plenty of equal keys
        a.InsertSort(v);
        reference.push_back(v);
    }
    std::sort(reference.begin(), reference.end());
    EXPECT_EQ(Contents(a), reference);
    for (int v = 0; v < 500; ++v) {
        // Which of several equal keys Search returns is left open here, so the value found is
        // checked and not the index.
        int at = a.Search(v);
        bool stored = std::binary_search(reference.begin(), reference.end(), v);
        ASSERT_EQ(at >= 0, stored);
        if (stored) {
            ASSERT_EQ(a[at], v);
        }
    }
}

TEST(zCArraySort, DefaultCompareOrdersUnsignedValuesAndAddresses)
{
    zCArraySort<int> ints;
    for (int v : { 5, -1, 0 })
        ints.InsertSort(v);
    EXPECT_EQ(Contents(ints), (std::vector<int>{ 0, 5, -1 }));   // -1 is the largest unsigned value

    int cells[3];
    zCArraySort<int*> pointers;
    for (int* p : { &cells[2], &cells[0], &cells[1] })
        pointers.InsertSort(p);
    EXPECT_EQ(Contents(pointers), (std::vector<int*>{ &cells[0], &cells[1], &cells[2] }));
    EXPECT_EQ(pointers.Search(&cells[1]), 1);
}

TEST(zCArraySort, TextElementsNeedTheirOwnCompare)
{
    zCLogRecorder log;
    zCArraySort<zTEXT> names;
    EXPECT_EQ(names.compare, nullptr);
    // Without a compare function InsertSort only appends and Search gives -1 even for stored text.
    // Each reports once, which makes the two log entries.
    names.InsertSort("B");            // appended, with a report
    EXPECT_EQ(names.Search("B"), -1);
    EXPECT_EQ(log.Count("no compare function"), 2);

    // The element stored without an order is dropped before compare is set, since later inserts
    // and searches rely on the array being sorted.
    names.FreeArray();
    names.compare = [](const zTEXT* a, const zTEXT* b) { return a->compare(*b); };
    for (const char* n : { "ORC", "ANT", "WOLF", "BEAR" })
        names.InsertSort(n);
    EXPECT_EQ(Contents(names), (std::vector<zTEXT>{ "ANT", "BEAR", "ORC", "WOLF" }));
    EXPECT_EQ(names.Search("ORC"), 2);

    zCArraySort<zTEXT> copy(names);   // the order travels with the elements
    EXPECT_EQ(copy.compare, names.compare);
    zCArraySort<zTEXT> assigned;
    assigned.CopyFrom(names);
    EXPECT_EQ(assigned.Search("WOLF"), 3);
}

TEST(zCArraySort, QuickSortRestoresOrderAfterAppends)
{
    zCArraySort<int> a;
    for (int v : { 9, 4, 7, 1, 4 })
        a.Append(v);
    // Append does not look at the order, so Search cannot be relied on until this call.
    a.QuickSort();
    EXPECT_EQ(Contents(a), (std::vector<int>{ 1, 4, 4, 7, 9 }));
    EXPECT_EQ(a.Search(7), 3);
}

// ---------------------------------------------------------------------------
//  zCLinkList
// ---------------------------------------------------------------------------

TEST(zCLinkList, InsertPutsNewestFirst)
{
    int a = 1, b = 2;
    // The list object is itself the head node. Elements hang off next, so Get(0) reads the data of
    // list.next, and an empty list has a null next.
    zCLinkList<int*> list;
    EXPECT_EQ(list.Get(0), nullptr);
    list.Insert(&a);
    list.Insert(&b);
    EXPECT_EQ(list.Get(0), &b);
    EXPECT_EQ(list.Get(1), &a);
    EXPECT_EQ(list.Get(2), nullptr);
    EXPECT_EQ(list.Get(-1), nullptr);
    EXPECT_EQ(list.GetNumInList(), 2);
    EXPECT_EQ(list.next->GetData(), &b);
}

TEST(zCLinkList, RemoveUnlinksOneNode)
{
    int a = 1, b = 2, c = 3;
    zCLinkList<int*> list;
    for (int* p : { &a, &b, &c })
        list.Insert(p);
    EXPECT_EQ(list.Remove(&b), 1);
    EXPECT_EQ(list.Remove(&b), 0);
    EXPECT_FALSE(list.IsInList(&b));
    EXPECT_TRUE(list.IsInList(&a));
    EXPECT_EQ(list.Get(0), &c);
    EXPECT_EQ(list.Get(1), &a);
    EXPECT_EQ(list.Remove(&c), 1);    // the first element
    EXPECT_EQ(list.Get(0), &a);
}

TEST(zCLinkList, DeleteListFreesNodesButNotData)
{
    zTCounted::alive = 0;
    zCLinkList<zTCounted*> list;
    list.DeleteList();                // empty: nothing happens
    EXPECT_EQ(list.next, nullptr);

    std::vector<zTCounted*> items;
    for (int i = 0; i < 3; ++i) {
        items.push_back(new zTCounted);
        list.Insert(items.back());
    }
    // The pointers are also kept in items, because DeleteList frees the nodes that held them and
    // leaves the objects to the caller.
    list.DeleteList();
    EXPECT_EQ(list.next, nullptr);
    EXPECT_EQ(zTCounted::alive, 3);
    for (zTCounted* item : items)
        delete item;
}

TEST(zCLinkList, DeleteListDatasFreesDataIncludingTheHeads)
{
    zTCounted::alive = 0;
    zCLinkList<zTCounted*> list;
    // Insert puts data into new nodes, so the head's own slot has to be filled by hand: 1 here and
    // 4 inserted make the 5 objects. DeleteListDatas must clear it too, or a second call would
    // delete the same object again.
    list.data = new zTCounted;
    for (int i = 0; i < 4; ++i)
        list.Insert(new zTCounted);
    ASSERT_EQ(zTCounted::alive, 5);
    list.DeleteListDatas();
    EXPECT_EQ(zTCounted::alive, 0);
    EXPECT_EQ(list.next, nullptr);
    EXPECT_EQ(list.data, nullptr);
    list.DeleteListDatas();           // a second call finds nothing to free
}

TEST(zCLinkList, MillionNodeListsAreDeletedWithoutDeepRecursion)
{
    int value = 0;
    {
        // A node destructor that deleted its successor would nest a million calls deep and could
        // exhaust the stack. This block tests the chain going down with the list object; the
        // second half tests DeleteList.
        zCLinkList<int*> list;
        for (int i = 0; i < 1000000; ++i)
            list.Insert(&value);
        EXPECT_EQ(list.GetNumInList(), 1000000);
    }                                 // the destructor frees the chain
    zCLinkList<int*> list;
    for (int i = 0; i < 1000000; ++i)
        list.Insert(&value);
    list.DeleteList();
    EXPECT_EQ(list.next, nullptr);
}
