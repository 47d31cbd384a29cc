// ============================================================================
//  zObjectFactory.h - the one place where files and event managers are made
//
//  Nothing else constructs a zFILE: every file comes from the global factory
//  `zfactory`, so swapping the factory for its virtual-file-system variant
//  switches the whole engine from plain files to files read through the
//  virtual file system without any caller knowing. The caller owns (and
//  deletes) what it receives; the returned file is not opened.
//
//  zCObjectFactoryVDFS has no class record of its own: it is archived and
//  created by name as a zCObjectFactory.
// ============================================================================
#pragma once

#include "zObject.h"

class zFILE;
class zCVob;
class zCEventManager;

class zCObjectFactory : public zCObject {
    zCLASS_DECLARATION(zCObjectFactory)
public:
                    zCObjectFactory() = default;
                    ~zCObjectFactory() override = default;

    virtual zCEventManager* CreateEventManager(zCVob* hostVob);  // a new relay for that vob
    virtual zFILE*  CreateZFile(const zTEXT& path);             // a new zFILE_FILE for the path (may be empty)
};

class zCObjectFactoryVDFS : public zCObjectFactory {
public:
    zFILE*          CreateZFile(const zTEXT& path) override;    // a new zFILE_VDFS for the path
};

// The current factory: created by the engine's start-up before any file is
// opened, replaced once when the virtual file system starts, freed at
// shut-down.
extern zCObjectFactory* zfactory;
