// ============================================================================
//  zObject.cpp - the root object and the class registry
// ============================================================================
#include "zObject.h"

#include "zCrc.h"
#include "zError.h"
#include "zObjectFactory.h"
#include "zoption.h"

// Keeps a registry of class records, so objects can be created from a class name and carry an
// archive version that reflects their chain of bases. RegisterList walks a table and constructs
// one record per entry; the constructor links it to its base, adopts children that came earlier,
// computes the version and appends the record to the shared list. Lookup, creation and the tree
// report all read that list. Tables must name bases before derived classes, because a version
// covers only the bases linked when it is computed. UnregisterList deletes in reverse, and each
// destructor takes its record out again.
zCClassDef*             zCObject::classDef = nullptr;
// Null until the first record is constructed and again after the last one is destroyed, so code
// that reads the list tests it or goes through GetNum.
zCArray<zCClassDef*>*   zCClassDef::classDefList = nullptr;

namespace {

// Room for every class the game registers, so that start-up does not
// reallocate until the list outgrows it.
const int kInitialRegistrySize = 64;

// zCObject comes first so that the other three find it and include its version in theirs. NULL is
// turned into text by the macro without being expanded, which gives the base name "NULL" that
// ReportClassTree expects of a root.
const zTClassEntry kFoundationClasses[] = {
    zCLASS_ENTRY_ABSTRACT(zCObject, NULL, 0),
    zCLASS_ENTRY(zCObjectFactory, zCObject, 0),
    zCLASS_ENTRY(zCOption, zCObject, 0),
    zCLASS_ENTRY(zCOptionValue, zCObject, 0),
};

} // namespace

std::span<const zTClassEntry> zGetFoundationClassList()
{
    return kFoundationClasses;
}

// ----------------------------------------------------------------------------
//  zCObject
// ----------------------------------------------------------------------------

int zCObject::Release()
{
    // Uncounted objects go at once. The destructor runs, so members of
    // subclasses that do not count references are freed with them.
    delete this;
    // A constant, since no member may be touched once the object is deleted.
    return 0;
}

// ----------------------------------------------------------------------------
//  Registration
// ----------------------------------------------------------------------------

zCClassDef::zCClassDef(const zTEXT& name, const zTEXT& baseName,
                       zTCreateNewInstance create, uint16_t version)
    : className(name), baseClassName(baseName), createNewInstance(create), classVersion(version)
{
    if (!classDefList) {
        classDefList = new zCArray<zCClassDef*>;
        classDefList->Grow(kInitialRegistrySize);
    }

    // Looked up before this record joins the list, so it can't find itself; an unregistered base
    // gives null.
    baseClassDef = GetClassDefByName(baseClassName);

    // Children registered before their base get their link now; their
    // archive versions stay as computed at their own registration.
    for (int i = 0; i < classDefList->GetNumInArray(); ++i) {
        zCClassDef* other = (*classDefList)[i];
        // The name test keeps zCObject a root, whatever base name its record carries.
        if (!other->baseClassDef && other->baseClassName == className && other->className != "zCObject")
            other->baseClassDef = this;
    }

    // Needs the base link from above. With base version 1 and own version 2 the bytes are 02 00 01
    // 00; had the base not been registered yet, only 02 00.
    archiveVersion = ComputeArchiveVersion();
    classDefList->Append(this);
}

uint16_t zCClassDef::ComputeArchiveVersion() const
{
    zCCrc16 crc;
    crc.Reset();
    // Two records naming each other as base would link into a loop; a chain
    // can hold at most every registered record plus this one.
    int steps = classDefList ? classDefList->GetNumInArray() + 1 : 1;
    for (const zCClassDef* def = this; def; def = def->baseClassDef) {
        // Example: B names A and registers first, then A names B. While A is constructed the list
        // holds one record, so steps is 2: A and B pass, and the return to A stops here.
        if (steps-- <= 0) {
            zLOG::Fault("D: zObject(zCClassDef::zCClassDef): base classes form a loop: " + className);
            break;
        }
        // Low byte first by shifting, so the result doesn't depend on the machine's byte order.
        const unsigned char bytes[2] = { static_cast<unsigned char>(def->classVersion & 0xFF),
                                         static_cast<unsigned char>(def->classVersion >> 8) };
        crc.AddBuffer(bytes, 2);
    }
    return crc.GetCRC();
}

zCClassDef::~zCClassDef()
{
    if (!classDefList)
        return;
    zCArray<zCClassDef*>& list = *classDefList;
    for (int i = 0; i < list.GetNumInArray(); ++i) {
        if (list[i] == this) {
            // The last entry fills the gap. Removing index 1 of 4 leaves a count of 3 and copies
            // entry 3 into slot 1; removing index 3 copies nothing.
            --list.numInArray;
            if (i != list.numInArray)
                list[i] = list[list.numInArray];
            break;
        }
    }
    // Records that still link here would hold a dangling base: forget it.
    for (int i = 0; i < list.GetNumInArray(); ++i)
        if (list[i]->baseClassDef == this)
            list[i]->baseClassDef = nullptr;

    if (list.GetNumInArray() == 0) {
        delete classDefList;
        classDefList = nullptr;
    }
}

void zCClassDef::RegisterList(std::span<const zTClassEntry> list)
{
    for (const zTClassEntry& entry : list) {
        if (!entry.classDef) {
            zLOG::Fault(zTEXT("D: zObject(zCClassDef::RegisterList): class has no record slot: ") + entry.className);
            continue;
        }
        // The slot is tested, not the name: a filled slot keeps its first record.
        if (*entry.classDef) {
            zLOG::Fault(zTEXT("D: zObject(zCClassDef::RegisterList): class already registered: ") + entry.className);
            continue;
        }
        *entry.classDef = new zCClassDef(entry.className, entry.baseClassName,
                                         entry.createNewInstance, entry.classVersion);
    }
}

void zCClassDef::UnregisterList(std::span<const zTClassEntry> list)
{
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (!it->classDef || !*it->classDef)
            continue;
        // The destructor unlinks the record from the registry; clearing the slot afterwards lets a
        // repeated call skip this entry.
        delete *it->classDef;
        *it->classDef = nullptr;
    }
}

// ----------------------------------------------------------------------------
//  Lookup and creation
// ----------------------------------------------------------------------------

int zCClassDef::GetNum()
{
    return classDefList ? classDefList->GetNumInArray() : 0;
}

int zCClassDef::GetRegistryCapacity()
{
    return classDefList ? classDefList->GetNumAlloc() : 0;
}

zCClassDef* zCClassDef::GetClassDefByIndex(int index)
{
    if (index < 0 || index >= GetNum())
        return nullptr;
    return (*classDefList)[index];
}

zCClassDef* zCClassDef::GetClassDefByName(const zTEXT& name)
{
    for (int i = 0; i < GetNum(); ++i)
        if ((*classDefList)[i]->className == name)
            return (*classDefList)[i];
    return nullptr;
}

zCObject* zCClassDef::CreateNewInstance() const
{
    if (createNewInstance)
        return createNewInstance();
    zLOG::Report(zERR_FAULT, 1000,
                 "D: zObject(zCClassDef::CreateNewInstance): tried to create instance of abstrace class: " + className);
    return nullptr;
}

zCObject* zCClassDef::CreateNewInstanceByName(const zTEXT& name)
{
    zCClassDef* def = GetClassDefByName(name);
    return def ? def->CreateNewInstance() : nullptr;
}

// ----------------------------------------------------------------------------
//  Class tree
// ----------------------------------------------------------------------------

void zCClassDef::ReportClassTree(int depth, const zCClassDef* parent)
{
    if (depth == 0)
        zLOG::Info("D: *** Enumerating class Hierarchy (#" + zTEXT(GetNum()) + ") ***");

    // A tree is never deeper than the registry is long; deeper means a loop.
    if (depth <= GetNum()) {
        for (int i = 0; i < GetNum(); ++i) {
            const zCClassDef* def = (*classDefList)[i];
            // At the top level parent is null, which selects roots and also records whose base
            // isn't registered.
            if (def->baseClassDef != parent)
                continue;
            zTEXT line = "D: " + zTEXT::Spaces(4 * depth) + " - " + def->className;
            // A linked base must bear the recorded name, and a record without a link must name
            // "NULL". A class whose base is missing is therefore listed at the top level and
            // marked.
            bool corrupt = def->baseClassDef ? def->baseClassDef->className != def->baseClassName
                                             : def->baseClassName != "NULL";
            if (corrupt)
                line += " (BASE_CLASS CORRUPT)";
            zLOG::Info(line);
            ReportClassTree(depth + 1, def);
        }
    }

    if (depth == 0)
        zLOG::Info("D: ***********************************");
}
