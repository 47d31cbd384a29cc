// ============================================================================
//  zObjectFactory.cpp - plain and virtual-file-system factories
// ============================================================================
#include "zObjectFactory.h"

#include "zDisk_File.h"
#include "zDisk_Vdfs.h"
#include "zEventManager.h"

// Each method allocates with plain new and returns the raw pointer; CreateZFile is virtual, so the
// object behind zfactory decides which file type callers get, while the derived factory inherits
// CreateEventManager unchanged.
zCLASS_DEFINITION(zCObjectFactory)

zCObjectFactory* zfactory = nullptr;

zCEventManager* zCObjectFactory::CreateEventManager(zCVob* hostVob)
{
    return new zCEventManager(hostVob);
}

zFILE* zCObjectFactory::CreateZFile(const zTEXT& path)
{
    return new zFILE_FILE(path);
}

zFILE* zCObjectFactoryVDFS::CreateZFile(const zTEXT& path)
{
    return new zFILE_VDFS(path);
}
