// ============================================================================
//  txPath.cpp - the system's file names on a case-sensitive file system
//
//  The renderer hands over names like "\_WORK\DATA\TEXTURES\WALL.TGA" while
//  the disk may hold "textures/Wall.tga": the host path layer resolves them
//  component by component; what does not exist keeps the spelling given.
// ============================================================================
#include "txInternal.h"

#include "hostPath.h"

std::string txResolve(const std::string& systemName)
{
    return hpResolve(systemName);
}

TxFile txOpen(const std::string& systemName, const char* mode)
{
    return TxFile(std::fopen(txResolve(systemName).c_str(), mode));
}

bool txReadWholeFile(const std::string& systemName, std::vector<uint8_t>* bytes)
{
    TxFile file = txOpen(systemName, "rb");
    if (!file)
        return false;
    bytes->clear();
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0)
        bytes->insert(bytes->end(), chunk, chunk + got);
    return !std::ferror(file.get());
}
