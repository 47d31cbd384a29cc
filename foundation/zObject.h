// ============================================================================
//  zObject.h - the root object and the class registry
//
//  Every engine object that can be archived or created from its class name
//  derives from zCObject and has one class record, a zCClassDef, kept in one
//  global registry. The archiver asks an object for its record (class name,
//  archive version) and creates objects by class name when it reads them.
//
//  Registration is explicit and ordered. Archive versions depend on which
//  base records already exist when a class registers, so classes are never
//  registered by static initialisers (whose order across files is arbitrary)
//  but from ordered tables, registered by one call at start-up:
//
//    zVob.h         class zCVob : public zCObject {
//                       zCLASS_DECLARATION(zCVob)          // first in the body
//                       ...
//    zVob.cpp       zCLASS_DEFINITION(zCVob)               // slot + create function
//    zVisual.cpp    zCLASS_DEFINITION_ABSTRACT(zCVisual)   // slot only
//
//    a class list   const zTClassEntry myClasses[] = {
//                       zCLASS_ENTRY(zCVob, zCObject, 0),
//                       zCLASS_ENTRY_ABSTRACT(zCVisual, zCObject, 0),
//                   };
//    start-up       zCClassDef::RegisterList(zGetFoundationClassList());
//                   zCClassDef::RegisterList(myClasses);
//    shut-down      zCClassDef::UnregisterList(myClasses);          // reverse order
//                   zCClassDef::UnregisterList(zGetFoundationClassList());
//    fixtures       zCClassRegistration classes(myClasses);         // the same, scoped
// ============================================================================
#pragma once

#include "zString.h"
#include "zTree.h"

#include <cstdint>
#include <span>

class zCArchiver;
class zCClassDef;

// ----------------------------------------------------------------------------
//  zCObject - the root class. Shared, counted resources override Release,
//  AddRef and GetRefCtr; classes with state override Archive and Unarchive.
//  A subclass that does not override GetClassDef is archived (and created
//  when read back) as its base.
// ----------------------------------------------------------------------------
class zCObject {
public:
                    zCObject() = default;
    virtual         ~zCObject() = default;

    virtual zCClassDef* GetClassDef() const { return classDef; }  // the class's own record (null before registration)
    virtual int     Release();                                  // root: deletes the object; returns 0
    virtual zCObject* AddRef() { return this; }                 // root: counts nothing
    virtual int     GetRefCtr() const { return 0; }             // root: 0
    virtual void    Archive(zCArchiver& /*arc*/) {}             // writes the object's entries
    virtual void    Unarchive(zCArchiver& /*arc*/) {}           // reads them back in the same order

    static zCClassDef* classDef;                                // the record of zCObject
};

typedef zCObject*   (*zTCreateNewInstance)();                   // a new object of one class

// One line of a registration table. The slot is the class's static record
// pointer: registration fills it with a new record, unregistration deletes the
// record and clears it.
struct zTClassEntry {
    const char*         className;
    const char*         baseClassName;                          // "NULL" for the root
    zTCreateNewInstance createNewInstance;                      // null for an abstract class
    uint16_t            classVersion;
    zCClassDef**        classDef;
};

// ----------------------------------------------------------------------------
//  zCClassDef - one record per registered class
// ----------------------------------------------------------------------------
class zCClassDef {
public:
    // Registers the record: links it to its base (when registered) and links
    // earlier records that name it as their base; computes the archive
    // version from the class versions of the bases linked at this moment.
                    zCClassDef(const zTEXT& className, const zTEXT& baseClassName,
                               zTCreateNewInstance create, uint16_t classVersion);
                    ~zCClassDef();                              // leaves the registry; frees it when empty
                    zCClassDef(const zCClassDef&) = delete;
    zCClassDef&     operator=(const zCClassDef&) = delete;

    zCObject*       CreateNewInstance() const;                  // null + Fault for an abstract class
    const zTEXT&    GetClassName() const { return className; }
    const zTEXT&    GetBaseClassName() const { return baseClassName; }
    zCClassDef*     GetBaseClassDef() const { return baseClassDef; }
    uint16_t        GetClassVersion() const { return classVersion; }
    uint16_t        GetArchiveVersion() const { return archiveVersion; }
    bool            IsAbstract() const { return createNewInstance == nullptr; }

    // Lookup by exact (case-sensitive) name; the first registered record wins.
    static zCClassDef* GetClassDefByName(const zTEXT& className);
    static zCObject* CreateNewInstanceByName(const zTEXT& className);   // null when unknown (no report) or abstract

    // The class tree to the log, one "D: " line per class indented by depth;
    // call with (0, null) for the whole tree with header and footer lines.
    static void     ReportClassTree(int depth = 0, const zCClassDef* parent = nullptr);
    static void     PrintHierarchy(int depth = 0, const zCClassDef* parent = nullptr) { ReportClassTree(depth, parent); }

    // The registry, in registration order (a removal moves the last entry
    // into the freed place).
    static int      GetNum();                                   // registered records
    static zCClassDef* GetClassDefByIndex(int index);           // null outside 0..GetNum()-1
    static int      GetRegistryCapacity();                      // 0 while no registry exists

    // Ordered registration from tables.
    static void     RegisterList(std::span<const zTClassEntry> list);     // in table order
    static void     UnregisterList(std::span<const zTClassEntry> list);   // in reverse table order

    // The data, in this order.
    zTEXT           className;                                  // compared byte for byte
    zTEXT           baseClassName;                              // "NULL" for the root
    zCClassDef*     baseClassDef = nullptr;                     // null until the base registers
    zTCreateNewInstance createNewInstance;                      // null for an abstract class
    uint16_t        classVersion;
    uint16_t        archiveVersion = 0;                         // CRC-16 over the class versions up the chain

private:
    uint16_t        ComputeArchiveVersion() const;

    static zCArray<zCClassDef*>* classDefList;                  // the registry; exists while records do
};

// Registers a table for the lifetime of the object (test fixtures, tools).
class zCClassRegistration {
public:
    explicit        zCClassRegistration(std::span<const zTClassEntry> list) : list(list) { zCClassDef::RegisterList(list); }
                    ~zCClassRegistration() { zCClassDef::UnregisterList(list); }
                    zCClassRegistration(const zCClassRegistration&) = delete;
    zCClassRegistration& operator=(const zCClassRegistration&) = delete;

private:
    std::span<const zTClassEntry> list;
};

// The foundation's own part of the registration order (zCObject first);
// higher layers register their tables after it.
std::span<const zTClassEntry> zGetFoundationClassList();

// ----------------------------------------------------------------------------
//  Declaration helpers
// ----------------------------------------------------------------------------

// First thing in the class body; leaves the access at public.
#define zCLASS_DECLARATION(className_)                                          \
public:                                                                         \
    static zCClassDef* classDef;                                                \
    static zCObject* _CreateNewInstance();                                      \
    zCClassDef* GetClassDef() const override { return className_::classDef; }

// In the class's source file: the record slot and the create function.
#define zCLASS_DEFINITION(className_)                                           \
    zCClassDef* className_::classDef = nullptr;                                 \
    zCObject* className_::_CreateNewInstance() { return new className_; }

// For a class that cannot be created by name: the record slot only.
#define zCLASS_DEFINITION_ABSTRACT(className_)                                  \
    zCClassDef* className_::classDef = nullptr;

// Lines of a registration table.
#define zCLASS_ENTRY(className_, baseClassName_, classVersion_)                 \
    zTClassEntry{ #className_, #baseClassName_, &className_::_CreateNewInstance, \
                  classVersion_, &className_::classDef }

#define zCLASS_ENTRY_ABSTRACT(className_, baseClassName_, classVersion_)        \
    zTClassEntry{ #className_, #baseClassName_, nullptr,                        \
                  classVersion_, &className_::classDef }
