// ============================================================================
//  zSimSpells.h - the effect mode's spells: casters with spell books cast
//  the game's spells in the level
//
//  The game scripts (the data's GAME.SRC, compiled with the game's
//  built-ins) give the spells their data, the creatures their instances and
//  the forgetting its state. A caster is a character standing in for a
//  figure (zSimCaster.h): 100 wide and 200 high, facing +z, in magic mode,
//  on a model with the stands ("S_RUN", "S_MAGRUN"), the magic walk ("S_MAG"), the
//  fall, the control's victim and every spell's cast
//  animations (the fireball's shoot as well), with 100 of 100 hit points,
//  100 of 100 mana and 10 of 10 will. Its magic book is a real one.
//
//  Script verbs (the effect mode's lines "frame verb args"):
//      caster NAME x y z       a new caster
//      attr NAME INDEX VALUE   one of its attributes (0 hit points, 2 mana, 4 will)
//      learn NAME ID           spell ID into its book
//      book NAME open|next|prev|keep|away   the wheel: open, turn, close
//                              keeping the spell in the hand or putting all away
//      aim NAME VOB            its focus: a caster or a named vob
//      hold NAME | let NAME    the invest key down or up: from then on every
//                              frame tells the book the caster and its focus
//                              and invests while the key is down, else casts
//      spell FX NAME           the spell now selected in NAME's book is traced
//                              (and hit, stopped) as the effect FX
//      teleportpos NAME x y z  its teleport place
//      waynode x y z           a way node of the level
//      endtransform            the transformed player gives up its body
//      endcontrol NAME         the controlled NPC NAME is let go
//      textwindow              the game's text window (the data's
//                              fonts/font_0.fon) takes what is printed to it
//  The creature of a transformation is a caster named after its instance
//  ("SNAPPER"), made where the caster stood.
//
//  Every frame after the effects, one line per caster in the world:
//      frame NAME (x, y, z) hp=H mana=M will=W state=S madeplayer=P running=HEX
//          book=SELECTED/COUNT[ open][ hand] anis=[...] cmds=[...]
//  (P the times it was made the player, HEX the running spells' bits,
//  SELECTED the selected spell's id, -1 for none), then, when a camera
//  shake starts, "frame quake F ax ay az" (the run's camera stands where
//  the shot's camera stands), then with the text window each line printed
//  to it in the frame, "frame text LINE".
// ============================================================================
#pragma once

#include <memory>
#include <string>
#include <vector>

class CSpl_Spell;
class zCRenderCamera;
class zCSimLevel;
class zCVob;

class zCSimSpellStage {
public:
    // The stage plays in `level`; `vobOf` finds the run's named vobs.
                    zCSimSpellStage(zCSimLevel& level, const std::string& dataDir,
                                    zCVob* (*vobOf)(void* context, const std::string& name), void* context);
                    ~zCSimSpellStage();                         // before the level's vobs go
    static bool     IsSpellVerb(const std::string& verb);
    bool            Ready(std::string& error);                  // the game scripts compiled
    // One line's words; false with `error` for bad arguments.
    bool            Apply(const std::vector<std::string>& words, std::string& error);
    zCVob*          Caster(const std::string& name);            // a caster (or creature) by name, or null
    // The selected spell of a caster's book (for "spell"), or null.
    CSpl_Spell*     SelectedSpell(const std::string& caster);
    void            Frame();                                    // the keys, the books, the models
    void            Trace(int frame, std::vector<std::string>& lines);
    void            SetCamera(zCRenderCamera* camera) { shakeCamera = camera; }

private:
    struct zTStage;
    std::unique_ptr<zTStage> stage;
    zCRenderCamera* shakeCamera = nullptr;
};
