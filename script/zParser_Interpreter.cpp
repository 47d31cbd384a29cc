// ============================================================================
//  zParser_Interpreter.cpp - DoStack and the data-stack operations
//
//  Script calls (opcode 61) do not recurse on the host stack: each pushes a
//  frame (return position, single-step flag) that its Ret pops, so deep script
//  recursion ends in a clean "Call stack overflow." instead of a crash. Only
//  engine functions that call back into scripts nest DoStack itself.
//
//  Integer arithmetic wraps like the 32-bit machine the scripts were written
//  for. Division or remainder by zero, a full or empty data stack, element
//  numbers out of range, bad symbol indices and code addresses are run errors:
//  reported through Error, and the whole call from the engine stops.
// ============================================================================
#include "zParser.h"

#include "zError.h"

#include <climits>
#include <cstring>

namespace {

const int kMaxFrames   = 1 << 16;       // nested script calls of one run
const int kMaxRunDepth = 256;           // engine -> script -> engine ... nesting

bool IsWordType(int type)
{
    return type == zPAR_TYPE_INT || type == zPAR_TYPE_FLOAT || type == zPAR_TYPE_FUNC ||
           type == zPAR_TYPE_PROTOTYPE || type == zPAR_TYPE_INSTANCE;
}

int32_t LoadWord(const void* address)
{
    int32_t value;
    std::memcpy(&value, address, 4);
    return value;
}

void StoreWord(void* address, int32_t value)
{
    std::memcpy(address, &value, 4);
}

int32_t Wrap(int64_t value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

// a op b for the binary operators that cannot fail.
int32_t Compute(int op, int32_t a, int32_t b)
{
    uint32_t ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);
    switch (op) {
    case zPAR_OP_ADD:       return static_cast<int32_t>(ua + ub);
    case zPAR_OP_SUB:       return static_cast<int32_t>(ua - ub);
    case zPAR_OP_MUL:       return static_cast<int32_t>(ua * ub);
    case zPAR_OP_BITOR:     return a | b;
    case zPAR_OP_BITAND:    return a & b;
    case zPAR_OP_LESS:      return a < b;
    case zPAR_OP_GREATER:   return a > b;
    case zPAR_OP_LOGOR:     return a != 0 || b != 0;
    case zPAR_OP_LOGAND:    return a != 0 && b != 0;
    case zPAR_OP_SHIFTL:    return static_cast<int32_t>(ua << (ub & 31));
    case zPAR_OP_SHIFTR:    return a >> (ub & 31);
    case zPAR_OP_LESSEQ:    return a <= b;
    case zPAR_OP_EQUAL:     return a == b;
    case zPAR_OP_NOTEQUAL:  return a != b;
    case zPAR_OP_GREATEREQ: return a >= b;
    default:                return 0;
    }
}

// Truncating division and remainder; the caller has ruled out b == 0.
int32_t Divide(int32_t a, int32_t b)
{
    return Wrap(static_cast<int64_t>(a) / b);           // INT_MIN / -1 wraps to INT_MIN
}

int32_t Remainder(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<int64_t>(a) % b);
}

} // namespace

// ============================================================================
//  Data stack
// ============================================================================
bool zCScriptParser::PushSlot(intptr_t word, int kind, int type)
{
    zTScriptSlot slot;
    slot.word = word;
    slot.kind = kind;
    slot.type = type;
    if (data.Push(slot))
        return true;
    RunError("Stack overflow.");
    return false;
}

void zCScriptParser::PushValueSlow(int value)
{
    if (PushSlot(value, zPAR_SLOT_VALUE))
        PushSlot(zPAR_TAG_VALUE, zPAR_SLOT_TAG);
}

void zCScriptParser::PushAddress(void* address, int symbolType)
{
    if (PushSlot(reinterpret_cast<intptr_t>(address), zPAR_SLOT_ADDRESS, symbolType))
        PushSlot(zPAR_TAG_ADDRESS, zPAR_SLOT_TAG);
}

bool zCScriptParser::PopPair(zTScriptSlot& value, int& tag)
{
    zTScriptSlot tagSlot;
    tag = -1;
    if (!data.Pop(tagSlot) || !data.Pop(value)) {
        value = zTScriptSlot();
        RunError("Stack underflow.");
        return false;
    }
    // A slot that was not pushed as a tag, or a value that does not match its
    // tag, reads as "some other tag": nothing is taken for an address.
    if (tagSlot.kind != zPAR_SLOT_TAG)
        return true;
    int wanted = tagSlot.word == zPAR_TAG_VALUE   ? zPAR_SLOT_VALUE
               : tagSlot.word == zPAR_TAG_ADDRESS ? zPAR_SLOT_ADDRESS
               : tagSlot.word == zPAR_TAG_POINTER ? zPAR_SLOT_POINTER : -1;
    if (value.kind == wanted)
        tag = static_cast<int>(tagSlot.word);
    return true;
}

int zCScriptParser::PopDataValueSlow()
{
    zTScriptSlot value;
    int tag;
    if (!PopPair(value, tag))
        return 0;
    if (tag == zPAR_TAG_VALUE)
        return static_cast<int32_t>(value.word);
    if (tag == zPAR_TAG_ADDRESS && IsWordType(value.type))
        return LoadWord(reinterpret_cast<void*>(value.word));
    return 0;
}

float zCScriptParser::PopFloat()
{
    int32_t bits = 0;
    zTScriptSlot value;
    int tag;
    if (PopPair(value, tag)) {
        if (tag == zPAR_TAG_VALUE)
            bits = static_cast<int32_t>(value.word);
        else if (tag == zPAR_TAG_ADDRESS && IsWordType(value.type))
            bits = LoadWord(reinterpret_cast<void*>(value.word));
    }
    float result;
    std::memcpy(&result, &bits, 4);
    return result;
}

void* zCScriptParser::PopVarAddress(int* symbolType)
{
    if (symbolType)
        *symbolType = zPAR_TYPE_VOID;
    zTScriptSlot value;
    int tag;
    if (!PopPair(value, tag) || tag != zPAR_TAG_ADDRESS)
        return nullptr;
    if (symbolType)
        *symbolType = value.type;
    return reinterpret_cast<void*>(value.word);
}

namespace {
zTEXT s_noString;                       // what a pop of a non-string gives
}

zTEXT* zCScriptParser::PopString()
{
    zTScriptSlot value;
    int tag;
    if (PopPair(value, tag)) {
        if (tag == zPAR_TAG_POINTER && value.word)
            return reinterpret_cast<zTEXT*>(value.word);
        if (tag == zPAR_TAG_ADDRESS && value.type == zPAR_TYPE_STRING)
            return reinterpret_cast<zSTRINGSLOT*>(value.word)->GetText();
        if (tag == zPAR_TAG_ADDRESS && value.type == zPAR_TYPE_STRINGP) {
            if (zTEXT* text = reinterpret_cast<zSTRINGPSLOT*>(value.word)->Get())
                return text;
        }
    }
    s_noString.clear();
    return &s_noString;
}

// ============================================================================
//  Run errors and symbol access
// ============================================================================
void zCScriptParser::RunError(const zTEXT& text)
{
    Error(text, -1);
    runAborted = 1;
}

zCScriptSymbol* zCScriptParser::GetRunSymbol(int index)
{
    zCScriptSymbol* symbol = symtab.GetSymbol(index);
    if (!symbol)
        RunError("Unknown symbol index : " + zTEXT(index));
    return symbol;
}

bool zCScriptParser::PushElementAddress(int index, int element)
{
    zCScriptSymbol* symbol = GetRunSymbol(index);
    if (!symbol)
        return false;
    if (element < 0 || element >= symbol->GetStorageCount()) {
        RunError("Array value out of range : " + symbol->name);
        return false;
    }
    if (symbol->IsMemberOfCurrentInstance() && !symbol->IsMemberInRange(element)) {
        RunError("Member lies outside its class : " + symbol->name);
        return false;
    }
    // A member without a current instance gets a scratch cell (and a warning).
    PushAddress(symbol->GetElementAddress(element), symbol->type);
    return true;
}

// ============================================================================
//  Engine calls
// ============================================================================
void zCScriptParser::CallExternal(int index)
{
    zCScriptSymbol* symbol = GetRunSymbol(index);
    if (!symbol)
        return;
    if (symbol->type != zPAR_TYPE_FUNC || !symbol->HasFlag(zPAR_FLAG_EXTERNAL) || !symbol->GetExternal()) {
        RunError("No engine function : " + symbol->name);
        return;
    }
    RunExternal(symbol);
}

void zCScriptParser::RunExternal(zCScriptSymbol* symbol)
{

    // The engine function may run scripts of its own (this parser's or
    // another's): everything it may change is put back, however it returns.
    struct zTExternalScope {
        zCScriptParser& parser;
        int             singleStep;
        int             readPos;
        zCScriptParser* previous;
        zCScriptSymbol* instance;
        explicit zTExternalScope(zCScriptParser& p)
            : parser(p), singleStep(p.singleStep), readPos(p.code.GetPos()),
              previous(s_current), instance(zCScriptSymbol::GetCurrentInstance())
        {
            parser.singleStep = 0;
            s_current = &parser;
        }
        ~zTExternalScope()
        {
            parser.code.SetPos(readPos);
            zCScriptSymbol::SetInstance(instance);      // picks up an object rebound meanwhile
            parser.singleStep = singleStep;
            s_current = previous;
        }
    } scope(*this);

    symbol->GetExternal()();
}

// ============================================================================
//  DoStack
// ============================================================================
void zCScriptParser::DoStack(int address)
{
    if (runDepth == 0) {
        runAborted = 0;
        instructionCount = 0;
    }
    if (runAborted)
        return;
    if (runDepth >= kMaxRunDepth) {
        RunError("Script calls nested too deeply.");
        return;
    }

    struct zTRunScope {
        zCScriptParser& parser;
        size_t          frameBase;
        explicit zTRunScope(zCScriptParser& p) : parser(p), frameBase(p.frames.size()) { ++parser.runDepth; }
        ~zTRunScope()
        {
            parser.frames.resize(frameBase);
            --parser.runDepth;
        }
    } scope(*this);

    zTRun run;
    run.bytes = code.GetData();
    run.size = code.GetSize();
    run.pos = address;
    run.frameBase = scope.frameBase;
    if (!JumpTo(run, address))
        return;
    if (preparedRun)
        RunPrepared(run);
    else
        while (StepPlain(run)) {}
}

bool zCScriptParser::JumpTo(zTRun& run, int target)
{
    if (target < 0 || target >= run.size) {
        RunError("Code address out of range : " + zTEXT(target));
        return false;
    }
    run.pos = target;
    return true;
}

// One instruction of the plain machine, with every check before it; false
// when the run ends (its Ret, or a run error).
bool zCScriptParser::StepPlain(zTRun& run)
{
    const unsigned char* bytes = run.bytes;
    int size = run.size;
    int& pos = run.pos;

    auto jumpTarget = [&](int target) { return JumpTo(run, target); };
    auto operand = [&](int32_t& value) {
        if (pos > size - 4) {
            RunError("Code address out of range : " + zTEXT(pos));
            return false;
        }
        value = LoadWord(bytes + pos);
        pos += 4;
        return true;
    };

    if (runAborted)
        return false;
    if (singleStep) {
        code.SetPos(pos);
        StepHook();
    }
    if (instructionLimit > 0 && ++instructionCount > instructionLimit) {
        RunError("Script runs too long.");
        return false;
    }
    if (pos >= size) {
        RunError("Code address out of range : " + zTEXT(pos));
        return false;
    }

    int op = bytes[pos++];
    int32_t arg = 0;
    switch (op) {
    case zPAR_OP_ADD: case zPAR_OP_SUB: case zPAR_OP_MUL:
    case zPAR_OP_BITOR: case zPAR_OP_BITAND: case zPAR_OP_LESS: case zPAR_OP_GREATER:
    case zPAR_OP_LOGOR: case zPAR_OP_LOGAND: case zPAR_OP_SHIFTL: case zPAR_OP_SHIFTR:
    case zPAR_OP_LESSEQ: case zPAR_OP_EQUAL: case zPAR_OP_NOTEQUAL: case zPAR_OP_GREATEREQ: {
        int32_t a = PopDataValue();
        int32_t b = PopDataValue();
        if (!runAborted)
            PushValue(Compute(op, a, b));
        break;
    }
    case zPAR_OP_DIV:
    case zPAR_OP_MOD: {
        int32_t a = PopDataValue();
        int32_t b = PopDataValue();
        if (runAborted)
            break;
        if (b == 0) {
            RunError("Division by zero.");
            break;
        }
        PushValue(op == zPAR_OP_DIV ? Divide(a, b) : Remainder(a, b));
        break;
    }
    case zPAR_OP_ASSIGN:
    case zPAR_OP_ASSIGNFUNC:
    case zPAR_OP_ASSIGNADD:
    case zPAR_OP_ASSIGNSUB:
    case zPAR_OP_ASSIGNMUL:
    case zPAR_OP_ASSIGNDIV: {
        int type;
        void* target = PopVarAddress(&type);
        int32_t value = PopDataValue();
        if (runAborted || !target || !IsWordType(type))
            break;                                  // no variable: nothing stored
        int32_t old = LoadWord(target);
        switch (op) {
        case zPAR_OP_ASSIGNADD: value = Compute(zPAR_OP_ADD, old, value); break;
        case zPAR_OP_ASSIGNSUB: value = Compute(zPAR_OP_SUB, old, value); break;
        case zPAR_OP_ASSIGNMUL: value = Compute(zPAR_OP_MUL, old, value); break;
        case zPAR_OP_ASSIGNDIV:
            if (value == 0) {
                RunError("Division by zero.");
                return true;
            }
            value = Divide(old, value);
            break;
        default: break;
        }
        StoreWord(target, value);
        break;
    }
    case zPAR_OP_UNPLUS:
    case zPAR_OP_UNMINUS:
    case zPAR_OP_UNNOT:
    case zPAR_OP_UNCOMPLEMENT: {
        int32_t a = PopDataValue();
        if (runAborted)
            break;
        int32_t result = op == zPAR_OP_UNPLUS  ? a
                       : op == zPAR_OP_UNMINUS ? static_cast<int32_t>(0u - static_cast<uint32_t>(a))
                       : op == zPAR_OP_UNNOT   ? (a == 0 ? 1 : 0)
                                               : ~a;
        PushValue(result);
        break;
    }

    case zPAR_OP_RET:
        if (frames.size() == run.frameBase) {
            code.SetPos(pos);
            return false;
        }
        pos = frames.back().returnPos;
        singleStep = frames.back().singleStep;
        frames.pop_back();
        break;
    case zPAR_OP_CALL:
        if (!operand(arg))
            break;
        if (frames.size() - run.frameBase >= static_cast<size_t>(kMaxFrames)) {
            RunError("Call stack overflow.");
            break;
        }
        frames.push_back({ pos, singleStep });
        singleStep = 0;                             // calls run at full speed
        jumpTarget(arg);
        break;
    case zPAR_OP_CALLEXTERN:
        if (!operand(arg))
            break;
        code.SetPos(pos);
        CallExternal(arg);
        // The engine function may have run other code of this set.
        run.bytes = code.GetData();
        run.size = code.GetSize();
        pos = code.GetPos();
        break;
    case zPAR_OP_PUSHINT:
        if (operand(arg))
            PushValue(arg);
        break;
    case zPAR_OP_PUSHVAR:
        if (operand(arg))
            PushElementAddress(arg, 0);
        break;
    case zPAR_OP_PUSHARRAYVAR:
        if (operand(arg)) {
            if (pos >= size) {
                RunError("Code address out of range : " + zTEXT(pos));
                break;
            }
            PushElementAddress(arg, bytes[pos++]);
        }
        break;
    case zPAR_OP_PUSHINST:
        if (operand(arg))
            PushSlot(arg, zPAR_SLOT_INDEX);
        break;

    case zPAR_OP_ASSIGNSTRING: {
        int type;
        void* target = PopVarAddress(&type);
        zTEXT* source = PopString();
        if (!runAborted && target && type == zPAR_TYPE_STRING)
            static_cast<zSTRINGSLOT*>(target)->Set(*source);
        break;
    }
    case zPAR_OP_ASSIGNSTRINGP: {
        int type;
        void* target = PopVarAddress(&type);
        zTEXT* source = PopString();
        if (!runAborted && target && type == zPAR_TYPE_STRINGP)
            static_cast<zSTRINGPSLOT*>(target)->Set(source == &s_noString ? nullptr : source);
        break;
    }
    case zPAR_OP_ASSIGNFLOAT: {
        int type;
        void* target = PopVarAddress(&type);
        float value = PopFloat();
        if (!runAborted && target && IsWordType(type))
            std::memcpy(target, &value, 4);
        break;
    }
    case zPAR_OP_ASSIGNINST: {
        zTScriptSlot destination, source;
        if (!data.Pop(destination) || !data.Pop(source)) {
            RunError("Stack underflow.");
            break;
        }
        zCScriptSymbol* target = GetRunSymbol(static_cast<int>(destination.word));
        zCScriptSymbol* from = target ? GetRunSymbol(static_cast<int>(source.word)) : nullptr;
        if (!target || !from)
            break;
        // Only instances carry a bound object in their offset word; for
        // anything else it is a size or an offset and must stay.
        bool targetOk = target->type == zPAR_TYPE_INSTANCE && target->CanBindObject();
        if (!targetOk || !from->CanBindObject()) {
            RunError("Wrong type : " + (!targetOk ? target->name : from->name));
            break;
        }
        // The object keeps the class it is laid out for; one the engine
        // returned (no class known) is taken as the target's.
        target->SetInstanceObject(from->GetInstanceObject(), from->GetObjectClass());
        break;
    }

    case zPAR_OP_JUMP:
        if (operand(arg))
            jumpTarget(arg);
        break;
    case zPAR_OP_JUMPF:
        if (operand(arg)) {
            int32_t value = PopDataValue();
            if (!runAborted && value == 0)
                jumpTarget(arg);
        }
        break;
    case zPAR_OP_SETINSTANCE:
        if (operand(arg)) {
            if (zCScriptSymbol* symbol = GetRunSymbol(arg))
                zCScriptSymbol::SetInstance(symbol);
        }
        break;

    default:
        // Not an instruction: reported, and execution goes on with the next byte.
        Error("Error DoStack.", -1);
        break;
    }
    return true;
}
