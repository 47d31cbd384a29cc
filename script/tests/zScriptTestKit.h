// ============================================================================
//  zScriptTestKit.h - hand-made symbols and hand-assembled byte code for the
//  script tests (the compiler is not needed to drive the machine)
// ============================================================================
#pragma once

#include "zParser.h"

#include <initializer_list>

// Adds a symbol to the parser's table and returns its index.
inline int zAddSymbol(zCScriptParser& parser, const char* name, int type, int elements = 1, int flags = 0,
                      zCScriptSymbol* parent = nullptr)
{
    zCScriptSymbol* symbol = new zCScriptSymbol(name);
    symbol->type = type;
    symbol->ele = elements;
    symbol->flags = flags;
    symbol->parent = parent;
    if (!parser.GetSymbolTable().Insert(symbol)) {
        delete symbol;
        return -1;
    }
    return parser.GetSymbolTable().GetIndex(zTEXT(name));
}

// A class with members, each (name, type, elements); returns the class index.
struct zTMemberDecl {
    const char* name;
    int         type;
    int         elements;
};

inline int zAddClass(zCScriptParser& parser, const char* name, std::initializer_list<zTMemberDecl> members)
{
    int index = zAddSymbol(parser, name, zPAR_TYPE_CLASS, 0);
    zCScriptSymbol* cls = parser.GetSymbol(index);
    for (const zTMemberDecl& member : members) {
        zTEXT memberName = zTEXT(name) + "." + member.name;
        zAddSymbol(parser, memberName.c_str(), member.type, member.elements, zPAR_FLAG_CLASSVAR, cls);
        ++cls->ele;
    }
    return index;
}

// Writes byte code at the end of the parser's code stack.
class zCAsm {
public:
    explicit zCAsm(zCScriptParser& parser) : code(parser.GetCodeStack()) {}

    int     Here() const { return code.GetSize(); }
    zCAsm&  Op(int op) { code.WriteByte(op); return *this; }
    zCAsm&  Op(int op, int operand) { code.WriteByte(op); code.WriteInt(operand); return *this; }
    zCAsm&  Int(int value) { return Op(zPAR_OP_PUSHINT, value); }
    zCAsm&  Var(int index) { return Op(zPAR_OP_PUSHVAR, index); }
    zCAsm&  Element(int index, int element)
    {
        Op(zPAR_OP_PUSHARRAYVAR, index);
        code.WriteByte(element);
        return *this;
    }
    zCAsm&  Inst(int index) { return Op(zPAR_OP_PUSHINST, index); }
    zCAsm&  Ret() { return Op(zPAR_OP_RET); }
    // a op b: b is pushed first so that a is popped first.
    zCAsm&  Binary(int a, int op, int b) { return Int(b).Int(a).Op(op); }

private:
    zCScriptCodeStack& code;
};

// A function symbol whose code starts here; returns its index.
inline int zAddFunction(zCScriptParser& parser, const char* name, int address, int returnType = zPAR_TYPE_VOID,
                        int parameters = 0)
{
    int index = zAddSymbol(parser, name, zPAR_TYPE_FUNC, parameters,
                           zPAR_FLAG_CONST | (returnType != zPAR_TYPE_VOID ? zPAR_FLAG_RETURN : 0));
    zCScriptSymbol* function = parser.GetSymbol(index);
    function->SetOffset(returnType);
    function->SetValue(address, 0);
    return index;
}
