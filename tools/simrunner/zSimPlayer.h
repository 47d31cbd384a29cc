// ============================================================================
//  zSimPlayer.h - the runner's player mode: one character moved by its
//  movement AI through a level built in code
//
//  zCPlayerSimAI runs the movement frame in the order the human AI runs it,
//  with a scenario's decision in the middle (the stand animation first when
//  a stop was requested). zCPlayerSim builds a scenario's level, the
//  character (a 200 high, 50 wide and deep figure, a model prototype built in
//  code) and a render camera behind it, and runs frames at a fixed step, one
//  trace line per frame: position, floor, ceiling, water level, move state,
//  state bits, the animations that became active, the rays cast. No effect
//  scripts are loaded: splash and dust appear only where a caller has loaded
//  the particle effects.
// ============================================================================
#pragma once

#include "zAIPlayer.h"
#include "zCamera.h"
#include "zSimLevel.h"

#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

class oCAniCtrl_Human;
class zCHumanSimAI;
class zCModel;
class zCModelPrototype;
class zCSimNpc;
class zCVob;

// The runner's figure: 200 high, 50 wide and deep, its root 100 above the
// feet; head, hands and feet nodes; the anis the movement AI starts, all
// looping, the run carrying the root forward at `runSpeed` per second. A new
// prototype with one reference for the caller.
zCModelPrototype*   zSimBuildFigure(float runSpeed);
// The figure with other anis (25 frames a second): a name, its frames, its
// flags, the next ani (null: itself), and the root's rise and way forward
// per frame.
struct zTSimFigureAni {
    const char*     name;
    int             frames;
    const char*     flags;
    const char*     next;
    float           rise;
    float           forward;
};
zCModelPrototype*   zSimBuildFigureOf(const char* protoName, std::span<const zTSimFigureAni> anis);

class zCPlayerSimAI : public zCAIPlayer {
public:
    void            DoAI(zCVob* vob, int& deleteRequested) override;   // steps 1 to 7
    std::function<void(zCPlayerSimAI&)> decide;                 // step 6; null: keep going
};

class zCPlayerSim {
public:
                    zCPlayerSim();
                    ~zCPlayerSim();
                    zCPlayerSim(const zCPlayerSim&) = delete;
    zCPlayerSim&    operator=(const zCPlayerSim&) = delete;

    static const std::vector<std::string>& ScenarioNames();
    // Builds the named scenario; false (and nothing built) for an unknown name.
    bool            Setup(const std::string& scenario);

    // A character standing with its feet at `feet`, facing `at` (horizontal),
    // running at `runSpeed` once it starts "S_RUN".
    zCVob*          AddCharacter(const zVEC3& feet, const zVEC3& at, float runSpeed = 300.0f);
    // A human standing with its feet at `feet`, facing `at`: a recording
    // character on the human figure, bound to a human controller (zSimHuman.h)
    // in its stand. The human scenarios ("human_...") run it. With `ctrl`
    // (a new controller the vob takes) that is the human's AI instead.
    zCVob*          AddHuman(const zVEC3& feet, const zVEC3& at, oCAniCtrl_Human* ctrl = nullptr);
    // Starts an ani of the last character's model (the default mode).
    void            StartAni(const char* name);
    // The render camera's vob at `pos` (made current).
    void            PlaceCamera(const zVEC3& pos);
    void            Frame(float stepMs);                        // one frame of the character
    std::string     TraceLine(int frame) const;
    // The shot of a frame: a picture of the level seen straight down, 128 by
    // 128 pixels over 512 by 512 units around the character, made of down
    // rays (height as grey, water blue) with the character's box in red, as
    // the bytes of an uncompressed 24-bit TGA file.
    std::vector<unsigned char> Shot();

    // A whole run: the trace lines of `frames` frames; empty for an unknown scenario.
    // With shotFrame >= 0 the shot of that frame goes to *shot.
    static std::vector<std::string> Run(const std::string& scenario, int frames, float stepMs, int shotFrame = -1,
                                        std::vector<unsigned char>* shot = nullptr);

    zCSimLevel      level;
    zCVob*          player = nullptr;                           // the world owns it
    zCModel*        model = nullptr;                            // the player's visual
    zCPlayerSimAI*  ai = nullptr;                               // the player's AI
    zCHumanSimAI*   human = nullptr;                            // or the human's
    oCAniCtrl_Human* humanCtrl = nullptr;                       // the human's controller, whichever it is
    zCSimNpc*       humanNpc = nullptr;                         // the human (then `player`)
    zCVob*          camVob = nullptr;
    zCRenderCamera  camera;

private:
    int             raysBefore = 0;
    std::vector<std::string> anisBefore;                        // active when the frame began
    std::map<float, zCModelPrototype*> figures;                 // one figure per run speed; a reference each
    zCModelPrototype* Figure(float runSpeed);                   // a new reference
    zCModelPrototype* humanFigure = nullptr;                    // a reference
    const zCAIPlayer* Mover() const;                            // the AI traced: the human's or the player's
    size_t          damagesBefore = 0;                          // the human's fall damages when the frame began
    std::vector<std::string> ActiveAnis() const;
    std::vector<std::string> texts;                             // the movement AI's event texts of the frame
    static void     RecordText(const zCAIPlayer& ai, const zTEXT& text);
    static inline zCPlayerSim* current = nullptr;
};
