// ============================================================================
//  zParser_Prepared.cpp - the prepared form of the byte code
//
//  The byte code stays as compiled and stored; what runs is a table with one
//  entry per code position, decoded the first time the position runs: the
//  operand read, a jump target or symbol index checked once, and the common
//  sequences fused into one step (a push and an operator, two pushes and an
//  operator, an operator and the conditional jump after it, a push and an
//  assignment). A fused step does exactly what its instructions do one after
//  the other, and it only runs when nothing in it can fail: whenever a guard
//  does not hold (a full or empty stack, a divisor of 0, a member, a value
//  that is no plain number) the instruction at the position runs through the
//  plain machine instead, which reports what it reports. Single stepping and
//  an instruction limit run every instruction through the plain machine, so
//  the debugger sees each one at its own position.
//
//  The table refers to symbols, never to their storage: every field (and the
//  current object, for members) is read when the step runs. It is made again when the code or the symbol table
//  changes (their version numbers), also by an engine function meanwhile.
// ============================================================================
#include "zParser.h"

#include <cstdlib>
#include <cstring>

namespace {

enum {
    kUndecoded = 0,
    kPlain,             // the instruction runs through the plain machine
    kPushInt,           // PUSHINT value
    kPushVar,           // PUSHVAR a
    // Operators: a is popped first. V: a variable, K: the constant, S: the stack.
    kBinKV,             // PUSHVAR b; PUSHINT value; op
    kBinVK,             // PUSHINT value; PUSHVAR a; op
    kBinVV,             // PUSHVAR b; PUSHVAR a; op
    kBinSK,             // PUSHINT value; op
    kBinSV,             // PUSHVAR a; op
    kBinSS,             // op
    kBinKVJump,         // the same, then JUMPF target on the result
    kBinVKJump,
    kBinVVJump,
    kBinSKJump,
    kBinSVJump,
    kBinSSJump,
    kAssignK,           // PUSHINT value; PUSHVAR a; op (an int or float assignment)
    kAssignS,           // PUSHVAR a; op, the value from the stack
    kAssignString,      // PUSHVAR a; ASSIGNSTRING, the text from the stack
    kJump,
    kJumpF,
    kCall,
    kRet,
    kCallExtern,        // CALLEXTERN of a symbol
    kPushInst,          // PUSHINST value
    kAssignInst,        // PUSHINST a; ASSIGNINST, the source index from the stack
    kSetInstance,       // SETINSTANCE a
    kBinG,              // PUSHINT value2; <a kBinKV, kBinVK or kBinVV group>; op2 - op2 (group result, value2)
    kBinGJump,
};

const int kMaxFrames = 1 << 16;                 // as the plain machine: nested script calls of one run
const int kSlots = zCScriptDataStack::zMAX_SLOTS;

// Types whose element is one 32-bit word.
const unsigned kWordTypes = (1u << zPAR_TYPE_INT) | (1u << zPAR_TYPE_FLOAT) | (1u << zPAR_TYPE_FUNC) |
                            (1u << zPAR_TYPE_PROTOTYPE) | (1u << zPAR_TYPE_INSTANCE);

inline bool IsWord(int type)
{
    return static_cast<unsigned>(type) < 32 && ((1u << type) & kWordTypes) != 0;
}

// The address a push of element n of the symbol gives, when the push just
// gives it (no report, no scratch cell): its own storage, or for a member of
// the current object's class the place in that object. Null otherwise.
inline void* ElementAt(const zCScriptSymbol* symbol, int n)
{
    if (!symbol->HasFlag(zPAR_FLAG_CLASSVAR)) {
        if (n >= symbol->GetOwnStorageCount() || !symbol->content)
            return nullptr;
        return static_cast<unsigned char*>(symbol->content) + static_cast<size_t>(n) * symbol->GetElementSize();
    }
    void* object = zCScriptSymbol::GetCurrentObject();
    if (!object || symbol->parent != zCScriptSymbol::GetCurrentClass() || !symbol->IsMemberInRange(n))
        return nullptr;
    return static_cast<unsigned char*>(object) + symbol->offset + static_cast<intptr_t>(n) * symbol->GetElementSize();
}

// Element n as a push of its address and a pop of the value read it; null
// when that pair would do anything else.
inline void* WordOf(const zCScriptSymbol* symbol, int n)
{
    return IsWord(symbol->type) ? ElementAt(symbol, n) : nullptr;
}

inline bool VarWord(const zCScriptSymbol* symbol, int n, int32_t& value)
{
    const void* word = WordOf(symbol, n);
    if (!word)
        return false;
    std::memcpy(&value, word, 4);
    return true;
}

// The value pair on top of the stack as PopDataValue reads it, when that is
// a plain value or the address of a word; false for anything else.
inline bool TopValue(const zTScriptSlot* slots, int depth, int32_t& value)
{
    if (depth < 2 || slots[depth - 1].kind != zPAR_SLOT_TAG)
        return false;
    const zTScriptSlot& tag = slots[depth - 1];
    const zTScriptSlot& below = slots[depth - 2];
    if (tag.word == zPAR_TAG_VALUE && below.kind == zPAR_SLOT_VALUE) {
        value = static_cast<int32_t>(below.word);
        return true;
    }
    if (tag.word == zPAR_TAG_ADDRESS && below.kind == zPAR_SLOT_ADDRESS && IsWord(below.type)) {
        std::memcpy(&value, reinterpret_cast<const void*>(below.word), 4);
        return true;
    }
    return false;
}

inline void PutValue(zTScriptSlot* slots, int& depth, int32_t value)
{
    slots[depth].word = value;
    slots[depth].kind = zPAR_SLOT_VALUE;
    slots[depth].type = 0;
    slots[depth + 1].word = zPAR_TAG_VALUE;
    slots[depth + 1].kind = zPAR_SLOT_TAG;
    slots[depth + 1].type = 0;
    depth += 2;
}

bool IsBinary(int op)
{
    return (op >= zPAR_OP_ADD && op <= zPAR_OP_GREATER) || (op >= zPAR_OP_LOGOR && op <= zPAR_OP_GREATEREQ);
}

bool IsWordAssign(int op)
{
    return op == zPAR_OP_ASSIGN || op == zPAR_OP_ASSIGNFUNC || op == zPAR_OP_ASSIGNFLOAT ||
           (op >= zPAR_OP_ASSIGNADD && op <= zPAR_OP_ASSIGNDIV);
}

// a op b as the plain machine computes it; false for a division by 0, which
// the plain machine reports.
inline bool Apply(int op, int32_t a, int32_t b, int32_t& result)
{
    uint32_t ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);
    switch (op) {
    case zPAR_OP_ADD:       result = static_cast<int32_t>(ua + ub); return true;
    case zPAR_OP_SUB:       result = static_cast<int32_t>(ua - ub); return true;
    case zPAR_OP_MUL:       result = static_cast<int32_t>(ua * ub); return true;
    case zPAR_OP_DIV:
        if (b == 0)
            return false;
        result = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(a) / b)));
        return true;
    case zPAR_OP_MOD:
        if (b == 0)
            return false;
        result = static_cast<int32_t>(static_cast<int64_t>(a) % b);
        return true;
    case zPAR_OP_BITOR:     result = a | b; return true;
    case zPAR_OP_BITAND:    result = a & b; return true;
    case zPAR_OP_LESS:      result = a < b; return true;
    case zPAR_OP_GREATER:   result = a > b; return true;
    case zPAR_OP_LOGOR:     result = a != 0 || b != 0; return true;
    case zPAR_OP_LOGAND:    result = a != 0 && b != 0; return true;
    case zPAR_OP_SHIFTL:    result = static_cast<int32_t>(ua << (ub & 31)); return true;
    case zPAR_OP_SHIFTR:    result = a >> (ub & 31); return true;
    case zPAR_OP_LESSEQ:    result = a <= b; return true;
    case zPAR_OP_EQUAL:     result = a == b; return true;
    case zPAR_OP_NOTEQUAL:  result = a != b; return true;
    case zPAR_OP_GREATEREQ: result = a >= b; return true;
    default:                return false;
    }
}

// The value an assignment stores: the old word combined with the value.
inline bool Assigned(int op, int32_t old, int32_t value, int32_t& result)
{
    switch (op) {
    case zPAR_OP_ASSIGNADD: return Apply(zPAR_OP_ADD, old, value, result);
    case zPAR_OP_ASSIGNSUB: return Apply(zPAR_OP_SUB, old, value, result);
    case zPAR_OP_ASSIGNMUL: return Apply(zPAR_OP_MUL, old, value, result);
    case zPAR_OP_ASSIGNDIV: return Apply(zPAR_OP_DIV, old, value, result);
    default:                result = value; return true;
    }
}

} // namespace

// ============================================================================
//  The table
// ============================================================================
void zCScriptParser::zTFreeTable::operator()(zTPreparedOp* table) const
{
    std::free(table);
}

bool zCScriptParser::PreparedValid() const
{
    return preparedCode == code.GetVersion() && preparedSymbols == symtab.GetVersion() &&
           prepared && preparedSize == static_cast<size_t>(code.GetSize()) + 1;
}

void zCScriptParser::PrepareTable()
{
    // Zeroed pages from the system: a position costs memory only once it
    // runs (an all-zero entry is an undecoded one).
    preparedSize = static_cast<size_t>(code.GetSize()) + 1;
    prepared.reset(static_cast<zTPreparedOp*>(std::calloc(preparedSize, sizeof(zTPreparedOp))));
    preparedCode = code.GetVersion();
    preparedSymbols = symtab.GetVersion();
}

void zCScriptParser::Prepare(int pos)
{
    const unsigned char* bytes = code.GetData();
    int size = code.GetSize();
    zTPreparedOp& entry = prepared[static_cast<size_t>(pos)];
    entry = zTPreparedOp();
    entry.kind = kPlain;

    // One instruction at p: its opcode, operand and length; false where the
    // plain machine would find the code ending or an unknown symbol.
    struct zTInstr {
        int             op = -1;
        int32_t         arg = 0;
        int             element = 0;
        int             next = 0;
        zCScriptSymbol* symbol = nullptr;
    };
    auto decode = [&](int p, zTInstr& in) {
        if (p < 0 || p >= size)
            return false;
        in.op = bytes[p];
        in.next = p + 1;
        switch (in.op) {
        case zPAR_OP_PUSHINT: case zPAR_OP_PUSHVAR: case zPAR_OP_JUMP: case zPAR_OP_JUMPF: case zPAR_OP_CALL:
        case zPAR_OP_CALLEXTERN: case zPAR_OP_PUSHINST: case zPAR_OP_SETINSTANCE:
            if (p + 1 > size - 4)
                return false;
            std::memcpy(&in.arg, bytes + p + 1, 4);
            in.next = p + 5;
            if (in.op == zPAR_OP_PUSHVAR || in.op == zPAR_OP_CALLEXTERN || in.op == zPAR_OP_SETINSTANCE) {
                in.symbol = symtab.GetSymbol(in.arg);
                return in.symbol != nullptr;
            }
            if (in.op != zPAR_OP_PUSHINT)
                return in.arg >= 0 && in.arg < size;        // a jump or call target inside the code
            return true;
        case zPAR_OP_PUSHARRAYVAR:                          // a push of one element, as PUSHVAR
            if (p + 1 > size - 4 || p + 5 >= size)
                return false;
            std::memcpy(&in.arg, bytes + p + 1, 4);
            in.op = zPAR_OP_PUSHVAR;
            in.element = bytes[p + 5];
            in.next = p + 6;
            in.symbol = symtab.GetSymbol(in.arg);
            return in.symbol != nullptr;
        default:
            return true;
        }
    };

    zTInstr first;
    if (!decode(pos, first))
        return;
    switch (first.op) {
    case zPAR_OP_JUMP:  entry.kind = kJump;  entry.target = first.arg; entry.next = first.next; return;
    case zPAR_OP_JUMPF: entry.kind = kJumpF; entry.target = first.arg; entry.next = first.next; return;
    case zPAR_OP_CALL:  entry.kind = kCall;  entry.target = first.arg; entry.next = first.next; return;
    case zPAR_OP_RET:   entry.kind = kRet;   entry.next = first.next; return;
    case zPAR_OP_CALLEXTERN: entry.kind = kCallExtern; entry.a = first.symbol; entry.next = first.next; return;
    case zPAR_OP_SETINSTANCE: entry.kind = kSetInstance; entry.a = first.symbol; entry.next = first.next; return;
    case zPAR_OP_PUSHINST: {
        zTInstr assign;
        entry.value = first.arg;
        entry.a = symtab.GetSymbol(first.arg);
        if (entry.a && decode(first.next, assign) && assign.op == zPAR_OP_ASSIGNINST) {
            entry.kind = kAssignInst;
            entry.next = assign.next;
        } else {
            entry.kind = kPushInst;
            entry.next = first.next;
        }
        return;
    }
    default: break;
    }

    // An operator result that a JUMPF takes at once.
    auto withJump = [&](int kind, int after) {
        zTInstr jump;
        if (decode(after, jump) && jump.op == zPAR_OP_JUMPF) {
            entry.kind = static_cast<uint8_t>(kind == kBinG ? kBinGJump : kind + (kBinKVJump - kBinKV));
            entry.jumps = 1;
            entry.target = jump.arg;
            entry.next = jump.next;
        } else {
            entry.kind = static_cast<uint8_t>(kind);
            entry.next = after;
        }
    };

    if (IsBinary(first.op)) {
        entry.op = static_cast<uint8_t>(first.op);
        withJump(kBinSS, first.next);
        return;
    }
    bool firstInt = first.op == zPAR_OP_PUSHINT;
    if (!firstInt && first.op != zPAR_OP_PUSHVAR)
        return;

    zTInstr second;
    bool haveSecond = decode(first.next, second);
    if (haveSecond && IsBinary(second.op)) {
        entry.op = static_cast<uint8_t>(second.op);
        entry.value = first.arg;
        entry.a = first.symbol;
        entry.elementA = static_cast<uint8_t>(first.element);
        withJump(firstInt ? kBinSK : kBinSV, second.next);
        return;
    }
    if (haveSecond && !firstInt && second.op == zPAR_OP_ASSIGNSTRING) {
        entry.kind = kAssignString;
        entry.a = first.symbol;
        entry.elementA = static_cast<uint8_t>(first.element);
        entry.next = second.next;
        return;
    }
    if (haveSecond && !firstInt && IsWordAssign(second.op)) {
        entry.kind = kAssignS;
        entry.op = static_cast<uint8_t>(second.op);
        entry.a = first.symbol;
        entry.elementA = static_cast<uint8_t>(first.element);
        entry.next = second.next;
        return;
    }
    zTInstr third;
    if (haveSecond && (second.op == zPAR_OP_PUSHINT || second.op == zPAR_OP_PUSHVAR) && decode(second.next, third)) {
        bool secondInt = second.op == zPAR_OP_PUSHINT;
        if (IsBinary(third.op) && !(firstInt && secondInt)) {
            entry.op = static_cast<uint8_t>(third.op);
            entry.value = firstInt ? first.arg : second.arg;
            entry.a = second.symbol;
            entry.b = first.symbol;
            entry.elementA = static_cast<uint8_t>(second.element);
            entry.elementB = static_cast<uint8_t>(first.element);
            withJump(firstInt ? kBinVK : secondInt ? kBinKV : kBinVV, third.next);
            return;
        }
        if (IsWordAssign(third.op) && firstInt && !secondInt) {
            entry.kind = kAssignK;
            entry.op = static_cast<uint8_t>(third.op);
            entry.value = first.arg;
            entry.a = second.symbol;
            entry.elementA = static_cast<uint8_t>(second.element);
            entry.next = third.next;
            return;
        }
    }
    // A constant kept below a two-push group until a second operator takes
    // it: (x + y) % 1000, n % 2 == 0.
    zTInstr op1, op2;
    if (firstInt && haveSecond && (second.op == zPAR_OP_PUSHINT || second.op == zPAR_OP_PUSHVAR) &&
        decode(second.next, third) && (third.op == zPAR_OP_PUSHINT || third.op == zPAR_OP_PUSHVAR) &&
        !(second.op == zPAR_OP_PUSHINT && third.op == zPAR_OP_PUSHINT) && decode(third.next, op1) &&
        IsBinary(op1.op) && decode(op1.next, op2) && IsBinary(op2.op)) {
        bool secondInt = second.op == zPAR_OP_PUSHINT;
        entry.inner = static_cast<uint8_t>(secondInt ? kBinVK : third.op == zPAR_OP_PUSHINT ? kBinKV : kBinVV);
        entry.op = static_cast<uint8_t>(op1.op);
        entry.op2 = static_cast<uint8_t>(op2.op);
        entry.value = secondInt ? second.arg : third.arg;
        entry.value2 = first.arg;
        entry.a = third.symbol;
        entry.b = second.symbol;
        entry.elementA = static_cast<uint8_t>(third.element);
        entry.elementB = static_cast<uint8_t>(second.element);
        withJump(kBinG, op2.next);
        return;
    }
    entry.kind = firstInt ? kPushInt : kPushVar;
    entry.value = first.arg;
    entry.a = first.symbol;
    entry.elementA = static_cast<uint8_t>(first.element);
    entry.next = first.next;
}

// ============================================================================
//  The run
// ============================================================================
// GCC would merge the handlers' identical dispatch jumps into one, which
// undoes what the separate jumps are for.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-crossjumping", "no-gcse")))
#endif
void zCScriptParser::RunPrepared(zTRun& run)
{
    if (!PreparedValid())
        PrepareTable();
    zTPreparedOp* ops = prepared.get();
    if (!ops) {                                         // no memory for the table: the plain machine runs
        while (StepPlain(run)) {}
        return;
    }
    zTScriptSlot* slots = data.GetSlots();
    int depth = data.GetDepth();
    int pos = run.pos;
    bool fast = !singleStep && instructionLimit <= 0;
    const zTPreparedOp* e;
    int32_t a, b, result;

    // Each step ends in a jump of its own to the next step's handler (the
    // branch predictor learns each one apart); in slow mode every
    // instruction goes to the plain machine.
    static void* const handlers[] = {
        &&L_kUndecoded,
        &&L_kPlain,
        &&L_kPushInt,
        &&L_kPushVar,
        &&L_kBinKV,
        &&L_kBinVK,
        &&L_kBinVV,
        &&L_kBinSK,
        &&L_kBinSV,
        &&L_kBinSS,
        &&L_kBinKVJump,
        &&L_kBinVKJump,
        &&L_kBinVVJump,
        &&L_kBinSKJump,
        &&L_kBinSVJump,
        &&L_kBinSSJump,
        &&L_kAssignK,
        &&L_kAssignS,
        &&L_kAssignString,
        &&L_kJump,
        &&L_kJumpF,
        &&L_kCall,
        &&L_kRet,
        &&L_kCallExtern,
        &&L_kPushInst,
        &&L_kAssignInst,
        &&L_kSetInstance,
        &&L_kBinG,
        &&L_kBinGJump,
    };
    static_assert(sizeof(handlers) / sizeof(handlers[0]) == kBinGJump + 1);
#define zNEXT_STEP()                                \
    do {                                            \
        e = &ops[pos];                              \
        if (!fast)                                  \
            goto plain;                             \
        goto *handlers[e->kind];                    \
    } while (0)

    zNEXT_STEP();

L_kUndecoded:
    Prepare(pos);
    zNEXT_STEP();

L_kPushInt:
    if (depth > kSlots - 2)
        goto plain;
    PutValue(slots, depth, e->value);
    pos = e->next;
    zNEXT_STEP();
L_kPushVar: {
    void* address = ElementAt(e->a, e->elementA);
    if (depth > kSlots - 2 || !address)
        goto plain;
    slots[depth].word = reinterpret_cast<intptr_t>(address);
    slots[depth].kind = zPAR_SLOT_ADDRESS;
    slots[depth].type = e->a->type;
    slots[depth + 1].word = zPAR_TAG_ADDRESS;
    slots[depth + 1].kind = zPAR_SLOT_TAG;
    slots[depth + 1].type = 0;
    depth += 2;
    pos = e->next;
    zNEXT_STEP();
    }

    // Two pushes: room for both is needed, as the plain pushes need it.
L_kBinKV:
L_kBinKVJump:
    if (depth > kSlots - 4 || !VarWord(e->b, e->elementB, b))
        goto plain;
    a = e->value;
    goto twoPushes;
L_kBinVK:
L_kBinVKJump:
    if (depth > kSlots - 4 || !VarWord(e->a, e->elementA, a))
        goto plain;
    b = e->value;
    goto twoPushes;
L_kBinVV:
L_kBinVVJump:
    if (depth > kSlots - 4 || !VarWord(e->a, e->elementA, a) || !VarWord(e->b, e->elementB, b))
        goto plain;
    twoPushes:
    if (!Apply(e->op, a, b, result))
        goto plain;
    goto operatorDone;

    // One push, b from the stack.
L_kBinSK:
L_kBinSKJump:
    if (depth > kSlots - 2 || !TopValue(slots, depth, b))
        goto plain;
    a = e->value;
    goto onePush;
L_kBinSV:
L_kBinSVJump:
    if (depth > kSlots - 2 || !VarWord(e->a, e->elementA, a) || !TopValue(slots, depth, b))
        goto plain;
    onePush:
    if (!Apply(e->op, a, b, result))
        goto plain;
    depth -= 2;
    goto operatorDone;

L_kBinSS:
L_kBinSSJump:
    if (!TopValue(slots, depth, a) || !TopValue(slots, depth - 2, b) || !Apply(e->op, a, b, result))
        goto plain;
    depth -= 4;
    operatorDone:                               // the result pushed, or taken by the JUMPF
    if (!e->jumps) {
        PutValue(slots, depth, result);
        pos = e->next;
    } else {
        pos = result == 0 ? e->target : e->next;
    }
    zNEXT_STEP();

L_kBinG:
L_kBinGJump:
    // Three pushes before the first operator: room for all of them.
    if (depth > kSlots - 6)
        goto plain;
    if (e->inner == kBinKV) {
        a = e->value;
        if (!VarWord(e->b, e->elementB, b))
            goto plain;
    } else if (e->inner == kBinVK) {
        b = e->value;
        if (!VarWord(e->a, e->elementA, a))
            goto plain;
    } else if (!VarWord(e->a, e->elementA, a) || !VarWord(e->b, e->elementB, b)) {
        goto plain;
    }
    if (!Apply(e->op, a, b, a) || !Apply(e->op2, a, e->value2, result))
        goto plain;
    goto operatorDone;

L_kAssignK: {
    void* word = WordOf(e->a, e->elementA);
    if (depth > kSlots - 4 || !word)
        goto plain;
    std::memcpy(&a, word, 4);
    if (!Assigned(e->op, a, e->value, result))
        goto plain;
    std::memcpy(word, &result, 4);
    pos = e->next;
    zNEXT_STEP();
    }
L_kAssignS: {
    void* word = WordOf(e->a, e->elementA);
    if (depth > kSlots - 2 || !word || !TopValue(slots, depth, b))
        goto plain;
    std::memcpy(&a, word, 4);
    if (!Assigned(e->op, a, b, result))
        goto plain;
    depth -= 2;
    std::memcpy(word, &result, 4);
    pos = e->next;
    zNEXT_STEP();
    }

L_kAssignString: {
    void* target = e->a->type == zPAR_TYPE_STRING ? ElementAt(e->a, e->elementA) : nullptr;
    if (depth > kSlots - 2 || depth < 2 || !target)
        goto plain;
    const zTScriptSlot& tag = slots[depth - 1];
    const zTScriptSlot& below = slots[depth - 2];
    zTEXT* source;
    if (tag.kind != zPAR_SLOT_TAG)
        goto plain;
    if (tag.word == zPAR_TAG_ADDRESS && below.kind == zPAR_SLOT_ADDRESS && below.type == zPAR_TYPE_STRING)
        source = reinterpret_cast<zSTRINGSLOT*>(below.word)->GetText();     // as PopString takes it
    else if (tag.word == zPAR_TAG_POINTER && below.kind == zPAR_SLOT_POINTER && below.word)
        source = reinterpret_cast<zTEXT*>(below.word);
    else
        goto plain;
    depth -= 2;
    static_cast<zSTRINGSLOT*>(target)->Set(*source);
    pos = e->next;
    zNEXT_STEP();
    }

L_kJump:
    pos = e->target;
    zNEXT_STEP();
L_kJumpF:
    if (!TopValue(slots, depth, a))
        goto plain;
    depth -= 2;
    pos = a == 0 ? e->target : e->next;
    zNEXT_STEP();
L_kCall:
    if (frames.size() - run.frameBase >= static_cast<size_t>(kMaxFrames))
        goto plain;
    frames.push_back({ e->next, 0 });
    pos = e->target;
    zNEXT_STEP();
L_kRet:
    if (frames.size() == run.frameBase) {
        data.SetDepthRaw(depth);
        code.SetPos(e->next);
        return;
    }
    pos = frames.back().returnPos;
    singleStep = frames.back().singleStep;
    frames.pop_back();
    fast = !singleStep;
    zNEXT_STEP();

L_kPushInst:
    if (depth > kSlots - 1)
        goto plain;
    slots[depth++] = { e->value, zPAR_SLOT_INDEX, 0 };
    pos = e->next;
    zNEXT_STEP();
L_kAssignInst: {
    // The source is whatever slot lies below, taken as a symbol index.
    zCScriptSymbol* target = e->a;
    zCScriptSymbol* from = depth >= 1 ? symtab.GetSymbol(static_cast<int>(slots[depth - 1].word)) : nullptr;
    if (depth > kSlots - 1 || !from || target->type != zPAR_TYPE_INSTANCE || !target->CanBindObject() ||
        !from->CanBindObject())
        goto plain;
    --depth;
    target->SetInstanceObject(from->GetInstanceObject(), from->GetObjectClass());
    pos = e->next;
    zNEXT_STEP();
}
L_kSetInstance:
    zCScriptSymbol::SetInstance(e->a);
    pos = e->next;
    zNEXT_STEP();

L_kCallExtern:
    if (e->a->type != zPAR_TYPE_FUNC || !e->a->HasFlag(zPAR_FLAG_EXTERNAL) || !e->a->GetExternal())
        goto plain;
    data.SetDepthRaw(depth);
    code.SetPos(e->next);
    RunExternal(e->a);
    // The engine function may have run other code of this set.
    run.bytes = code.GetData();
    run.size = code.GetSize();
    run.pos = code.GetPos();
    goto resume;

L_kPlain:
plain:
    // The plain machine runs the instruction at pos, with all its checks.
    data.SetDepthRaw(depth);
    run.pos = pos;
    if (!StepPlain(run))
        return;
resume:
    if (runAborted)
        return;
    depth = data.GetDepth();
    pos = run.pos;
    if (!PreparedValid())
        PrepareTable();                                 // an engine function changed the code or the symbols
    ops = prepared.get();
    if (!ops) {
        data.SetDepthRaw(depth);
        while (StepPlain(run)) {}
        return;
    }
    fast = !singleStep && instructionLimit <= 0;
    zNEXT_STEP();
#undef zNEXT_STEP
}
