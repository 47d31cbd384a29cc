// ============================================================================
//  oItem.cpp - items and scripted mobs
// ============================================================================
#include "oItem.h"

#include "oScriptObject.h"

zCLASS_DEFINITION(oCItem)
zCLASS_DEFINITION(oCMob)

namespace {

const zTClassEntry kItemClasses[] = {
    zCLASS_ENTRY(oCItem, oCVob, 0),
    zCLASS_ENTRY(oCMob, oCVob, 0),
};

} // namespace

std::span<const zTClassEntry> zGetItemClassList()
{
    return kItemClasses;
}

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

void oCItem::Archive(zCArchiver& arc)
{
    oCVob::Archive(arc);
    oScriptObject::WriteInstance(arc, instance);
    arc.WriteInt("amount", amount);
}

void oCItem::Unarchive(zCArchiver& arc)
{
    oCVob::Unarchive(arc);
    vobType = zVOB_TYPE_ITEM;
    instance = oScriptObject::ReadInstance(arc, this);
    amount = arc.ReadInt("amount");
}

zTEXT oCItem::GetInstanceName()
{
    return oScriptObject::InstanceName(instance);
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

void oCMob::Archive(zCArchiver& arc)
{
    oCVob::Archive(arc);
    oScriptObject::WriteInstance(arc, instance);
}

void oCMob::Unarchive(zCArchiver& arc)
{
    oCVob::Unarchive(arc);
    vobType = zVOB_TYPE_MOB;
    instance = oScriptObject::ReadInstance(arc, this);
}

zTEXT oCMob::GetInstanceName()
{
    return oScriptObject::InstanceName(instance);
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

// ---- Open item containers ----------------------------------------------------------------------
zCArray<oCItemContainer2*>& oCItemContainer2::GetContList()
{
    static zCArray<oCItemContainer2*> list;
    return list;
}

namespace {

int IndexOfContainer(const oCItemContainer2* container)
{
    const zCArray<oCItemContainer2*>& list = oCItemContainer2::GetContList();
    for (int i = 0; i < list.GetNumInArray(); i++)
        if (list[i] == container)
            return i;
    return -1;
}

} // namespace

oCItemContainer2::~oCItemContainer2()
{
    oCItemContainer2::Close();
}

void oCItemContainer2::Open(int, int)
{
    if (!IsOpen())
        GetContList().InsertFront(this);
}

void oCItemContainer2::Close()
{
    const int index = IndexOfContainer(this);
    if (index >= 0)
        GetContList().RemoveIndex(index);
}

int oCItemContainer2::IsOpen() const
{
    return IndexOfContainer(this) >= 0 ? 1 : 0;
}

// ---- oCNpcInventory2 --------------------------------------------------------------------------------------
oCNpcInventory2::~oCNpcInventory2()
{
    for (int i = 0; i < items.GetNumInArray(); i++)
        delete items[i];
}

void oCNpcInventory2::Insert(oCItem* item)
{
    if (item)
        items.Append(item);
}

void ConvertOldMobs(zCWorld*) {}
