// ============================================================================
//  oScriptObject.h - what the game objects with a script block share
//
//  NPCs, items and scripted mobs carry a block of script-visible words right
//  after their zCVob part, bound to a script instance of the game parser;
//  they enter the game vob list of the session's world when made and leave
//  every list when destroyed.
// ============================================================================
#pragma once

#include "oMission.h"
#include "oVob.h"
#include "oWorld.h"
#include "zArchiver.h"

namespace oScriptObject {

// Binds the block to the instance and runs its initialiser; false without a
// parser or for an unknown instance (the block then stays as it was).
inline bool Bind(int instanceIndex, void* object)
{
    return ogameParser && instanceIndex >= 0 && ogameParser->CreateInstance(instanceIndex, object);
}

// Into the game vob list of the session's world.
inline void EnterSessionList(zCVob* vob)
{
    oCWorld* world = ogameSessionLink ? ogameSessionLink->GetWorld() : nullptr;
    if (world)
        world->AddToVobList(vob);
}

// Into the given world, or the session's, at a position, under a parent or at the root.
inline void AddToWorld(zCVob* vob, const zVEC3& position, zCVob* parent, zCWorld* world)
{
    if (!world)
        world = ogameSessionLink ? ogameSessionLink->GetWorld() : nullptr;
    if (!world)
        return;
    vob->SetWorldPosition(position);
    if (parent)
        world->InsertVobUnderVob(vob, parent);
    else
        world->InsertVob(vob);
}

// The name of a script instance of the game parser; empty without one.
inline zTEXT InstanceName(int instanceIndex)
{
    zTEXT name;
    int type = 0, elements = 0;
    if (ogameParser && instanceIndex >= 0)
        ogameParser->GetSymbolInfo(instanceIndex, name, type, elements);
    return name;
}

// Archives name the script instance, never its index: another build of the
// scripts numbers its symbols differently.
inline void WriteInstance(zCArchiver& arc, int instanceIndex)
{
    arc.WriteString("instanceName", InstanceName(instanceIndex));
}

// The instance named in the archive, bound to the object; -1 when it names
// none the parser knows (the block then stays as it was).
inline int ReadInstance(zCArchiver& arc, void* object)
{
    const zTEXT name = arc.ReadString("instanceName");
    const int index = ogameParser && !name.empty() ? ogameParser->GetIndex(name) : -1;
    return Bind(index, object) ? index : -1;
}

// Where a member of `T` starts inside the whole object, for the script
// class's member offsets.
template <class T, class B>
int OffsetOf(B T::*member)
{
    alignas(T) static unsigned char storage[sizeof(T)];
    const T* object = reinterpret_cast<const T*>(storage);
    return static_cast<int>(reinterpret_cast<const unsigned char*>(&(object->*member)) - storage);
}

} // namespace oScriptObject
