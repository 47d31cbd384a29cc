// ============================================================================
//  zParser_CodeGen.cpp - constant evaluation, code generation and Link
//
//  Link walks each source's tree once: for every node of a list it generates
//  the node's second child, then its first child, then the node itself. Jump
//  operands are written as 0 and patched once the source's labels are known.
//  Names are resolved here, in the context set by the function- and
//  instance-start nodes, so that a member inside an instance body needs no
//  instance switch while one reached through another instance gets one.
// ============================================================================
#include "zParser.h"
#include "zParser_Internal.h"

#include "zError.h"
#include "zTime.h"

#include <cstring>
#include <vector>

namespace {

// Covers the int assignments alone. The string, float, function and instance forms have codes of
// their own, which GenerateNode handles in its switch.
bool IsAssignment(int op)
{
    return op == zPAR_OP_ASSIGN || (op >= zPAR_OP_ASSIGNADD && op <= zPAR_OP_ASSIGNDIV);
}

bool IsOperator(int kind)
{
    // Code 10 lies inside the first range but is no operator. Whatever passes here is written by
    // GenerateNode as an opcode unchanged, so node kinds and opcodes must keep the same numbers.
    return (kind >= zPAR_OP_ADD && kind <= zPAR_OP_ASSIGNDIV && kind != 10) ||
           (kind >= zPAR_OP_UNPLUS && kind <= zPAR_OP_UNCOMPLEMENT);
}

// Arithmetic is done unsigned and converted back here, so that overflow wraps instead of being
// undefined: 2147483647 + 1 gives -2147483648.
int32_t Wrapped(uint32_t value)
{
    return static_cast<int32_t>(value);
}

// The set name's file name without directory and extension, plus ".DAT".
zTEXT ImageNameOf(const zTEXT& setName)
{
    zTEXT name = setName;
    // The directory goes first, so that a dot in it is not taken for the start of the extension:
    // DATA.OLD\MENU.SRC becomes MENU.DAT, and a name without a dot just gets the new ending.
    size_t slash = name.find_last_of("\\/:");
    if (slash != zTEXT::npos)
        name.erase(0, slash + 1);
    size_t dot = name.rfind('.');
    if (dot != zTEXT::npos)
        name.erase(dot);
    return name + ".DAT";
}

} // namespace

// ============================================================================
//  Constant expressions
// ============================================================================
bool zCScriptParser::CheckElement(const zCScriptSymbol* symbol, int element, const zTEXT& name)
{
    // Element 0 is always addressable by name; the one-byte operand of a
    // subscripted push reaches up to 255.
    if (element < 0 || element > 255 || (element > 0 && element >= symbol->ele)) {
        Error("Array value out of range : " + name);
        return false;
    }
    return true;
}

// Finds the int word that a constant assignment writes to. Each failure is reported here and gives
// null, so EvalLeaf only has to skip the write.
void* zCScriptParser::EvalAddress(zCScriptTreeNode* node)
{
    if (!node || node->kind != zPAR_NODE_NAME) {
        Error("Error in EvalLeaf.");
        return nullptr;
    }
    zTEXT name = node->name;
    // Resolving works on a copy, so the messages below can show the name as the tree holds it.
    zCScriptSymbol* symbol = symtab.GetSymbol(ResolveName(name));
    if (!symbol) {
        Error("Unknown Var '" + node->name + "'.");
        return nullptr;
    }
    if (!CheckElement(symbol, node->value, node->name))
        return nullptr;
    // Only an int word may be written by an int expression.
    if (symbol->type != zPAR_TYPE_INT) {
        Error("Wrong type : " + node->name);
        return nullptr;
    }
    return symbol->GetElementAddress(node->value);
}

// Computes a constant expression by walking its tree, with no code generated. Errors are reported
// and count as 0, so the rest of the expression is still evaluated and can report errors of its
// own.
int zCScriptParser::EvalLeaf(zCScriptTreeNode* node, int op)
{
    (void)op;                                           // assignments ask EvalAddress for their target
    if (!node)
        return 0;

    int kind = node->kind;
    if (kind == zPAR_NODE_CONST)
        return node->value;
    if (kind == zPAR_NODE_NAME) {
        zTEXT name = node->name;
        int index = ResolveName(name);
        zCScriptSymbol* symbol = symtab.GetSymbol(index);
        if (!symbol) {
            Error("Unknown Var '" + node->name + "'.");
            return 0;
        }
        if (symbol->type == zPAR_TYPE_INSTANCE || symbol->type == zPAR_TYPE_PROTOTYPE)
            return index;                               // an instance used as a number
        // A FLOAT constant inside an int expression gives its value's bits,
        // as the word reads of a FLOAT symbol do everywhere else.
        if (symbol->type != zPAR_TYPE_INT && symbol->type != zPAR_TYPE_FLOAT) {
            Error("Wrong type : " + node->name);
            return 0;
        }
        if (!CheckElement(symbol, node->value, node->name))
            return 0;
        int32_t value = 0;
        if (symbol->HasFlag(zPAR_FLAG_CLASSVAR))
            std::memcpy(&value, symbol->GetElementAddress(node->value), 4);
        else
            symbol->GetValue(value, node->value);
        return value;
    }
    if (kind > zPAR_OP_UNCOMPLEMENT) {
        Error("Error in EvalLeaf.");
        return 0;
    }
    if (!IsOperator(kind)) {
        Error("Code - Error in Tree-Expression !");
        return 0;
    }

    if (kind >= zPAR_OP_UNPLUS) {
        // Unary operators keep their operand in the right child; the left one is not looked at.
        int32_t a = EvalLeaf(node->right, kind);
        switch (kind) {
        case zPAR_OP_UNPLUS:  return a;
        case zPAR_OP_UNMINUS: return Wrapped(0u - static_cast<uint32_t>(a));
        case zPAR_OP_UNNOT:   return a == 0 ? 1 : 0;
        default:              return ~a;
        }
    }

    if (IsAssignment(kind)) {
        void* target = EvalAddress(node->left);
        // The right side is evaluated even without a valid target, so that its errors show up too.
        // The old value is read after it: with x at 1, x += (x = 3) adds 3 to 3 and stores 6.
        int32_t value = EvalLeaf(node->right, kind);
        if (!target)
            return value;
        int32_t old;
        std::memcpy(&old, target, 4);
        switch (kind) {
        case zPAR_OP_ASSIGNADD: value = Wrapped(static_cast<uint32_t>(old) + static_cast<uint32_t>(value)); break;
        case zPAR_OP_ASSIGNSUB: value = Wrapped(static_cast<uint32_t>(old) - static_cast<uint32_t>(value)); break;
        case zPAR_OP_ASSIGNMUL: value = Wrapped(static_cast<uint32_t>(old) * static_cast<uint32_t>(value)); break;
        case zPAR_OP_ASSIGNDIV:
            if (value == 0) {
                Error("Division by zero.");
                return 0;
            }
            // Dividing in 64 bits keeps -2147483648 / -1 defined; the quotient 2147483648 then
            // wraps back to -2147483648.
            value = Wrapped(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(old) / value)));
            break;
        default: break;
        }
        std::memcpy(target, &value, 4);
        return value;
    }

    // Both sides are evaluated before the operator is looked at, so the logical operators do not
    // stop early: 0 && (1 / 0) still reports the division by zero.
    int32_t a = EvalLeaf(node->left, kind);
    int32_t b = EvalLeaf(node->right, kind);
    uint32_t ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);
    switch (kind) {
    case zPAR_OP_ADD:       return Wrapped(ua + ub);
    case zPAR_OP_SUB:       return Wrapped(ua - ub);
    case zPAR_OP_MUL:       return Wrapped(ua * ub);
    case zPAR_OP_DIV:
    case zPAR_OP_MOD:
        if (b == 0) {
            Error("Division by zero.");
            return 0;
        }
        if (kind == zPAR_OP_DIV)
            return Wrapped(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(a) / b)));
        // The 64-bit remainder gives 0 for -2147483648 % -1, a case that is undefined in 32 bits.
        return static_cast<int32_t>(static_cast<int64_t>(a) % b);
    case zPAR_OP_BITOR:     return a | b;
    case zPAR_OP_BITAND:    return a & b;
    case zPAR_OP_LESS:      return a < b;
    case zPAR_OP_GREATER:   return a > b;
    case zPAR_OP_LOGOR:     return a != 0 || b != 0;
    case zPAR_OP_LOGAND:    return a != 0 && b != 0;
    // Just the low five bits of the count are used, which keeps the shift defined: 1 << 33 shifts
    // by 1 and gives 2.
    case zPAR_OP_SHIFTL:    return Wrapped(ua << (ub & 31));
    case zPAR_OP_SHIFTR:    return a >> (ub & 31);
    case zPAR_OP_LESSEQ:    return a <= b;
    case zPAR_OP_EQUAL:     return a == b;
    case zPAR_OP_NOTEQUAL:  return a != b;
    case zPAR_OP_GREATEREQ: return a >= b;
    default:
        Error("Code - Error in Tree-Expression !");
        return 0;
    }
}

// ============================================================================
//  Code generation
// ============================================================================
void zCScriptParser::GenerateCode(zCScriptTreeNode* list)
{
    // Children are handled by recursion and siblings by this loop, so the depth of the native
    // stack follows the nesting and not the length of a source. For 7 - 2 the order is push 2,
    // push 7, subtract, which leaves the left operand on top.
    for (zCScriptTreeNode* node = list; node; node = node->next) {
        if (node->right)
            GenerateCode(node->right);
        if (node->left)
            GenerateCode(node->left);
        if (!GenerateNode(node))
            return;                                     // the rest of this list is not generated
    }
}

// Writes the instructions of one node, whose children are already generated. False ends the list
// the node is in, while the lists around it go on and can report further errors.
bool zCScriptParser::GenerateNode(zCScriptTreeNode* node)
{
    int kind = node->kind;
    if (IsOperator(kind)) {
        code.WriteByte(kind);
        return true;
    }

    switch (kind) {
    case zPAR_NODE_CONST:
        code.WriteByte(zPAR_OP_PUSHINT);
        code.WriteInt(node->value);
        return true;

    case zPAR_NODE_NAME: {
        zTEXT name = node->name;
        int index = ResolveName(name);
        zCScriptSymbol* symbol = symtab.GetSymbol(index);
        if (!symbol) {
            Error("Unknown identifier : " + node->name);
            return false;
        }
        // The switch has to come before the push, which reads the member through the instance then
        // in force. In a function body currentClass is null, so members reached there get the
        // switch as well.
        if (symbol->HasFlag(zPAR_FLAG_CLASSVAR) && symbol->parent != currentClass) {
            code.WriteByte(zPAR_OP_SETINSTANCE);        // a member of another instance
            code.WriteInt(lastInstanceIndex);
        }
        // The type field of a name node says what the place of use expects. The symbol must have
        // just that type, apart from an instance or prototype used as an int or a function.
        int expected = node->type;
        bool instance = symbol->type == zPAR_TYPE_INSTANCE || symbol->type == zPAR_TYPE_PROTOTYPE;
        if (expected == zPAR_TYPE_INT && instance) {
            code.WriteByte(zPAR_OP_PUSHINT);            // an instance used as a number
            code.WriteInt(index);
        } else if (expected == zPAR_TYPE_FUNC && instance) {
            code.WriteByte(zPAR_OP_PUSHVAR);
            code.WriteInt(index);
        } else if (expected == symbol->type) {
            if (!CheckElement(symbol, node->value, node->name))
                return false;
            // Element 0 needs no subscript byte, so x and x[0] give the same code, while x[3]
            // becomes PUSHARRAYVAR, the symbol index and the byte 3.
            if (node->value == 0) {
                code.WriteByte(zPAR_OP_PUSHVAR);
                code.WriteInt(index);
            } else {
                code.WriteByte(zPAR_OP_PUSHARRAYVAR);
                code.WriteInt(index);
                code.WriteByte(node->value);
            }
        } else {
            Error("Wrong type : " + node->name);
            return false;
        }
        return true;
    }

    case zPAR_NODE_CALL: {
        zCScriptSymbol* function = symtab.GetSymbolByName(node->name);
        if (!function || function->type != zPAR_TYPE_FUNC) {
            Error("Undefined function : " + node->name);
            return false;
        }
        // An engine function has no script address and is called by symbol index. A script
        // function is called by its code address, which makes the order of definitions matter.
        if (function->HasFlag(zPAR_FLAG_EXTERNAL)) {
            code.WriteByte(zPAR_OP_CALLEXTERN);
            code.WriteInt(symtab.GetIndex(function));
        } else {
            int address;
            function->GetValue(address, 0);             // known: functions are defined before their calls
            code.WriteByte(zPAR_OP_CALL);
            code.WriteInt(address);
        }
        return true;
    }

    case zPAR_NODE_INSTARG: {
        code.WriteByte(zPAR_OP_PUSHINST);
        zTEXT name = node->name;
        int index = ResolveName(name);
        zCScriptSymbol* symbol = symtab.GetSymbol(index);
        if (!symbol) {
            Error("Unknown identifier : " + node->name);
            return false;
        }
        if (symbol->type != node->type) {
            Error("Wrong type : " + node->name);
            return false;
        }
        // A positive value is the index of the class the parameter asks for, and GetBaseClass
        // looks through a prototype to compare it. With 0 or less, any class will do.
        if (node->value > 0 && GetBaseClass(symbol) != node->value) {
            zCScriptSymbol* required = symtab.GetSymbol(node->value);
            Error("Wrong type " + node->name + " - Expected " + (required ? required->name : zTEXT("?")));
            return false;
        }
        code.WriteInt(index);
        return true;
    }

    // Pushes the symbol index as a plain int, not the code address that a call would use.
    case zPAR_NODE_FUNCREF: {
        code.WriteByte(zPAR_OP_PUSHINT);
        zTEXT name = node->name;
        int index = ResolveName(name);
        zCScriptSymbol* symbol = symtab.GetSymbol(index);
        if (!symbol) {
            Error("Unknown identifier : " + node->name);
            return false;
        }
        if (symbol->type != zPAR_TYPE_FUNC && symbol->type != zPAR_TYPE_PROTOTYPE &&
            symbol->type != zPAR_TYPE_INSTANCE) {
            Error("Wrong type : " + node->name);
            return false;
        }
        code.WriteInt(index);
        return true;
    }

    case zPAR_OP_ASSIGNSTRING:
    case zPAR_OP_ASSIGNSTRINGP:
    case zPAR_OP_ASSIGNFUNC:
    case zPAR_OP_ASSIGNFLOAT:
    case zPAR_OP_ASSIGNINST:
    case zPAR_NODE_RETURN:
        code.WriteByte(kind);
        return true;

    case zPAR_NODE_JUMP:
    case zPAR_NODE_JUMPF:
        code.WriteByte(kind);
        // The node's type field is reused for the position of the operand, which is how PatchJumps
        // finds it again.
        node->type = code.GetSize();                    // the operand, patched once the label is known
        code.WriteInt(0);
        return true;

    case zPAR_NODE_EMPTY:
        return true;

    case zPAR_NODE_LABEL:
        // A label writes no code. It stands for the position of the next instruction, so jumps to
        // it land there.
        if (node->value >= 0 && node->value < static_cast<int>(labels.size()))
            labels[static_cast<size_t>(node->value)] = code.GetSize();
        return true;

    case zPAR_NODE_FUNCSTART: {
        zCScriptSymbol* function = symtab.GetSymbolByName(node->name);
        currentFunc = function;
        // The address is stored before the body is generated, so a function that calls itself
        // already finds it.
        if (function && function->type == zPAR_TYPE_FUNC && !function->HasFlag(zPAR_FLAG_EXTERNAL))
            function->SetValue(code.GetSize(), 0);
        return true;
    }

    case zPAR_NODE_FUNCEND:
        currentFunc = nullptr;
        // Written at the end of each function, so that a body that runs out without RETURN still
        // goes back to its caller.
        code.WriteByte(zPAR_OP_RET);
        return true;

    case zPAR_NODE_INSTSTART: {
        zCScriptSymbol* symbol = symtab.GetSymbolByName(node->name);
        if (!symbol || (symbol->type != zPAR_TYPE_INSTANCE && symbol->type != zPAR_TYPE_PROTOTYPE)) {
            Error("Unknown identifier : " + node->name);
            return false;
        }
        currentFunc = symbol;
        int previous;
        // The old address must be read before the new one replaces it. If the old initialiser was
        // at 400 and the code now ends at 900, the symbol moves to 900 and the merged form starts
        // there with a call to 400.
        symbol->GetValue(previous, 0);
        symbol->SetValue(code.GetSize(), 0);
        zCScriptSymbol* parent = symbol->parent;
        // Members are compared with the class itself, so a prototype parent is looked through to
        // its own class.
        currentClass = parent;
        if (parent && parent->type == zPAR_TYPE_PROTOTYPE)
            currentClass = parent->parent;
        if (mergeMode && symbol->HasFlag(zPAR_FLAG_MERGED)) {
            // A redefined instance first runs its old initialiser (whatever
            // its address, 0 included), so that MergeFile can apply just the
            // new assignments by starting past this call.
            code.WriteByte(zPAR_OP_CALL);
            code.WriteInt(previous);
        } else if (parent && parent->type == zPAR_TYPE_PROTOTYPE) {
            int address;
            // The prototype's address is known once its own start node has been generated, so it
            // has to come before the instances built on it.
            parent->GetValue(address, 0);               // the prototype's initialiser runs first
            code.WriteByte(zPAR_OP_CALL);
            code.WriteInt(address);
        }
        return true;
    }

    case zPAR_NODE_INSTEND:
        // Clears the name context and, unlike the end of a function, writes no instruction.
        currentFunc = nullptr;
        currentClass = nullptr;
        return true;

    case zPAR_NODE_STRING: {
        // Each literal gets a constant of its own, even if the same text occurred before. The
        // running number keeps the generated names apart, which allows the insertion without a
        // check for duplicates.
        zCScriptSymbol* constant = new zCScriptSymbol("\xFF" + zTEXT(stringCount++));
        constant->type = zPAR_TYPE_STRING;
        constant->ele = 1;
        constant->flags = zPAR_FLAG_CONST;
        symtab.InsertUnchecked(constant);
        if (!node->name.empty())
            constant->SetValue(node->name, 0);
        code.WriteByte(zPAR_OP_PUSHVAR);
        // Relies on the new symbol being the last in the table, so nothing may be inserted between
        // the insertion and this line.
        code.WriteInt(symtab.GetCount() - 1);
        return true;
    }

    default:
        Error("Error : Push on Stack.");
        return false;
    }
}

// Must run after the whole source is generated, as a forward jump meets its label later than
// itself. If the operand of a jump lies at 101 and its label at 160, the int at 101 becomes 160.
void zCScriptParser::PatchJumps(zCScriptTreeNode* tree)
{
    // An explicit stack replaces recursion, because the walk also follows the next links, and such
    // a chain can be as long as the source. The order of visits does not matter for patching.
    std::vector<zCScriptTreeNode*> pending;
    if (tree)
        pending.push_back(tree);
    while (!pending.empty()) {
        zCScriptTreeNode* node = pending.back();
        pending.pop_back();
        if ((node->kind == zPAR_NODE_JUMP || node->kind == zPAR_NODE_JUMPF) && node->value >= 0 &&
            node->value < static_cast<int>(labels.size()))
            code.PatchInt(node->type, labels[static_cast<size_t>(node->value)]);
        for (zCScriptTreeNode* link : { node->left, node->right, node->next })
            if (link)
                pending.push_back(link);
    }
}

// ============================================================================
//  Link
// ============================================================================
void zCScriptParser::Link()
{
    // Starts a new count, so the result and the decision to save depend on this run alone.
    error = 0;
    bool wasLinked = linked != 0;
    bool pending = false;
    for (int i = 0; i < sourceFiles.GetNumInArray(); ++i)
        pending = pending || sourceFiles[i]->tree != nullptr;

    // The destructor clears the linking context on every way out, also when an exception leaves
    // the loop below.
    struct zTContext {
        zCScriptParser& parser;
        ~zTContext()
        {
            parser.msgFileIndex = -1;
            parser.currentFunc = nullptr;
            parser.currentClass = nullptr;
            parser.labels.clear();
        }
    } context{ *this };

    float seconds = 0.0f;
    // A set loaded from its image has nothing to generate. A set linked
    // before still generates the sources added since (MergeFile).
    if (wasLinked && !pending) {
        Message("Linking skipped.");
    } else {
        Message("Linking ...");
        unsigned int start = zGetMilliseconds();
        for (int i = 0; i < sourceFiles.GetNumInArray(); ++i) {
            zCScriptSourceFile* source = sourceFiles[i];
            if (!source->tree)
                continue;
            msgFileIndex = i;
            // Label numbers count within one source, so each source gets a fresh table, with one
            // entry per label.
            labels.assign(static_cast<size_t>(source->labelCount > 0 ? source->labelCount : 0), 0);
            currentFunc = nullptr;
            currentClass = nullptr;
            GenerateCode(source->tree);
            PatchJumps(source->tree);
            // The tree can go only after patching, since its nodes hold the operand positions. The
            // null pointer then keeps a later Link from generating this source a second time.
            delete source->tree;
            source->tree = nullptr;
            labels.clear();
        }
        seconds = static_cast<float>(zGetMilliseconds() - start) / 1000.0f;
        // Both could still point into the trees just deleted.
        treeRoot = treeCursor = nullptr;
    }
    msgFileIndex = -1;

    if (error) {
        Message("Linking failed.");
    } else {
        Message("Symbols   : " + zTEXT(symtab.GetCount()));
        Message("Code Size : " + zTEXT(code.GetSize()) + " bytes.");
        Message("Linking ok (" + zTEXT(seconds, 2) + "s).");
    }

    // A failed link would store code that does not work; a set that was
    // never named (sources given one by one) has no image name.
    if (!wasLinked && parsedText && !error && !setName.empty())
        SaveDat(ImageNameOf(setName));
    // From here on the externals bind to existing symbols, and RelocateClassMembers records the
    // base without moving offsets. For a set built from sources, relocation therefore has to come
    // before Link.
    linked = 1;
}
