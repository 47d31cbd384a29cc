// ============================================================================
//  zParser_Source.cpp - script sets: Parse, source lists, ParseFile, MergeFile
//
//  A set is named by a source list (NAME.SRC: one entry per line, relative to
//  the list's directory; an entry is a source NAME.D, a nested list, or a
//  pattern such as STORY\*.D), by its compiled image (NAME.DAT) or by a single
//  source. Each source compiles into symbols and one parse tree; Link turns
//  the trees into byte code.
// ============================================================================
#include "zParser.h"
#include "zParser_Internal.h"

#include "zDisk.h"
#include "zDisk_File.h"
#include "zError.h"
#include "zObjectFactory.h"

#include <algorithm>

// ============================================================================
//  Files
// ============================================================================
std::unique_ptr<zFILE> zScriptCreateFile(const zTEXT& path)
{
    if (zfactory)
        return std::unique_ptr<zFILE>(zfactory->CreateZFile(path));
    return std::unique_ptr<zFILE>(new zFILE_FILE(path));
}

bool zScriptReadFile(zFILE& file, zTEXT& bytes)
{
    bytes.clear();
    if (!file.IsOpen() && file.Open() != 0)
        return false;
    long size = file.Size();
    bool ok = size >= 0;
    if (ok && size > 0) {
        bytes.resize(static_cast<size_t>(size));
        long got = file.Read(bytes.data(), size);
        ok = got == size;
        if (!ok)
            bytes.clear();
    }
    file.Close();
    return ok;
}

// ============================================================================
//  Parse
// ============================================================================
int zCScriptParser::Parse(const zTEXT& nameIn)
{
    zTEXT name = nameIn;
    name.ToUpper();
    setName = name;
    linked = 0;

    // The kind is told by the extension anywhere after the first character.
    if (name.find(".SRC", 1) != zTEXT::npos) {
        std::vector<zTEXT> open;
        return ParseSourceList(name, open);
    }
    if (name.find(".DAT", 1) != zTEXT::npos) {
        linked = 1;
        int result = LoadDat(name);
        if (result != 0)
            linked = 0;                                 // nothing was loaded
        return result;
    }
    if (name.find(".D", 1) != zTEXT::npos)
        return ParseFile(name);
    return -1;
}

// One source list; `open` holds the lists being read (a list that names
// itself, directly or through others, would never end).
int zCScriptParser::ParseSourceList(const zTEXT& path, std::vector<zTEXT>& open)
{
    ChangeToDir(zPAR_DIR_SCRIPTS);
    std::unique_ptr<zFILE> list = zScriptCreateFile(path);
    zTEXT base = list->GetDirPath();                    // entries are relative to the list's directory

    if (!list->Exists() || list->Open() != 0) {
        Error("Source-File " + path + " not found.");
        return -1;
    }
    if (std::find(open.begin(), open.end(), path) != open.end()) {
        list->Close();
        Error("Source-File " + path + " includes itself.");
        return -1;
    }

    std::vector<zTEXT> lines;
    while (!list->Eof()) {
        zTEXT line;
        list->Read(line);
        lines.push_back(line.ToUpper());
    }
    list->Close();

    open.push_back(path);
    struct zTPop {
        std::vector<zTEXT>& open;
        ~zTPop() { open.pop_back(); }
    } pop{ open };

    for (const zTEXT& line : lines) {
        std::vector<zTEXT> entries;
        if (line.find_first_of("*?", 1) != zTEXT::npos) {
            // A pattern: every matching file, under the pattern's own directory part.
            size_t slash = line.rfind('\\');
            zTEXT dirPart = slash == zTEXT::npos ? zTEXT() : zTEXT(line.substr(0, slash + 1));
            std::unique_ptr<zFILE> finder = zScriptCreateFile(zSTR_EMPTY);
            if (!finder->FindFirst(base + line)) {
                Error("Found no matching File : " + line);
                return -1;
            }
            do {
                zTEXT found = finder->GetFilename();
                entries.push_back(dirPart + found.ToUpper());
            } while (finder->FindNext());
        } else {
            entries.push_back(line);
        }

        for (const zTEXT& entry : entries) {
            if (entry.find(".SRC") != zTEXT::npos)
                ParseSourceList(base + entry, open);
            else if (entry.find(".D") != zTEXT::npos)
                ParseFile(base + entry);
        }
    }
    return 0;
}

// ============================================================================
//  One source
// ============================================================================
zCScriptSourceFile* zCScriptParser::BeginSource(const zTEXT& name)
{
    currentSourceName = name;
    labelCount = 0;

    zCScriptSourceFile* source = new zCScriptSourceFile;
    source->fileName = name;
    source->treeLoad = treeLoad;
    source->fileIndex = sourceFiles.GetNumInArray();
    source->tree = new zCScriptTreeNode(zPAR_NODE_EMPTY);
    sourceFiles.Append(source);

    treeRoot = treeCursor = source->tree;
    funcStartNode = nullptr;
    currentFunc = nullptr;
    currentFuncIndex = -1;
    currentClass = nullptr;
    memberMode = 0;
    nesting = 0;
    return source;
}

void zCScriptParser::DropLastSource()
{
    int last = sourceFiles.GetNumInArray() - 1;
    if (last < 0)
        return;
    delete sourceFiles[last];
    sourceFiles.numInArray = last;
    treeRoot = treeCursor = nullptr;
}

int zCScriptParser::ParseFile(const zTEXT& name)
{
    zCScriptSourceFile* source = BeginSource(name);
    std::unique_ptr<zFILE> file = zScriptCreateFile(name);
    if (!file->Exists()) {
        DropLastSource();
        Error("File " + name + " not found.");
        return -1;
    }

    if (source->treeLoad) {
        zTFILEINFO info;
        if (file->GetFileInfo(info) == 0 && LoadTreeCache(source, info)) {
            Message(name + " : Load...");
            labelCount = source->labelCount;
            return 0;
        }
    }

    zTEXT text;
    if (!zScriptReadFile(*file, text)) {
        DropLastSource();
        Error("File " + name + " not found.");
        return -1;
    }
    int firstSymbol = symtab.GetCount();
    SetSourceText(text, name);
    text.clear();
    CompileSource(source);
    if (treeSave)
        SaveTreeCache(source, firstSymbol);
    return 0;
}

int zCScriptParser::ParseText(const zTEXT& text, const zTEXT& name)
{
    zCScriptSourceFile* source = BeginSource(name);
    SetSourceText(text, name);
    CompileSource(source);
    return 0;
}

void zCScriptParser::CompileSource(zCScriptSourceFile* source)
{
    parsedText = 1;
    Message(source->fileName + " : Parse...");

    zTEXT word;
    while (!AtEndOfText()) {
        ReadWord(word);
        if (word.empty())
            break;                                      // only blanks and comments were left
        if (word == "CONST")
            ParseDeclaration(1);
        else if (word == "VAR")
            ParseDeclaration(0);
        else if (word == "FUNC")
            ParseFunc();
        else if (word == "CLASS")
            ParseClass();
        else if (word == "INSTANCE")
            ParseInstance();
        else if (word == "PROTOTYPE")
            ParsePrototype();
        else
            Error("Syntax error : " + word);
        Expect(";");
    }

    source->labelCount = labelCount;
    // The text is not needed once the tree exists.
    sourceText.clear();
    sourceText.shrink_to_fit();
    pc = pcStart = pcEnd = nullptr;
    currentFunc = nullptr;
    currentClass = nullptr;
    funcStartNode = nullptr;
}

// ============================================================================
//  MergeFile: a changed source into the running set
// ============================================================================
int zCScriptParser::MergeFile(const zTEXT& name)
{
    mergeMode = 1;
    error = 0;
    treeSave = 0;
    struct zTRestore {
        zCScriptParser& parser;
        ~zTRestore()
        {
            parser.treeSave = 1;
            parser.mergeMode = 0;
        }
    } restore{ *this };

    // Only the instances this source redefines are applied again: earlier
    // merges have been applied already, and running them once more would
    // undo what the game changed since.
    for (int i = 0; i < symtab.GetCount(); ++i)
        symtab.GetSymbol(i)->flags &= ~zPAR_FLAG_MERGED;

    // Sources are named relative to the scripts directory; after a Link the
    // compiled-scripts directory may be the current one.
    ChangeToDir(zPAR_DIR_SCRIPTS);
    ParseFile(name);
    if (error)
        return error;
    Link();
    if (error)
        return error;

    for (int i = 0; i < symtab.GetCount(); ++i) {
        zCScriptSymbol* symbol = symtab.GetSymbol(i);
        if (symbol->type != zPAR_TYPE_INSTANCE || !symbol->HasFlag(zPAR_FLAG_MERGED) || !symbol->GetInstanceObject())
            continue;
        zCScriptSymbol::SetInstance(symbol);
        int address;
        symbol->GetValue(address, 0);
        {
            zCScriptRunScope scope(*this);
            DoStack(address + 5);                       // past the call of the old initialiser
        }
        Message("Instance " + symbol->name + " merged.");
    }
    return error;
}
