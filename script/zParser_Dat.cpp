// ============================================================================
//  zParser_Dat.cpp - the compiled image (NAME.DAT) and the parse caches (.TRE)
//
//  Image: version byte 0x3C, the symbol table (count, sorted index, every
//  symbol in its image form with its parent's index), the byte-code size and
//  the byte code. It holds no host addresses: engine functions and variables
//  are bound again by name on loading, instances are bound by the engine.
//
//  Parse cache, one per source: version byte 0x3C, the source's label count,
//  the symbols the source declared (cache form, each with its parent's name)
//  and the source's parse tree. It is used when it is newer than its source.
//
//  Both loaders read the whole file first and change nothing until it has
//  proved sound, so a damaged file leaves the set as it was.
// ============================================================================
#include "zParser.h"
#include "zParser_Internal.h"

#include "zDisk.h"
#include "zDisk_File.h"
#include "zError.h"
#include "hostPath.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace {

const char kInstanceHelpName[] = "\xFF" "INSTANCE_HELP";
const char kIncompatible[] = "Dat-File is not compatible. Please use the \"SRC\"-File.";

// How deep children may nest in a cached tree (lists do not count): well
// above what the compiler builds, low enough for the recursive generator.
const int kMaxTreeDepth = 2048;

// Creates the directories a file is about to be written into.
// Member layout as the compiler gives it: every class is followed by its
// members, each at the running sum of the sizes before it (counted from the
// first member's offset, where relocation put the block), and the sizes add
// up to the class size. Anything else could lay an int over a string slot or
// a string slot off its alignment, so such an image is refused.
bool ClassLayoutsSound(const zCScriptSymbolTable& table)
{
    int count = table.GetCount();
    std::vector<const zCScriptSymbol*> ownerOf(static_cast<size_t>(count), nullptr);
    for (int c = 0; c < count; ++c) {
        const zCScriptSymbol* cls = table.GetSymbol(c);
        if (cls->type != zPAR_TYPE_CLASS)
            continue;
        if (cls->ele > count - 1 - c) {
            zLOG::Warn("U:PAR: Class members missing : " + cls->name);
            return false;
        }
        int64_t base = 0, sum = 0;
        for (int i = 1; i <= cls->ele; ++i) {
            const zCScriptSymbol* member = table.GetSymbol(c + i);
            if (!member->HasFlag(zPAR_FLAG_CLASSVAR) || member->parent != cls) {
                zLOG::Warn("U:PAR: Class members missing : " + cls->name);
                return false;
            }
            if (i == 1)
                base = member->GetOffset();
            if (base < 0 || base % 4 != 0 || member->GetOffset() != base + sum) {
                zLOG::Warn("U:PAR: Member offset does not fit its class : " + member->name);
                return false;
            }
            sum += static_cast<int64_t>(zCScriptSymbol::MemberSize(member->type)) * member->ele;
            ownerOf[static_cast<size_t>(c + i)] = cls;
        }
        if (sum != cls->GetOffset()) {
            zLOG::Warn("U:PAR: Member offset does not fit its class : " + cls->name);
            return false;
        }
    }
    // A member outside its class's run is laid out by nobody.
    for (int i = 0; i < count; ++i) {
        const zCScriptSymbol* symbol = table.GetSymbol(i);
        if (symbol->HasFlag(zPAR_FLAG_CLASSVAR) && symbol->parent && symbol->parent->type == zPAR_TYPE_CLASS &&
            ownerOf[static_cast<size_t>(i)] != symbol->parent) {
            zLOG::Warn("U:PAR: Member offset does not fit its class : " + symbol->name);
            return false;
        }
    }
    return true;
}

void MakeDirectoriesFor(zFILE& file)
{
    // A file of the volume layer names its path from the root, without the
    // root in front: the directories go below the root, never at the top of
    // the host's file system.
    zTEXT full = file.GetFullPath();
    zTEXT root = zFILE::GetRootDir();
    zTEXT upper = full;
    upper.ToUpper();
    root.ToUpper();
    if (!root.empty() && upper.compare(0, root.size(), root) != 0)
        full = zFILE::JoinToRoot(full);
    std::filesystem::path target(hpResolve(full));
    std::error_code ec;
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), ec);
}

// Caches are read and written with the scripts directory current; the
// directory that was current before is current again afterwards, so that the
// source being parsed is still found where it was looked up.
class zCScriptDirScope {
public:
    zCScriptDirScope() : saved(zFILE::GetCurrentDirText()) {}
    ~zCScriptDirScope()
    {
        if (saved == zFILE::GetCurrentDirText())
            return;
        std::unique_ptr<zFILE> dir = zScriptCreateFile(zSTR_EMPTY);
        dir->SetDir(saved.empty() ? zTEXT("\\") : saved);
        dir->ChangeDir();
    }

private:
    zTEXT           saved;
};

} // namespace

// ============================================================================
//  Parse caches
// ============================================================================

// "_WORK\" + the source's directory + its name up to the first point + ".TRE",
// below the scripts directory. The source's own directory is kept so that
// sources of the same name in different directories get caches of their own.
zTEXT zCScriptParser::TreeCachePath(const zTEXT& sourceName) const
{
    zTEXT path = sourceName;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    path.ToUpper();
    size_t colon = path.find(':');
    if (colon != zTEXT::npos)
        path.erase(0, colon + 1);

    size_t slash = path.rfind('\\');
    zTEXT dir = slash == zTEXT::npos ? zTEXT() : zTEXT(path.substr(0, slash));
    zTEXT file = slash == zTEXT::npos ? path : zTEXT(path.substr(slash + 1));
    size_t dot = file.find('.');
    if (dot != zTEXT::npos)
        file.erase(dot);

    zTEXT result = "_WORK\\";
    size_t pos = 0;
    while (pos <= dir.size()) {
        size_t end = dir.find('\\', pos);
        if (end == zTEXT::npos)
            end = dir.size();
        zTEXT part(dir.substr(pos, end - pos));
        if (part == "..")
            result += "__\\";                          // never leave _WORK
        else if (!part.empty() && part != ".")
            result += part + "\\";
        pos = end + 1;
    }
    return result + file + ".TRE";
}

bool zCScriptParser::LoadTreeCache(zCScriptSourceFile* source, const zTFILEINFO& sourceInfo)
{
    zCScriptDirScope keep;
    ChangeToDir(zPAR_DIR_SCRIPTS);
    std::unique_ptr<zFILE> file = zScriptCreateFile(TreeCachePath(source->fileName));
    if (!file->Exists())
        return false;
    zTFILEINFO info;
    if (file->GetFileInfo(info) != 0 || !(sourceInfo.modified < info.modified))
        return false;                                   // only a cache newer than its source counts
    zTEXT bytes;
    if (!zScriptReadFile(*file, bytes))
        return false;
    return LoadTreeCacheBytes(source, bytes);
}

bool zCScriptParser::LoadTreeCacheBytes(zCScriptSourceFile* source, const zTEXT& bytes)
{
    zCScriptByteReader in(bytes);
    if (in.ReadByte() != zPAR_FILE_VERSION)
        return false;
    int cachedLabels = in.ReadInt();
    int count = in.ReadInt();
    // A cached symbol takes at least 48 bytes (name flag, ten words, parent flag).
    if (in.Failed() || cachedLabels < 0 || count < 0 || static_cast<size_t>(count) > in.GetRemaining() / 48)
        return false;

    struct zTPending {
        std::unique_ptr<zCScriptSymbol> symbol;
        zTEXT           parentName;
        bool            hasParent;
    };
    std::vector<zTPending> pending;
    pending.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<zCScriptSymbol> symbol(new zCScriptSymbol);
        if (!symbol->Load(in, zPAR_FORM_CACHE))
            return false;
        bool hasParent = in.ReadInt() != 0;
        zTEXT parentName;
        if (hasParent)
            parentName = in.ReadLine();
        if (in.Failed())
            return false;
        pending.push_back({ std::move(symbol), parentName, hasParent });
    }

    int usedLabels = 0, nodes = 0;
    std::unique_ptr<zCScriptTreeNode> tree(zCScriptTreeNode::Load(in, kMaxTreeDepth, usedLabels, nodes));
    // Every label the tree uses must have its slot, and every slot a node.
    if (!tree || cachedLabels < usedLabels || cachedLabels > nodes)
        return false;

    // Sound: take it. In declaration order, so that a class is in the table
    // (and its size reset) before its members grow it again.
    for (zTPending& entry : pending) {
        zCScriptSymbol* symbol = entry.symbol.get();
        symbol->parent = entry.hasParent ? symtab.GetSymbolByName(entry.parentName) : nullptr;
        symbol->fileIndex = source->fileIndex;
        if (symtab.Insert(symbol))
            entry.symbol.release();                     // a name already present is dropped
    }
    delete source->tree;
    source->tree = tree.release();
    source->labelCount = cachedLabels;
    treeRoot = treeCursor = source->tree;
    return true;
}

void zCScriptParser::WriteTreeCache(zCScriptByteWriter& out, const zCScriptSourceFile* source, int firstSymbol) const
{
    out.WriteByte(zPAR_FILE_VERSION);
    out.WriteInt(source->labelCount);
    int count = symtab.GetCount() - firstSymbol;
    out.WriteInt(count > 0 ? count : 0);
    for (int i = firstSymbol; i < symtab.GetCount(); ++i) {
        const zCScriptSymbol* symbol = symtab.GetSymbol(i);
        symbol->Save(out, zPAR_FORM_CACHE);
        out.WriteInt(symbol->parent ? 1 : 0);
        if (symbol->parent)
            out.WriteLine(symbol->parent->name);
    }
    if (source->tree)
        source->tree->Save(out);
    else
        zCScriptTreeNode().Save(out);                   // an empty root
}

void zCScriptParser::SaveTreeCache(const zCScriptSourceFile* source, int firstSymbol)
{
    if (!source->tree)
        return;
    zCScriptByteWriter out;
    WriteTreeCache(out, source, firstSymbol);

    zCScriptDirScope keep;
    ChangeToDir(zPAR_DIR_SCRIPTS);
    std::unique_ptr<zFILE> file = zScriptCreateFile(TreeCachePath(source->fileName));
    MakeDirectoriesFor(*file);
    if (zFileCreateReplacing(*file) != 0)
        return;                                         // reported by the file; the source compiles next time
    const zTEXT& data = out.GetData();
    file->Write(data.data(), static_cast<long>(data.size()));
    file->Close();
}

// ============================================================================
//  Compiled image
// ============================================================================
int zCScriptParser::SaveDat(const zTEXT& name)
{
    if (!imageSave)
        return 0;
    Message("Saving " + name);
    ChangeToDir(zPAR_DIR_COMPILED_SCRIPTS);

    zCScriptByteWriter out;
    WriteDat(out);

    std::unique_ptr<zFILE> file = zScriptCreateFile(name);
    MakeDirectoriesFor(*file);
    if (zFileCreateReplacing(*file) != 0)
        return -1;
    const zTEXT& data = out.GetData();
    long written = file->Write(data.data(), static_cast<long>(data.size()));
    int closed = file->Close();
    return written == static_cast<long>(data.size()) && closed == 0 ? 0 : -1;
}

void zCScriptParser::WriteDat(zCScriptByteWriter& out) const
{
    out.WriteByte(zPAR_FILE_VERSION);
    symtab.SaveDat(out);
    code.SaveDat(out);
}

int zCScriptParser::LoadDat(const zTEXT& name)
{
    ChangeToDir(zPAR_DIR_COMPILED_SCRIPTS);
    Message("Loading " + name);
    std::unique_ptr<zFILE> file = zScriptCreateFile(name);
    zTEXT bytes;
    if (file->Exists())
        zScriptReadFile(*file, bytes);                  // a missing file reads as a wrong version byte
    return LoadDatBytes(bytes);
}

int zCScriptParser::LoadDatBytes(const zTEXT& bytes)
{
    if (bytes.empty() || static_cast<unsigned char>(bytes[0]) != zPAR_FILE_VERSION) {
        Error(kIncompatible);
        return -1;
    }

    zCScriptByteReader in(bytes.data() + 1, bytes.size() - 1);
    zCScriptSymbolTable table;
    zCScriptCodeStack loadedCode(16);
    bool sound = table.LoadDat(in) && loadedCode.LoadDat(in);
    const zCScriptSymbol* help = sound ? table.GetSymbolByName(kInstanceHelpName) : nullptr;
    // Engine functions return instances through INSTANCE_HELP: when the
    // image has it, it must be one. An image without it loads; returning an
    // instance from the engine then yields none.
    if (!sound || (help && (help->type != zPAR_TYPE_INSTANCE || help->HasFlag(zPAR_FLAG_CLASSVAR)))) {
        Error(kIncompatible);
        return -1;
    }
    if (!ClassLayoutsSound(table)) {
        Error(kIncompatible);
        return -1;
    }

    // What the engine registered before: its routines and its variables.
    struct zTExternal {
        zTEXT           name;
        int             type;
        zTScriptExternal routine;
        void*           storage;
        int             count;
    };
    std::vector<zTExternal> externals;
    for (int i = 0; i < symtab.GetCount(); ++i) {
        const zCScriptSymbol* symbol = symtab.GetSymbol(i);
        if (symbol->HasFlag(zPAR_FLAG_EXTERNAL))
            externals.push_back({ symbol->name, symbol->type, symbol->GetExternal(), symbol->content,
                                  symbol->GetStorageCount() });
    }

    // The old symbols and code go with the temporaries.
    symtab.Swap(table);
    code.Swap(loadedCode);

    for (const zTExternal& external : externals) {
        zCScriptSymbol* symbol = symtab.GetSymbolByName(external.name);
        bool bound = false;
        if (symbol && symbol->HasFlag(zPAR_FLAG_EXTERNAL) && symbol->type == external.type) {
            if (external.type == zPAR_TYPE_FUNC) {
                symbol->SetExternal(external.routine);
                bound = true;
            } else if (!symbol->HasFlag(zPAR_FLAG_CLASSVAR)) {
                symbol->SetEngineStorage(external.storage, external.count);
                bound = true;
            }
        }
        if (!bound)
            zLOG::Warn("U:PAR:External " + external.name + " not found.");
    }

    instanceHelpIndex = symtab.GetIndex(zTEXT(kInstanceHelpName));
    return 0;
}
