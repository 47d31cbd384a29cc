// ============================================================================
//  zCSLibrary.cpp - the cutscene library
// ============================================================================
#include "zCSLibrary.h"

#include "zCSBlock.h"
#include "zDisk.h"

namespace {

// Reads library entries from a text file, holds them as shared blocks in file order and writes
// them back when they have changed. Changes to the block array carry over to the name index, and
// Find rebuilds that index when a hit turns out stale. Add works only after Load, and Clear
// returns the library to the unloaded state.
enum { zCS_CMD_PLAYSND = 2, zCS_CMD_PLAYANI = 3 };              // the game's sound and animation commands

} // namespace

void zCCSBlockLibrary::Load(zFILE& file)
{
    if (file.Exists() && file.Open() == 0) {
        while (!file.Eof()) {
            auto* block = new zCCSBlock;
            block->Load(file, 0);
            // A lone spoken line always comes with an animation command.
            if (block->GetNumChildren() == 1 && block->GetChild(0)->GetCommandID() == zCS_CMD_PLAYSND)
                block->InsertCommand(zCS_CMD_PLAYANI);
            // A placeholder entry reads back invalid and is dropped here: with entries 0, 1
            // (empty) and 2 in the file, the last one loads as index 1.
            if (block->IsValid())
                blocks.emplace_back(block);
            else
                delete block;
        }
        file.Close();
    }
    // Set even when the file could not be opened, so the player does not try to load again at each
    // access.
    loaded = 1;
    dirty = 0;
    RebuildIndex();
}

void zCCSBlockLibrary::Save(zFILE& file)
{
    if (!loaded || !dirty)
        return;
    file.Create();
    for (const auto& block : blocks) {
        if (block)
            block->Save(file, 0);
        else
            file.Write(zTEXT("zCCSBlock (DELETED_FROM_LIB)\r\n"));
    }
    file.Close();
    dirty = 0;
}

int zCCSBlockLibrary::Add(zCCSBlock* block)
{
    if (!loaded) {
        // Ownership passes with the call even when the block is refused, so the caller must not
        // touch it after -1.
        delete block;
        return -1;
    }
    blocks.emplace_back(block);
    dirty = 1;
    IndexName(GetNumInArray() - 1);
    return GetNumInArray() - 1;
}

void zCCSBlockLibrary::Remove(int index)
{
    if (index < 0 || index >= GetNumInArray())
        return;
    blocks.erase(blocks.begin() + index);
    RebuildIndex();
}

void zCCSBlockLibrary::Clear()
{
    blocks.clear();
    blocks.shrink_to_fit();
    names.clear();
    loaded = 0;
    dirty = 0;
}

zCCSBlock* zCCSBlockLibrary::GetBlock(int index) const
{
    return index >= 0 && index < GetNumInArray() ? blocks[size_t(index)].get() : nullptr;
}

std::shared_ptr<zCCSBlock> zCCSBlockLibrary::Share(int index) const
{
    return index >= 0 && index < GetNumInArray() ? blocks[size_t(index)] : nullptr;
}

int zCCSBlockLibrary::Find(const zTEXT& name) const
{
    auto it = names.find(name);
    if (it == names.end())
        return -1;
    // An entry renamed through its block since the index was built: walk once
    // and build the index again.
    zCCSBlock* block = GetBlock(it->second);
    // If entry 4 was indexed as A and then renamed B, a search for A hits 4, fails this test, and
    // the rebuilt index gives another A or -1.
    if (block && block->GetRoleName() == name)
        return it->second;
    RebuildIndex();
    it = names.find(name);
    return it == names.end() ? -1 : it->second;
}

void zCCSBlockLibrary::IndexName(int index) const
{
    if (zCCSBlock* block = GetBlock(index))
        names.emplace(block->GetRoleName(), index);             // an earlier entry of the name stays
}

void zCCSBlockLibrary::RebuildIndex() const
{
    names.clear();
    // Ascending order matters: when entries 2 and 5 share a name, emplace keeps 2.
    for (int i = 0; i < GetNumInArray(); ++i)
        IndexName(i);
}
