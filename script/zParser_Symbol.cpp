// ============================================================================
//  zParser_Symbol.cpp - script symbols, the symbol table and their serial forms
// ============================================================================
#include "zParser_Symbol.h"

#include "zError.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Element counts above this are refused when a symbol is read whose storage
// is not backed by bytes of the input (FUNC, PROTOTYPE, INSTANCE and STRINGP
// variables): a damaged file must not make us allocate gigabytes.
const int kMaxUnbackedElements = 1 << 16;

// Scratch cells: what an access reaches when there is nothing to address, so
// that it touches no object. Shared by all symbols and reset on each use.
int32_t     s_scratchInt;
// Scratch cells of the remaining kinds. ScratchCell hands out the one whose layout matches the
// symbol's type, so a write through a string address always lands on a real string slot and not on
// plain words.
float       s_scratchFloat;
zSTRINGSLOT s_scratchString;
zSTRINGPSLOT s_scratchStringP;

// Types whose elements are plain 4-byte words and may be copied with memcpy. STRING and STRINGP
// elements are slot objects, so the word forms of GetValue and SetValue must pass them by.
bool IsWordType(int type)
{
    return type == zPAR_TYPE_INT || type == zPAR_TYPE_FLOAT || type == zPAR_TYPE_FUNC ||
           type == zPAR_TYPE_PROTOTYPE || type == zPAR_TYPE_INSTANCE;
}

} // namespace

// The current instance, shared by all symbols. SetInstance sets or clears the three together; a
// null object means that members have nothing to address.
zCScriptSymbol* zCScriptSymbol::s_instance = nullptr;
void*           zCScriptSymbol::s_object = nullptr;
zCScriptSymbol* zCScriptSymbol::s_class = nullptr;

// ============================================================================
//  Storage
// ============================================================================
zCScriptSymbol::~zCScriptSymbol()
{
    FreeSpace();
}

// Frees the block by the type it was allocated for, so this must run before the type changes; Load
// calls it before reading the new fields. Storage set by SetEngineStorage is only forgotten, as
// ownsContent is false for it. The space flag is left alone, so a later AllocSpace does nothing
// unless the caller resets the flag.
void zCScriptSymbol::FreeSpace()
{
    if (ownsContent) {
        switch (type) {
        case zPAR_TYPE_STRING:  delete[] static_cast<zSTRINGSLOT*>(content); break;
        case zPAR_TYPE_STRINGP: delete[] static_cast<zSTRINGPSLOT*>(content); break;
        default:                delete[] static_cast<int32_t*>(content); break;
        }
    }
    content = nullptr;
    ownsContent = false;
    storageCount = 0;
}

// Gives the symbol its storage or, for a class member, its place in the class. It acts once,
// guarded by the space flag: a second run would lose the first block, or add a member's size to
// its class again.
void zCScriptSymbol::AllocSpace()
{
    if (space)
        return;
    space = 1;
    int count = std::max(ele, 0);

    if (HasFlag(zPAR_FLAG_CLASSVAR)) {
        if (count == 0)
            zLOG::Warn("U:SYM:Allocspace with no elements !");
        int64_t size = static_cast<int64_t>(count) * MemberSize(type);
        // The class symbol's offset is its running size, and each member takes the current end.
        // With 4-byte elements, a first member of 2 elements gets offset 0 and raises the class to
        // 8; the next one, of 1 element, gets offset 8 and raises it to 12. Members must therefore
        // be allocated in declaration order, after their class and with the parent already set.
        if (parent && parent->type == zPAR_TYPE_CLASS) {
            offset = parent->offset;
            parent->offset += static_cast<intptr_t>(size);
        }
        return;
    }

    switch (type) {
    case zPAR_TYPE_FLOAT:
    case zPAR_TYPE_INT:
        if (count > 0)
            content = new int32_t[count]();
        storageCount = count;
        break;
    case zPAR_TYPE_STRING:
        if (count > 0)
            content = new zSTRINGSLOT[count];
        storageCount = count;
        break;
    case zPAR_TYPE_STRINGP:
        if (count > 0)
            content = new zSTRINGPSLOT[count];
        storageCount = count;
        break;
    case zPAR_TYPE_CLASS:
        offset = 0;                                     // members grow it to the class size
        return;
    case zPAR_TYPE_FUNC:
    case zPAR_TYPE_PROTOTYPE:
    case zPAR_TYPE_INSTANCE:
        // A function's element count is its parameter count and it needs one
        // word; a variable of these types gets a word for each element.
        storageCount = HasFlag(zPAR_FLAG_CONST) ? 1 : std::max(count, 1);
        // There is at least one zeroed word here even for a function without parameters, as
        // WriteContent and ReadContent keep the code address in element 0.
        content = new int32_t[storageCount]();
        break;
    default:
        return;
    }
    // An array of no elements has no block, so there is nothing to own; its storageCount of 0
    // makes every index out of range.
    ownsContent = content != nullptr;
}

// Binds the symbol to memory that the engine owns and that has to outlive the binding. Setting the
// space flag keeps a later AllocSpace from replacing it with a block of our own. A null storage
// leaves a count of 0, so accesses end in the scratch cell.
void zCScriptSymbol::SetEngineStorage(void* storage, int count)
{
    FreeSpace();
    space = 1;
    content = storage;
    storageCount = storage ? std::max(count, 0) : 0;
}

// Members have no storage of their own, so their declared element count stands in for it.
int zCScriptSymbol::GetStorageCount() const
{
    return HasFlag(zPAR_FLAG_CLASSVAR) ? std::max(ele, 0) : storageCount;
}


// Compares class symbols by identity. The test for a parent matters because s_class may be null
// for an object of unknown class, and a member without a parent would otherwise match it.
bool zCScriptSymbol::IsMemberOfCurrentInstance() const
{
    return HasFlag(zPAR_FLAG_CLASSVAR) && s_object && parent && parent == s_class;
}


// Tells whether element n of this member, laid over an object of class cls, meets an element of
// equal size on its exact boundary. With 4-byte elements, offset 8 and n = 2 give byte 16; if cls
// has a 4-element member at 8, covering bytes 8 to 23, then 16 lies inside it and (16 - 8) % 4 is
// 0, so it fits. At byte 18 it would straddle two elements and be refused.
bool zCScriptSymbol::FitsClassLayout(const zCScriptSymbol* cls, int n) const
{
    int64_t size = MemberSize(type);
    if (!cls || cls->type != zPAR_TYPE_CLASS || size <= 0 || n < 0 || n >= ele)
        return false;
    // Offsets of both classes are object-relative (relocated alike).
    int64_t at = static_cast<int64_t>(offset) + n * size;
    // Both ends are checked in 64 bits, so a large n cannot wrap round into the object. The
    // class's offset is its size here, not a position.
    if (at < cls->classBase || at + size > cls->classBase + static_cast<int64_t>(cls->offset))
        return false;
    // The members are expected to follow their class directly in the next chain, and the class's
    // ele is their number. The parent test ends the walk early if the chain runs on into other
    // symbols.
    const zCScriptSymbol* member = cls->next;
    for (int i = 0; i < cls->ele && member && member->parent == cls; ++i, member = member->next) {
        int64_t memberSize = MemberSize(member->type);
        int64_t start = member->offset;
        if (memberSize <= 0 || at < start || at >= start + memberSize * member->ele)
            continue;
        // A string slot holds a host pointer: only a string may meet a string.
        return memberSize == size && (at - start) % size == 0;
    }
    return false;
}

// The address is good for the access at hand only: the next failed access of the same type returns
// the same cell with its value reset, so two such addresses are not independent.
void* zCScriptSymbol::ScratchCell() const
{
    switch (type) {
    case zPAR_TYPE_FLOAT:
        s_scratchFloat = 0.0f;
        return &s_scratchFloat;
    case zPAR_TYPE_STRING:
        s_scratchString.Set(zSTR_EMPTY);
        return &s_scratchString;
    case zPAR_TYPE_STRINGP:
        s_scratchStringP.Set(s_scratchString.GetText());
        return &s_scratchStringP;
    default:
        s_scratchInt = 0;
        return &s_scratchInt;
    }
}

// Drops whatever stray writes have left in the cells. The STRINGP cell becomes null here;
// ScratchCell points it at the scratch string again before handing it out.
void zCScriptSymbol::ResetScratch()
{
    s_scratchInt = 0;
    s_scratchFloat = 0.0f;
    s_scratchString.Clear();
    s_scratchStringP.Set(nullptr);
}

// Turns an element number into an address and never returns null: whatever cannot be addressed
// yields a scratch cell and a warning. Own storage is checked against storageCount, while a member
// is resolved in the current object, so its address depends on the last SetInstance.
void* zCScriptSymbol::GetElementAddress(int n)
{
    if (!HasFlag(zPAR_FLAG_CLASSVAR)) {
        if (n < 0 || n >= storageCount || !content) {
            zLOG::Warn("U:PAR: Array value out of range : " + name);
            return ScratchCell();
        }
        unsigned char* base = static_cast<unsigned char*>(content);
        switch (type) {
        case zPAR_TYPE_STRING:  return static_cast<zSTRINGSLOT*>(content) + n;
        case zPAR_TYPE_STRINGP: return static_cast<zSTRINGPSLOT*>(content) + n;
        default:                return base + 4 * static_cast<size_t>(n);
        }
    }

    if (!s_object) {
        zLOG::Warn("U:PAR: Adressing an empty Instance : " + name);
        return ScratchCell();
    }
    // A member of another class than the object's (an object passed to a
    // parameter of another class, or one left current by a called function)
    // reaches the object only where the object's own class has an element of
    // the same kind: never past the object, never an int over a string slot.
    if (!IsMemberOfCurrentInstance()) {
        if (!FitsClassLayout(s_class, n)) {
            zLOG::Warn("U:PAR: Adressing an Instance of another Class : " + name);
            return ScratchCell();
        }
    } else if (!IsMemberInRange(n)) {
        zLOG::Warn("U:PAR: Array value out of range : " + name);
        return ScratchCell();
    }
    // Both branches above have checked n by now. The offset is relative to s_object, so the same
    // member symbol serves every object of its class.
    return static_cast<unsigned char*>(s_object) + offset + static_cast<intptr_t>(n) * GetElementSize();
}

// ----------------------------------------------------------------------------
//  Values of the symbol's own storage
// ----------------------------------------------------------------------------
void zCScriptSymbol::GetValue(int& value, int n) const
{
    value = 0;
    if (IsWordType(type) && !HasFlag(zPAR_FLAG_CLASSVAR) && content && n >= 0 && n < storageCount)
        std::memcpy(&value, static_cast<const unsigned char*>(content) + 4 * static_cast<size_t>(n), 4);
}

// Goes through the int form so that the float's bits are copied unchanged and the same checks
// apply; a refused read gives bits 0, which is 0.0f.
void zCScriptSymbol::GetValue(float& value, int n) const
{
    int32_t bits;
    GetValue(bits, n);
    std::memcpy(&value, &bits, 4);
}

void zCScriptSymbol::GetValue(zTEXT& value, int n) const
{
    value.clear();
    if (type == zPAR_TYPE_STRING && !HasFlag(zPAR_FLAG_CLASSVAR) && content && n >= 0 && n < storageCount)
        value = static_cast<const zSTRINGSLOT*>(content)[n].Get();
}

// Ignored without a warning under the same conditions that make GetValue return 0.
void zCScriptSymbol::SetValue(int value, int n)
{
    if (IsWordType(type) && !HasFlag(zPAR_FLAG_CLASSVAR) && content && n >= 0 && n < storageCount)
        std::memcpy(static_cast<unsigned char*>(content) + 4 * static_cast<size_t>(n), &value, 4);
}

void zCScriptSymbol::SetValue(float value, int n)
{
    int32_t bits;
    std::memcpy(&bits, &value, 4);
    SetValue(static_cast<int>(bits), n);
}

void zCScriptSymbol::SetValue(const zTEXT& value, int n)
{
    if (type == zPAR_TYPE_STRING && !HasFlag(zPAR_FLAG_CLASSVAR) && content && n >= 0 && n < storageCount)
        static_cast<zSTRINGSLOT*>(content)[n].Set(value);
}

// Only these symbols may use offset as an object pointer. A class member is left out because its
// offset is its position in the class, which a bound object would overwrite.
bool zCScriptSymbol::CanBindObject() const
{
    return (type == zPAR_TYPE_INSTANCE || type == zPAR_TYPE_PROTOTYPE) && !HasFlag(zPAR_FLAG_CLASSVAR);
}

void zCScriptSymbol::SetInstanceObject(void* object)
{
    SetInstanceObject(object, nullptr);
}

// Binds without taking ownership: no code here frees the object. A null cls makes GetObjectClass
// derive the class from the parent.
void zCScriptSymbol::SetInstanceObject(void* object, zCScriptSymbol* cls)
{
    if (!CanBindObject())
        return;
    offset = reinterpret_cast<intptr_t>(object);
    objectClass = cls;
}

// The class given at binding wins over the declared one. Otherwise the parent is used, stepping
// over one prototype: an instance of a prototype of class C yields C. Only one such step is made,
// so a prototype whose parent is again a prototype yields null.
zCScriptSymbol* zCScriptSymbol::GetObjectClass() const
{
    if (objectClass)
        return objectClass;
    zCScriptSymbol* cls = parent;
    if (cls && cls->type == zPAR_TYPE_PROTOTYPE)
        cls = cls->parent;
    return cls && cls->type == zPAR_TYPE_CLASS ? cls : nullptr;
}

void zCScriptSymbol::SetPosition(int firstLine, int lines, int firstChar, int chars)
{
    line = firstLine;
    lineCount = lines;
    charPos = firstChar;
    charCount = chars;
}

void zCScriptSymbol::GetPosition(int& firstLine, int& lines, int& firstChar, int& chars) const
{
    firstLine = line;
    lines = lineCount;
    firstChar = charPos;
    chars = charCount;
}

// ----------------------------------------------------------------------------
//  The current instance
// ----------------------------------------------------------------------------
void zCScriptSymbol::SetInstance(zCScriptSymbol* symbol)
{
    // Cleared first, so that a null symbol, one of the wrong type or one without an object leaves
    // no current instance instead of the previous one.
    s_instance = nullptr;
    s_object = nullptr;
    s_class = nullptr;
    if (!symbol)
        return;
    if (symbol->type != zPAR_TYPE_INSTANCE && symbol->type != zPAR_TYPE_PROTOTYPE) {
        zLOG::Warn("U:PAR:Object is not an instance :" + symbol->name);
        return;
    }
    if (!symbol->GetInstanceObject())
        return;
    s_instance = symbol;
    // The object and its class are copied, not looked up on each access. If the symbol is bound to
    // another object later, it has to be made current again for members to reach the new one.
    s_object = symbol->GetInstanceObject();
    s_class = symbol->GetObjectClass();
}

// ============================================================================
//  Serial forms
// ============================================================================
void zCScriptSymbol::Save(zCScriptByteWriter& out, int form) const
{
    out.WriteInt(name.empty() ? 0 : 1);
    if (!name.empty())
        out.WriteLine(name);

    // The content word and a bound object are host pointers: they are written
    // as 0 and rebuilt by whoever loads the symbol.
    bool boundObject = CanBindObject();
    int32_t offsetWord = boundObject ? 0 : static_cast<int32_t>(offset);
    out.WriteInt(ele);
    out.WriteInt(type);
    out.WriteInt(flags);
    out.WriteInt(0);
    out.WriteInt(offsetWord);
    out.WriteInt(fileIndex);
    out.WriteInt(line);
    out.WriteInt(lineCount);
    out.WriteInt(charPos);
    out.WriteInt(charCount);

    // A member's values live in the objects; its offset, written above, is all there is to keep.
    if (HasFlag(zPAR_FLAG_CLASSVAR))
        return;
    // The cache carries the values of constants only; code addresses come
    // from the tree when it is linked.
    if (form == zPAR_FORM_CACHE && (!HasFlag(zPAR_FLAG_CONST) ||
        (type != zPAR_TYPE_FLOAT && type != zPAR_TYPE_INT && type != zPAR_TYPE_STRING)))
        return;
    WriteContent(out);
}

// Writes exactly ele elements for INT, FLOAT and STRING, even if the storage is shorter: GetValue
// then supplies 0 or an empty text. ReadContent counts on this and must mirror every case, or the
// symbols that follow would be read out of step.
void zCScriptSymbol::WriteContent(zCScriptByteWriter& out) const
{
    switch (type) {
    case zPAR_TYPE_FLOAT:
    case zPAR_TYPE_INT:
        for (int i = 0; i < ele; ++i) {
            int value;
            GetValue(value, i);
            out.WriteInt(value);
        }
        break;
    case zPAR_TYPE_STRING:
        for (int i = 0; i < ele; ++i) {
            zTEXT text;
            GetValue(text, i);
            out.WriteText(text);
        }
        break;
    case zPAR_TYPE_FUNC:
    case zPAR_TYPE_PROTOTYPE:
    case zPAR_TYPE_INSTANCE: {
        int address;
        GetValue(address, 0);                       // engine functions keep their routine elsewhere: 0
        out.WriteInt(address);
        break;
    }
    default:
        break;
    }
}

// Replaces the whole symbol. Parent, next link, routine and bound object are reset, for the caller
// to restore. On false the symbol may be half filled and should be discarded, as LoadDat does.
bool zCScriptSymbol::Load(zCScriptByteReader& in, int form)
{
    FreeSpace();
    name.clear();
    if (in.ReadInt() != 0)
        name = in.ReadLine();
    ele       = in.ReadInt();
    type      = in.ReadInt();
    flags     = in.ReadInt();
    in.ReadInt();                                   // content word: meaningless here
    offset    = in.ReadInt();
    fileIndex = in.ReadInt();
    line      = in.ReadInt();
    lineCount = in.ReadInt();
    charPos   = in.ReadInt();
    charCount = in.ReadInt();
    next = nullptr;
    parent = nullptr;
    external = nullptr;
    classBase = 0;
    objectClass = nullptr;
    space = 0;
    // A file never binds an object: whatever the offset word of an instance
    // holds, it is no address in this process.
    if (CanBindObject())
        offset = 0;

    // Checked before any allocation, since the fields of a short input read as 0 and a damaged
    // type would select the wrong storage.
    if (in.Failed() || ele < 0 || type < zPAR_TYPE_VOID || type > zPAR_TYPE_INSTANCE)
        return false;

    bool member = HasFlag(zPAR_FLAG_CLASSVAR);
    bool withContent = !member && (form == zPAR_FORM_IMAGE || HasFlag(zPAR_FLAG_CONST));
    // Storage that the input does not back must stay small; the rest is
    // bounded by the bytes that follow.
    size_t backing = in.GetRemaining();
    switch (type) {
    case zPAR_TYPE_FLOAT:
    case zPAR_TYPE_INT:
        // A word takes 4 bytes, so 39 remaining bytes back at most 39 / 4 = 9 elements and a count
        // of 10 is refused. Dividing the remainder avoids the overflow that ele * 4 could run
        // into.
        if (withContent ? static_cast<size_t>(ele) > backing / 4 : ele > kMaxUnbackedElements)
            return false;
        break;
    case zPAR_TYPE_STRING:
        // Each text takes at least its line feed, so there cannot be more elements than bytes
        // left.
        if (withContent ? static_cast<size_t>(ele) > backing : ele > kMaxUnbackedElements)
            return false;
        break;
    default:
        if (ele > kMaxUnbackedElements)
            return false;
        break;
    }

    // In an image the offset of a class already holds its full size, which AllocSpace would reset
    // to 0. For a member AllocSpace merely sets the space flag, so that it is not placed a second
    // time.
    if (form == zPAR_FORM_IMAGE) {
        if (type != zPAR_TYPE_CLASS)
            AllocSpace();                           // members: no parent yet, their offset stays as read
        if (!member)
            ReadContent(in);
        // An engine function's word was the routine of the process that wrote
        // the file; the routine is bound again by name, never taken from here.
        if (type == zPAR_TYPE_FUNC && HasFlag(zPAR_FLAG_EXTERNAL))
            SetValue(0, 0);
    } else if (withContent && (type == zPAR_TYPE_FLOAT || type == zPAR_TYPE_INT || type == zPAR_TYPE_STRING)) {
        // Only constants with values get storage here. Other cache symbols keep the space flag at
        // 0, so InsertUnchecked allocates them and lays out the class members afresh.
        AllocSpace();
        ReadContent(in);
    }
    return !in.Failed();
}

void zCScriptSymbol::ReadContent(zCScriptByteReader& in)
{
    switch (type) {
    case zPAR_TYPE_FLOAT:
    case zPAR_TYPE_INT:
        for (int i = 0; i < ele; ++i)
            SetValue(static_cast<int>(in.ReadInt()), i);
        break;
    case zPAR_TYPE_STRING:
        for (int i = 0; i < ele; ++i)
            SetValue(in.ReadText(), i);
        break;
    case zPAR_TYPE_FUNC:
    case zPAR_TYPE_PROTOTYPE:
    case zPAR_TYPE_INSTANCE:
        SetValue(static_cast<int>(in.ReadInt()), 0);
        break;
    default:
        break;
    }
}

// ============================================================================
//  zCScriptSymbolTable
// ============================================================================
zCScriptSymbolTable::zCScriptSymbolTable() = default;

void zCScriptSymbolTable::Reserve(int symbols)
{
    if (symbols > table.GetNumAlloc())
        table.Grow(symbols - table.GetNumAlloc());
    if (symbols > sorted.GetNumAlloc())
        sorted.Grow(symbols - sorted.GetNumAlloc());
}

// One counter serves all tables, so no two changes, even of different tables, get the same
// version. A user can compare versions without knowing which table it has.
void zCScriptSymbolTable::Changed()
{
    static uint64_t s_versions = 0;
    version = ++s_versions;
}

// Deletes the symbols, which the table owns; bound objects and engine storage are left alone. The
// current instance is reset before its symbol goes, or s_instance would dangle. The arrays keep
// their memory for the next fill.
void zCScriptSymbolTable::Clear()
{
    Changed();
    for (int i = 0; i < table.GetNumInArray(); ++i) {
        if (table[i] == zCScriptSymbol::GetCurrentInstance())
            zCScriptSymbol::SetInstance(nullptr);
        delete table[i];
    }
    table.numInArray = 0;
    sorted.numInArray = 0;
    first = last = nullptr;
}

// Exchanges the arrays by pointer, so symbols do not move and pointers to them stay valid, now
// belonging to the other table. Both versions change because an index may mean another symbol in
// each.
void zCScriptSymbolTable::Swap(zCScriptSymbolTable& other)
{
    std::swap(table.array, other.table.array);
    std::swap(table.numAlloc, other.table.numAlloc);
    std::swap(table.numInArray, other.table.numInArray);
    std::swap(sorted.array, other.sorted.array);
    std::swap(sorted.numAlloc, other.sorted.numAlloc);
    std::swap(sorted.numInArray, other.sorted.numInArray);
    std::swap(first, other.first);
    std::swap(last, other.last);
    Changed();
    other.Changed();
}

// Returns the first position in sorted whose name is not less than the given one, which is the
// count when all are less. With names A, C, D a search for B tries C, then A, and returns 1, where
// B would be inserted.
int zCScriptSymbolTable::LowerBound(const zTEXT& name) const
{
    // Names order as unsigned bytes (std::string's compare does exactly that),
    // so the unnamed string constants (0xFF...) come after every other name.
    int lo = 0, hi = sorted.GetNumInArray();
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (table[sorted[mid]]->name.compare(name) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

int zCScriptSymbolTable::GetIndex(const zTEXT& name) const
{
    int pos = LowerBound(name);
    if (pos < sorted.GetNumInArray() && table[sorted[pos]]->name == name)
        return sorted[pos];
    return -1;
}

// The search by name may find another symbol of the same name, so the result is compared by
// address before the slow pass over the table.
int zCScriptSymbolTable::GetIndex(const zCScriptSymbol* symbol) const
{
    if (!symbol)
        return -1;
    int index = GetIndex(symbol->name);
    if (index >= 0 && table[index] == symbol)
        return index;
    for (int i = 0; i < table.GetNumInArray(); ++i)         // a duplicate name (string constants)
        if (table[i] == symbol)
            return i;
    return -1;
}

zCScriptSymbol* zCScriptSymbolTable::GetSymbol(int index) const
{
    if (index < 0 || index >= table.GetNumInArray())
        return nullptr;
    return table[index];
}

zCScriptSymbol* zCScriptSymbolTable::GetSymbolByName(const zTEXT& name) const
{
    return GetSymbol(GetIndex(name));
}

// Links and stores the symbol only; the sorted index and the storage are the caller's task. From
// here on the table owns the symbol. A symbol's index is its position in table and does not change
// as more are appended.
void zCScriptSymbolTable::Append(zCScriptSymbol* symbol)
{
    Changed();
    symbol->next = nullptr;
    if (last)
        last->next = symbol;
    else
        first = symbol;
    last = symbol;
    table.Append(symbol);
}

// On false the table has not taken the symbol, and the caller still owns it.
bool zCScriptSymbolTable::Insert(zCScriptSymbol* symbol)
{
    if (!symbol || GetIndex(symbol->name) >= 0)
        return false;
    InsertUnchecked(symbol);
    return true;
}

// Allows duplicate names. A new symbol goes in front of its equals, so a later GetIndex by name
// finds the newest one.
void zCScriptSymbolTable::InsertUnchecked(zCScriptSymbol* symbol)
{
    if (!symbol)
        return;
    int pos = LowerBound(symbol->name);
    int index = table.GetNumInArray();
    Append(symbol);
    sorted.Append(index);
    // The append only makes room at the end. With sorted 0, 2, 1 and new index 3 at position 1,
    // the list becomes 0, 2, 1, 3, the move gives 0, 2, 2, 1, and the store below gives 0, 3, 2,
    // 1.
    std::move_backward(sorted.array + pos, sorted.array + sorted.numInArray - 1, sorted.array + sorted.numInArray);
    sorted[pos] = index;
    // Comes after the append, in insertion order, which is what gives class members their offsets.
    symbol->AllocSpace();
}

// Checks that sorted holds every table index exactly once and in name order; equal names may stand
// in either order. The range test comes before the index is used on the table, as the values may
// come straight from a file.
bool zCScriptSymbolTable::SortedIndexValid() const
{
    int n = table.GetNumInArray();
    if (sorted.GetNumInArray() != n)
        return false;
    std::vector<bool> seen(static_cast<size_t>(n), false);
    for (int i = 0; i < n; ++i) {
        int index = sorted[i];
        if (index < 0 || index >= n || seen[static_cast<size_t>(index)])
            return false;
        seen[static_cast<size_t>(index)] = true;
        if (i > 0 && table[sorted[i - 1]]->name.compare(table[index]->name) > 0)
            return false;
    }
    return true;
}

// Needs only a complete table. The stable sort keeps equal names in table order, so the lowest
// index is found first.
void zCScriptSymbolTable::RebuildSortedIndex()
{
    sorted.numInArray = 0;
    for (int i = 0; i < table.GetNumInArray(); ++i)
        sorted.Append(i);
    std::stable_sort(sorted.array, sorted.array + sorted.numInArray,
                     [this](int a, int b) { return table[a]->name.compare(table[b]->name) < 0; });
}

// Layout: the count, the sorted index, then each symbol followed by its parent's index, or -1 when
// it has none or the parent is not in this table.
void zCScriptSymbolTable::SaveDat(zCScriptByteWriter& out) const
{
    int n = table.GetNumInArray();
    out.WriteInt(n);
    for (int i = 0; i < n; ++i)
        out.WriteInt(sorted[i]);
    for (int i = 0; i < n; ++i) {
        const zCScriptSymbol* symbol = table[i];
        symbol->Save(out, zPAR_FORM_IMAGE);
        out.WriteInt(symbol->parent ? GetIndex(symbol->parent) : -1);
    }
}

bool zCScriptSymbolTable::LoadDat(zCScriptByteReader& in)
{
    Clear();
    // The limit of 52 is the 48 bytes of a symbol plus its 4-byte entry in the sorted index. With
    // 520 bytes left, a count of 10 passes and 11 is refused before anything is reserved.
    int n = in.ReadInt();
    // Every symbol takes at least 48 bytes (name flag, ten words, parent).
    if (in.Failed() || n < 0 || static_cast<size_t>(n) > in.GetRemaining() / 52)
        return false;
    Reserve(n);
    for (int i = 0; i < n; ++i)
        sorted.Append(in.ReadInt());

    // The sorted entries read above are still unchecked, so no search by name may be made until
    // the loop is done.
    for (int i = 0; i < n; ++i) {
        zCScriptSymbol* symbol = new zCScriptSymbol;
        bool ok = symbol->Load(in, zPAR_FORM_IMAGE);
        int parentIndex = in.ReadInt();
        // A parent always precedes its children.
        if (!ok || in.Failed() || parentIndex < -1 || parentIndex >= i) {
            // The failed symbol is not in the table yet, so Clear would not free it.
            delete symbol;
            Clear();
            return false;
        }
        symbol->parent = parentIndex >= 0 ? table[parentIndex] : nullptr;
        // Append rather than Insert: the sorted index has been read already, and AllocSpace must
        // not run on a class, whose size came from the file.
        Append(symbol);
    }
    if (!SortedIndexValid()) {
        zLOG::Warn("U:PAR: symbol index damaged, rebuilt");
        RebuildSortedIndex();
    }
    return true;
}

// ============================================================================
//  Byte streams
// ============================================================================
void zCScriptByteWriter::WriteByte(int value)
{
    data.push_back(static_cast<char>(value & 0xFF));
}

// Written byte by byte, lowest first, so the result does not depend on the host's byte order: 258
// becomes 2, 1, 0, 0.
void zCScriptByteWriter::WriteInt(int32_t value)
{
    uint32_t bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        data.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

void zCScriptByteWriter::WriteFloat(float value)
{
    int32_t bits;
    std::memcpy(&bits, &value, 4);
    WriteInt(bits);
}

void zCScriptByteWriter::WriteBytes(const void* bytes, int size)
{
    if (bytes && size > 0)
        data.append(static_cast<const char*>(bytes), static_cast<size_t>(size));
}

// Writes the text as it is, so it must not contain a line feed, at which ReadLine would stop.
// WriteText is the form for such text.
void zCScriptByteWriter::WriteLine(const zTEXT& text)
{
    data.append(text);
    data.push_back('\n');
}

namespace {
const char kTextEscape = '\x10';
}

// Escapes line feeds so that any text stays on one line: a, line feed, b is written as a, 0x10, n,
// b and the closing line feed. The escape byte itself is doubled, or a text holding 0x10 and n
// would come back as a line feed.
void zCScriptByteWriter::WriteText(const zTEXT& text)
{
    for (char c : text) {
        if (c == '\n') {
            data.push_back(kTextEscape);
            data.push_back('n');
        } else {
            if (c == kTextEscape)
                data.push_back(kTextEscape);
            data.push_back(c);
        }
    }
    data.push_back('\n');
}

zCScriptByteReader::zCScriptByteReader(const void* data, size_t dataSize)
    : bytes(static_cast<const unsigned char*>(data)), size(data ? dataSize : 0)
{
}

// A failure is sticky: after the first short read every later one returns 0 or empty. Callers can
// thus read a whole run of fields and test Failed once.
int zCScriptByteReader::ReadByte()
{
    if (failed || pos >= size) {
        failed = true;
        return 0;
    }
    return bytes[pos++];
}

int32_t zCScriptByteReader::ReadInt()
{
    // pos never exceeds size, so the unsigned subtraction cannot wrap, whereas a sum such as pos +
    // count in ReadBytes could.
    if (failed || size - pos < 4) {
        failed = true;
        return 0;
    }
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= static_cast<uint32_t>(bytes[pos + i]) << (8 * i);
    pos += 4;
    return static_cast<int32_t>(bits);
}

float zCScriptByteReader::ReadFloat()
{
    int32_t bits = ReadInt();
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

// All or nothing: on failure the target is untouched and the position stays.
bool zCScriptByteReader::ReadBytes(void* target, size_t count)
{
    if (failed || size - pos < count) {
        failed = true;
        return false;
    }
    if (count > 0)
        std::memcpy(target, bytes + pos, count);
    pos += count;
    return true;
}

zTEXT zCScriptByteReader::ReadLine()
{
    if (failed)
        return zTEXT();
    size_t end = pos;
    while (end < size && bytes[end] != '\n')
        ++end;
    if (end >= size) {                                  // a line must end with its line feed
        failed = true;
        return zTEXT();
    }
    zTEXT text(reinterpret_cast<const char*>(bytes + pos), end - pos);
    pos = end + 1;
    return text;
}

// Undoes WriteText. The line can be split first because an escaped line feed is stored without a
// real one.
zTEXT zCScriptByteReader::ReadText()
{
    zTEXT line = ReadLine();
    if (line.find(kTextEscape) == zTEXT::npos)
        return line;
    zTEXT text;
    text.reserve(line.size());
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == kTextEscape && i + 1 < line.size() && (line[i + 1] == 'n' || line[i + 1] == kTextEscape)) {
            // Skips to the second byte of the pair, so that it is not taken for the start of
            // another escape: 0x10, 0x10, n yields 0x10 and n, not a line feed.
            ++i;
            text.push_back(line[i] == 'n' ? '\n' : kTextEscape);
        } else {
            text.push_back(c);                          // a lone escape byte stays as it is
        }
    }
    return text;
}
