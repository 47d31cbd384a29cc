// ============================================================================
//  zParser_Stack.h - byte code and the data stack of the script machine
//
//  zCScriptCodeStack  all byte code of one script set in one growable buffer;
//                     an address is a byte offset into it. An instruction is
//                     one opcode byte, for some opcodes followed by a 32-bit
//                     little-endian operand (unaligned); zPAR_OP_PUSHARRAYVAR
//                     has a symbol index and then one element byte.
//  zCScriptDataStack  1024 slots. A value travels as two slots, the value and
//                     its tag on top (zPAR_TAG_*); an instance travels as one
//                     untagged slot holding its symbol index.
//
//  Slots are wide enough for host pointers (variable addresses, engine
//  strings) and remember what they were pushed as, so a pop never takes a
//  number for an address: the interpreter stays memory-safe on any byte code.
// ============================================================================
#pragma once

#include "zString.h"

#include <cstdint>

class zCScriptByteWriter;
class zCScriptByteReader;

// Opcodes. 0..33 are the operators (also the compiler's operator tokens).
enum {
    zPAR_OP_ADD             = 0,    // a + b  (a is popped first)
    zPAR_OP_SUB             = 1,
    zPAR_OP_MUL             = 2,
    zPAR_OP_DIV             = 3,    // truncating
    zPAR_OP_MOD             = 4,
    zPAR_OP_BITOR           = 5,
    zPAR_OP_BITAND          = 6,
    zPAR_OP_LESS            = 7,
    zPAR_OP_GREATER         = 8,
    zPAR_OP_ASSIGN          = 9,    // int at the popped address = popped value
    zPAR_OP_LOGOR           = 11,   // both operands are always evaluated
    zPAR_OP_LOGAND          = 12,
    zPAR_OP_SHIFTL          = 13,   // shift count modulo 32
    zPAR_OP_SHIFTR          = 14,   // arithmetic
    zPAR_OP_LESSEQ          = 15,
    zPAR_OP_EQUAL           = 16,
    zPAR_OP_NOTEQUAL        = 17,
    zPAR_OP_GREATEREQ       = 18,
    zPAR_OP_ASSIGNADD       = 19,   // nothing pushed
    zPAR_OP_ASSIGNSUB       = 20,
    zPAR_OP_ASSIGNMUL       = 21,
    zPAR_OP_ASSIGNDIV       = 22,
    zPAR_OP_UNPLUS          = 30,
    zPAR_OP_UNMINUS         = 31,
    zPAR_OP_UNNOT           = 32,
    zPAR_OP_UNCOMPLEMENT    = 33,

    zPAR_OP_RET             = 60,
    zPAR_OP_CALL            = 61,   // operand: code address
    zPAR_OP_CALLEXTERN      = 62,   // operand: symbol index of an engine function
    zPAR_OP_PUSHINT         = 64,   // operand: value
    zPAR_OP_PUSHVAR         = 65,   // operand: symbol index; pushes the address of element 0
    zPAR_OP_PUSHINST        = 67,   // operand: symbol index, pushed untagged
    zPAR_OP_ASSIGNSTRING    = 70,
    zPAR_OP_ASSIGNSTRINGP   = 71,
    zPAR_OP_ASSIGNFUNC      = 72,
    zPAR_OP_ASSIGNFLOAT     = 73,
    zPAR_OP_ASSIGNINST      = 74,
    zPAR_OP_JUMP            = 75,   // operand: code address
    zPAR_OP_JUMPF           = 76,   // operand: code address; jumps when the popped value is 0
    zPAR_OP_SETINSTANCE     = 80,   // operand: symbol index
    zPAR_OP_PUSHARRAYVAR    = 245,  // operands: symbol index, element byte
};

// Tags of tagged values.
enum {
    zPAR_TAG_VALUE          = 64,   // a 32-bit value (an int, or a float's bits)
    zPAR_TAG_ADDRESS        = 65,   // the address of a variable's element
    zPAR_TAG_POINTER        = 66,   // an engine string returned by an engine function
};

// What a slot was pushed as.
enum {
    zPAR_SLOT_VALUE         = 0,    // a 32-bit value
    zPAR_SLOT_ADDRESS       = 1,    // an element address; `type` is the symbol type it belongs to
    zPAR_SLOT_POINTER       = 2,    // a zTEXT*
    zPAR_SLOT_INDEX         = 3,    // an untagged instance symbol index
    zPAR_SLOT_TAG           = 4,    // a tag (zPAR_TAG_*), above its value
};

struct zTScriptSlot {
    intptr_t        word = 0;
    int             kind = zPAR_SLOT_VALUE;
    int             type = 0;
};

class zCScriptCodeStack {
public:
    explicit        zCScriptCodeStack(int capacity = 64000);
                    zCScriptCodeStack(const zCScriptCodeStack&) = delete;
    zCScriptCodeStack& operator=(const zCScriptCodeStack&) = delete;
                    ~zCScriptCodeStack();

    int             GetPos() const { return readPos; }
    void            SetPos(int pos) { readPos = pos; }          // not checked: readers check
    int             GetSize() const { return writePos; }
    int             GetCapacity() const { return capacity; }
    const unsigned char* GetData() const { return buffer; }

    void            WriteByte(int value);                       // grows x2 when full
    void            WriteInt(int32_t value);
    int             ReadByte();                                 // -1 at or past the end of the code
    int32_t         ReadInt();                                  // 0 when fewer than 4 bytes are left
    bool            CanRead(int bytes) const;                   // the read position has `bytes` of code ahead
    void            PatchInt(int pos, int32_t value);           // nothing outside the written code
    void            Clear();                                    // no code; read position 0
    void            Swap(zCScriptCodeStack& other);             // exchanges buffers and positions

    void            SaveDat(zCScriptByteWriter& out) const;     // size word and the bytes
    bool            LoadDat(zCScriptByteReader& in);            // replaces the code; false on short input

    // Changes whenever the code does (written, patched, cleared, swapped,
    // loaded): what was prepared from older code is stale.
    uint64_t        GetVersion() const { return version; }

private:
    void            Reserve(int bytes);
    void            Changed();

    uint64_t        version = 0;

    unsigned char*  buffer = nullptr;
    int             readPos = 0;
    int             writePos = 0;
    int             capacity = 0;
};

class zCScriptDataStack {
public:
    enum { zMAX_SLOTS = 1024 };

    // Inline: every instruction pushes or pops a few slots.
    bool            Push(const zTScriptSlot& slot)              // false when full
    {
        if (depth >= zMAX_SLOTS)
            return false;
        slots[depth++] = slot;
        return true;
    }
    bool            Pop(zTScriptSlot& slot)                     // false when empty
    {
        if (depth <= 0) {
            slot = zTScriptSlot();
            return false;
        }
        slot = slots[--depth];
        return true;
    }
    bool            PopValue(int32_t& value)                    // a plain value pair on top: taken
    {
        if (depth < 2 || slots[depth - 1].kind != zPAR_SLOT_TAG || slots[depth - 1].word != zPAR_TAG_VALUE ||
            slots[depth - 2].kind != zPAR_SLOT_VALUE)
            return false;
        value = static_cast<int32_t>(slots[depth - 2].word);
        depth -= 2;
        return true;
    }
    bool            PushValue(int32_t value)                    // a value pair; false when it does not fit
    {
        if (depth > zMAX_SLOTS - 2)
            return false;
        slots[depth] = { value, zPAR_SLOT_VALUE, 0 };
        slots[depth + 1] = { zPAR_TAG_VALUE, zPAR_SLOT_TAG, 0 };
        depth += 2;
        return true;
    }
    int             GetDepth() const { return depth; }
    void            SetDepth(int newDepth);                     // only ever lowers it
    void            Clear() { depth = 0; }
    const zTScriptSlot& Peek(int fromTop) const;                // 0 = top; tests and the debugger

    // The prepared interpreter keeps the depth in a register while it runs
    // and writes it back before anything else may look at the stack.
    zTScriptSlot*   GetSlots() { return slots; }
    void            SetDepthRaw(int newDepth) { depth = newDepth; } // 0..zMAX_SLOTS

private:
    zTScriptSlot    slots[zMAX_SLOTS];
    int             depth = 0;
};
