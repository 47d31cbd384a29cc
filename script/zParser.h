// ============================================================================
//  zParser.h - zCScriptParser, one script set: compiler, machine and binding
//
//  One parser object holds one script set: its sources, its symbol table, its
//  byte code, its data stack and what the compiler and the interpreter need.
//  Every part of the engine with scripts of its own owns one. Sets are used in
//  this order: construct (or Reset); register engine functions and variables
//  (DefineExternal, DefineExternalVar); Parse; move class members into the
//  engine objects (RelocateClassMembers); Link; CheckClassSize; then bind
//  engine objects to instances (CreateInstance) and call script functions
//  (CallScriptFunction).
//
//  The class is implemented across several files:
//      zParser.cpp              life cycle, error reporter, name resolution
//      zParser_Lexer.cpp        word reader and the constant readers
//      zParser_Interpreter.cpp  DoStack and the data-stack pops
//      zParser_Prepared.cpp     the prepared form DoStack runs
//      zParser_Binding.cpp      engine functions, calls from the engine, queries
//      zParser_Debug.cpp        pseudo-code listing, the single-step debugger and
//                               the instance writer
//      zParser_Source.cpp       script sets: Parse, source lists, ParseFile, MergeFile
//      zParser_Compiler.cpp     declarations, statements and expressions
//      zParser_CodeGen.cpp      EvalLeaf, code generation, jump patching, Link
//      zParser_Dat.cpp          the compiled image and the per-source parse cache
//
//  Errors: every compile and run error goes through Error. With stop-on-error
//  (always on after Reset) it is reported at the fatal level with id 3000 and
//  the program ends through zLOG's exit callback; a running script is stopped
//  when the report returns. Run errors (division by zero, data-stack overflow
//  or underflow, element numbers out of range, bad symbol indices and code
//  addresses) never touch memory they should not.
// ============================================================================
#pragma once

#include "zParser_DebugView.h"
#include "zParser_Stack.h"
#include "zParser_Symbol.h"
#include "zParser_Tree.h"
#include "zString.h"
#include "zTree.h"

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

class zFILE;
struct zTFILEINFO;

// Vob kinds, as engine objects bound to instances report them to GetInstance.
enum {
    zVOB_KIND_LIGHT     = 1,
    zVOB_KIND_WAYPOINT  = 7,
    zVOB_KIND_MOB       = 128,
    zVOB_KIND_ITEM      = 129,
    zVOB_KIND_NPC       = 130,
};

// One argument of CallScriptFunction: INT, FLOAT or STRING.
struct zTScriptArg {
    enum { zARG_NONE, zARG_INT, zARG_FLOAT, zARG_STRING };

                    zTScriptArg() = default;
                    zTScriptArg(int value) : kind(zARG_INT), intValue(value) {}
                    zTScriptArg(float value) : kind(zARG_FLOAT), floatValue(value) {}
                    zTScriptArg(double value) : kind(zARG_FLOAT), floatValue(static_cast<float>(value)) {}
                    zTScriptArg(const char* value) : kind(zARG_STRING), text(value) {}
                    zTScriptArg(const zTEXT& value) : kind(zARG_STRING), textRef(&value) {} // refers to it: lives
                                                                // as long as the call's arguments
                    zTScriptArg(zTEXT&& value) : kind(zARG_STRING), text(std::move(value)) {} // a temporary: owned
    const zTEXT&    GetText() const { return textRef ? *textRef : text; }

    int             kind = zARG_NONE;
    int             intValue = 0;
    float           floatValue = 0.0f;
    zTEXT           text;
    const zTEXT*    textRef = nullptr;
};

// What the single-step debugger needs of the framework and the screen; the
// framework installs it. Empty entries: nothing is shown and nobody is at the
// keyboard, so stepping never waits.
struct zTScriptStepHost {
    void            (*presentScreen)() = nullptr;               // draw the screen views and show the frame
    int             (*isKeyDown)(int virtualKey) = nullptr;     // the framework's key-down table
    void            (*handleMessages)() = nullptr;              // the framework's message pump
};

// Directory entries the parser makes current (the directory configuration's
// numbering): sources and parse caches, and compiled images.
enum {
    zPAR_DIR_SCRIPTS            = 7,
    zPAR_DIR_COMPILED_SCRIPTS   = 23,
};

// One parsed source of a set; its index is the file index kept in symbols.
class zCScriptSourceFile {
public:
                    zCScriptSourceFile() = default;
                    zCScriptSourceFile(const zCScriptSourceFile&) = delete;
    zCScriptSourceFile& operator=(const zCScriptSourceFile&) = delete;
                    ~zCScriptSourceFile() { delete tree; }

    int             fileIndex = 0;
    zTEXT           fileName;
    int             labelCount = 0;                             // jump labels its tree uses
    int             treeLoad = 0;
    zCScriptTreeNode* tree = nullptr;                           // owned; null once linked
};

class zCScriptParser {
public:
    explicit        zCScriptParser(int symbolCapacity = 100);
                    zCScriptParser(const zCScriptParser&) = delete;
    zCScriptParser& operator=(const zCScriptParser&) = delete;
                    ~zCScriptParser();

    // ------------------------------------------------------------------------
    //  Life cycle and reports
    // ------------------------------------------------------------------------
    void            Reset();                                    // empty set; flags as after construction
    void            Error(const zTEXT& text, int line = 0);     // see the file header; line < 0: no line
    void            Message(const zTEXT& text);                 // "U:PAR: " + text at the info level
    int             HasError() const { return error; }
    void            EnableTreeSave(int on) { treeSave = on; }
    void            EnableTreeLoad(int on) { treeLoad = on; }
    void            SetStopOnError(int on) { stopOnError = on; } // tests and tools; on after Reset
    int             IsLinked() const { return linked; }
    void            SetLinked(int on) { linked = on; }
    static zCScriptParser* GetCurrent() { return s_current; }  // the parser whose script called the engine

    // ------------------------------------------------------------------------
    //  Script sets: compiling, linking, images
    // ------------------------------------------------------------------------
    int             Parse(const zTEXT& name);                   // NAME.SRC list, NAME.DAT image or one
                                                                // NAME.D source; 0 done, -1 failed
    int             ParseFile(const zTEXT& name);               // one source, from its cache when valid;
                                                                // 0 done, -1 not found
    int             ParseText(const zTEXT& text, const zTEXT& name); // one source from memory (no cache)
    void            Link();                                     // byte code of every parsed source; may save the image
    int             MergeFile(const zTEXT& name);               // recompiles a source into the running set,
                                                                // re-applies its instances; the error flag
    int             SaveDat(const zTEXT& name);                 // 0 written (or image save off), -1 failed
    int             LoadDat(const zTEXT& name);                 // 0 loaded, -1 not an image of this version
    void            EnableImageSave(int on) { imageSave = on; }
    int             IsParsedText() const { return parsedText; }
    int             GetNumSourceFiles() const { return sourceFiles.GetNumInArray(); }
    const zCScriptSourceFile* GetSourceFile(int index) const;  // null out of range
    const zTEXT&    GetSetName() const { return setName; }

    // The directory configuration makes its directory entries current through
    // this (zPAR_DIR_*). Without it files are taken relative to the engine's
    // current directory as it stands.
    static void     (*changeDirHook)(int entry);

    // ------------------------------------------------------------------------
    //  Lexer: reads the current source text
    // ------------------------------------------------------------------------
    void            SetSourceText(const zTEXT& text, const zTEXT& sourceName); // line 1, cursor at its start
    void            ReadWord(zTEXT& word);                      // next upper-cased word; "" at the end
    void            PrevWord();                                 // undo the last ReadWord
    void            SkipTo(const zTEXT& text);                  // cursor to its next occurrence
    void            Expect(const zTEXT& word);                  // reads a word; error unless it is `word`
    int             ParseVarType(zCScriptSymbol** classSymbol = nullptr);  // type code or -1
    int             ParseFuncType(zCScriptSymbol** classSymbol = nullptr); // type code or -1
    int             ParseIntConst();                            // -1 after an error
    float           ParseFloatConst();                          // -1.0 after an error
    void            ReadStringLiteral(zTEXT& text);             // verbatim, between double quotes
    int             ParseArrayIndex();                          // "[" n "]", or 0 without
    int             ScanToken();                                // expression token; the word is in lastWord
    int             ResolveName(zTEXT& name);                   // symbol index in the current context, or -1

    int             GetLine() const { return line; }
    const zTEXT&    GetLastWord() const { return lastWord; }
    bool            AtEndOfText() const { return pc >= pcEnd; }

    // ------------------------------------------------------------------------
    //  Interpreter
    // ------------------------------------------------------------------------
    void            DoStack(int address);                       // runs until the matching Ret
    int             PopDataValue()                              // value; int at an address; else 0
    {
        int32_t value;
        return data.PopValue(value) ? value : PopDataValueSlow();
    }
    float           PopFloat();                                 // the same as a float
    void*           PopVarAddress(int* symbolType = nullptr);   // element address, or null
    zTEXT*          PopString();                                // engine string; "" for a non-string
    void            SetInstructionLimit(int limit) { instructionLimit = limit; } // per call from the engine; 0 none
    // Code runs in its prepared form (decoded once, common sequences fused)
    // unless this is off; both forms give the same results, errors and stacks.
    void            EnablePreparedRun(int on) { preparedRun = on; }
    int             IsPreparedRun() const { return preparedRun; }

    zCScriptCodeStack&   GetCodeStack() { return code; }
    zCScriptDataStack&   GetDataStack() { return data; }
    zCScriptSymbolTable& GetSymbolTable() { return symtab; }

    // ------------------------------------------------------------------------
    //  Binding: engine functions and variables
    // ------------------------------------------------------------------------
    // DefineExternal("NAME", routine, result type, parameter types..., 0)
    template <class... T>
    void            DefineExternal(const zTEXT& name, zTScriptExternal routine, int returnType, T... parameterTypes);
    void            DefineExternalVar(const zTEXT& name, void* address, int type, int elements);
                                                                // INT, FLOAT: int32 / float elements;
                                                                // STRING: zSTRINGSLOT elements

    // Inside an engine function (parameters come last first).
    void            GetParameter(int& value);                   // GetParameterInt
    void            GetParameter(float& value);                 // GetParameterFloat
    void            GetParameter(zTEXT& value);                 // GetParameterString
    void            GetParameterInt(int& value) { GetParameter(value); }
    void            GetParameterFloat(float& value) { GetParameter(value); }
    void            GetParameterString(zTEXT& value) { GetParameter(value); }
    void*           GetInstance(int expectedVobKind = -1);      // bound object of the popped instance, or null
    void            SetReturnInt(int value);
    void            SetReturnInstance(void* object);            // through INSTANCE_HELP
    void            SetReturnPointer(zTEXT* text);              // the string must outlive the caller's use

    // Engine objects report their vob kind through this (the world installs it).
    static int      (*vobKindHook)(void* object);

    // ------------------------------------------------------------------------
    //  Binding: calls from the engine
    // ------------------------------------------------------------------------
    // CallScriptFunction(parser, index, args...) - ints, floats and texts as
    // the function's parameters declare them; returns the shared result word.
    template <class... T>
    static int*     CallScriptFunction(zCScriptParser* parser, int index, const T&... args);
    int*            CallScriptFunctionArgs(int index, const zTScriptArg* args, int count);

    bool            CreateInstance(int index, void* object);    // binds, makes current, runs the initialiser
    bool            CreateInstanceByName(zTEXT& name, void* object); // upper-cases name in place
    bool            SetInstanceByName(const zTEXT& name, void* object); // binds only

    // `object` is the engine object as a whole: members are addressed at
    // object + member offset, the offsets moved by RelocateClassMembers. A
    // member access must stay inside its class block (the class size from
    // the block's start); sets loaded from an image therefore call
    // RelocateClassMembers too, which then only records where the block starts.

    // ------------------------------------------------------------------------
    //  Binding: queries
    // ------------------------------------------------------------------------
    int             GetIndex(const zTEXT& name) const;          // upper-cased; -1 when absent
    zCScriptSymbol* GetSymbol(int index) const { return symtab.GetSymbol(index); }
    zCScriptSymbol* GetSymbolByName(const zTEXT& name) const;   // upper-cased
    void            GetSymbolInfo(int index, zTEXT& name, int& type, int& elements) const;
    zTEXT           GetStringElement(int index, int element) const;
    int             GetParentIndex(int index) const;
    int             GetBaseClass(int index) const;
    int             GetBaseClass(const zCScriptSymbol* symbol) const;
    bool            IsInstanceOfClass(int index, const zTEXT& className) const;
    int             FindInstanceOfClass(int classIndex, int start) const;
    bool            CheckClassSize(int classIndex, int size);
    bool            CheckClassSizeByName(const zTEXT& className, int size);
    void            RelocateClassMembers(const zTEXT& className, int base); // name compared exactly
    bool            CompleteInstanceName(zTEXT& prefix) const;
    int             GetInstanceHelpIndex() const { return instanceHelpIndex; }
    static int      GetResult() { return s_result; }

    // ------------------------------------------------------------------------
    //  Debug outputs and the single-step debugger
    // ------------------------------------------------------------------------
    void            PrintPCodeLine(zTEXT& text);                // one instruction at the read position
    zTEXT           GetStateText() const;                       // the data stack and every variable's values,
                                                                // addresses as symbol and element: two runs
                                                                // of the same set compare by this text
    void            ShowPCode(const zTEXT& functionName);       // at most 40 lines to the log
    void            OpenDebugWindow(int index);                 // single stepping on
    void            CloseDebugWindow();                         // single stepping off
    void            ShowCode(int address, zCScriptDebugView* view, int highlight);
    bool            WriteInstanceSource(int index, void* object); // member values back into the source
    zCScriptDebugView* GetDebugView() const { return debugView; }
    int             IsSingleStep() const { return singleStep; }

    static zTScriptStepHost stepHost;

    enum { zKEY_F5 = 116, zKEY_F10 = 121 };                     // virtual keys of the debugger

protected:
    // ------------------------------------------------------------------------
    //  Interpreter internals
    // ------------------------------------------------------------------------
    struct zTCallFrame {
        int         returnPos;
        int         singleStep;
    };

    // Where a run stands: the code it runs and its position in it.
    struct zTRun {
        const unsigned char* bytes;
        int         size;
        int         pos;
        size_t      frameBase;                                  // frames of enclosing runs
    };

    // One code position of the prepared form (zParser_Prepared.cpp).
    struct zTPreparedOp {
        uint8_t     kind = 0;                                   // 0: not decoded yet
        uint8_t     op = 0;                                     // the operator of a fused group
        uint8_t     elementA = 0;                               // the elements of a and b
        uint8_t     elementB = 0;
        uint8_t     op2 = 0;                                    // a second operator, on the first's result
        uint8_t     inner = 0;                                  // how the first operator takes its operands
        uint8_t     jumps = 0;                                  // the result goes to a JUMPF
        int32_t     next = 0;                                   // position after the group
        int32_t     target = 0;                                 // jump target
        int32_t     value = 0;                                  // pushed constant
        int32_t     value2 = 0;                                 // the second operator's constant
        zCScriptSymbol* a = nullptr;                            // variables of the group
        zCScriptSymbol* b = nullptr;
    };

    bool            JumpTo(zTRun& run, int target);             // a run error when out of the code
    bool            StepPlain(zTRun& run);                      // one instruction, every check; false: run ends
    void            RunPrepared(zTRun& run);
    void            Prepare(int pos);                           // decodes the group at pos
    void            PrepareTable();                             // a table for the code as it stands now
    bool            PreparedValid() const;

    bool            PushSlot(intptr_t word, int kind, int type = 0);
    void            PushValue(int value)                        // value, tag 64
    {
        if (!data.PushValue(value))
            PushValueSlow(value);
    }
    void            PushValueSlow(int value);
    int             PopDataValueSlow();
    void            PushAddress(void* address, int symbolType); // address, tag 65
    bool            PopPair(zTScriptSlot& value, int& tag);     // false (and a run error) when empty
    void            RunError(const zTEXT& text);                // Error, then the run stops
    bool            PushElementAddress(int index, int element);
    void            CallExternal(int index);
    void            RunExternal(zCScriptSymbol* function);      // an engine function known to have its routine
    void            StepHook();
    zCScriptSymbol* GetRunSymbol(int index);                    // a run error when there is none
    void            DefineExternalList(const zTEXT& name, zTScriptExternal routine, int returnType, const int* types);

    // ------------------------------------------------------------------------
    //  Compiler: sources (zParser_Source.cpp)
    // ------------------------------------------------------------------------
    typedef std::unique_ptr<zCScriptTreeNode> zTNodePtr;

    int             ParseSourceList(const zTEXT& path, std::vector<zTEXT>& open);
    zCScriptSourceFile* BeginSource(const zTEXT& name);         // a new source-file entry and an empty tree
    void            DropLastSource();                           // removes the entry BeginSource made
    void            CompileSource(zCScriptSourceFile* source);  // the source text -> symbols and tree
    void            ChangeToDir(int entry);

    // ------------------------------------------------------------------------
    //  Compiler: declarations and statements (zParser_Compiler.cpp)
    // ------------------------------------------------------------------------
    void            ParseDeclaration(int isConst);
    void            ParseFunc();
    void            ParseClass();
    void            ParseInstance();
    void            ParsePrototype();
    void            ParseBlock();
    void            ParseIf();
    void            ParseReturn();
    void            ParseStatement(const zTEXT& word);
    void            AddParameterPopCode(zCScriptSymbol* parameter);
    void            ReadConstantValues(zCScriptSymbol* symbol);
    zTEXT           QualifiedName(const zTEXT& name) const;     // owner "." name inside functions and classes
    void            RecordPosition(zCScriptSymbol* symbol, int firstLine, int firstChar);

    // Expressions
    zTNodePtr       ParseExpression();                          // consumes the token after it
    zTNodePtr       ParseBinary(int minPrecedence);
    zTNodePtr       ParsePrimary();
    zTNodePtr       ParseStringValue();
    zTNodePtr       ParseFloatValue();
    zTNodePtr       ParseCall(const zTEXT& name, int expectedType); // an empty node over the argument code and the call
    zTNodePtr       ParseNameNode(const zTEXT& name, int type); // name node with an optional "[" n "]"
    zCScriptTreeNode* NewNode(int kind, zCScriptTreeNode* after); // linked after `after` (null: unlinked)
    zCScriptTreeNode* AddNode(int kind);                        // appended at the tree cursor
    void            AppendTree(zTNodePtr tree);                 // a node (and its list) at the tree cursor
    bool            EnterNesting();                             // false (and an error) when nested too deeply
    void            LeaveNesting() { --nesting; }

    // ------------------------------------------------------------------------
    //  Compiler: code generation (zParser_CodeGen.cpp)
    // ------------------------------------------------------------------------
    int             EvalLeaf(zCScriptTreeNode* node, int op);   // constant initialisers
    void*           EvalAddress(zCScriptTreeNode* node);        // target word of a constant-time assignment
    void            GenerateCode(zCScriptTreeNode* list);
    bool            GenerateNode(zCScriptTreeNode* node);       // false: the rest of this list is skipped
    bool            CheckElement(const zCScriptSymbol* symbol, int element, const zTEXT& name);
    void            PatchJumps(zCScriptTreeNode* tree);

    // ------------------------------------------------------------------------
    //  Parse caches (zParser_Dat.cpp)
    // ------------------------------------------------------------------------
    zTEXT           TreeCachePath(const zTEXT& sourceName) const;
    bool            LoadTreeCache(zCScriptSourceFile* source, const zTFILEINFO& sourceInfo);
    bool            LoadTreeCacheBytes(zCScriptSourceFile* source, const zTEXT& bytes); // false: not sound, nothing taken
    void            SaveTreeCache(const zCScriptSourceFile* source, int firstSymbol);
    void            WriteTreeCache(zCScriptByteWriter& out, const zCScriptSourceFile* source, int firstSymbol) const;
    int             LoadDatBytes(const zTEXT& bytes);           // an image read into memory
    void            WriteDat(zCScriptByteWriter& out) const;    // the image as SaveDat writes it

    // ------------------------------------------------------------------------
    //  The set
    // ------------------------------------------------------------------------
    zCArray<zCScriptSourceFile*> sourceFiles;
    zCScriptSymbolTable symtab;
    zCScriptCodeStack code;
    zCScriptDataStack data;
    zTEXT           setName;
    int             linked = 0;
    int             treeSave = 1;
    int             imageSave = 1;
    int             parsedText = 0;
    int             msgFileIndex = -1;                          // source named in errors (Link); -1 none
    int             mergeMode = 0;

    // Lexer
    int             line = 1;
    int             lineStart = 0;
    const char*     pc = nullptr;
    const char*     pcStart = nullptr;
    const char*     pcEnd = nullptr;
    zTEXT           sourceText;
    struct zTUndo {
        const char* pos = nullptr;
        int         line = 0;
    };
    zTUndo          undo[16];
    int             undoIndex = 0;                              // 4 bits
    zTEXT           lastWord;

    // Compiler context
    int             currentFuncIndex = -1;
    zCScriptSymbol* currentFunc = nullptr;                      // FUNC, INSTANCE or PROTOTYPE being compiled
    zCScriptSymbol* currentClass = nullptr;
    int             stringCount = 10000;                        // next unnamed string constant
    int             memberMode = 0;
    int             lastInstanceIndex = -1;
    int             labelCount = 0;
    int             treeLoad = 1;
    zTEXT           currentSourceName;
    zCScriptTreeNode* treeRoot = nullptr;                       // owned by the current source-file entry
    zCScriptTreeNode* treeCursor = nullptr;                     // last node of the root list
    zCScriptTreeNode* funcStartNode = nullptr;                  // where parameter pop code goes
    int             token = 0;                                  // current expression token
    int             nesting = 0;                                // blocks and expressions being parsed
    std::vector<int> labels;                                    // code offsets of one source's labels

    // Errors
    int             error = 0;
    int             stopOnError = 1;
    int             errorLine = 0;

    // Machine
    int             instanceHelpIndex = -1;
    zCScriptDebugView* debugView = nullptr;
    int             singleStep = 0;
    std::vector<zTCallFrame> frames;                            // script calls of the running code
    int             runDepth = 0;                               // DoStack activations (engine re-entry)
    int             runAborted = 0;                             // a run error stops every activation
    int             instructionLimit = 0;
    int             instructionCount = 0;
    int             preparedRun = 1;
    struct zTFreeTable { void operator()(zTPreparedOp* table) const; };
    std::unique_ptr<zTPreparedOp[], zTFreeTable> prepared;      // one per code byte and one past the end
    size_t          preparedSize = 0;
    uint64_t        preparedCode = 0;                           // the code and table versions it was made for
    uint64_t        preparedSymbols = 0;

    static zCScriptParser* s_current;
    static int      s_result;

    friend class zCScriptRunScope;
};

// ============================================================================
//  Templates
// ============================================================================
template <class... T>
void zCScriptParser::DefineExternal(const zTEXT& name, zTScriptExternal routine, int returnType, T... parameterTypes)
{
    static_assert(((std::is_integral_v<T> || std::is_enum_v<T>) && ...), "parameter types are type codes");
    const int types[] = { static_cast<int>(parameterTypes)..., 0 };    // the list ends at the first 0
    DefineExternalList(name, routine, returnType, types);
}

template <class... T>
int* zCScriptParser::CallScriptFunction(zCScriptParser* parser, int index, const T&... args)
{
    const zTScriptArg list[] = { zTScriptArg(args)..., zTScriptArg() };
    if (!parser) {
        s_result = 0;
        return &s_result;
    }
    return parser->CallScriptFunctionArgs(index, list, static_cast<int>(sizeof...(T)));
}
