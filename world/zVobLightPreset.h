// ============================================================================
//  zVobLightPreset.h - named light settings that lights take at run time
//
//  A preset is a name and a zCVobLightSettings record. The engine start-up
//  reads every preset once from the archive "lightPresets.tvx" in the
//  material-library directory (zCVobLight::LoadLightPresets); game code then
//  gives a light the look of one by name (zCVobLight::ApplyLightPreset).
//  Nothing in the engine writes the file.
//
//  File: an archive of any mode holding the word "numVobLightPresets", then
//  that many zCVobLightPreset objects (presetName, then the settings).
// ============================================================================
#pragma once

#include "zObject.h"
#include "zTree.h"
#include "zVobLight.h"

class zCVobLightPreset : public zCObject {
    zCLASS_DECLARATION(zCVobLightPreset)
public:
    void            Archive(zCArchiver& arc) override;          // presetName, then the settings
    void            Unarchive(zCArchiver& arc) override;        // bad values reported, defaults kept

    zCVobLightSettings lightSettings;                            // the settings' defaults
    zTEXT           presetName;                                 // empty
};

// The presets LoadLightPresets read, in file order, held by value.
extern zCArray<zCVobLightPreset> zlightPresets;
