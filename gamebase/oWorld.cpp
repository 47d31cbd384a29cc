// ============================================================================
//  oWorld.cpp
// ============================================================================
#include "oWorld.h"

#include <memory>

#include "oMission.h"
#include "zArchiver.h"
#include "zConfig.h"
#include "zDisk.h"
#include "zDisk_File.h"
#include "zObjectFactory.h"
#include "zView.h"
#include "zVob.h"
#include "zVobLevelCompo.h"
#include "zWayNet.h"

oCGameSessionLink* ogameSessionLink = nullptr;

void oCGameSessionLink::PrintMessage(const zTEXT& text)
{
    if (zCView* view = GetTextView())
        view->PrintWindowText(text);
}
oTGameVobMaker oCWorld::vobMakers[3];
void (*oCWorld::wakeAllNpcsHook)() = nullptr;
oCWorld* oCWorld::currentGameWorld = nullptr;

namespace {

// Every oCWorld alive, so that a destroyed game object leaves every list.
zCArray<oCWorld*>& LiveWorlds()
{
    static zCArray<oCWorld*> worlds;
    return worlds;
}

// An extension counts only after the first character.
bool HasExtension(const zTEXT& upperName, const char* ext)
{
    const size_t at = upperName.find(ext);
    return at != std::string::npos && at > 0;
}

// Binary search by address; every candidate down to low == high is tested.
int FindInVobList(const oCVobList& list, zCVob* vob)
{
    int low = 0;
    int high = list.GetNumInArray() - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const int c = oCWorld::CompareVobs(&vob, &list[middle]);
        if (c > 0)
            low = middle + 1;
        else if (c < 0)
            high = middle - 1;
        else
            return middle;
    }
    return -1;
}

// The world directory becomes current; a run without a directory
// configuration (tools, tests) stays where it is.
void MakeWorldDirCurrent()
{
    if (!zconfig.GetDirPath(zDIR_WORLD).empty())
        zconfig.ChangeDir(zDIR_WORLD);
}

// A file object through the factory; a plain file where none is set up.
zFILE* OpenWorldFile(const zTEXT& name)
{
    return zfactory ? zfactory->CreateZFile(name) : new zFILE_FILE(name);
}

} // namespace

int oCWorld::CompareVobs(zCVob* const* a, zCVob* const* b)
{
    return oCVobList::Compare(*a, *b);
}

oCWorld::oCWorld()
{
    LiveWorlds().Append(this);
}

oCWorld::~oCWorld()
{
    if (currentGameWorld == this)
        currentGameWorld = nullptr;
    zCArray<oCWorld*>& worlds = LiveWorlds();
    for (int i = 0; i < worlds.GetNumInArray(); i++)
        if (worlds[i] == this) {
            worlds.RemoveIndex(i);
            break;
        }
    // The vob tree goes with zCWorld after this: its game objects then find
    // no list of this world to leave.
}

oTGameVobMaker* oCWorld::GetMaker(int kind)
{
    if (kind < zVOB_TYPE_MOB || kind > zVOB_TYPE_NSC)
        return nullptr;
    return &vobMakers[kind - zVOB_TYPE_MOB];
}

zCVob* oCWorld::CreateVob(int kind)
{
    oTGameVobMaker* maker = GetMaker(kind);
    return maker && maker->make ? maker->make() : nullptr;
}

zCVob* oCWorld::CreateVob(int kind, int instanceIndex, int vobID)
{
    oTGameVobMaker* maker = GetMaker(kind);
    zCVob* vob = maker && maker->makeByInstance ? maker->makeByInstance(instanceIndex) : nullptr;
    if (vob && vobID != 0)
        vob->SetID(vobID);
    return vob;
}

zCVob* oCWorld::CreateVob(int kind, int instanceIndex)
{
    return CreateVob(kind, instanceIndex, 0);
}

zCVob* oCWorld::CreateVob(int kind, const zTEXT& instanceName)
{
    const int index = ogameParser ? ogameParser->GetIndex(instanceName) : -1;
    return CreateVob(kind, index, 0);
}

void oCWorld::InsertVobInWorld(zCVob* vob)
{
    if (!vob)
        return;
    oTGameVobMaker* maker = GetMaker(vob->vobType);
    if (maker && maker->addToWorld)
        maker->addToWorld(this, vob, vob->GetWorldPosition(), nullptr);
    else
        InsertVob(vob);
}

void oCWorld::RemoveVob(zCVob* vob)
{
    if (vob)
        TakeOutVob(vob);
}

void oCWorld::RemoveFromVobList(zCVob* vob)
{
    if (!vob)
        return;
    const int index = FindInVobList(voblist, vob);
    if (index >= 0)
        voblist.RemoveIndex(index);
    delete vob;
}

void oCWorld::LeaveVobLists(zCVob* vob)
{
    zCArray<oCWorld*>& worlds = LiveWorlds();
    for (int i = 0; i < worlds.GetNumInArray(); i++) {
        oCVobList& list = worlds[i]->voblist;
        const int index = FindInVobList(list, vob);
        if (index >= 0)
            list.RemoveIndex(index);
    }
}

zCVob* oCWorld::SearchVobByID(int vobID)
{
    for (int i = 0; i < voblist.GetNumInArray(); i++)
        if (voblist[i]->vobID == vobID)
            return voblist[i];
    return nullptr;
}

oCWorld::zTWorldFileForm oCWorld::GetLoadForm(const zTEXT& upperName)
{
    if (HasExtension(upperName, ".3DS"))
        return zWORLD_FORM_3DS;
    return GetSaveForm(upperName);
}

oCWorld::zTWorldFileForm oCWorld::GetSaveForm(const zTEXT& upperName)
{
    if (HasExtension(upperName, ".QWF"))
        return zWORLD_FORM_QWF;
    if (HasExtension(upperName, ".TVX"))
        return zWORLD_FORM_TVX;
    return zWORLD_FORM_NONE;
}

void oCWorld::SaveWorld(const zTEXT& fileName, int saveMode, int saveFlag)
{
    currentGameWorld = this;
    MakeWorldDirCurrent();
    zTEXT name = fileName;
    name.ToUpper();
    switch (GetSaveForm(name)) {
    case zWORLD_FORM_QWF: {
        std::unique_ptr<zFILE> file(OpenWorldFile(name));
        if (file->Create() == 0) {
            SaveWorldFile(*file, saveMode, saveFlag);
            if (wayNet)
                wayNet->WriteText(*file);
            file->Close();
        }
        break;
    }
    case zWORLD_FORM_TVX:
        SaveWorldArchive(name, saveMode, 0, saveFlag);
        break;
    default:
        break;
    }
}

// ---- The savegame's level --------------------------------------------------------------------------
void oCWorld::Archive(zCArchiver& arc)
{
    if (arc.InSaveGame())
        arc.WriteString("levelName", levelName);
    zCWorld::Archive(arc);
}

void oCWorld::Unarchive(zCArchiver& arc)
{
    if (arc.InSaveGame())
        arc.ReadString("levelName");                            // checked before the load began
    zCWorld::Unarchive(arc);
}

int oCWorld::ReadSaveGameLevel(const zTEXT& fileName, zTEXT& level)
{
    level.clear();
    MakeWorldDirCurrent();
    zCArchiver arc;
    if (!arc.OpenFile(fileName) || !arc.InSaveGame())
        return 0;
    zTEXT chunk;
    uint16_t version = 0;
    if (!arc.ReadChunkStart(chunk, version))
        return 0;
    const int missing = arc.GetNumMissingReads();
    level = arc.ReadString("levelName");
    return arc.GetNumMissingReads() == missing && !arc.HasReadError() ? 1 : 0;
}

void oCWorld::LoadWorld(const zTEXT& fileName, int loadMode)
{
    currentGameWorld = this;
    zCVob::createVobHook = CreateVobHook;
    zTEXT name = fileName;
    name.ToUpper();
    // A savegame's vobs and a merged subtree go over the level already there.
    if (loadMode != zWLD_LOAD_GAME_SAVED_DYN && loadMode != zWLD_LOAD_MERGE)
        levelName = name;
    switch (GetLoadForm(name)) {
    case zWORLD_FORM_3DS: {
        zCVobLevelCompo* level = new zCVobLevelCompo;
        level->SetName("Level-Vob");
        level->SetVisual(name);
        InsertVob(level);
        break;
    }
    case zWORLD_FORM_QWF: {
        MakeWorldDirCurrent();
        std::unique_ptr<zFILE> file(OpenWorldFile(name));
        if (file->Open() == 0) {
            file->Rewind();
            LoadWorldFile(*file, loadMode);
            wayNet->ReadText(*file);
            file->Close();
        }
        break;
    }
    case zWORLD_FORM_TVX:
        MakeWorldDirCurrent();
        LoadWorldArchive(name, loadMode);
        break;
    default:
        break;
    }
    if (wakeAllNpcsHook)
        wakeAllNpcsHook();
}

// World files name game objects by kind code alone: they are made without a
// script instance. Once the world that installed the hook is gone there is
// no current world and the factory makes a plain vob.
void oCWorld::CreateVobHook(int kind, zCVob*& vob)
{
    vob = currentGameWorld ? currentGameWorld->CreateVob(kind) : nullptr;
}
