// ============================================================================
//  zTree.h - the engine's containers
//
//  zCArray      growable array (buffer, capacity, count) with the engine's own
//               growth rule: +16 while the capacity is at most 15, else +half
//  zCArraySort  the same array kept in the order of a compare function, with
//               binary search and sorted insertion
//  zCLinkList   singly linked list whose list object is its own head node;
//               new elements go to the front
//
//  Header templates, main thread only, no locking. The arrays own their
//  buffers, never what the elements point to; the list owns its nodes, and its
//  data only where the caller says so (DeleteListDatas).
//
//  Element types may be plain values, pointers or types with constructors and
//  destructors (zTEXT, records holding texts): buffers are allocated as arrays
//  of constructed elements and elements are moved by assignment, never by raw
//  memory copies.
// ============================================================================
#pragma once

#include "zError.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

// ----------------------------------------------------------------------------
//  zCArray
// ----------------------------------------------------------------------------
template <class T>
class zCArray {
public:
                    zCArray() = default;                        // no buffer, capacity 0, count 0
                    zCArray(const zCArray& source);             // exactly source's count allocated
    zCArray&        operator=(const zCArray& source) { CopyFrom(source); return *this; }
                    ~zCArray() { FreeArray(); }

    void            CopyFrom(const zCArray& source);            // frees own buffer, allocates exactly source's count
    void            FreeArray();                                // buffer freed, capacity and count 0

    int             Grow(int n);                                // capacity += n (n <= 0: nothing); returns capacity
    int             AllocDelta(int n) { return Grow(n); }       // the same, under its other name

    int             Append(const T& element);                   // grows when full; returns the new count
    void            InsertFront(const T& element);              // index 0, the rest moves up by one
    void            RemoveIndex(int index);                     // order kept; out-of-range index: nothing

    int             GetNumInArray() const { return numInArray; }
    int             GetNumAlloc() const { return numAlloc; }

    T&              operator[](int index) { return array[index]; }              // unchecked
    const T&        operator[](int index) const { return array[index]; }        // unchecked
    T*              GetSafe(int index);                         // clamped to 0..count-1; Fatal (and null) when empty

    // The data, in this order; read directly by code that walks the array.
    T*              array = nullptr;                            // null when nothing is allocated
    int             numAlloc = 0;                               // elements the buffer holds
    int             numInArray = 0;                             // elements in use, 0..numAlloc

protected:
    static int      NextCapacity(int alloc) { return alloc <= 15 ? alloc + 16 : alloc + alloc / 2; }
    void            Reallocate(int newAlloc);                   // moves the elements into a new buffer
    void            MakeRoom();                                 // grows by the append rule when full
    T*              GetSafeChecked(int index, const char* who);
};

// ----------------------------------------------------------------------------
//  zCArraySort - kept in the order of `compare`
//
//  compare(a, b) gets the searched or inserted element first and the stored
//  one second; negative: a before b, 0: equal, positive: a after b. The
//  default orders scalars (pointers by address, integers and enums as
//  unsigned numbers, floats by their bit pattern); other element types have no
//  default and need their own function before the first Search or InsertSort.
//  An owner sets `compare` right after construction.
// ----------------------------------------------------------------------------
template <class T>
class zCArraySort : public zCArray<T> {
public:
    typedef int     (*zTCompareFunc)(const T* a, const T* b);

                    zCArraySort() : compare(DefaultCompare()) {}
                    zCArraySort(const zCArraySort& source) : zCArray<T>(source), compare(source.compare) {}
    zCArraySort&    operator=(const zCArraySort& source) { CopyFrom(source); return *this; }

    void            CopyFrom(const zCArraySort& source);        // elements and compare function
    T*              GetSafe(int index) { return this->GetSafeChecked(index, "D: zTree(zCArraySort::GetSafe): "); }

    int             Search(const T& element) const;             // index of an equal element, or -1
    void            InsertSort(const T& element);               // at its place; in front of an equal one
    void            QuickSort();                                // restores the order after plain Appends
    void            SetCompare(zTCompareFunc func) { compare = func; }

    zTCompareFunc   compare;

    static int      CompareScalar(const T* a, const T* b);      // the default for scalar element types

private:
    static zTCompareFunc DefaultCompare();
};

// ----------------------------------------------------------------------------
//  zCLinkList - a node {data, next}; the list object is the head node, whose
//  own data holds nothing. Walk it with `for (n = list.next; n; n = n->next)`.
//  Deleting a chain runs in a loop, so any length is safe.
// ----------------------------------------------------------------------------
template <class T>
class zCLinkList {
public:
                    zCLinkList() = default;
                    zCLinkList(const zCLinkList&) = delete;     // a chain has one owner
    zCLinkList&     operator=(const zCLinkList&) = delete;
                    ~zCLinkList() { DeleteList(); }             // the nodes after this one, not their data

    void            Insert(const T& element);                   // new first element
    int             Remove(const T& element);                   // unlinks and frees the first node holding it; 1 if found
    bool            IsInList(const T& element) const;
    int             GetNumInList() const;
    T               Get(int n) const;                           // data of the n-th element (from 0), or null
    T               GetData() const { return data; }

    void            DeleteList();                               // frees the nodes after this one; next = null
    void            DeleteListDatas();                          // also deletes this node's data and theirs

    T               data{};
    zCLinkList*     next = nullptr;
};

// ============================================================================
//  zCArray - implementation
// ============================================================================

template <class T>
zCArray<T>::zCArray(const zCArray& source)
{
    if (source.numInArray <= 0)
        return;
    array = new T[source.numInArray];
    std::copy(source.array, source.array + source.numInArray, array);
    numAlloc = numInArray = source.numInArray;
}

template <class T>
void zCArray<T>::CopyFrom(const zCArray& source)
{
    if (&source == this)
        return;
    FreeArray();
    if (source.numInArray <= 0)
        return;
    array = new T[source.numInArray];
    std::copy(source.array, source.array + source.numInArray, array);
    numAlloc = numInArray = source.numInArray;
}

template <class T>
void zCArray<T>::FreeArray()
{
    delete[] array;
    array = nullptr;
    numAlloc = 0;
    numInArray = 0;
}

template <class T>
void zCArray<T>::Reallocate(int newAlloc)
{
    T* fresh = new T[newAlloc];
    std::move(array, array + numInArray, fresh);
    delete[] array;
    array = fresh;
    numAlloc = newAlloc;
}

template <class T>
int zCArray<T>::Grow(int n)
{
    if (n > 0)
        Reallocate(numAlloc + n);
    return numAlloc;
}

template <class T>
void zCArray<T>::MakeRoom()
{
    if (numAlloc < numInArray + 1)
        Reallocate(NextCapacity(numAlloc));
}

template <class T>
int zCArray<T>::Append(const T& element)
{
    if (numAlloc < numInArray + 1) {
        T copy = element;                                   // may refer into the buffer being replaced
        MakeRoom();
        array[numInArray] = std::move(copy);
    } else {
        array[numInArray] = element;
    }
    return ++numInArray;
}

template <class T>
void zCArray<T>::InsertFront(const T& element)
{
    T copy = element;                                       // may refer into the buffer
    MakeRoom();
    std::move_backward(array, array + numInArray, array + numInArray + 1);
    array[0] = std::move(copy);
    ++numInArray;
}

template <class T>
void zCArray<T>::RemoveIndex(int index)
{
    if (index < 0 || index >= numInArray)
        return;
    std::move(array + index + 1, array + numInArray, array + index);
    --numInArray;
    array[numInArray] = T();                                // let go of what the stale slot held
}

template <class T>
T* zCArray<T>::GetSafeChecked(int index, const char* who)
{
    if (numInArray <= 0) {
        zLOG::Fatal(zTEXT(who) + "numInArray<=0");
        return nullptr;                                     // reporting was off: there is no element
    }
    if (numAlloc <= 0) {
        zLOG::Fatal(zTEXT(who) + "numAlloc  <=0");
        return nullptr;
    }
    if (index < 0)
        index = 0;
    else if (index >= numInArray)
        index = numInArray - 1;
    return &array[index];
}

template <class T>
T* zCArray<T>::GetSafe(int index)
{
    return GetSafeChecked(index, "D: zTree(zCArray::GetSafe): ");
}

// ============================================================================
//  zCArraySort - implementation
// ============================================================================

template <class T>
int zCArraySort<T>::CompareScalar(const T* a, const T* b)
{
    if constexpr (std::is_pointer_v<T>) {
        uintptr_t x = reinterpret_cast<uintptr_t>(*a), y = reinterpret_cast<uintptr_t>(*b);
        return x < y ? -1 : (x > y ? 1 : 0);
    } else if constexpr (std::is_floating_point_v<T>) {
        static_assert(sizeof(T) <= sizeof(uint64_t));
        uint64_t x = 0, y = 0;
        std::memcpy(&x, a, sizeof(T));
        std::memcpy(&y, b, sizeof(T));
        return x < y ? -1 : (x > y ? 1 : 0);
    } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
        // Signed values order as their unsigned bit patterns, as everywhere
        // else in the engine that sorts by value.
        uint64_t x = static_cast<uint64_t>(*a), y = static_cast<uint64_t>(*b);
        if constexpr (sizeof(T) <= 4) {
            x &= 0xFFFFFFFFull;
            y &= 0xFFFFFFFFull;
        }
        return x < y ? -1 : (x > y ? 1 : 0);
    } else {
        (void)a;
        (void)b;
        return 0;
    }
}

template <class T>
typename zCArraySort<T>::zTCompareFunc zCArraySort<T>::DefaultCompare()
{
    if constexpr (std::is_scalar_v<T> && !std::is_member_pointer_v<T> && !std::is_null_pointer_v<T>)
        return &CompareScalar;
    else
        return nullptr;
}

template <class T>
void zCArraySort<T>::CopyFrom(const zCArraySort& source)
{
    zCArray<T>::CopyFrom(source);
    compare = source.compare;
}

template <class T>
int zCArraySort<T>::Search(const T& element) const
{
    if (this->numInArray <= 0)
        return -1;
    if (!compare) {
        zLOG::Fault("D: zTree(zCArraySort::Search): no compare function");
        return -1;
    }
    const T* data = this->array;
    int hi = this->numInArray - 1;
    int lo = 0;
    int mid = hi / 2;
    int c = compare(&element, &data[mid]);
    while (hi > lo) {
        if (c > 0)
            lo = mid + 1;
        else if (c == 0)
            return mid;
        else
            hi = mid - 1;
        mid = (lo + hi) / 2;
        c = compare(&element, &data[mid]);
    }
    return c == 0 ? mid : -1;
}

template <class T>
void zCArraySort<T>::InsertSort(const T& element)
{
    if (!compare) {
        zLOG::Fault("D: zTree(zCArraySort::InsertSort): no compare function, element appended");
        this->Append(element);
        return;
    }
    T copy = element;                                       // may refer into the buffer
    this->MakeRoom();
    T* data = this->array;
    int hi = this->numInArray - 1;
    int lo = 0;
    int mid = hi / 2;                                       // rounds toward zero: 0 for an empty array
    while (hi > lo) {
        if (compare(&copy, &data[mid]) > 0)
            lo = mid + 1;
        else
            hi = mid - 1;
        mid = (hi + lo) / 2;
    }
    if (mid < this->numInArray) {
        if (compare(&copy, &data[mid]) > 0)
            ++mid;
        std::move_backward(data + mid, data + this->numInArray, data + this->numInArray + 1);
    }
    data[mid] = std::move(copy);
    ++this->numInArray;
}

template <class T>
void zCArraySort<T>::QuickSort()
{
    if (!compare || this->numInArray < 2)
        return;
    zTCompareFunc func = compare;
    std::stable_sort(this->array, this->array + this->numInArray,
              [func](const T& a, const T& b) { return func(&a, &b) < 0; });
}

// ============================================================================
//  zCLinkList - implementation
// ============================================================================

template <class T>
void zCLinkList<T>::Insert(const T& element)
{
    zCLinkList* node = new zCLinkList;
    node->data = element;
    node->next = next;
    next = node;
}

template <class T>
int zCLinkList<T>::Remove(const T& element)
{
    for (zCLinkList* prev = this; prev->next; prev = prev->next) {
        zCLinkList* node = prev->next;
        if (node->data == element) {
            prev->next = node->next;
            node->next = nullptr;
            delete node;
            return 1;
        }
    }
    return 0;
}

template <class T>
bool zCLinkList<T>::IsInList(const T& element) const
{
    for (const zCLinkList* node = next; node; node = node->next)
        if (node->data == element)
            return true;
    return false;
}

template <class T>
int zCLinkList<T>::GetNumInList() const
{
    int n = 0;
    for (const zCLinkList* node = next; node; node = node->next)
        ++n;
    return n;
}

template <class T>
T zCLinkList<T>::Get(int n) const
{
    if (n < 0)
        return T{};
    const zCLinkList* node = next;
    while (node && n > 0) {
        node = node->next;
        --n;
    }
    return node ? node->data : T{};
}

template <class T>
void zCLinkList<T>::DeleteList()
{
    // Unhook each node before freeing it, so that its own destructor finds
    // nothing to follow: the stack depth stays constant for any length.
    zCLinkList* node = next;
    next = nullptr;
    while (node) {
        zCLinkList* following = node->next;
        node->next = nullptr;
        delete node;
        node = following;
    }
}

template <class T>
void zCLinkList<T>::DeleteListDatas()
{
    static_assert(std::is_pointer_v<T>, "DeleteListDatas needs a list of owned pointers");
    delete data;
    data = nullptr;
    for (zCLinkList* node = next; node; node = node->next) {
        delete node->data;
        node->data = nullptr;
    }
    DeleteList();
}
