// ============================================================================
//  zCSLibrary.h - the cutscene library: one file of small cutscene blocks
//
//  Each entry is a zCCSBlock whose role name is the entry's name (in the
//  game: one spoken line, a sound and an animation command). An entry may be
//  empty; it is saved as the placeholder line "zCCSBlock (DELETED_FROM_LIB)",
//  which reads back invalid, so later entries move up on the next load.
//
//  The entries are shared: a running library cutscene holds its block, so
//  removing an entry, clearing the library or changing the language drops
//  only the library's hold, and a line being spoken plays to its end.
//  A name index (first entry of each name) is rebuilt on load, add and
//  remove, so finding a line by name does not walk the library.
// ============================================================================
#pragma once

#include "zString.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class zCCSBlock;
class zFILE;

class zCCSBlockLibrary {
public:
                    zCCSBlockLibrary() = default;
                    zCCSBlockLibrary(const zCCSBlockLibrary&) = delete;
    zCCSBlockLibrary& operator=(const zCCSBlockLibrary&) = delete;
                    ~zCCSBlockLibrary() = default;              // the shared blocks go with their last holder

    void            Load(zFILE& file);                          // missing file: empty; then loaded, not dirty
    void            Save(zFILE& file);                          // only when loaded and dirty
    int             Add(zCCSBlock* block);                      // owned from now (null: an empty entry); -1 unless loaded
    void            Remove(int index);                          // the entry goes, later ones move down
    void            Clear();                                    // every entry dropped; the next use loads again
    int             IsDirty() const { return dirty; }
    void            SetDirty(int d) { dirty = d; }
    int             IsLoaded() const { return loaded; }

    int             GetNumInArray() const { return int(blocks.size()); }
    zCCSBlock*      GetBlock(int index) const;                  // null outside the array or for an empty entry
    std::shared_ptr<zCCSBlock> Share(int index) const;          // a hold on the entry's block
    int             Find(const zTEXT& name) const;              // array index of the first entry of that name; -1

    std::vector<std::shared_ptr<zCCSBlock>> blocks;
    int             loaded = 0;
    int             dirty = 0;
    int             cursor = 0;                                 // the entry the iteration returned last

private:
    void            IndexName(int index) const;
    void            RebuildIndex() const;

    mutable std::unordered_map<std::string, int> names;         // role name -> first entry of it
};
