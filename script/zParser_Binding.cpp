// ============================================================================
//  zParser_Binding.cpp - where the engine and the scripts meet
//
//  Engine functions and variables registered under script names, parameters
//  and results on the data stack, calls of script functions and instance
//  initialisers from the engine, and the symbol queries.
// ============================================================================
#include "zParser.h"
#include "zParser_Internal.h"

#include "zError.h"

#include <cstring>

// ============================================================================
//  Registration
// ============================================================================
void zCScriptParser::DefineExternalList(const zTEXT& name, zTScriptExternal routine, int returnType, const int* types)
{
    // Before linking, this adds the function symbol and one symbol per parameter. Once linked is
    // set, a name already in the table is kept and just gets the routine bound to it, and no
    // parameters are added.
    zTEXT upper = name;
    upper.ToUpper();

    zCScriptSymbol* symbol = new zCScriptSymbol(upper);
    symbol->type = zPAR_TYPE_FUNC;
    symbol->ele = 0;
    symbol->flags = zPAR_FLAG_CONST | zPAR_FLAG_EXTERNAL | (returnType != zPAR_TYPE_VOID ? zPAR_FLAG_RETURN : 0);
    // For a function symbol the offset field carries the return type. CallScriptFunctionArgs reads
    // it from there to decide whether an int result has to be fetched.
    symbol->offset = returnType;
    if (!symtab.Insert(symbol)) {
        delete symbol;
        if (!linked) {
            Error("Redefined External . " + upper);
            return;
        }
        // A loaded image already holds the symbol and its parameters.
        symbol = symtab.GetSymbolByName(upper);
        if (!symbol || symbol->type != zPAR_TYPE_FUNC) {
            zLOG::Warn("U:PAR:External " + upper + " is no function in the script.");
            return;
        }
    }
    symbol->SetExternal(routine);
    if (linked)
        return;

    // The list ends with a 0, so types must point at a terminated list even for a function without
    // parameters. For FOO with an int and a string this adds FOO.PAR0 and FOO.PAR1 and leaves ele
    // at 2.
    for (const int* type = types; *type != 0; ++type) {
        zCScriptSymbol* parameter = new zCScriptSymbol(upper + ".PAR" + zTEXT(symbol->ele));
        parameter->type = *type;
        parameter->ele = 0;
        if (!symtab.Insert(parameter))
            delete parameter;
        ++symbol->ele;
    }
}

// Ties an engine variable to a script name, so that both sides work on one storage. A name that is
// taken counts as an error before linking and as the symbol to bind to afterwards.
void zCScriptParser::DefineExternalVar(const zTEXT& name, void* address, int type, int elements)
{
    zTEXT upper = name;
    upper.ToUpper();

    zCScriptSymbol* symbol = new zCScriptSymbol(upper);
    symbol->type = type;
    symbol->ele = elements;
    symbol->flags = zPAR_FLAG_CONST | zPAR_FLAG_EXTERNAL;
    symbol->space = 1;                                  // the engine owns the storage
    if (!symtab.Insert(symbol)) {
        delete symbol;
        if (!linked) {
            Error("Redefined External Var. " + upper);
            return;
        }
        symbol = symtab.GetSymbolByName(upper);
        // The engine's storage is laid out for its type: never bind it to a
        // symbol of another type.
        if (!symbol || symbol->type != type || symbol->HasFlag(zPAR_FLAG_CLASSVAR)) {
            zLOG::Warn("U:PAR:External Var " + upper + " has another type in the script.");
            return;
        }
    }
    symbol->SetEngineStorage(address, elements);
}

// ============================================================================
//  Parameters and results of engine functions
// ============================================================================
void zCScriptParser::GetParameter(int& value)
{
    // Parameters come off the data stack, so an engine function reads them in reverse: if a was
    // pushed before b, the first call gets b and the second a. Each read removes its value.
    value = PopDataValue();
}

void zCScriptParser::GetParameter(float& value)
{
    value = PopFloat();
}

void zCScriptParser::GetParameter(zTEXT& value)
{
    // The text is copied out, so the engine function can change its value without touching the
    // script's string.
    value = *PopString();
}

// Pops a symbol index and turns it into the engine object attached to that symbol. The result is
// null on an empty stack, for an index that names no instance or prototype, and for a symbol
// without an object, so callers have to test it.
void* zCScriptParser::GetInstance(int expectedVobKind)
{
    zTScriptSlot slot;
    if (!data.Pop(slot)) {
        RunError("Stack underflow.");
        return nullptr;
    }
    zCScriptSymbol* symbol = symtab.GetSymbol(static_cast<int>(slot.word));
    if (!symbol || (symbol->type != zPAR_TYPE_INSTANCE && symbol->type != zPAR_TYPE_PROTOTYPE))
        return nullptr;
    void* object = symbol->GetInstanceObject();
    // A negative expectedVobKind or a missing hook turns the kind check off. A mismatch is
    // reported and the object is returned all the same.
    if (object && expectedVobKind >= 0 && vobKindHook && vobKindHook(object) != expectedVobKind)
        Error("GetInstance failure.", -1);
    return object;
}

void zCScriptParser::SetReturnInt(int value)
{
    PushValue(value);
}

// The stack carries a symbol index, not the object, so the object is first attached to a helper
// symbol. These results share that one symbol: a second call replaces the object behind an index
// still waiting on the stack.
void zCScriptParser::SetReturnInstance(void* object)
{
    if (zCScriptSymbol* help = symtab.GetSymbol(instanceHelpIndex))
        help->SetInstanceObject(object);
    PushSlot(instanceHelpIndex, zPAR_SLOT_INDEX);
}

void zCScriptParser::SetReturnPointer(zTEXT* text)
{
    // The address goes in first and its tag on top. If the address could not be pushed, the tag is
    // left out too, as it would otherwise describe whatever lies below. The text itself is not
    // copied here and has to outlive the slot.
    if (PushSlot(reinterpret_cast<intptr_t>(text), zPAR_SLOT_POINTER))
        PushSlot(zPAR_TAG_POINTER, zPAR_SLOT_TAG);
}

// ============================================================================
//  Calls from the engine
// ============================================================================
int* zCScriptParser::CallScriptFunctionArgs(int index, const zTScriptArg* args, int count)
{
    // The caller gets the address of s_result, which each call resets, so a result must be read
    // before the next call from the engine, nested ones included.
    s_result = 0;
    zCScriptSymbol* function = symtab.GetSymbol(index);
    // Only a function defined by the scripts has code to run: an engine
    // function or a FUNC variable holds none.
    if (!function || function->type != zPAR_TYPE_FUNC || !function->HasFlag(zPAR_FLAG_CONST) ||
        function->HasFlag(zPAR_FLAG_EXTERNAL)) {
        Message("Warning : Engine calls an undefined function. (index : " + zTEXT(index) + " )");
        return &s_result;
    }

    // Opened before the first argument is pushed, so that its depth marks the level the result
    // check below compares with.
    zCScriptRunScope scope(*this);

    int next = 0;
    // Hands out the arguments in order. A missing one is replaced by the static default, whose
    // reference stays valid after the return. Int and float stand in for each other silently,
    // while other mismatches are warned about and passed on.
    auto argument = [&](int wanted) -> const zTScriptArg& {
        static const zTScriptArg none;
        if (next >= count) {
            zLOG::Warn("U:PAR: Argument missing in call of " + function->name);
            return none;
        }
        const zTScriptArg& arg = args[next++];
        bool converts = (wanted == zTScriptArg::zARG_INT && arg.kind == zTScriptArg::zARG_FLOAT) ||
                        (wanted == zTScriptArg::zARG_FLOAT && arg.kind == zTScriptArg::zARG_INT);
        if (arg.kind != wanted && !converts)
            zLOG::Warn("U:PAR: Argument " + zTEXT(next - 1) + " of " + function->name + " has the wrong type");
        return arg;
    };

    for (int i = 0; i < function->ele; ++i) {
        // Parameter symbols follow their function directly in the table: a function at index 40
        // with ele 2 has them at 41 and 42.
        zCScriptSymbol* parameter = symtab.GetSymbol(index + 1 + i);
        if (!parameter) {                               // a damaged parameter count
            Error("Function type not supported.", -1);
            break;
        }
        switch (parameter->type) {
        case zPAR_TYPE_INT: {
            const zTScriptArg& arg = argument(zTScriptArg::zARG_INT);
            int value = arg.kind == zTScriptArg::zARG_FLOAT ? static_cast<int>(arg.floatValue) : arg.intValue;
            parameter->SetValue(value, 0);
            PushValue(value);
            break;
        }
        case zPAR_TYPE_FLOAT: {
            const zTScriptArg& arg = argument(zTScriptArg::zARG_FLOAT);
            float value = arg.kind == zTScriptArg::zARG_INT ? static_cast<float>(arg.intValue) : arg.floatValue;
            parameter->SetValue(value, 0);
            int32_t bits;
            // The stack takes the float as its unchanged bit pattern, so 1.0 travels as 0x3F800000
            // and not as the number 1.
            std::memcpy(&bits, &value, 4);
            PushValue(bits);
            break;
        }
        case zPAR_TYPE_STRING:
            // The text has to be stored first, because what is pushed is the address of the
            // parameter's own string.
            parameter->SetValue(argument(zTScriptArg::zARG_STRING).GetText(), 0);
            PushAddress(parameter->GetElementAddress(0), zPAR_TYPE_STRING);
            break;
        default:
            // A parameter of another type uses up no argument and pushes nothing, so the next
            // supported one takes the argument that was due here.
            Error("Function type not supported.", -1);
            break;
        }
    }

    int address;
    function->GetValue(address, 0);
    DoStack(address);

    // Just int results are fetched; for other return types s_result stays 0. A value takes two
    // slots, itself and its tag, so with a starting depth of 10 a result is accepted from depth 12
    // on.
    if (!runAborted && function->HasFlag(zPAR_FLAG_RETURN) && function->GetOffset() == zPAR_TYPE_INT) {
        // A function that ends without RETURN leaves nothing: the caller's
        // operands below must not be taken for its result.
        if (data.GetDepth() >= scope.GetDepth() + 2)
            s_result = PopDataValue();
        else
            zLOG::Warn("U:PAR: " + function->name + " returned no value.");
    }
    return &s_result;
}

bool zCScriptParser::CreateInstance(int index, void* object)
{
    zCScriptSymbol* symbol = symtab.GetSymbol(index);
    if (!symbol || symbol->type != zPAR_TYPE_INSTANCE)
        return false;
    // The object must be attached and its symbol made the current instance before the code runs,
    // since the generated body reaches its own members without an instance switch.
    symbol->SetInstanceObject(object);
    zCScriptSymbol::SetInstance(symbol);

    zCScriptRunScope scope(*this);
    int address;
    symbol->GetValue(address, 0);
    DoStack(address);
    return true;
}

bool zCScriptParser::CreateInstanceByName(zTEXT& name, void* object)
{
    // Changes the caller's text to upper case, the form in which the symbols are stored.
    name.ToUpper();
    return CreateInstance(symtab.GetIndex(name), object);
}

bool zCScriptParser::SetInstanceByName(const zTEXT& name, void* object)
{
    zCScriptSymbol* symbol = GetSymbolByName(name);
    if (!symbol || symbol->type != zPAR_TYPE_INSTANCE)
        return false;
    // Attaches the object without running the initialiser and without changing the current
    // instance.
    symbol->SetInstanceObject(object);
    return true;
}

// ============================================================================
//  Queries
// ============================================================================
int zCScriptParser::GetIndex(const zTEXT& name) const
{
    zTEXT upper = name;
    upper.ToUpper();
    return symtab.GetIndex(upper);
}

zCScriptSymbol* zCScriptParser::GetSymbolByName(const zTEXT& name) const
{
    return symtab.GetSymbol(GetIndex(name));
}

void zCScriptParser::GetSymbolInfo(int index, zTEXT& name, int& type, int& elements) const
{
    const zCScriptSymbol* symbol = symtab.GetSymbol(index);
    name = symbol ? symbol->name : zTEXT();
    type = symbol ? symbol->type : 0;
    // An element count of -1 marks an invalid index, because 0 is a regular count, for example for
    // a function without parameters.
    elements = symbol ? symbol->ele : -1;
}

zTEXT zCScriptParser::GetStringElement(int index, int element) const
{
    zTEXT text;
    if (const zCScriptSymbol* symbol = symtab.GetSymbol(index))
        symbol->GetValue(text, element);                // empty for anything but a STRING
    return text;
}

int zCScriptParser::GetParentIndex(int index) const
{
    const zCScriptSymbol* symbol = symtab.GetSymbol(index);
    if (!symbol || !symbol->parent ||
        (symbol->type != zPAR_TYPE_INSTANCE && symbol->type != zPAR_TYPE_PROTOTYPE))
        return -1;
    return symtab.GetIndex(symbol->parent);
}

int zCScriptParser::GetBaseClass(const zCScriptSymbol* symbol) const
{
    // Climbs at most two steps, from instance to prototype to class. For an instance made directly
    // from a class the second step does nothing.
    if (symbol && symbol->type == zPAR_TYPE_INSTANCE)
        symbol = symbol->parent;
    if (symbol && symbol->type == zPAR_TYPE_PROTOTYPE)
        symbol = symbol->parent;
    if (!symbol || symbol->type != zPAR_TYPE_CLASS)
        return -1;
    return symtab.GetIndex(symbol);
}

int zCScriptParser::GetBaseClass(int index) const
{
    return GetBaseClass(symtab.GetSymbol(index));
}

bool zCScriptParser::IsInstanceOfClass(int index, const zTEXT& className) const
{
    int classIndex = GetIndex(className);
    // The test for a negative index is needed because GetBaseClass also gives -1 on failure:
    // without it an unknown class name would match any symbol that has no class.
    return classIndex >= 0 && GetBaseClass(index) == classIndex;
}

int zCScriptParser::FindInstanceOfClass(int classIndex, int start) const
{
    const zCScriptSymbol* cls = symtab.GetSymbol(classIndex);
    if (!cls)
        return -1;
    // The search includes start itself, so to go through all instances, pass the last result plus
    // 1 until -1 comes back.
    for (int i = start < 0 ? 0 : start; i < symtab.GetCount(); ++i) {
        const zCScriptSymbol* symbol = symtab.GetSymbol(i);
        // Leaves out instance variables, which are not constant, and dotted names such as those of
        // parameters.
        if (symbol->type != zPAR_TYPE_INSTANCE || !symbol->HasFlag(zPAR_FLAG_CONST) ||
            symbol->name.find('.') != zTEXT::npos)
            continue;
        const zCScriptSymbol* parent = symbol->parent;
        if (parent == cls || (parent && parent->type == zPAR_TYPE_PROTOTYPE && parent->parent == cls))
            return i;
    }
    return -1;
}

bool zCScriptParser::CheckClassSize(int classIndex, int size)
{
    const zCScriptSymbol* cls = symtab.GetSymbol(classIndex);
    if (!cls || cls->type != zPAR_TYPE_CLASS)
        return false;
    // The offset field of a class symbol holds its size. Script code reaches engine objects
    // through the member offsets, so both sides must agree on the layout.
    if (cls->GetOffset() == size)
        return true;
    Error("Class-size not compatible : " + cls->name + "\nCPP - size : " + zTEXT(size) +
          "\nScript - size : " + zTEXT(static_cast<long>(cls->GetOffset())), -1);
    return false;
}

bool zCScriptParser::CheckClassSizeByName(const zTEXT& className, int size)
{
    return CheckClassSize(GetIndex(className), size);
}

void zCScriptParser::RelocateClassMembers(const zTEXT& className, int base)
{
    zCScriptSymbol* cls = symtab.GetSymbolByName(className);
    if (!cls || cls->type != zPAR_TYPE_CLASS)
        return;
    if (linked) {
        // The image holds the moved offsets already; keep where the block
        // starts so that member accesses can be checked against the class.
        cls->classBase = base;
        return;
    }
    int classIndex = symtab.GetIndex(cls);
    // The ele members follow the class in the table: a class at index 10 with 3 members has them
    // at 11 to 13. With a base of 120, an offset of 8 becomes 128. Calls add up, and classBase
    // grows with them.
    for (int i = 1; i <= cls->ele; ++i) {
        zCScriptSymbol* member = symtab.GetSymbol(classIndex + i);
        if (member && member->HasFlag(zPAR_FLAG_CLASSVAR))
            member->offset += base;
    }
    cls->classBase += base;
}

bool zCScriptParser::CompleteInstanceName(zTEXT& prefix) const
{
    const zCScriptSymbol* match = nullptr;
    // The match must be unique, so ORC fails when both ORC and ORC_CHIEF exist, even though one
    // fits exactly. The prefix is compared as given and replaced only on success.
    for (int i = 0; i < symtab.GetCount(); ++i) {
        const zCScriptSymbol* symbol = symtab.GetSymbol(i);
        if (symbol->type != zPAR_TYPE_INSTANCE || symbol->name.compare(0, prefix.size(), prefix) != 0)
            continue;
        if (match)
            return false;                               // ambiguous
        match = symbol;
    }
    if (!match)
        return false;
    prefix = match->name;
    return true;
}
