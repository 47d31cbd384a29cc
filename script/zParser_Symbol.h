// ============================================================================
//  zParser_Symbol.h - script symbols and the symbol table
//
//  Everything a script declares and everything the engine registers for
//  scripts is a zCScriptSymbol: constants, variables, functions and their
//  parameters, classes and their members, prototypes, instances, unnamed
//  string constants, engine functions and engine variables. A symbol owns (or,
//  for engine variables, points at) its element storage, so the interpreter
//  reads and writes script data through symbols. Members of script classes
//  live in the object bound to the current instance instead.
//
//  zCScriptSymbolTable keeps one parser's symbols in declaration order (the
//  symbol index) beside a name-sorted index for lookup.
//
//  Element storage by type (a 4-byte word is an int32, a float's bits, a code
//  address or a symbol index):
//      INT, FLOAT              element count words
//      STRING                  element count zSTRINGSLOTs
//      STRINGP                 element count zSTRINGPSLOTs
//      FUNC, PROTOTYPE,        one word (code address) for functions and
//      INSTANCE                defined instances; a variable of these types
//                              gets one word per element
//      CLASS, VOID             none
//
//  The offset word and the content are wide enough for host pointers (the
//  bound object of an INSTANCE); the serial forms never write them as such.
// ============================================================================
#pragma once

#include "zScriptBlock.h"
#include "zString.h"
#include "zTree.h"

#include <cstdint>

class zCScriptByteWriter;
class zCScriptByteReader;

// Symbol types.
enum {
    zPAR_TYPE_VOID      = 0,
    zPAR_TYPE_FLOAT     = 1,
    zPAR_TYPE_INT       = 2,
    zPAR_TYPE_STRING    = 3,
    zPAR_TYPE_STRINGP   = 4,
    zPAR_TYPE_CLASS     = 5,
    zPAR_TYPE_FUNC      = 6,
    zPAR_TYPE_PROTOTYPE = 7,
    zPAR_TYPE_INSTANCE  = 8,
};

// Symbol flags.
enum {
    zPAR_FLAG_CONST     = 1,    // constant; FUNC: defined function; INSTANCE: declared with a body
    zPAR_FLAG_RETURN    = 2,    // FUNC with a result; the offset word holds its type
    zPAR_FLAG_CLASSVAR  = 4,    // class member: storage in the current instance's object
    zPAR_FLAG_EXTERNAL  = 8,    // registered by the engine
    zPAR_FLAG_MERGED    = 16,   // INSTANCE redefined by MergeFile
};

// Serial forms.
enum {
    zPAR_FORM_IMAGE     = 0,    // compiled image: content of every non-member
    zPAR_FORM_CACHE     = 1,    // parse-tree cache: content of constants only
};

// An engine function as scripts call it: parameters and result go through the
// calling parser's data stack (zCScriptParser::GetCurrent); the int is ignored.
typedef int (*zTScriptExternal)();

class zCScriptSymbol {
public:
                    zCScriptSymbol() = default;
    explicit        zCScriptSymbol(const zTEXT& symbolName) : name(symbolName) {}
                    zCScriptSymbol(const zCScriptSymbol&) = delete;
    zCScriptSymbol& operator=(const zCScriptSymbol&) = delete;
                    ~zCScriptSymbol();                          // frees owned storage only

    // Storage
    void            AllocSpace();                               // once; members take their offset from the class
    int             GetStorageCount() const;                    // elements that may be addressed (members: ele)
    int             GetOwnStorageCount() const { return storageCount; } // elements behind content
    void*           GetElementAddress(int n);                   // own storage, or current object + offset; a
                                                                // scratch cell when there is nothing to address
    int             GetElementSize() const { return type == zPAR_TYPE_STRING ? 16 : 4; }
    bool            IsMemberInRange(int n) const                // member element n lies inside its class block
    {
        if (n < 0 || n >= ele || !parent || parent->type != zPAR_TYPE_CLASS)
            return false;
        int64_t size = MemberSize(type);
        int64_t start = static_cast<int64_t>(offset) - parent->classBase;
        return size > 0 && start >= 0 && start + (n + 1) * size <= static_cast<int64_t>(parent->offset);
    }
    bool            FitsClassLayout(const zCScriptSymbol* cls, int n) const; // member element n of another class
                                                                // meets an element of the same kind in cls's block
    static int      MemberSize(int type)                        // bytes per member element; 0: takes no space
    {
        if (type == zPAR_TYPE_STRING)
            return 16;
        bool word = type == zPAR_TYPE_FLOAT || type == zPAR_TYPE_INT || type == zPAR_TYPE_STRINGP ||
                    type == zPAR_TYPE_FUNC;
        return word ? 4 : 0;                    // instance- and prototype-typed members take no space
    }

    // Own storage (not members); element numbers out of range read 0 / "" and write nothing.
    void            GetValue(int& value, int n = 0) const;      // INT, FLOAT, FUNC, PROTOTYPE, INSTANCE word
    void            GetValue(float& value, int n = 0) const;    // FLOAT
    void            GetValue(zTEXT& value, int n = 0) const;    // STRING
    void            SetValue(int value, int n = 0);
    void            SetValue(float value, int n = 0);
    void            SetValue(const zTEXT& value, int n = 0);

    intptr_t        GetOffset() const { return offset; }        // class size, member offset, return type
    void            SetOffset(intptr_t value) { offset = value; }
    // The bound object of an INSTANCE (or PROTOTYPE). Any other symbol, an
    // instance-typed class member included, carries none: its offset word is
    // a size or an offset and is never taken for an address.
    bool            CanBindObject() const;
    void*           GetInstanceObject() const { return CanBindObject() ? reinterpret_cast<void*>(offset) : nullptr; }
    void            SetInstanceObject(void* object);            // nothing for symbols that carry none;
                                                                // the object is laid out for the own class
    void            SetInstanceObject(void* object, zCScriptSymbol* objectClass); // laid out for that class
    zCScriptSymbol* GetObjectClass() const;                     // the class the bound object is laid out for

    zTScriptExternal GetExternal() const { return external; }   // engine functions only
    void            SetExternal(zTScriptExternal routine) { external = routine; }

    void            SetFlag(int bits) { flags |= bits; }
    bool            HasFlag(int bits) const { return (flags & bits) != 0; }
    zCScriptSymbol* GetParent() const { return parent; }
    void            SetParent(zCScriptSymbol* symbol) { parent = symbol; }
    zCScriptSymbol* GetNext() const { return next; }

    void            SetPosition(int firstLine, int lines, int firstChar, int chars);
    void            GetPosition(int& firstLine, int& lines, int& firstChar, int& chars) const;

    // Serial forms (zPAR_FORM_IMAGE, zPAR_FORM_CACHE). Load returns false on
    // malformed input; the symbol is then unusable and is to be deleted.
    void            Save(zCScriptByteWriter& out, int form) const;
    bool            Load(zCScriptByteReader& in, int form);

    // The current instance, shared by all parsers: members are addressed in
    // its bound object.
    static void     SetInstance(zCScriptSymbol* symbol);        // null, or an INSTANCE/PROTOTYPE
    static zCScriptSymbol* GetCurrentInstance() { return s_instance; }
    static void*    GetCurrentObject() { return s_object; }
    static zCScriptSymbol* GetCurrentClass() { return s_class; }    // the current object's class, or null
    bool            IsMemberOfCurrentInstance() const;          // a member of the current object's class
    static void     ResetScratch();                             // tests: the scratch cells back to their rest state

    // Fields, in the system's order; read directly by the parser.
    zTEXT           name;                                       // upper case
    zCScriptSymbol* next = nullptr;                             // inserted after this one
    void*           content = nullptr;                          // element storage (owned unless external)
    intptr_t        offset = 0;                                 // see GetOffset / GetInstanceObject
    int             ele = 0;                                    // elements; FUNC: parameters; CLASS: members
    int             type = zPAR_TYPE_VOID;
    int             flags = 0;
    int             space = 0;                                  // storage allocated (or not to be allocated)
    int             fileIndex = 0;
    int             line = 0, lineCount = 0;
    int             charPos = 0, charCount = 0;
    zCScriptSymbol* parent = nullptr;

    // Not part of any serial form.
    zTScriptExternal external = nullptr;                        // engine function's routine
    intptr_t        classBase = 0;                              // CLASS: where its block sits in engine objects
    zCScriptSymbol* objectClass = nullptr;                      // INSTANCE: the bound object's class when it is
                                                                // not the own one (an argument of another class)

    void            SetEngineStorage(void* storage, int count); // engine variable: the engine's own elements

private:
    void            FreeSpace();
    void*           ScratchCell() const;
    void            ReadContent(zCScriptByteReader& in);
    void            WriteContent(zCScriptByteWriter& out) const;

    int             storageCount = 0;                           // elements behind content
    bool            ownsContent = false;

    static zCScriptSymbol* s_instance;
    static void*    s_object;
    static zCScriptSymbol* s_class;
};

class zCScriptSymbolTable {
public:
                    zCScriptSymbolTable();
                    zCScriptSymbolTable(const zCScriptSymbolTable&) = delete;
    zCScriptSymbolTable& operator=(const zCScriptSymbolTable&) = delete;
                    ~zCScriptSymbolTable() { Clear(); }

    void            Reserve(int symbols);                       // capacity of both arrays
    bool            Insert(zCScriptSymbol* symbol);             // false (caller keeps it) on a duplicate name
    void            InsertUnchecked(zCScriptSymbol* symbol);    // names that cannot collide
    int             GetIndex(const zTEXT& name) const;          // exact name; -1 when absent
    int             GetIndex(const zCScriptSymbol* symbol) const; // the symbol's own index, -1 when not here
    zCScriptSymbol* GetSymbol(int index) const;                 // null out of range
    zCScriptSymbol* GetSymbolByName(const zTEXT& name) const;
    int             GetCount() const { return table.GetNumInArray(); }
    zCScriptSymbol* GetFirst() const { return first; }
    zCScriptSymbol* GetLast() const { return last; }
    void            Clear();                                    // deletes every symbol
    void            Swap(zCScriptSymbolTable& other);           // exchanges the whole contents

    // Serial form of the compiled image: count, sorted index, then every
    // symbol with its parent's index. Load replaces the table; false on
    // malformed input (the table is then empty).
    void            SaveDat(zCScriptByteWriter& out) const;
    bool            LoadDat(zCScriptByteReader& in);

    const zCArray<int>& GetSortedIndex() const { return sorted; }

    // Changes whenever symbols come or go: what was prepared against the
    // older table is stale.
    uint64_t        GetVersion() const { return version; }

private:
    void            Changed();

    void            Append(zCScriptSymbol* symbol);
    int             LowerBound(const zTEXT& name) const;        // first sorted position not below name
    bool            SortedIndexValid() const;
    void            RebuildSortedIndex();

    zCArray<zCScriptSymbol*> table;                             // owned, by symbol index
    zCArray<int>    sorted;                                     // symbol indices in name order
    zCScriptSymbol* first = nullptr;
    zCScriptSymbol* last = nullptr;
    uint64_t        version = 0;
};

// ----------------------------------------------------------------------------
//  Byte streams of the serial forms (little-endian). The writer appends to a
//  byte text that the caller writes to a file; the reader walks bytes that the
//  caller has read and fails softly: past its end every read gives 0 / "" and
//  Failed() turns true.
//
//  Texts are stored one per line. Script strings may span lines, so a text
//  is written with its line feeds and its escape bytes escaped: 0x10 0x10
//  for a 0x10, 0x10 'n' for a line feed. Any other text, which is nearly
//  every text, is written exactly as it stands.
// ----------------------------------------------------------------------------
class zCScriptByteWriter {
public:
    void            WriteByte(int value);
    void            WriteInt(int32_t value);
    void            WriteFloat(float value);
    void            WriteBytes(const void* data, int size);
    void            WriteLine(const zTEXT& text);               // text and a line feed
    void            WriteText(const zTEXT& text);               // WriteLine of a text that may hold line feeds

    const zTEXT&    GetData() const { return data; }

private:
    zTEXT           data;
};

class zCScriptByteReader {
public:
                    zCScriptByteReader(const void* data, size_t size);
    explicit        zCScriptByteReader(const zTEXT& data) : zCScriptByteReader(data.data(), data.size()) {}

    int             ReadByte();
    int32_t         ReadInt();
    float           ReadFloat();
    bool            ReadBytes(void* target, size_t size);
    zTEXT           ReadLine();                                 // up to a line feed (dropped)
    zTEXT           ReadText();                                 // a line written by WriteText

    size_t          GetRemaining() const { return Failed() ? 0 : size - pos; }
    size_t          GetPos() const { return pos; }
    bool            Failed() const { return failed; }
    void            Fail() { failed = true; }

private:
    const unsigned char* bytes;
    size_t          size;
    size_t          pos = 0;
    bool            failed = false;
};
