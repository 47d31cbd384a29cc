// ============================================================================
//  oParticleEditor.h - oCParticleEditor, one particle effect on a test vob
//
//  The game console's PARTICLEFX commands show an emitter prototype on a test
//  vob ("Particle_Test_Vob") in front of the player, open a console on its
//  script instance (edits change the shared prototype, so the test effect
//  shows them at once) and append new, empty C_PARTICLEFX instances to
//  "config\particleFX.d" in the scripts directory.
//
//  Instance names written into script sources must be identifiers (letters,
//  digits, "_"): anything else would break the script set for every later
//  start, so such a name is refused with a warning and nothing is written.
//  The visual-effect editor (oVisFXEditor.cpp) appends its instances the
//  same way.
// ============================================================================
#pragma once

#include "zAlgebra.h"
#include "zConsole.h"
#include "zString.h"

class zCCommandConsole;
class zCParticleFX;
class zCVob;
class zCWorld;

class oCParticleEditor {
public:
    explicit        oCParticleEditor(zCWorld* world);           // "a.pfx"; the test vob in the world, no visual yet
                    ~oCParticleEditor();                        // console, test vob and effect
                    oCParticleEditor(const oCParticleEditor&) = delete;
    oCParticleEditor& operator=(const oCParticleEditor&) = delete;

    void            SetPosition(const zVEC3& position) { this->position = position; }
    void            SetEmitter(const zTEXT& name);              // the prototype shared; unknown: no emitter
    void            Recreate();                                 // a new test vob at the position, one emission step
    void            EditInstance(zTConsoleChangedFunc changed); // needs the test vob and the particle scripts
    void            Reset();                                    // an unnamed vob out of any world, a bare effect
    void            Abandon();                                  // its world is gone: the world's vobs untouched
    int             WriteInstanceFile(const zTEXT& name);       // 1 when the instance was appended and parsed

    // ---- read by tests and the console ----
    zCVob*          GetTestVob() const { return testVob; }
    zCParticleFX*   GetEffect() const { return effect; }
    const zTEXT&    GetEffectName() const { return effectName; }
    zCWorld*        GetWorld() const { return world; }
    zCCommandConsole* GetConsole() const { return console; }

    static constexpr const char* kTestVobName = "Particle_Test_Vob";

private:
    void            DropTestVob();                              // out of its world and deleted, with its visual
    zCVob*          NewTestVob();

    zCParticleFX*   effect = nullptr;                           // owned until the test vob shows it
    zCVob*          testVob = nullptr;
    zTEXT           effectName = "a.pfx";
    zVEC3           position = zVEC3(0.0f);
    zCWorld*        world = nullptr;
    zCCommandConsole* console = nullptr;
    int             vobInWorld = 0;                             // the test vob is the world's
    int             effectShown = 0;                            // the effect is the test vob's visual
};

// ---- Appending empty script instances ----------------------------------------------------------
// Letters, digits and "_" only, not empty.
bool        oIsScriptIdentifier(const zTEXT& name);
// Appends "\nINSTANCE NAME(className)\n{\n};\n" to an existing file of the
// scripts directory; 1 when written. A missing file is reported, nothing made.
int         oAppendEmptyInstance(const zTEXT& fileName, const zTEXT& upperName, const char* className);

// ---- The game console's editor ------------------------------------------------------------------
// Fills the console's particle calls: the editor is made on their first use
// with the session's world (made anew when another world runs).
void        oInstallParticleEditor();
oCParticleEditor* GetParticleEditor();                          // null before the first use
void        ResetParticleEditor();                              // tests: deleted
