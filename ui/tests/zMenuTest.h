// ============================================================================
//  zMenuTest.h - what the menu tests share
//
//  zMenuTest puts the project's menu classes and a test script of its own
//  into a scratch root, makes the menu parser with a stub of the game's
//  "Update_ChoiceBox", and starts the module. A recording sound system
//  stands in for the sound layer. Runs are driven frame by frame: the render
//  hook draws the real frame and then injects the keys scheduled for it.
// ============================================================================
#pragma once

#include "zInputTest.h"

#include "zParser.h"
#include "zSound.h"
#include "zWorldServices.h"

#include <map>

// A sound system that records what is loaded and played.
class zCRecordingSound : public zCSoundSystem {
public:
    class Sound : public zCSoundFX {
    public:
        explicit Sound(std::string n) : soundName(std::move(n)) {}
        int Release() override { return 0; }
        std::string soundName;
    };
    zCSoundFX* LoadSoundFX(const zTEXT& n) override { return Get(n); }
    zCSoundFX* LoadSoundFXByIdentifier(const zTEXT& n) override { return Get(n); }
    zTSoundHandle PlaySound(zCSoundFX* s, int) override
    {
        played.push_back(static_cast<Sound*>(s)->soundName);
        return 1;
    }
    void DoSoundUpdate() override { ++updates; }

    int Count(const std::string& n) const { return int(std::count(played.begin(), played.end(), n)); }

    std::vector<std::string> played;
    int updates = 0;

private:
    Sound* Get(const zTEXT& n)
    {
        auto& s = sounds[n];
        if (!s)
            s.reset(new Sound(n));
        return s.get();
    }
    std::map<std::string, std::unique_ptr<Sound>> sounds;
};

// The keys of a run, by frame, and the frames drawn so far.
struct zTMenuDriver {
    struct Step {
        int frame;
        int usage;
    };
    std::vector<Step> steps;
    int frame = 0;
    int limit = 400;                            // a run still going then is ended with Escape
    std::function<void(int frame)> onFrame;     // after the frame is shown

    inline static zTMenuDriver* s_current = nullptr;
    static void RenderHook()
    {
        zCMenu::RenderScreen();
        zTMenuDriver* d = s_current;
        if (!d)
            return;
        ++d->frame;
        if (d->onFrame)
            d->onFrame(d->frame);
        for (const Step& s : d->steps)
            if (s.frame == d->frame) {
                hostInjectKey(s.usage, TRUE);
                hostInjectKey(s.usage, FALSE);
            }
        if (d->frame >= d->limit) {
            ADD_FAILURE() << "the menu run did not end";
            hostInjectKey(HID_ESCAPE, TRUE);
            hostInjectKey(HID_ESCAPE, FALSE);
        }
    }
};

class zMenuTest : public zInputTest {
protected:
    void SetUp() override
    {
        zInputTest::SetUp();
        root.reset(new zCScratchRoot);
        zoptions = new zCOption;
        zsound = &sound;
        s_choiceBoxCalls.clear();
    }

    void TearDown() override
    {
        zCMenu::ResetState();
        zTMenuDriver::s_current = nullptr;
        zsound = nullptr;
        delete zoptions;
        zoptions = nullptr;
        zInputTest::TearDown();
        root.reset();
    }

    // The project's menu classes, then `script` as a second source; parsed,
    // linked and started. With `useData` the project's own menu script is used.
    void Start(const std::string& script, bool useData = false, int width = 640, int height = 480)
    {
        UpInput(width, height);
        CopyData("scripts/MENU/MENU_CLASSES.D", "MENU/MENU_CLASSES.D");
        if (useData) {
            CopyData("scripts/menu.src", "menu.src");
            CopyData("scripts/MENU/MENU_MAIN.D", "MENU/MENU_MAIN.D");
            CopyData("scripts/MENU/MENU_OPTIONS.D", "MENU/MENU_OPTIONS.D");
        } else {
            Put("menu.src", "MENU\\MENU_CLASSES.D\nMENU\\TEST.D\n");
            Put("MENU/TEST.D", script);
        }
        for (const char* f : {"fonts/font_0.fon", "fonts/font_1.fon", "textures/desktop/skarbel_backdrop.tga",
                              "textures/desktop/skarbel_frame.tga", "textures/desktop/skarbel_loading.pcx"})
            CopyData(f, std::string(f).substr(std::string(f).rfind('/') + 1));
        zCMenu::CreateParser();
        zCMenu::GetParser()->DefineExternal("Update_ChoiceBox", UpdateChoiceBox, zPAR_TYPE_VOID, zPAR_TYPE_STRING);
        zCMenu::Startup();
        ASSERT_FALSE(zCMenu::GetParser()->HasError());
    }

    void Put(const std::string& rel, const std::string& text) const
    {
        root->Put(rel, std::vector<uint8_t>(text.begin(), text.end()));
    }
    void CopyData(const std::string& from, const std::string& to) const
    {
        std::ifstream in(std::string(SKARBEL_DATA_DIR) + "/" + from, std::ios::binary);
        root->Put(to, std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }

    // Runs a menu with keys at the given frames.
    int RunWithKeys(zCMenu* menu, std::vector<zTMenuDriver::Step> steps,
                    std::function<void(int)> onFrame = nullptr)
    {
        driver = zTMenuDriver{};
        driver.steps = std::move(steps);
        driver.onFrame = std::move(onFrame);
        zTMenuDriver::s_current = &driver;
        zCMenu::renderHook = zTMenuDriver::RenderHook;
        const int result = menu->Run();
        zTMenuDriver::s_current = nullptr;
        return result;
    }

    static zTEXT Option(const char* name)
    {
        zTEXT value;
        zoptions->GetString(name, value, "");
        return value;
    }

    // The game's built-in, as a stub: fills the named list box with three modes.
    static int UpdateChoiceBox()
    {
        zTEXT name;
        zCScriptParser::GetCurrent()->GetParameter(name);
        s_choiceBoxCalls.push_back(name);
        if (zCMenuItem* item = zCMenuItem::GetByName(name))
            item->SetText("640x480|800x600|1024x768|", -1, 0);
        return 0;
    }
    inline static std::vector<std::string> s_choiceBoxCalls;

    std::unique_ptr<zCScratchRoot> root;
    zCRecordingSound sound;
    zTMenuDriver driver;
};
