// ============================================================================
//  zParser_Compiler.cpp - declarations, statements and expressions
//
//  Recursive descent over the word reader. Declarations create symbols at
//  once; statements and expressions become parse-tree nodes that Link turns
//  into byte code, so names inside code are resolved only then (in the
//  context of the function being generated). Constant initialisers are
//  evaluated at once (EvalLeaf).
//
//  Grammar, briefly (the language has no loops):
//      source      { ( CONST decl | VAR decl | FUNC func | CLASS class |
//                      INSTANCE instance | PROTOTYPE prototype ) ";" }
//      block       "{" { statement ";" } "}"
//      statement   CONST decl | VAR decl | RETURN [value] | IF chain | assignment | call
//
//  Nesting (blocks, parentheses, unary operators, calls in arguments) is
//  bounded, so no source can exhaust the stack.
// ============================================================================
#include "zParser.h"

#include "zError.h"

#include <cstring>

namespace {

// One counter serves blocks, primaries and calls together. ParseBinary does not count its own
// recursion: the right operand has to bind tighter than the operator before it, so that recursion
// is already bounded by the handful of precedence levels below.
const int kMaxNesting  = 512;           // blocks, parentheses, operands and calls inside each other
const int kMaxElements = 1 << 16;       // elements of one declared array

// Precedence of a binary operator token; -1 for any other token.
int BinaryPrecedence(int token)
{
    // A higher number binds tighter. The assignments sit at 0, just above the -1 that
    // ParseExpression passes, so an assignment is parsed as the loosest binary operator of an
    // expression and needs no rule of its own for integers.
    switch (token) {
    case zPAR_OP_MUL: case zPAR_OP_DIV: case zPAR_OP_MOD:                           return 11;
    case zPAR_OP_ADD: case zPAR_OP_SUB:                                             return 10;
    case zPAR_OP_SHIFTL: case zPAR_OP_SHIFTR:                                       return 9;
    case zPAR_OP_LESS: case zPAR_OP_GREATER: case zPAR_OP_LESSEQ: case zPAR_OP_GREATEREQ: return 8;
    case zPAR_OP_EQUAL: case zPAR_OP_NOTEQUAL:                                      return 7;
    case zPAR_OP_BITAND:                                                            return 6;
    case zPAR_OP_BITOR:                                                             return 4;
    case zPAR_OP_LOGAND:                                                            return 3;
    case zPAR_OP_LOGOR:                                                             return 2;
    case zPAR_OP_ASSIGN: case zPAR_OP_ASSIGNADD: case zPAR_OP_ASSIGNSUB:
    case zPAR_OP_ASSIGNMUL: case zPAR_OP_ASSIGNDIV:                                 return 0;
    default:                                                                        return -1;
    }
}

bool StartsWithDigit(const zTEXT& word)
{
    return !word.empty() && word[0] >= '0' && word[0] <= '9';
}

int FloatBits(float value)
{
    int32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

} // namespace

// ============================================================================
//  Tree building
// ============================================================================
zCScriptTreeNode* zCScriptParser::NewNode(int kind, zCScriptTreeNode* after)
{
    // With a null predecessor the node is linked nowhere and the caller owns it. Otherwise it is
    // spliced in between the predecessor and its successor, which is how parameter code gets in
    // behind the start node of a function. The cursor is not moved here.
    zCScriptTreeNode* node = new zCScriptTreeNode(kind);
    if (after) {
        node->next = after->next;
        after->next = node;
    }
    return node;
}

zCScriptTreeNode* zCScriptParser::AddNode(int kind)
{
    if (!treeCursor) {
        // Compiling outside a source (a caller's mistake): keep the node
        // owned all the same.
        BeginSource(currentSourceName);
    }
    treeCursor = NewNode(kind, treeCursor);
    return treeCursor;
}

void zCScriptParser::AppendTree(zTNodePtr tree)
{
    // A failed expression arrives as null and adds nothing, so callers can pass on a parse result
    // unchecked.
    if (!tree)
        return;
    if (!treeCursor)
        BeginSource(currentSourceName);
    // This overwrites the next pointer instead of splicing, so the cursor must stand on the last
    // node of the list; nodes behind it would be lost. The tree may itself be a list, hence the
    // cursor moves to its last node.
    treeCursor->next = tree.release();
    treeCursor = zCScriptTreeNode::LastOf(treeCursor->next);
}

// On failure the counter stays unchanged. Callers must therefore set up their leaving guard after
// a successful entry, or the guard would give back a level that was not taken.
bool zCScriptParser::EnterNesting()
{
    if (nesting >= kMaxNesting) {
        Error("Nesting too deep.");
        return false;
    }
    ++nesting;
    return true;
}

zTEXT zCScriptParser::QualifiedName(const zTEXT& name) const
{
    // The function goes before the class because both are set inside an instance or prototype
    // body. A variable X declared in the body of FOO thus becomes FOO.X, even though the class is
    // known as well.
    if (currentFunc)
        return currentFunc->name + "." + name;
    if (currentClass)
        return currentClass->name + "." + name;
    return name;
}

void zCScriptParser::RecordPosition(zCScriptSymbol* symbol, int firstLine, int firstChar)
{
    // Before reading has started there is no position to measure, so the length falls back to 0.
    int here = pc && pcStart ? static_cast<int>(pc - pcStart) : firstChar;
    symbol->SetPosition(firstLine, line - firstLine + 1, firstChar, here - firstChar);
    // The last entry of the file list is taken as the current source, so this must run while that
    // source is still the latest one added.
    symbol->fileIndex = sourceFiles.GetNumInArray() - 1;
}

// ============================================================================
//  Declarations
// ============================================================================
void zCScriptParser::ParseDeclaration(int isConst)
{
    zCScriptSymbol* instanceClass = nullptr;
    int type = ParseVarType(&instanceClass);
    if (type < 0)
        return;

    for (;;) {
        int firstLine = line, firstChar = lineStart;
        zTEXT word;
        ReadWord(word);
        int count = 1;
        zTEXT bracket;
        ReadWord(bracket);
        if (bracket == "[") {
            count = ParseIntConst();
            Expect("]");
        } else {
            PrevWord();
        }
        zTEXT name = QualifiedName(word);
        // Checked before the symbol is given its size. After the error the count falls back to 1,
        // so that a huge or negative number cannot drive the value loop of a constant.
        if (count < 0 || count > kMaxElements) {
            Error("Array value out of range : " + name);
            count = 1;
        }

        // The pointer keeps ownership until the table has accepted the symbol. A rejected
        // duplicate lives to the end of this round of the loop, which the value and position steps
        // below depend on.
        std::unique_ptr<zCScriptSymbol> owned(new zCScriptSymbol(name));
        zCScriptSymbol* symbol = owned.get();
        symbol->type = type;
        symbol->ele = count;
        symbol->parent = instanceClass;
        if (isConst)
            symbol->flags |= zPAR_FLAG_CONST;
        // memberMode is set both for parameter lists and for class bodies; whether a function is
        // current tells the two apart. Ordinary locals have the mode off and are neither counted
        // nor given pop code.
        bool parameter = memberMode && currentFunc;
        bool member = memberMode && !currentFunc && currentClass;
        if (member) {
            symbol->parent = currentClass;
            symbol->flags |= zPAR_FLAG_CLASSVAR;
        }

        if (symtab.Insert(symbol)) {
            owned.release();
            if (parameter) {
                // The element count of a function is its number of parameters. ParseCall relies on
                // it, and on the parameters following the function directly in the symbol table,
                // so nothing else may be inserted between them.
                ++currentFunc->ele;
                AddParameterPopCode(symbol);
            }
            if (member)
                ++currentClass->ele;
        } else {
            Error("Redefined identifier : " + name);  // the values are still read, into the dropped symbol
        }

        if (isConst)
            ReadConstantValues(symbol);
        RecordPosition(symbol, firstLine, firstChar);

        zTEXT next;
        ReadWord(next);
        if (next != ",") {
            PrevWord();
            return;
        }
        if (currentFunc) {
            // Inside functions every further name brings its own VAR and type.
            Expect("VAR");
            type = ParseVarType(&instanceClass);
            if (type < 0)
                return;
        }
    }
}

void zCScriptParser::ReadConstantValues(zCScriptSymbol* symbol)
{
    Expect("=");
    // Braces belong to counts above 1: a three-element array reads { 1, 2, 3 }, while a count of 1
    // reads one bare value. A count of 0 also reads one bare value.
    int count = symbol->ele;
    if (count > 1)
        Expect("{");
    for (int i = 0; i < (count > 1 ? count : 1); ++i) {
        if (i > 0)
            Expect(",");
        switch (symbol->type) {
        case zPAR_TYPE_FLOAT:
            symbol->SetValue(ParseFloatConst(), i);
            break;
        case zPAR_TYPE_INT: {
            // ParseExpression has already scanned the word behind the expression, a comma, brace
            // or semicolon, and PrevWord hands it back. The float and string readers are called
            // without that step.
            zTNodePtr tree = ParseExpression();
            PrevWord();
            symbol->SetValue(EvalLeaf(tree.get(), -1), i);
            break;
        }
        case zPAR_TYPE_STRING: {
            zTEXT text;
            ReadStringLiteral(text);
            symbol->SetValue(text, i);
            break;
        }
        default:
            break;                                      // other types take no value
        }
    }
    if (count > 1)
        Expect("}");
}

// The caller pushed its arguments in order; the function pops them into its
// parameters, the last one first: each parameter's pair goes right after the
// function's start node, in front of the pairs of the parameters before it.
void zCScriptParser::AddParameterPopCode(zCScriptSymbol* parameter)
{
    if (!funcStartNode)
        return;
    // The nodes hold the name as code would write it, X instead of FOO.X, because names are
    // resolved in the context of the function when the code is generated.
    zTEXT shortName = parameter->name;
    size_t dot = shortName.find('.');
    if (dot != zTEXT::npos)
        shortName.erase(0, dot + 1);

    int pushKind = zPAR_NODE_NAME;
    int popKind;
    switch (parameter->type) {
    case zPAR_TYPE_INT:      popKind = zPAR_OP_ASSIGN; break;
    case zPAR_TYPE_FLOAT:    popKind = zPAR_OP_ASSIGNFLOAT; break;
    case zPAR_TYPE_STRING:   popKind = zPAR_OP_ASSIGNSTRING; break;
    case zPAR_TYPE_FUNC:     popKind = zPAR_OP_ASSIGNFUNC; break;
    case zPAR_TYPE_INSTANCE: pushKind = zPAR_NODE_INSTARG; popKind = zPAR_OP_ASSIGNINST; break;
    default:
        Error("Parameters of this type are not supported.");
        return;
    }
    // For parameters A and B the list is first start, A, assign A. Adding B behind the start node
    // gives start, B, assign B, A, assign A, so the value pushed last is popped first.
    zCScriptTreeNode* push = NewNode(pushKind, funcStartNode);
    push->name = shortName;
    push->type = parameter->type;
    if (pushKind == zPAR_NODE_INSTARG) {
        // Without a class index above 0 the node carries 0.
        int cls = GetBaseClass(parameter);
        push->value = cls > 0 ? cls : 0;
    }
    NewNode(popKind, push);
    // For the first parameter the cursor still stands on the start node. It has to move to the end
    // of the list, or the next AppendTree would overwrite the link and drop the pairs just
    // inserted.
    treeCursor = zCScriptTreeNode::LastOf(treeCursor);
}

void zCScriptParser::ParseFunc()
{
    int firstLine = line, firstChar = lineStart;
    int resultType = ParseFuncType();
    if (resultType < 0)
        return;
    zTEXT name;
    ReadWord(name);

    std::unique_ptr<zCScriptSymbol> owned(new zCScriptSymbol(name));
    zCScriptSymbol* function = owned.get();
    function->type = zPAR_TYPE_FUNC;
    function->ele = 0;
    function->flags = zPAR_FLAG_CONST;
    if (resultType != zPAR_TYPE_VOID) {
        function->flags |= zPAR_FLAG_RETURN;
        // For a function symbol the offset holds the result type. ParseReturn and ParseCall read
        // it back, and only when the return flag is set.
        function->offset = resultType;
    }
    if (!symtab.Insert(function)) {
        Error("Redefined identifier : " + name);
        return;
    }
    owned.release();
    // Set before the parameter list is read, so that parameters and locals are qualified with the
    // function's name and parameters can be counted on it.
    currentFunc = function;
    currentFuncIndex = symtab.GetCount() - 1;
    funcStartNode = AddNode(zPAR_NODE_FUNCSTART);
    funcStartNode->name = name;

    Expect("(");
    zTEXT word;
    ReadWord(word);
    if (word == "VAR") {
        // The mode covers just the parameter list. Left on for the block, it would turn the locals
        // into parameters with pop code. One ParseDeclaration call reads the whole list, as it
        // follows the commas itself.
        memberMode = 1;
        ParseDeclaration(0);
        memberMode = 0;
        Expect(")");
    } else if (word != ")") {
        Error("Expected ')'");
        currentFunc = nullptr;
        funcStartNode = nullptr;
        return;
    }

    ParseBlock();
    RecordPosition(function, firstLine, firstChar);
    currentFunc = nullptr;
    currentFuncIndex = -1;
    funcStartNode = nullptr;
    AddNode(zPAR_NODE_FUNCEND);
}

void zCScriptParser::ParseClass()
{
    int firstLine = line, firstChar = lineStart;
    zTEXT name;
    ReadWord(name);

    std::unique_ptr<zCScriptSymbol> owned(new zCScriptSymbol(name));
    zCScriptSymbol* cls = owned.get();
    cls->type = zPAR_TYPE_CLASS;
    // Starts at 0 and is raised by ParseDeclaration for each member the table accepts. A class
    // body reaches that path because no function is current while it is parsed.
    cls->ele = 0;
    if (!symtab.Insert(cls)) {
        Error("Redefined identifier : " + name);
        return;
    }
    owned.release();
    memberMode = 1;
    currentClass = cls;
    ParseBlock();
    RecordPosition(cls, firstLine, firstChar);
    currentClass = nullptr;
    memberMode = 0;
}

// Several names may share one body. INSTANCE A, B (C) { ... } yields the nodes start A, start B,
// body, return, end. The body is parsed once, with the last name, B, as the current function.
void zCScriptParser::ParseInstance()
{
    int firstLine = line, firstChar = lineStart;
    std::vector<zTEXT> names;
    for (;;) {
        zTEXT name, next;
        ReadWord(name);
        names.push_back(name);
        ReadWord(next);
        if (next != ",") {
            PrevWord();
            break;
        }
    }
    Expect("(");
    zTEXT baseName;
    ReadWord(baseName);
    zCScriptSymbol* base = symtab.GetSymbolByName(baseName);
    if (!base || (base->type != zPAR_TYPE_CLASS && base->type != zPAR_TYPE_PROTOTYPE)) {
        Error("Not a valid class or prototype name :" + baseName);
        return;
    }
    Expect(")");
    // A prototype's parent is a class, as ParsePrototype accepts nothing else, so one step is
    // enough to reach the class. The instance's own parent stays the prototype.
    currentClass = base->type == zPAR_TYPE_PROTOTYPE ? base->parent : base;

    std::vector<zCScriptSymbol*> instances;
    for (const zTEXT& name : names) {
        std::unique_ptr<zCScriptSymbol> owned(new zCScriptSymbol(name));
        zCScriptSymbol* instance = owned.get();
        instance->type = zPAR_TYPE_INSTANCE;
        instance->ele = 0;
        instance->parent = base;
        if (symtab.Insert(instance)) {
            owned.release();
        } else {
            // A taken name is acceptable only in merge mode and only if it already belongs to an
            // instance. That symbol is then reused, and the new one is freed by its owner. The
            // parsing state is cleared before giving up so that later declarations are not
            // qualified with this one.
            zCScriptSymbol* existing = symtab.GetSymbolByName(name);
            if (!mergeMode || !existing || existing->type != zPAR_TYPE_INSTANCE) {
                currentClass = nullptr;
                currentFunc = nullptr;
                Error("Redefined identifier : " + name);
                return;
            }
            existing->SetFlag(zPAR_FLAG_MERGED);       // the new body is applied on top of the old one
            instance = existing;
        }
        currentFunc = instance;
        instances.push_back(instance);
        AddNode(zPAR_NODE_INSTSTART)->name = name;
    }

    // One word is read ahead and handed back, since both the block and the caller need it. A
    // semicolon here means a declaration without a body, which does not set the constant flag;
    // with a body, the last instance gets it.
    zTEXT next;
    ReadWord(next);
    PrevWord();
    if (next != ";") {
        ParseBlock();
        instances.back()->SetFlag(zPAR_FLAG_CONST);
    }
    for (zCScriptSymbol* instance : instances)
        RecordPosition(instance, firstLine, firstChar);
    currentFunc = nullptr;
    currentClass = nullptr;
    AddNode(zPAR_NODE_RETURN);
    AddNode(zPAR_NODE_INSTEND);
}

void zCScriptParser::ParsePrototype()
{
    int firstLine = line, firstChar = lineStart;
    zTEXT name, className;
    ReadWord(name);
    Expect("(");
    ReadWord(className);
    zCScriptSymbol* cls = symtab.GetSymbolByName(className);
    // Prototypes are refused as a base here, which keeps the chain from instance to class at most
    // two steps long.
    if (!cls || cls->type != zPAR_TYPE_CLASS) {
        Error("Not a valid class or prototype name :" + className);
        return;
    }

    std::unique_ptr<zCScriptSymbol> owned(new zCScriptSymbol(name));
    zCScriptSymbol* prototype = owned.get();
    prototype->type = zPAR_TYPE_PROTOTYPE;
    prototype->ele = 0;
    prototype->parent = cls;
    if (!symtab.Insert(prototype)) {
        Error("Redefined identifier : " + name);
        return;
    }
    owned.release();
    // Making the prototype the current function qualifies its locals with its name and lets RETURN
    // be used in its body.
    currentFunc = prototype;
    currentClass = cls;
    Expect(")");
    AddNode(zPAR_NODE_INSTSTART)->name = name;
    ParseBlock();
    RecordPosition(prototype, firstLine, firstChar);
    currentFunc = nullptr;
    currentClass = nullptr;
    AddNode(zPAR_NODE_RETURN);
    AddNode(zPAR_NODE_INSTEND);
}

// ============================================================================
//  Blocks and statements
// ============================================================================
void zCScriptParser::ParseBlock()
{
    if (!EnterNesting())
        return;
    // The destructor gives the level back on whichever way the block is left, be it the closing
    // brace, an empty word or the end of the text.
    struct zTLeave {
        zCScriptParser* parser;
        ~zTLeave() { parser->LeaveNesting(); }
    } leave{ this };

    Expect("{");
    zTEXT word;
    while (!AtEndOfText()) {
        ReadWord(word);
        if (word.empty() || word == "}")
            return;
        if (word == "CONST")
            ParseDeclaration(1);
        else if (word == "VAR")
            ParseDeclaration(0);
        else if (word == "RETURN")
            ParseReturn();
        else if (word == "IF")
            ParseIf();
        else
            ParseStatement(word);
        Expect(";");
    }
}

void zCScriptParser::ParseReturn()
{
    // Instance and prototype bodies pass this test too, since they set the current function. They
    // take no value, so just the return node is added for them.
    if (!currentFunc) {
        Error("Unexpected 'return'");
        return;
    }
    if (currentFunc->type == zPAR_TYPE_FUNC && currentFunc->HasFlag(zPAR_FLAG_RETURN)) {
        if (currentFunc->GetOffset() == zPAR_TYPE_INT) {
            AppendTree(ParseExpression());
            PrevWord();
        } else if (currentFunc->GetOffset() == zPAR_TYPE_STRING) {
            // No PrevWord here, unlike the integer case: ParseStringValue does not leave a word
            // read ahead.
            AppendTree(ParseStringValue());
        }
    }
    AddNode(zPAR_NODE_RETURN);
}

// IF a {...} ELSE IF b {...} ELSE {...}: every condition jumps past its
// block when false; every block but the last jumps to the end of the chain.
void zCScriptParser::ParseIf()
{
    // Allocated at the first ELSE, so a plain IF costs one label. With labels starting at 0, IF a
    // {A} ELSE {B} gives: a, jump-if-false 0, A, jump 1, label 0, B, label 1.
    int endLabel = -1;
    zTEXT word;
    for (;;) {
        AppendTree(ParseExpression());
        int skipLabel = labelCount++;
        AddNode(zPAR_NODE_JUMPF)->value = skipLabel;
        PrevWord();                                     // the word that ended the condition: "{"
        ParseBlock();

        ReadWord(word);
        if (word != "ELSE") {
            AddNode(zPAR_NODE_LABEL)->value = skipLabel;
            break;
        }
        if (endLabel < 0)
            endLabel = labelCount++;
        AddNode(zPAR_NODE_JUMP)->value = endLabel;
        ReadWord(word);
        if (word == "{") {
            AddNode(zPAR_NODE_LABEL)->value = skipLabel;
            // The brace was read to tell ELSE { from ELSE IF, and ParseBlock expects to read it
            // itself.
            PrevWord();
            ParseBlock();
            ReadWord(word);
            if (word != ";")
                Error("Expected ';'");
            break;
        }
        if (word != "IF")
            Error("Expected 'IF'");
        AddNode(zPAR_NODE_LABEL)->value = skipLabel;
    }
    if (endLabel >= 0)
        AddNode(zPAR_NODE_LABEL)->value = endLabel;
    PrevWord();                                         // for the block's Expect(";")
}

void zCScriptParser::ParseStatement(const zTEXT& word)
{
    zTEXT resolved = word;
    // The lookup works on a copy, because the nodes must keep the name as written for resolving it
    // later. The symbol found here just selects the form of the statement.
    zCScriptSymbol* symbol = symtab.GetSymbol(ResolveName(resolved));
    if (!symbol) {
        Error("Unknown identifier : " + word);
        SkipTo(";");
        return;
    }

    // Assignments are laid out as value, target, operator. The target node therefore has to be
    // added after the value nodes and directly before the assignment node.
    auto addName = [this, &word](int type, int element) {
        zCScriptTreeNode* node = AddNode(zPAR_NODE_NAME);
        node->name = word;
        node->type = type;
        node->value = element;
    };

    switch (symbol->type) {
    case zPAR_TYPE_FLOAT: {
        int element = ParseArrayIndex();
        Expect("=");
        float value = ParseFloatConst();
        zCScriptTreeNode* constant = AddNode(zPAR_NODE_CONST);
        constant->value = FloatBits(value);
        constant->type = zPAR_TYPE_FLOAT;
        addName(zPAR_TYPE_FLOAT, element);
        AddNode(zPAR_OP_ASSIGNFLOAT);
        break;
    }
    case zPAR_TYPE_INT:
        // The name is handed back so that the whole statement is parsed as one expression. X = Y +
        // 2 becomes an assignment with X on the left and the sum on the right; += and its
        // relatives take the same way.
        PrevWord();
        AppendTree(ParseExpression());
        PrevWord();
        break;
    case zPAR_TYPE_STRING:
    case zPAR_TYPE_STRINGP: {
        int element = ParseArrayIndex();
        Expect("=");
        AppendTree(ParseStringValue());
        addName(symbol->type, element);
        AddNode(symbol->type == zPAR_TYPE_STRING ? zPAR_OP_ASSIGNSTRING : zPAR_OP_ASSIGNSTRINGP);
        break;
    }
    case zPAR_TYPE_FUNC:
        // A constant function symbol is the function itself, so the statement is a call. Without
        // the flag it is a variable, which receives a reference by name. Passing the void type
        // lets a call with any result stand as a statement.
        if (symbol->HasFlag(zPAR_FLAG_CONST)) {
            // A call; a result stays on the data stack until the next call
            // from the engine empties it.
            AppendTree(ParseCall(symbol->name, zPAR_TYPE_VOID));
        } else {
            int element = ParseArrayIndex();
            Expect("=");
            zTEXT target;
            ReadWord(target);
            AddNode(zPAR_NODE_FUNCREF)->name = target;
            addName(zPAR_TYPE_FUNC, element);
            AddNode(zPAR_OP_ASSIGNFUNC);
        }
        break;
    case zPAR_TYPE_INSTANCE: {
        Expect("=");
        zTEXT function;
        ReadWord(function);
        AppendTree(ParseCall(function, zPAR_TYPE_INSTANCE));
        zCScriptTreeNode* target = AddNode(zPAR_NODE_INSTARG);
        target->name = word;
        target->type = zPAR_TYPE_INSTANCE;
        AddNode(zPAR_OP_ASSIGNINST);
        break;
    }
    default:
        break;                                          // nothing to generate
    }
}

// ============================================================================
//  Expressions
// ============================================================================
zCScriptParser::zTNodePtr zCScriptParser::ParseExpression()
{
    // The parser works one token ahead: on return, token holds what follows the expression, and
    // its word has been consumed. Callers that go on reading by words must call PrevWord first.
    token = ScanToken();
    return ParseBinary(-1);
}

zCScriptParser::zTNodePtr zCScriptParser::ParseBinary(int minPrecedence)
{
    zTNodePtr left = ParsePrimary();
    for (;;) {
        int precedence = BinaryPrecedence(token);
        // Equal precedence returns to the caller, which makes operators group to the left: in 1 -
        // 2 - 3 the inner call stops at the second minus, giving (1 - 2) - 3. In 2 + 3 * 4 it sees
        // 11 above 10 and takes 3 * 4 first.
        if (precedence < 0 || precedence <= minPrecedence)
            return left;
        int op = token;
        token = ScanToken();
        zTNodePtr right = ParseBinary(precedence);
        zTNodePtr node(new zCScriptTreeNode(op));
        node->left = left.release();
        node->right = right.release();
        left = std::move(node);
    }
}

// On entry token is the first token of the operand; on success it is the first one behind it.
// Names and calls read their further words directly and leave the following token to the scan at
// the end.
zCScriptParser::zTNodePtr zCScriptParser::ParsePrimary()
{
    if (!EnterNesting())
        return nullptr;
    struct zTLeave {
        zCScriptParser* parser;
        ~zTLeave() { parser->LeaveNesting(); }
    } leave{ this };

    zTNodePtr node;
    switch (token) {
    case zPAR_OP_ADD:
    case zPAR_OP_SUB:
    case zPAR_OP_UNNOT:
    case zPAR_OP_UNCOMPLEMENT: {
        // The scanner gives the same token for signs and for binary plus and minus; standing where
        // an operand is due makes them unary. The operand is one primary, so -2 * 3 groups as (-2)
        // * 3. That inner call has already scanned ahead, hence the direct return.
        int op = token == zPAR_OP_ADD ? zPAR_OP_UNPLUS : token == zPAR_OP_SUB ? zPAR_OP_UNMINUS : token;
        token = ScanToken();
        node.reset(new zCScriptTreeNode(op));
        node->right = ParsePrimary().release();
        return node;
    }
    case 40:                                            // "("
        token = ScanToken();
        node = ParseBinary(-1);
        // The unexpected token is left in place for the caller, so the scan below must be skipped.
        if (token != 41) {
            Error("Missing ')'");
            return node;
        }
        break;
    case 51: {                                          // a number: its leading digits
        // Unsigned arithmetic makes an overlong number wrap instead of overflowing a signed int:
        // 4294967297 becomes 1. Reading stops at the first character that is not a digit.
        uint32_t value = 0;
        for (char c : lastWord) {
            if (c < '0' || c > '9')
                break;
            value = value * 10u + static_cast<uint32_t>(c - '0');
        }
        node.reset(new zCScriptTreeNode(zPAR_NODE_CONST));
        node->value = static_cast<int>(value);
        node->type = zPAR_TYPE_INT;
        break;
    }
    case 52: {
        zTEXT name = lastWord;
        node = ParseNameNode(name, zPAR_TYPE_INT);
        break;
    }
    case 92: {
        // The name is a copy because it is passed by reference, and scanning the arguments
        // replaces lastWord.
        zTEXT name = lastWord;
        node = ParseCall(name, zPAR_TYPE_INT);
        break;
    }
    default:
        Error("Syntax Error : " + lastWord);
        return nullptr;
    }
    token = ScanToken();
    return node;
}

zCScriptParser::zTNodePtr zCScriptParser::ParseNameNode(const zTEXT& name, int type)
{
    zTNodePtr node(new zCScriptTreeNode(zPAR_NODE_NAME));
    node->name = name;
    node->type = type;
    node->value = ParseArrayIndex();
    return node;
}

zCScriptParser::zTNodePtr zCScriptParser::ParseStringValue()
{
    zTEXT word;
    ReadWord(word);
    if (word == "\"") {
        // ReadStringLiteral wants to read the opening quote itself.
        PrevWord();
        zTNodePtr node(new zCScriptTreeNode(zPAR_NODE_STRING));
        ReadStringLiteral(node->name);
        node->type = zPAR_TYPE_STRING;
        return node;
    }
    // A name is followed by a bracket, an operator or the end of the value; an opening parenthesis
    // makes it a call. The word is handed back either way, as ParseCall expects the parenthesis
    // itself.
    zTEXT next;
    ReadWord(next);
    PrevWord();
    if (next == "(")
        return ParseCall(word, zPAR_TYPE_STRING);
    return ParseNameNode(word, zPAR_TYPE_STRING);
}

zCScriptParser::zTNodePtr zCScriptParser::ParseFloatValue()
{
    zTEXT word, number;
    ReadWord(word);
    bool sign = word == "-" || word == "+";
    number = word;
    if (sign)
        ReadWord(number);
    if (StartsWithDigit(number)) {
        // ParseFloatConst reads the sign together with the number, so both words go back: for -1.5
        // that is two steps, for 1.5 one.
        PrevWord();
        if (sign)
            PrevWord();
        zTNodePtr node(new zCScriptTreeNode(zPAR_NODE_CONST));
        node->value = FloatBits(ParseFloatConst());
        node->type = zPAR_TYPE_FLOAT;
        return node;
    }
    if (sign)
        Error("Syntax error : " + word);                // a sign belongs to a number only
    return ParseNameNode(number, zPAR_TYPE_FLOAT);
}

zCScriptParser::zTNodePtr zCScriptParser::ParseCall(const zTEXT& name, int expectedType)
{
    // The wrapper's left child is a list of the arguments in order, followed by the call node. On
    // an error the wrapper is returned with whatever was added so far, so the result is not null.
    zTNodePtr wrapper(new zCScriptTreeNode(zPAR_NODE_EMPTY));
    if (!EnterNesting())
        return wrapper;
    struct zTLeave {
        zCScriptParser* parser;
        ~zTLeave() { parser->LeaveNesting(); }
    } leave{ this };

    zCScriptTreeNode* tail = nullptr;
    auto add = [&wrapper, &tail](zTNodePtr node) {
        if (!node)
            return;
        zCScriptTreeNode* raw = node.release();
        if (tail)
            tail->next = raw;
        else
            wrapper->left = raw;
        // An added node may head a list of its own, so the tail moves to the end of that list;
        // otherwise the next argument would cut it off.
        tail = zCScriptTreeNode::LastOf(raw);
    };

    // Parameter count and types are needed to parse the arguments, so the function must be
    // declared before the call, unlike names that are resolved at linking.
    zCScriptSymbol* function = symtab.GetSymbolByName(name);
    if (!function || function->type != zPAR_TYPE_FUNC || !function->HasFlag(zPAR_FLAG_CONST)) {
        Error("Undefined function : " + name);
        return wrapper;
    }
    int resultType = function->HasFlag(zPAR_FLAG_RETURN) ? static_cast<int>(function->GetOffset()) : zPAR_TYPE_VOID;
    // A wrong result type is reported, but parsing goes on so that the arguments are still
    // consumed.
    if (expectedType != zPAR_TYPE_VOID && resultType != expectedType) {
        const char* what = expectedType == zPAR_TYPE_FLOAT   ? " float"
                         : expectedType == zPAR_TYPE_INT     ? "n int"
                         : expectedType == zPAR_TYPE_STRING  ? " string"
                                                             : "n instance";
        Error(zTEXT("Func does not return a") + what);
    }

    Expect("(");
    int index = symtab.GetIndex(function);
    for (int i = 0; i < function->ele; ++i) {
        if (i > 0)
            Expect(",");
        // Parameters sit directly behind their function: for a function at index 7 with two
        // parameters they are 8 and 9.
        zCScriptSymbol* parameter = symtab.GetSymbol(index + 1 + i);
        switch (parameter ? parameter->type : -1) {
        case zPAR_TYPE_FLOAT:
            add(ParseFloatValue());
            break;
        case zPAR_TYPE_INT:
            add(ParseExpression());
            PrevWord();
            break;
        case zPAR_TYPE_STRING:
            add(ParseStringValue());
            break;
        case zPAR_TYPE_FUNC: {
            zTNodePtr node(new zCScriptTreeNode(zPAR_NODE_FUNCREF));
            ReadWord(node->name);
            add(std::move(node));
            break;
        }
        case zPAR_TYPE_INSTANCE: {
            zTNodePtr node(new zCScriptTreeNode(zPAR_NODE_INSTARG));
            ReadWord(node->name);
            node->type = zPAR_TYPE_INSTANCE;
            int required = GetBaseClass(parameter);
            if (node->name == "SELF" && currentFunc && currentFunc->type == zPAR_TYPE_INSTANCE) {
                node->name = currentFunc->name;         // SELF is the instance being declared
                // With SELF the class noted in the node is that of the instance being declared,
                // replacing the one the parameter asks for.
                required = GetBaseClass(currentFunc);
            }
            node->value = required > 0 ? required : 0;
            add(std::move(node));
            break;
        }
        default:
            Error("Parameters of this type not currently supported.");
            return wrapper;
        }
    }
    Expect(")");
    // The call node comes last so that the arguments are on the stack before the function starts
    // popping them.
    zTNodePtr call(new zCScriptTreeNode(zPAR_NODE_CALL));
    call->name = function->name;
    add(std::move(call));
    return wrapper;
}
