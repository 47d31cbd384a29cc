// ============================================================================
//  zCSPlayer.cpp - the cutscene player: vocabulary, library and contexts
// ============================================================================
#include "zCSPlayer.h"

#include "zCSBlock.h"
#include "zCSPlayerContext.h"
#include "zConfig.h"
#include "zDisk_File.h"
#include "zError.h"
#include "zObjectFactory.h"

// Brings together the command vocabulary, the cutscene library and the running contexts.
// EnsureLibraryLoaded reads the library at first use and WriteLibrary writes it when dirty, both
// through the file name that SetLanguageCode builds. CallCutscene and CallLibraryCutscene reuse a
// running context or make one, register it with AddContext and take a reference for the caller.
// RemoveContext only unregisters a context; deleting it is left to whoever called.
zCCSPlayer* zcsplayer = nullptr;

namespace {

enum { zCS_CMD_PLAYSND = 2 };                                           // the game's sound command

void Warn(const zTEXT& text)
{
    zLOG::Report(zERR_WARN, zCS_REPORT_CHANNEL, text);
}

} // namespace

zCCSPlayer& zCSGetPlayer()
{
    // Constructed on the first call even when zcsplayer is set; it is handed out only while
    // zcsplayer is null.
    static zCCSPlayer engine;
    return zcsplayer ? *zcsplayer : engine;
}

zCCSPlayer::~zCCSPlayer()
{
    // Library changes still pending are written before the members go.
    WriteLibrary();
    if (zcsplayer == this)
        zcsplayer = nullptr;
}

int zCCSPlayer::GetCommandID(const zTEXT& name)
{
    for (int i = 0; i < commandNames.GetNumInArray(); ++i)
        if (commandNames[i] == name)
            return i;
    Warn("A: (zCCSPlayer::GetCommandID) Nieznana komenda");
    // The same value marks an unrecognised command in zCCSAtomicBlock, so a block can still be
    // made with it.
    return -1;
}

zTEXT zCCSPlayer::GetCommandString(int id)
{
    if (id >= 0 && id < commandNames.GetNumInArray())
        return commandNames[id];
    Warn("A: (zCCSPlayer::GetCommandString) unknown command ID!");
    return unknownCommand;
}

void zCCSPlayer::CreateCommand(int id, zCCSBlockBase*& block)
{
    // The old pointer in block is overwritten without being deleted, and the new block belongs to
    // the caller.
    block = new zCCSAtomicBlock(id);
}

// ----------------------------------------------------------------------------
//  The library
// ----------------------------------------------------------------------------
zFILE* zCCSPlayer::OpenLibraryFile()
{
    // The directory is changed before the file object is made from libraryFile. The object is
    // returned unopened: Load opens it, Save creates it, and the caller deletes it.
    zconfig.ChangeDir(zDIR_CUTSCENES);
    if (zfactory)
        return zfactory->CreateZFile(libraryFile);
    return new zFILE_FILE(libraryFile);
}

void zCCSPlayer::EnsureLibraryLoaded()
{
    if (library.IsLoaded())
        return;
    zFILE* file = OpenLibraryFile();
    library.Load(*file);
    delete file;
}

void zCCSPlayer::WriteLibrary()
{
    if (!library.IsLoaded() || !library.IsDirty())
        return;
    zFILE* file = OpenLibraryFile();
    library.Save(*file);
    delete file;
}

zCCSBlock* zCCSPlayer::GetFirstLibraryBlock(int& index)
{
    EnsureLibraryLoaded();
    // -1 makes the next step land on entry 0; any other value would move on by one.
    library.cursor = -1;
    return GetNextLibraryBlock(index);
}

zCCSBlock* zCCSPlayer::GetFirstLibraryBlock()
{
    int index;
    return GetFirstLibraryBlock(index);
}

zCCSBlock* zCCSPlayer::GetNextLibraryBlock(int& index)
{
    const int count = library.GetNumInArray();
    int& cursor = library.cursor;
    cursor = cursor < 0 ? 0 : cursor + 1;
    // Empty entries are passed over: with 0 and 2 filled and 1 empty, the calls return 0, then 2,
    // then null.
    while (cursor < count && !library.GetBlock(cursor))
        ++cursor;
    if (cursor >= count) {
        // Parking at count keeps repeated calls at the end returning null. The caller's index is
        // not written in that case.
        cursor = count;
        return nullptr;
    }
    index = cursor;
    return library.GetBlock(cursor);
}

zCCSBlock* zCCSPlayer::GetNextLibraryBlock()
{
    int index;
    return GetNextLibraryBlock(index);
}

int zCCSPlayer::AddLibraryBlock(zCCSBlock* block)
{
    // Loading comes first because Add on an unloaded library deletes the block and returns -1. The
    // new entry is only marked dirty here, not written.
    EnsureLibraryLoaded();
    return library.Add(block);
}

void zCCSPlayer::RemoveLibraryBlock(int index)
{
    EnsureLibraryLoaded();
    library.Remove(index);
    // Remove does not set the dirty flag, so the write is forced through SaveLibrary.
    SaveLibrary();
}

void zCCSPlayer::SetLanguageCode(const zTEXT& code)
{
    languageCode = code;
    libraryFile = libraryPrefix + languageCode + ".CSS";
}

void zCCSPlayer::SetLanguage(const zTEXT& code)
{
    if (code == languageCode)
        return;
    // Must come before the other two steps: SetLanguageCode changes the file name, and Clear drops
    // the entries with their dirty flag. The new language's file is read at the next use.
    WriteLibrary();
    SetLanguageCode(code);
    library.Clear();
}

void zCCSPlayer::SaveLibraryAs(const zTEXT& code)
{
    SetLanguageCode(code);
    // The loaded entries stay in memory and now belong to the new code's file; with nothing
    // loaded, only the file name changes.
    SaveLibrary();
}

void zCCSPlayer::SaveLibrary()
{
    if (!library.IsLoaded())
        return;
    library.SetDirty(1);
    WriteLibrary();
}

int zCCSPlayer::FindLibraryBlock(const zTEXT& name)
{
    EnsureLibraryLoaded();
    return library.Find(name);
}

int zCCSPlayer::IsLibraryIndexValid(int index)
{
    EnsureLibraryLoaded();
    return library.GetBlock(index) != nullptr;
}

void zCCSPlayer::SetLibraryBlockText(int index, const zTEXT& text)
{
    EnsureLibraryLoaded();
    zCCSBlock* block = library.GetBlock(index);
    if (!block)
        return;
    for (int i = 0; i < block->GetNumChildren(); ++i) {
        zCCSBlockBase* child = block->GetChild(i);
        if (child && child->GetCommandID() == zCS_CMD_PLAYSND) {
            child->SetCommandText(text);
            return;
        }
    }
}

// ----------------------------------------------------------------------------
//  Running cutscenes
// ----------------------------------------------------------------------------
zCCSPlayerContext* zCCSPlayer::CallCutscene(const zTEXT& name, zCVob* vob)
{
    zCCSPlayerContext* context = nullptr;
    for (zCCSPlayerContext* running : contexts)
        if (running->HasName(name)) {
            context = running;
            break;
        }
    bool made = false;
    if (!context) {
        context = new zCCSPlayerContext(name);
        AddContext(context);
        made = true;
    }
    if (!vob) {
        Warn("A: zCCSPlayer : Cutscene called without valid AIManager!");
        // Only a context made by this call is discarded; one that was already running stays
        // registered.
        if (made) {
            RemoveContext(context);
            delete context;
        }
        return nullptr;
    }
    if (context->AddRoleVob(vob))
        context->StartCutscene();
    // Each successful call adds one reference for its caller, whether or not the vob made the
    // cutscene start.
    context->AddRef();
    return context;
}

zCCSPlayerContext* zCCSPlayer::CallLibraryCutscene(int index, zCVob* vob)
{
    EnsureLibraryLoaded();
    if (index < 0 || index >= library.GetNumInArray()) {
        Warn("A: zCCSPlayerContext : reference not found");
        return nullptr;
    }
    // A running context for this entry is shared as it is: vob is not looked at, and the cutscene
    // is not started again.
    if (const auto running = libraryContexts.find(index); running != libraryContexts.end()) {
        running->second->AddRef();
        return running->second;
    }
    // The context gets its own hold on the block, so clearing the library or switching language
    // does not delete a block in use.
    auto* context = new zCCSPlayerContext(library.Share(index), index);
    AddContext(context);
    if (!vob) {
        Warn("A: zCCSPlayer : Cutscene called without valid AIManager!");
        RemoveContext(context);
        delete context;
        return nullptr;
    }
    context->AddVob(vob);
    context->StartCutscene();
    context->AddRef();
    return context;
}

void zCCSPlayer::AddContext(zCCSPlayerContext* context)
{
    contexts.push_front(context);
    // The stored place lets RemoveContext erase the context without searching the list.
    contextPlaces[context] = contexts.begin();
    // Only contexts with a library index enter this map; a negative reference marks the others.
    if (context->reference >= 0)
        libraryContexts[context->reference] = context;
}

void zCCSPlayer::RemoveContext(zCCSPlayerContext* context)
{
    const auto place = contextPlaces.find(context);
    // A context that was never added or is already removed is ignored, so a repeated removal does
    // nothing.
    if (place == contextPlaces.end())
        return;
    contexts.erase(place->second);
    contextPlaces.erase(place);
    // An entry has one running context at most: a second call shares it.
    if (const auto indexed = libraryContexts.find(context->reference);
        indexed != libraryContexts.end() && indexed->second == context)
        libraryContexts.erase(indexed);
}
