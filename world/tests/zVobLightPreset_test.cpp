// ============================================================================
//  zVobLightPreset_test.cpp - light presets: the file, applying by name
// ============================================================================
#include "zVobLightPreset.h"

#include "zArchiver.h"
#include "zWorldClasses.h"

#include "zLevelVobTestKit.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Tests light presets on their way from an archive file, through the global list zlightPresets,
// into a light's settings. A test writes lightPresets.tvx in a scratch directory, has
// zCVobLight::LoadLightPresets fill the list, then applies entries by name or inspects them. The
// list outlives a single test, so the destructor empties it. The log recorder listens for the
// whole test, and tests that load repeatedly clear it between rounds.
class zVobLightPresetTest : public zCLevelVobTest {
protected:
    zCLogRecorder log;

    ~zVobLightPresetTest() override { zlightPresets.FreeArray(); }

    static zCVobLightPreset Preset(const char* name, float range)
    {
        zCVobLightPreset p;
        p.presetName = name;
        p.lightSettings.SetRange(range, true);
        return p;
    }

    // Writes the presets with the given count word.
    static void WriteFile(int mode, const std::vector<zCVobLightPreset*>& presets, int count)
    {
        zCArchiver arc;
        // A failed ASSERT leaves only this helper, not the test that called it; the test then goes
        // on and meets the missing presets itself.
        ASSERT_TRUE(arc.OpenWriteFile("lightPresets.tvx", mode, 0));
        // The count is written independently of the number of objects that follow, so a file can
        // promise more presets than it holds. It travels as a 16-bit word, which limits it to
        // 65535.
        arc.WriteWord("numVobLightPresets", uint16_t(count));
        for (zCVobLightPreset* p : presets)
            arc.WriteObject(p);
        ASSERT_TRUE(arc.Close());
    }

    // Files the engine creates get upper-case names on disk.
    void WriteText(const std::string& text) { std::ofstream(dir.Path(kDiskName), std::ios::binary) << text; }

    // Warnings and faults, without the archiver's progress lines.
    std::vector<std::string> Problems() const
    {
        std::vector<std::string> out;
        for (const std::string& line : log.Lines())
            if (line.find("Info:") == std::string::npos)
                out.push_back(line);
        return out;
    }

    // For direct access to the file on disk; the archiver is given the mixed-case name instead.
    static constexpr const char* kDiskName = "LIGHTPRESETS.TVX";
};

TEST_F(zVobLightPresetTest, PresetsReadBackInEveryModeAndApplyTheFirstExactName)
{
    for (int mode : {zARC_MODE_BINARY, zARC_MODE_ASCII}) {
        SCOPED_TRACE(mode);
        zCVobLightPreset torch = Preset("Torch", 500.0f);
        torch.lightSettings.rangeAniScale.Append(1.0f);
        torch.lightSettings.rangeAniScale.Append(0.5f);
        torch.lightSettings.colorAniList.Append(zTRGBA{255, 128, 0, 255});
        torch.lightSettings.rangeAniFPS = 0.004f;
        torch.lightSettings.color = zTRGBA{250, 180, 90, 255};
        torch.lightSettings.lightStatic = 0;
        torch.lightSettings.lightQuality = zVOBLIGHT_QUAL_LOW_FASTEST;
        // Two presets share a name but differ in range, so the range on the light tells which one
        // was taken.
        zCVobLightPreset first = Preset("Twin", 100.0f);
        zCVobLightPreset second = Preset("Twin", 200.0f);
        WriteFile(mode, {&torch, &first, &second}, 3);
        zCVobLight::LoadLightPresets();
        ASSERT_EQ(zlightPresets.GetNumInArray(), 3);
        EXPECT_EQ(zlightPresets[0].presetName, "Torch");
        // front() on an empty vector would be undefined, but the streamed message is evaluated
        // only when the check fails, and then there is at least one line.
        EXPECT_TRUE(Problems().empty()) << Problems().front();

        zCVobLight* light = Insert(new zCVobLight);
        // The boxes and the leaf list are made for a range of 50 and noted below. Applying a
        // preset of range 500 must change the settings without touching either.
        light->SetLightRange(50.0f, true);
        light->lightPresetInUse = "OWN";
        const zAABB3D boxBefore = light->bbox3DWS;
        const int leavesBefore = light->leafList.GetNumInArray();

        light->ApplyLightPreset("Torch");
        const zCVobLightSettings& s = light->lightData;
        EXPECT_EQ(s.range, 500.0f);
        EXPECT_EQ(s.rangeBase, 500.0f);
        // The stored inverse belongs to the new range: 1 / 500 = 0.002.
        EXPECT_FLOAT_EQ(s.rangeInv, 0.002f);
        EXPECT_EQ(s.color.g, 180);
        EXPECT_EQ(s.lightStatic, 0);
        EXPECT_EQ(s.lightQuality, zVOBLIGHT_QUAL_LOW_FASTEST);
        EXPECT_FLOAT_EQ(s.rangeAniFPS, 0.004f);
        ASSERT_EQ(s.rangeAniScale.GetNumInArray(), 2);
        EXPECT_EQ(s.rangeAniScale[1], 0.5f);
        ASSERT_EQ(s.colorAniList.GetNumInArray(), 1);
        EXPECT_EQ(s.colorAniList[0].g, 128);
        // Own copies: the preset's lists are not shared.
        EXPECT_NE(s.rangeAniScale.array, zlightPresets[0].lightSettings.rangeAniScale.array);
        EXPECT_NE(s.colorAniList.array, zlightPresets[0].lightSettings.colorAniList.array);
        // Boxes, filing and the preset name stay.
        EXPECT_EQ(light->bbox3DWS.mins.x, boxBefore.mins.x);
        EXPECT_EQ(light->bbox3DWS.maxs.x, boxBefore.maxs.x);
        EXPECT_EQ(light->leafList.GetNumInArray(), leavesBefore);
        EXPECT_EQ(light->lightPresetInUse, "OWN");

        light->ApplyLightPreset("Twin");
        // This preset has no animation lists, so applying it must also clear the two entries Torch
        // left in rangeAniScale, as the loop below checks.
        EXPECT_EQ(light->lightData.range, 100.0f);              // the first of two
        // A different case, a trailing blank, a shortened name and an empty one all miss, and a
        // miss leaves the light with what it had.
        for (const char* other : {"twin", "TWIN", "Twin ", "Twi", ""}) {
            light->ApplyLightPreset(other);
            EXPECT_EQ(light->lightData.range, 100.0f) << other;
            EXPECT_EQ(light->lightData.rangeAniScale.GetNumInArray(), 0) << other;
        }
        // The second mode must judge only its own log lines.
        log.Clear();
    }
}

TEST_F(zVobLightPresetTest, MissingFileKeepsTheListAndCountZeroEmptiesIt)
{
    zCVobLightPreset a = Preset("A", 10.0f);
    WriteFile(zARC_MODE_BINARY, {&a}, 1);
    zCVobLight::LoadLightPresets();
    ASSERT_EQ(zlightPresets.GetNumInArray(), 1);

    // Neither an absent file nor one that is no archive may cost the presets already loaded.
    std::filesystem::remove(dir.Path(kDiskName));
    zCVobLight::LoadLightPresets();
    EXPECT_EQ(zlightPresets.GetNumInArray(), 1);
    WriteText("not an archive at all\n");
    zCVobLight::LoadLightPresets();
    EXPECT_EQ(zlightPresets.GetNumInArray(), 1);

    // A readable archive that holds no presets is different: it replaces the list, here with an
    // empty one.
    WriteFile(zARC_MODE_ASCII, {}, 0);
    zCVobLight::LoadLightPresets();
    EXPECT_EQ(zlightPresets.GetNumInArray(), 0);
    // This light is in no world, and its range is still the 0 it was built with.
    zCVobLight light;
    light.ApplyLightPreset("A");                                  // nothing to apply
    EXPECT_EQ(light.lightData.range, 0.0f);
}

TEST_F(zVobLightPresetTest, CountsBeyondTheEntriesAndGarbageNumbersAreReportedAndDefaulted)
{
    for (int mode : {zARC_MODE_BINARY, zARC_MODE_ASCII}) {
        SCOPED_TRACE(mode);
        zCVobLightPreset a = Preset("A", 10.0f);
        WriteFile(mode, {&a}, 60000);
        zCVobLight::LoadLightPresets();
        // The list takes the size the file promises. Entry 0 comes from the file, and the entries
        // behind it stay default presets with empty names.
        ASSERT_EQ(zlightPresets.GetNumInArray(), 60000);
        EXPECT_EQ(zlightPresets[0].lightSettings.range, 10.0f);
        EXPECT_TRUE(zlightPresets[1].presetName.empty());
        // back() needs a line to return, hence the guard for an empty log.
        EXPECT_TRUE(log.Contains("holds 1 of 60000 presets")) << (log.Lines().empty() ? "" : log.Lines().back());
        EXPECT_EQ(Problems().size(), 1u);                         // one report, not one per missing preset
        log.Clear();
    }

    // A hand-written archive whose values parse badly one by one: a range that is no number,
    // choice 9 of an enum with three names, 1e39, which is above the largest float of about
    // 3.4e38, an effect number of 40, and a colour list that breaks off. The preset must still
    // load, with its name intact.
    WriteText("Tarvex Archive\nver 0\nASCII\nsaveGame 0\ndate 1.1.2026 0:0:0\nobjects 1        \nEND\n\n"
              "numVobLightPresets=int:1\n[% zCVobLightPreset 0 0]\n\tpresetName=string:Bad\n"
              "\trange=float:nan\n\tlightQuality=enum;HIGH;MEDIUM;LOW_FASTEST:9\n"
              "\trangeAniFPS=float:1e39\n\tlensflareFXNo=int:40\n\tcolorAniList=string:x (1 2\n[]\n");
    zCVobLight::LoadLightPresets();
    ASSERT_EQ(zlightPresets.GetNumInArray(), 1);
    const zCVobLightSettings& s = zlightPresets[0].lightSettings;
    // Freshly built settings supply the expected values, so the test does not break when a default
    // changes.
    const zCVobLightSettings defaults;
    EXPECT_EQ(zlightPresets[0].presetName, "Bad");
    EXPECT_EQ(s.range, defaults.range);
    EXPECT_EQ(s.lightQuality, defaults.lightQuality);
    EXPECT_EQ(s.rangeAniFPS, defaults.rangeAniFPS);
    EXPECT_EQ(s.lensflareFXNo, 0);
    EXPECT_TRUE(log.Contains("\"range\"")) << "range";
    EXPECT_TRUE(log.Contains("\"lightQuality\"")) << "lightQuality";
    EXPECT_TRUE(log.Contains("\"rangeAniFPS\"")) << "rangeAniFPS";
    EXPECT_TRUE(log.Contains("\"lensflareFXNo\"")) << "lensflareFXNo";
}

TEST_F(zVobLightPresetTest, ShippedPresetsLoadCleanlyAndOneFlickers)
{
    // The copy gets the upper-case name under which the loader finds files in the scratch
    // directory.
    std::filesystem::copy_file(std::string(SKARBEL_DATA_DIR) + "/textures/matlibs/lightPresets.tvx",
                               dir.Path(kDiskName));
    zCVobLight::LoadLightPresets();
    ASSERT_GE(zlightPresets.GetNumInArray(), 2);
    EXPECT_TRUE(Problems().empty()) << Problems().front();
    bool flickers = false;
    for (int i = 0; i < zlightPresets.GetNumInArray(); ++i) {
        const zCVobLightSettings& s = zlightPresets[i].lightSettings;
        EXPECT_FALSE(zlightPresets[i].presetName.empty());
        EXPECT_GT(s.range, 0.0f);
        // An animation needs a positive rate and at least two entries to change between. A preset
        // counts as flickering only when both range and colour are animated this way.
        flickers = flickers || (s.rangeAniFPS > 0.0f && s.rangeAniScale.GetNumInArray() > 1 &&
                                s.colorAniFPS > 0.0f && s.colorAniList.GetNumInArray() > 1);
    }
    EXPECT_TRUE(flickers);
}

TEST_F(zVobLightPresetTest, PresetClassFollowsTheLevelComponentAndCreatesAnEmptyPreset)
{
    const auto list = zGetWorldClassList();
    int compo = -1, preset = -1;
    for (int i = 0; i < int(list.size()); ++i) {
        if (std::string(list[i].className) == "zCVobLevelCompo") compo = i;
        if (std::string(list[i].className) == "zCVobLightPreset") preset = i;
    }
    ASSERT_GE(compo, 0);
    // The position in the class list is part of the contract: the preset class comes directly
    // after the level component.
    EXPECT_EQ(preset, compo + 1);
    // The caller owns an object created by name, so the unique_ptr deletes it.
    std::unique_ptr<zCObject> object(zCClassDef::CreateNewInstanceByName("zCVobLightPreset"));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetClassDef(), zCVobLightPreset::classDef);
    EXPECT_EQ(object->GetClassDef()->GetBaseClassDef(), zCObject::classDef);
    EXPECT_TRUE(static_cast<zCVobLightPreset*>(object.get())->presetName.empty());
}

} // namespace
