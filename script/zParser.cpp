// ============================================================================
//  zParser.cpp - zCScriptParser: life cycle, error reporter, name resolution
// ============================================================================
#include "zParser.h"

#include "zError.h"

// Sets up, empties and destroys a script set, words its errors, and turns names from script text
// into symbol indices. Construction and reuse both go through Reset, which leaves one helper
// instance as the sole symbol. Name lookup reads the compiler context that Reset clears, and hands
// back a second result in lastInstanceIndex. The statics here are shared by all parsers.
zCScriptParser* zCScriptParser::s_current = nullptr;
void            (*zCScriptParser::changeDirHook)(int entry) = nullptr;
int             zCScriptParser::s_result = 0;
zTScriptStepHost zCScriptParser::stepHost;
int             (*zCScriptParser::vobKindHook)(void* object) = nullptr;

namespace {
const char kInstanceHelpName[] = "\xFFINSTANCE_HELP";   // no script can name it
}

// ============================================================================
//  Life cycle
// ============================================================================
zCScriptParser::zCScriptParser(int symbolCapacity)
    : code(64000)
{
    if (symbolCapacity > 0)
        symtab.Reserve(symbolCapacity);
    Reset();
}

zCScriptParser::~zCScriptParser()
{
    for (int i = 0; i < sourceFiles.GetNumInArray(); ++i)
        delete sourceFiles[i];
    symtab.Clear();
    delete debugView;
    // Otherwise GetCurrent would keep returning a destroyed parser.
    if (s_current == this)
        s_current = nullptr;
}

void zCScriptParser::Reset()
{
    // Deleting an entry also deletes its tree, so treeRoot, treeCursor and funcStartNode, which
    // may point into one, are nulled further down.
    for (int i = 0; i < sourceFiles.GetNumInArray(); ++i)
        delete sourceFiles[i];
    // The loop left dangling pointers in the array; with a zero count nothing reaches them again.
    sourceFiles.numInArray = 0;
    symtab.Clear();
    code.Clear();
    data.Clear();

    treeSave = 1;
    imageSave = 1;
    treeLoad = 1;
    stopOnError = 1;
    linked = 0;
    parsedText = 0;
    mergeMode = 0;
    error = 0;
    errorLine = 0;
    singleStep = 0;
    memberMode = 0;
    currentFuncIndex = -1;
    currentFunc = nullptr;
    currentClass = nullptr;
    lastInstanceIndex = -1;
    labelCount = 0;
    treeRoot = nullptr;
    treeCursor = nullptr;
    funcStartNode = nullptr;
    token = 0;
    nesting = 0;
    labels.clear();
    setName.clear();
    currentSourceName.clear();
    for (zTUndo& entry : undo)
        entry = zTUndo();
    undoIndex = 0;
    msgFileIndex = -1;
    stringCount = 10000;

    // Clear dropped the previous helper, so each Reset inserts a new one and looks its index up
    // again for SetReturnInstance.
    zCScriptSymbol* help = new zCScriptSymbol(kInstanceHelpName);
    help->type = zPAR_TYPE_INSTANCE;
    help->ele = 1;
    symtab.Insert(help);
    instanceHelpIndex = symtab.GetIndex(help->name);
}

// ============================================================================
//  Reports
// ============================================================================
void zCScriptParser::Error(const zTEXT& text, int atLine)
{
    // Set before the stop-on-error test, so HasError also reports errors that were merely logged.
    error = 1;

    zTEXT message;
    // With a source named, the caller's line goes into errorLine but not into the text.
    if (msgFileIndex >= 0 && msgFileIndex < sourceFiles.GetNumInArray()) {
        message = sourceFiles[msgFileIndex]->fileName + ": " + text;
        errorLine = atLine;
    } else if (atLine < 0) {
        message = text;
    } else {
        message = text + " ( line " + zTEXT(line) + " )";
        errorLine = line;
    }

    if (!stopOnError) {
        zLOG::Report(zERR_INFO, 3000, "U:PAR: " + message);
        return;
    }
    // Every script error is fatal: the fatal report ends the program through
    // the exit callback. Should the reporter be silenced it does nothing, so
    // the program is ended here all the same; a running script stops in case
    // even that returns.
    zLOG::Report(zERR_FATAL, 3000, "U:PAR: " + message);
    if (zLOG::exitCallback)
        zLOG::exitCallback();
    else
        zLOG::DefaultExit();
    runAborted = 1;
}

void zCScriptParser::Message(const zTEXT& text)
{
    zLOG::Info("U:PAR: " + text);
}

void zCScriptParser::ChangeToDir(int entry)
{
    if (changeDirHook)
        changeDirHook(entry);
}

const zCScriptSourceFile* zCScriptParser::GetSourceFile(int index) const
{
    if (index < 0 || index >= sourceFiles.GetNumInArray())
        return nullptr;
    return sourceFiles[index];
}

// ============================================================================
//  Name resolution (shared by the constant readers and the compiler)
// ============================================================================
int zCScriptParser::ResolveName(zTEXT& name)
{
    size_t dot = name.find('.');
    if (dot != zTEXT::npos && dot > 0) {
        // instance.member: the member of the instance's class, the instance
        // remembered for the code that sets it current.
        zTEXT head(name.substr(0, dot));
        // Resolves a copy, so a head that is not an instance leaves name whole for the lookups
        // below; that is how an already qualified CLASS.MEMBER is still found.
        int headIndex = ResolveName(head);
        zCScriptSymbol* instance = symtab.GetSymbol(headIndex);
        if (instance && instance->type == zPAR_TYPE_INSTANCE) {
            zCScriptSymbol* cls = instance->parent;
            // An instance made from a prototype reaches its class one step further up.
            if (cls && cls->type == zPAR_TYPE_PROTOTYPE)
                cls = cls->parent;
            if (cls && cls->type == zPAR_TYPE_CLASS) {
                // Rewrites the caller's string: HERO.HP, with HERO an instance of C_NPC, becomes
                // C_NPC.HP. An unknown member returns -1 at once, without trying the scopes below.
                name = cls->name + "." + zTEXT(name.substr(dot + 1));
                lastInstanceIndex = headIndex;
                return symtab.GetIndex(name);
            }
        }
    }
    // The innermost scope wins: inside function F, X is tried as F.X, then as a member of the
    // current class, then as a global. These lookups leave name and lastInstanceIndex unchanged.
    if (currentFunc) {
        int index = symtab.GetIndex(currentFunc->name + "." + name);
        if (index >= 0)
            return index;
    }
    if (currentClass) {
        int index = symtab.GetIndex(currentClass->name + "." + name);
        if (index >= 0)
            return index;
    }
    return symtab.GetIndex(name);
}
