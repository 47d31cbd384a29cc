// ============================================================================
//  zCSPlayer.h - the cutscene player
//
//  One global player knows the command vocabulary: the names (index = command
//  id) and the class of block for each id. The engine's player knows no
//  command; the game's player fills the name table in its constructor and
//  creates its own command classes. The player owns the cutscene library of
//  the current language ("MINILIB_" + code + ".CSS" in the cutscene
//  directory, loaded on first use, written back only when it holds changes)
//  and lists the running cutscenes, newest first, each library one also
//  under its entry's index. The list does not own them: a running cutscene
//  lives as long as its actors hold it.
// ============================================================================
#pragma once

#include "zCSLibrary.h"
#include "zString.h"
#include "zTree.h"

#include <list>
#include <unordered_map>
#include <utility>

class zCCSBlock;
class zCCSBlockBase;
class zCCSPlayerContext;
class zCVob;
class zFILE;

class zCCSPlayer {
public:
                    zCCSPlayer() = default;
                    zCCSPlayer(const zCCSPlayer&) = delete;
    zCCSPlayer&     operator=(const zCCSPlayer&) = delete;
    virtual         ~zCCSPlayer();                                      // saves a changed library; contexts stay

    virtual int     GetCommandID(const zTEXT& name);                    // first exact match; else warning, -1
    virtual zTEXT   GetCommandString(int id);                           // else warning, "UNKNOWN"
    virtual int     GetCommandFlags(int /*id*/) { return 0; }           // 0 for every id
    virtual std::pair<int, int> GetCommandSignature(int /*id*/) { return { 0, 1 }; }
    virtual void    CreateCommand(int id, zCCSBlockBase*& block);       // engine: a zCCSAtomicBlock of that id

    // The library. "First" loads it when it is not loaded; "Next" never loads.
    virtual zCCSBlock* GetFirstLibraryBlock(int& index);
    virtual zCCSBlock* GetFirstLibraryBlock();
    virtual zCCSBlock* GetNextLibraryBlock(int& index);
    virtual zCCSBlock* GetNextLibraryBlock();
    virtual int     AddLibraryBlock(zCCSBlock* block);                  // owned from now; its index, or -1
    virtual void    RemoveLibraryBlock(int index);                      // then SaveLibrary (also for a bad index)
    virtual void    SetLanguage(const zTEXT& code);                     // a changed library goes to the old file first
    virtual void    SaveLibraryAs(const zTEXT& code);                   // the library stays loaded
    virtual void    SaveLibrary();
    virtual int     FindLibraryBlock(const zTEXT& name);                // array index of the first of that name; -1
    virtual int     IsLibraryIndexValid(int index);
    virtual void    SetLibraryBlockText(int index, const zTEXT& text);  // the entry's sound command; not dirty

    // Running cutscenes.
    zCCSPlayerContext* CallCutscene(const zTEXT& name, zCVob* vob);     // a cutscene file; null without a vob
    zCCSPlayerContext* CallCutscene(const zTEXT& name, const zTEXT& /*reference*/, zCVob* vob)
    {                                                                   // the callers' form with a reference text: unused
        return CallCutscene(name, vob);
    }
    zCCSPlayerContext* CallLibraryCutscene(int index, zCVob* vob);      // a library entry; null without a vob
    void            RemoveContext(zCCSPlayerContext* context);          // out of the list and the index
    int             GetNumContexts() const { return int(contexts.size()); }

    const zTEXT&    GetLanguage() const { return languageCode; }
    const zTEXT&    GetLibraryFileName() const { return libraryFile; }
    zCCSBlockLibrary& GetLibrary() { return library; }

    zTEXT           unknownCommand = "UNKNOWN";                         // the name of an unrecognised id
    zCArray<zTEXT>  commandNames;                                       // index = command id

protected:
    void            EnsureLibraryLoaded();
    void            WriteLibrary();                                     // Save to the current file

    void            AddContext(zCCSPlayerContext* context);             // at the front; a library one indexed

    // Newest first, not owned; each context's place in it, and the library
    // contexts by their entry's index, so that a frame of many speakers
    // neither searches nor walks the list.
    std::list<zCCSPlayerContext*> contexts;
    std::unordered_map<const zCCSPlayerContext*, std::list<zCCSPlayerContext*>::iterator> contextPlaces;
    std::unordered_map<int, zCCSPlayerContext*> libraryContexts;
    zTEXT           libraryPrefix = "MINILIB_";
    zTEXT           languageCode = "GER";
    zTEXT           libraryFile = "MINILIB_GER.CSS";
    zCCSBlockLibrary library;

private:
    zFILE*          OpenLibraryFile();                                  // in the cutscene directory; caller deletes
    void            SetLanguageCode(const zTEXT& code);
};

// The global player: installed by the game session (and by tests), null
// otherwise. Blocks then ask an engine player with an empty vocabulary.
extern zCCSPlayer*  zcsplayer;

zCCSPlayer&         zCSGetPlayer();                                     // the global one, or the engine's
