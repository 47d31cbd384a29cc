// ============================================================================
//  zVobLightPreset.cpp - light presets: the object, the file, applying one
// ============================================================================
#include "zVobLightPreset.h"

#include "zArchiver.h"
#include "zConfig.h"
#include "zError.h"

zCLASS_DEFINITION(zCVobLightPreset)

zCArray<zCVobLightPreset> zlightPresets;

namespace {

const char* const kPresetFile = "lightPresets.tvx";

void WarnPresets(const zTEXT& text)
{
    zLOG::Report(zERR_WARN, 1000, "D: zVobLight(zCVobLight::LoadLightPresets): " + text);
}

} // namespace

void zCVobLightPreset::Archive(zCArchiver& arc)
{
    arc.WriteString("presetName", presetName);
    lightSettings.Archive(arc);
}

void zCVobLightPreset::Unarchive(zCArchiver& arc)
{
    presetName = arc.ReadString("presetName");
    lightSettings.Unarchive(arc);
}

// A missing or unreadable file leaves the list as it is. The file comes from
// disk: a count the file does not hold is reported, and the presets it lacks
// stay empty (an empty name matches no request).
void zCVobLight::LoadLightPresets()
{
    zCArchiver arc;
    // A program that configured no directories (tools, tests) reads from
    // its current one.
    if (!zconfig.GetDirPath(zDIR_TEX_MATLIBS).empty())
        zconfig.ChangeDir(zDIR_TEX_MATLIBS);
    if (!arc.OpenFile(kPresetFile))
        return;

    const int n = arc.ReadWord("numVobLightPresets");
    zlightPresets.FreeArray();
    if (n > 0) {
        zlightPresets.Grow(n);
        zlightPresets.numInArray = n;
    }
    for (int i = 0; i < n; ++i) {
        if (arc.EndOfArchive() || arc.HasReadError()) {
            WarnPresets(zTEXT("\"") + kPresetFile + "\" holds " + zTEXT(i) + " of " + zTEXT(n) +
                        " presets; the others stay empty");
            break;
        }
        arc.ReadObject(&zlightPresets[i]);
    }
    arc.Close();
}

void zCVobLight::ApplyLightPreset(const zTEXT& name)
{
    if (name.empty())
        return;
    for (int i = 0; i < zlightPresets.GetNumInArray(); ++i) {
        if (zlightPresets[i].presetName == name) {
            lightData = zlightPresets[i].lightSettings;        // copies both frame lists
            return;
        }
    }
}
