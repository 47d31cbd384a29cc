// ============================================================================
//  oItem.cpp - items and scripted mobs
// ============================================================================
#include "oItem.h"

#include "oScriptObject.h"

oCItem::oCItem()
{
    vobType = zVOB_TYPE_ITEM;
    Init();
}

oCItem::oCItem(int instanceIndex, int count) : amount(count)
{
    vobType = zVOB_TYPE_ITEM;
    if (oScriptObject::Bind(instanceIndex, this))
        instance = instanceIndex;
    Init();
}

oCItem::~oCItem()
{
    oCWorld::LeaveVobLists(this);
}

void oCItem::Init()
{
    oScriptObject::EnterSessionList(this);
}

void oCItem::AddToWorld(const zVEC3& position, zCVob* parent, zCWorld* world)
{
    oScriptObject::AddToWorld(this, position, parent, world);
}

int oCItem::GetScriptBlockOffset()
{
    return oScriptObject::OffsetOf(&oCItem::block);
}

void oCItem::InstallKind()
{
    oTGameVobMaker& maker = oCWorld::vobMakers[zVOB_TYPE_ITEM - zVOB_TYPE_MOB];
    maker.make = []() -> zCVob* { return new oCItem; };
    maker.makeByInstance = [](int index) -> zCVob* { return new oCItem(index, 1); };
    maker.addToWorld = [](oCWorld* world, zCVob* vob, const zVEC3& position, zCVob* parent) {
        static_cast<oCItem*>(vob)->AddToWorld(position, parent, world);
    };
}

oCMob::oCMob()
{
    vobType = zVOB_TYPE_MOB;
    Init();
}

oCMob::oCMob(int instanceIndex)
{
    vobType = zVOB_TYPE_MOB;
    if (oScriptObject::Bind(instanceIndex, this))
        instance = instanceIndex;
    Init();
}

oCMob::~oCMob()
{
    oCWorld::LeaveVobLists(this);
}

void oCMob::Init()
{
    oScriptObject::EnterSessionList(this);
}

void oCMob::AddToWorld(const zVEC3& position, zCVob* parent, zCWorld* world)
{
    oScriptObject::AddToWorld(this, position, parent, world);
}

int oCMob::GetScriptBlockOffset()
{
    return oScriptObject::OffsetOf(&oCMob::block);
}

void oCMob::InstallKind()
{
    oTGameVobMaker& maker = oCWorld::vobMakers[0];
    maker.make = []() -> zCVob* { return new oCMob; };
    maker.makeByInstance = [](int index) -> zCVob* { return new oCMob(index); };
    maker.addToWorld = [](oCWorld* world, zCVob* vob, const zVEC3& position, zCVob* parent) {
        static_cast<oCMob*>(vob)->AddToWorld(position, parent, world);
    };
}
