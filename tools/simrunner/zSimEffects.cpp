// ============================================================================
//  zSimEffects.cpp - the runner's effect mode
// ============================================================================
#include "zSimEffects.h"

#include "oVisFX.h"
#include "zConfig.h"
#include "zConfigScript.h"
#include "oVisFX_Lightning.h"
#include "zDecal.h"
#include "zEffectVisuals.h"
#include "zRenderer.h"
#include "zRndGlide_Headless.h"
#include "zView.h"
#include "zFrameClock.h"
#include "zObject.h"
#include "zParticleFX.h"
#include "zPolygon.h"
#include "zRandom.h"
#include "zSimCamera.h"
#include "zSimLevel.h"
#include "zSimScript.h"
#include "zSimSpells.h"
#include "oSpell.h"
#include "zVob.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

#include <unistd.h>

namespace {

// One effect named by the script. While none of joined, removed, gone and spell is set, the run
// owns fx and must delete it. Afterwards fx may already be freed, so Alive has to be asked before
// it is used. Entries stay in the list after their effect ends, which keeps the trace in creation
// order.
struct zTSimEffect {
    std::string     name;
    CFXVis_Base*    fx = nullptr;                               // owned by the sim until its vob carries it
    zCVob*          vob = nullptr;
    bool            joined = false;                             // carried by its vob: the world may delete it
    bool            removed = false;                            // by the script, not yet traced
    bool            gone = false;
    CSpl_Spell*     spell = nullptr;                            // a caster's spell: its book or itself owns it
};

class zCEffectRun {
public:
    std::string     error;

    // With `spells` the level is a game world and casters play in it.
    explicit zCEffectRun(bool spells) : level(spells), withSpells(spells) {}

    // Prepares a run in a fixed order: scratch copy, parsers, level, named vobs, then the spell
    // stage, which needs the level and the vobs. On failure it returns false with error set, and
    // the destructor does the cleanup.
    bool Setup(const std::string& dataDir, const std::string& scratch, const std::string& worldFile)
    {
        std::error_code ec;
        // A world reads its level, textures and scripts through the data's
        // configuration: the whole folder is copied.
        const bool inWorld = !worldFile.empty();
        if (!zSimCopyData(inWorld ? dataDir : dataDir + "/scripts", scratch, error))
            return false;
        const auto previous = std::filesystem::current_path(ec);
        std::filesystem::current_path(scratch, ec);
        if (ec) {
            error = "cannot enter " + scratch;
            return false;
        }
        // The configuration is read before the effect visuals and parsers start, and from inside
        // the scratch folder. The flag tells the destructor that there is a configuration to
        // clear.
        if (inWorld) {
            zInstallConfigScript();
            zconfig.Init(zTEXT());
            configured = true;
        }
        zInstallEffectVisuals();
        zCDecal::CreateMeshes();                                // the quads every decal is drawn on
        zCParticleFX::InitSystem();
        CFXVis_Base::InitVisualFXParser();
        // Back to the caller's folder, so that a relative dataDir still names the right place when
        // the spell stage gets it below.
        std::filesystem::current_path(previous, ec);

        if (inWorld) {
            // A load that reports success but leaves no BSP root also counts as a failure, since
            // Draw renders through that tree.
            if (!level.world.LoadWorldArchive(worldFile.c_str(), zWLD_LOAD_GAME_STARTUP) ||
                !level.world.GetBspTree().GetRoot()) {
                error = "cannot load the world " + worldFile + " from " + dataDir + "/worlds";
                return false;
            }
        } else {
            // The floor runs from z -2000 to 3000. The wall at z 1200 faces back towards the vobs,
            // so goal at z 1000 stands 200 in front of it.
            level.Ground(-2000.0f, -2000.0f, 2000.0f, 3000.0f);
            level.Wall(zVEC3(0.0f, 0.0f, 1200.0f), zVEC3(0.0f, 0.0f, -1.0f), 4000.0f, 0.0f, 600.0f);
            level.Compile();
        }
        // The four vobs stand in a row along z at height 100, in a world file as well as in the
        // built level. Their names are taken from here on, so a place command cannot use them
        // again.
        for (auto [name, z] : { std::pair{ "caster", 0.0f }, std::pair{ "npc1", 400.0f }, std::pair{ "npc2", 700.0f },
                                std::pair{ "goal", 1000.0f } }) {
            zCVob* v = new zCVob;
            v->SetName(name);
            v->trafo = zMAT4::MakeTranslation(zVEC3(0.0f, 100.0f, z));
            level.world.InsertVob(v);
            vobs[name] = v;
        }
        if (withSpells) {
            // The stage looks up the run's vobs through VobOf, with this run as the opaque
            // pointer, so the run must stay at its address while the stage exists.
            spellStage = std::make_unique<zCSimSpellStage>(level, dataDir, &VobOf, this);
            if (!spellStage->Ready(error))
                return false;
            PlaceCamera();                                      // the fireball shakes the current camera
            zCRenderCamera::activeCam = &renderCamera;
            spellStage->SetCamera(&renderCamera);
        }
        return true;
    }

    // The order matters: the spell stage ends while its world still exists, then the effects no
    // vob carries are deleted here, and those joined to a vob go with the world's vobs. The
    // parser, particle system, decal meshes and visuals are released only after that.
    ~zCEffectRun()
    {
        spellStage.reset();                                     // ends what the spells left in the world
        for (zTSimEffect& e : effects)
            if (Owned(e))
                delete e.fx;
        // The camera is a member of this run, so the global pointer must not outlive it.
        if (zCRenderCamera::activeCam == &renderCamera)
            zCRenderCamera::activeCam = nullptr;
        level.world.DeleteVobs(nullptr);
        CFXVis_Base::FreeVisualFXParser();
        zCParticleFX::ShutdownSystem();
        zCDecal::ReleaseMeshes();
        zUninstallEffectVisuals();
        if (configured)
            zconfig.Clear();
    }

    // The level and the effects as the shot's camera sees them; false
    // without the board. Particles are emitted as they are drawn.
    bool Draw()
    {
        // Needs both the Glide renderer and a screen view; without them nothing is drawn and Run
        // takes no picture.
        zCRnd_Glide* rnd = dynamic_cast<zCRnd_Glide*>(zrenderer);
        if (!rnd || !zCView::s_screen)
            return false;
        PlaceCamera();
        zTRGBA background{ 0, 0, 0, 255 };
        rnd->Vid_Clear(background);
        // The world's drawing without its frame's vob pass: the effects
        // already took this frame's step.
        renderCamera.MakeCurrent();
        rnd->BeginFrame();
        zCPolygon::ResetClipPools();
        level.world.GetBspTree().Render();
        rnd->DrawDeferredPolys();
        zlineCache.Flush(renderCamera.GetTargetView());
        rnd->EndFrame();
        // Must come before the picture is taken, because Run reads it from the front buffer.
        rnd->Vid_Blit();
        return true;
    }

    // Carries out one script command. Spell, move, place and create commands return early; the
    // remaining verbs need a live effect as their second word and end in Settle. On failure error
    // holds a text such as "frame 12: cast: no live effect FX".
    bool Apply(const zTSimCommand& c)
    {
        const std::vector<std::string>& w = c.words;
        const std::string& verb = w[0];
        auto fail = [&](const std::string& why) {
            error = "frame " + std::to_string(c.frame) + ": " + verb + ": " + why;
            return false;
        };
        if (spellStage && verb == "spell") {
            // Wrong word count, a name in use and a caster without a selected spell all end as a
            // null spell and share one message.
            CSpl_Spell* spell = w.size() == 3 && !Find(w[1]) ? spellStage->SelectedSpell(w[2]) : nullptr;
            if (!spell)
                return fail("spell FX CASTER, a new name and a caster with a selected spell");
            zTSimEffect e;
            e.name = w[1];
            e.fx = spell;
            // Setting spell keeps this entry out of Owned and Settle, so the run never deletes it,
            // and Alive asks the spell class instead of the world.
            e.spell = spell;
            e.vob = spell->GetVob();
            effects.push_back(e);
            return true;
        }
        if (spellStage && zCSimSpellStage::IsSpellVerb(verb)) {
            std::string why;
            return spellStage->Apply(w, why) || fail(why);
        }
        if (verb == "move") {
            zCVob* v = w.size() == 5 ? Vob(w[1]) : nullptr;
            if (!v)
                return fail("move VOB x y z");
            v->SetWorldPosition(zVEC3(std::stof(w[2]), std::stof(w[3]), std::stof(w[4])));
            return true;
        }
        if (verb == "place") {
            // Vob also finds the stage's casters, so a new figure can hide neither a named vob nor
            // a caster.
            if (w.size() != 5 || Vob(w[1]))
                return fail("place VOB x y z, a new name");
            PlaceFigure(w[1], zVEC3(std::stof(w[2]), std::stof(w[3]), std::stof(w[4])));
            return true;
        }
        if (verb == "create" || verb == "lightning") {
            // Find skips removed and gone effects, so a name can be used again once its earlier
            // effect has ended.
            if (w.size() != 3 || Find(w[1]))
                return fail(verb + " FX INSTANCE, a new name");
            zTSimEffect e;
            e.name = w[1];
            e.fx = verb == "lightning" ? new CFXVis_Lightning : new CFXVis_Base;
            e.fx->SetByScript(w[2].c_str());
            // Remembered now because Alive must later test the vob without touching an effect that
            // may have been deleted with it.
            e.vob = e.fx->GetVob();
            effects.push_back(e);
            return true;
        }
        // A command to an effect that has ended is an error and stops the whole run; it is not
        // skipped.
        zTSimEffect* e = w.size() >= 2 ? Find(w[1]) : nullptr;
        CFXVis_Base* fx = e ? Alive(*e) : nullptr;
        if (!fx)
            return fail("no live effect " + (w.size() >= 2 ? w[1] : std::string()));
        if (verb == "enter" && w.size() == 2) {
            // An effect whose vob is already in a world is left where it is, and the command still
            // succeeds.
            if (!fx->GetVob()->homeWorld)
                level.world.InsertVob(fx->GetVob());
        } else if (verb == "open" && w.size() == 2) {
            fx->Open();
        } else if (verb == "invest" && w.size() == 2) {
            fx->InvestNext();
        } else if (verb == "cast" && w.size() == 2) {
            fx->Cast();
        } else if (verb == "level" && w.size() == 3) {
            fx->SetInvestLevel(std::stoi(w[2]));
        } else if (verb == "stop" && w.size() == 3) {
            fx->Stop(std::stoi(w[2]));
        } else if (verb == "init" && (w.size() == 3 || w.size() == 4) && Vob(w[2])) {
            fx->Init(Vob(w[2]), w.size() == 4 ? Vob(w[3]) : nullptr);
        } else if (verb == "init" && w.size() == 6 && Vob(w[2])) {
            // Six words, as in "init FX caster 0 100 500", aim at a point; three or four words
            // take the origin and perhaps a target vob.
            fx->Init(Vob(w[2]), zVEC3(std::stof(w[3]), std::stof(w[4]), std::stof(w[5])));
        } else if (verb == "initlist" && w.size() >= 3) {
            // The list is completed before Init is called, so an unknown name leaves the effect as
            // it was.
            zCArray<zCVob*> list;
            for (size_t i = 2; i < w.size(); i++) {
                if (!Vob(w[i]))
                    return fail("no vob " + w[i]);
                list.Append(Vob(w[i]));
            }
            fx->Init(list);
        } else if (verb == "remove" && w.size() == 2 && !e->spell) {
            // Exactly one of the two is deleted: an effect still held by the run goes by itself, a
            // joined one goes through its vob. Deleting both would free the effect twice. Spells
            // are kept out of this branch because their book or they themselves own them.
            if (Owned(*e))
                delete fx;
            else
                delete e->vob;                                  // the vob takes its effect with it
            // Both pointers may dangle now. The flag keeps Find, Alive, Owned and Settle away from
            // them until Trace has written the gone line.
            e->removed = true;
        } else if (verb == "hit" && w.size() == 6) {
            zTCollisionReport report;
            // The word "level" is reserved here: it gives kind 0 with no other vob, and any other
            // word must name a vob.
            report.kind = w[2] == "level" ? 0 : 1;
            report.otherVob = report.kind ? Vob(w[2]) : nullptr;
            report.normal = zVEC3(std::stof(w[3]), std::stof(w[4]), std::stof(w[5]));
            if (report.kind && !report.otherVob)
                return fail("no vob " + w[2]);
            // A level hit is always reported, a vob hit only if the effect accepts that vob. A
            // refused hit is not an error. The restart value is not used afterwards.
            int restart = 0;
            if (!report.kind || fx->CanCollideWith(report.otherVob))
                fx->OnCollision(report, restart);
        } else {
            // Also reached by a known verb with the wrong number of words, such as "level FX"
            // without its number, and by remove on a spell.
            return fail("unknown verb or arguments");
        }
        // The command may have handed the effect to its vob, and the next command in the same
        // frame already depends on who owns it.
        Settle();
        return true;
    }

    // Effects the sim still holds may have joined their vobs (only those
    // can be deleted by the world from now on).
    void Settle()
    {
        // Reading fx is valid here because the skipped entries are just those the run no longer
        // holds. Once joined is set it is never taken back.
        for (zTSimEffect& e : effects)
            if (!e.gone && !e.removed && !e.joined && !e.spell)
                e.joined = e.fx->joined != 0;
    }

    // Every vob that carries an AI takes its frame.
    void Frame(float stepMs)
    {
        zframeClock.SetFrameTime(stepMs);
        if (spellStage)
            spellStage->Frame();                                // the casters' keys, books and models
        // The vobs are gathered before any of them runs, because a frame may add or delete vobs
        // and change the tree. A vob added during the loop first runs in the next frame.
        std::vector<zCVob*> list;
        std::vector<int> ids;
        Collect(&level.world.GetGlobalVobTree(), list);
        for (zCVob* v : list)
            ids.push_back(v->GetID());
        // A listed vob may have been deleted by an earlier one. HoldsVob is asked first so that a
        // dead pointer is not followed, and the ID then tells the listed vob from a new one
        // created at the same address.
        for (size_t i = 0; i < list.size(); i++)
            if (level.world.HoldsVob(list[i]) && list[i]->GetID() == ids[i])
                list[i]->DoFrameActivity();
    }

    // Adds one line per named effect, the world count and then the casters' lines. An ended effect
    // gets its gone line once and is skipped in later frames.
    void Trace(int frame, std::vector<std::string>& lines)
    {
        for (zTSimEffect& e : effects) {
            if (e.gone)
                continue;
            CFXVis_Base* fx = Alive(e);
            char text[200];
            if (!fx) {
                std::snprintf(text, sizeof text, "%d %s gone", frame, e.name.c_str());
                e.gone = true;
            } else {
                // The first match wins, so the furthest phase is named: an effect that was cast at
                // invest level 3 reads "cast 3", and "stop" once its stop timer runs.
                const char* phase = fx->stopTimer > 0.0f ? "stop" : fx->isCast ? "cast" : fx->investLevel > 0 ? "invest"
                                  : fx->initialised ? "init" : fx->isOpen ? "open" : "new";
                // An effect without a vob is traced at 0 0 0.
                const zVEC3 p = fx->GetVob() ? fx->GetVob()->GetWorldPosition() : zVEC3(0.0f);
                // Adding 0.0 turns a negative zero into a plain one, so an exact zero has a single
                // spelling in the trace.
                std::snprintf(text, sizeof text, "%d %s %s %d %.1f %.1f %.1f", frame, e.name.c_str(), phase,
                              fx->investLevel, double(p.x) + 0.0, double(p.y) + 0.0, double(p.z) + 0.0);
                if (const CFXVis_Lightning* bolt = dynamic_cast<const CFXVis_Lightning*>(fx)) {
                    // The bolt's part is joined as a string, so a long chain of names is not cut
                    // by the text buffer.
                    lines.push_back(text + TraceBolt(*bolt));
                    continue;
                }
            }
            lines.push_back(text);
        }
        // Counts each vob in the tree that has an AI, named by the script or not, so effects that
        // spawn others show up here.
        std::vector<zCVob*> carriers;
        Collect(&level.world.GetGlobalVobTree(), carriers);
        lines.push_back(std::to_string(frame) + " world effects " + std::to_string(carriers.size()));
        if (spellStage)
            spellStage->Trace(frame, lines);
    }

private:
    // A vob standing in for a figure, 100 wide and 200 high, that bolts and rays meet.
    void PlaceFigure(const std::string& name, const zVEC3& at)
    {
        // The size is given as half extents: 50, 100, 50 makes the 100 by 200 figure.
        zCVob* v = level.FigureStandIn(at, zVEC3(50.0f, 100.0f, 50.0f));
        v->SetName(name.c_str());
        vobs[name] = v;
    }
    // The lightning's phase, its chain by vob name, its decals and the scan.
    static std::string TraceBolt(const CFXVis_Lightning& bolt)
    {
        // Starts with a space because it is appended to the effect's line. Without bolt points,
        // "decals" follows "bolt" directly.
        std::string s = " phase " + std::to_string(bolt.GetBoltPhase()) + " bolt";
        for (int i = 0; i < bolt.GetNumBoltPoints(); i++)
            s += " " + std::string(bolt.GetBoltPoint(i)->GetName().c_str());
        s += " decals " + std::to_string(bolt.GetNumBoltDecals()) + " scan " + std::to_string(bolt.IsScanActive());
        return s;
    }

    zCSimLevel      level;
    bool            withSpells = false;
    std::unique_ptr<zCSimSpellStage> spellStage;                // with spells: the casters
    bool            configured = false;                         // the data's configuration read
    zCRenderCamera  renderCamera;
    zCVob*          camVob = nullptr;                           // the shot's, in the world
    // Plain lookups; the vobs themselves belong to the world.
    std::map<std::string, zCVob*> vobs;
    // Find returns pointers into this vector, which hold only until the next effect is added.
    std::vector<zTSimEffect> effects;

    zCVob* Vob(const std::string& name)
    {
        auto it = vobs.find(name);
        if (it != vobs.end())
            return it->second;
        return spellStage ? spellStage->Caster(name) : nullptr;
    }
    // Looks only among the run's own vobs, unlike Vob, so a lookup by the stage is not sent back
    // to the stage's casters.
    static zCVob* VobOf(void* run, const std::string& name)
    {
        auto it = static_cast<zCEffectRun*>(run)->vobs.find(name);
        return it != static_cast<zCEffectRun*>(run)->vobs.end() ? it->second : nullptr;
    }
    // The shot's camera, in the world: it draws the shot and feels the quakes.
    void PlaceCamera()
    {
        // Setup calls this for spell runs and Draw in each drawn frame; only the first call builds
        // the camera, so a later shake is not undone.
        if (camVob)
            return;
        camVob = new zCVob;
        camVob->SetName("SHOT_CAMERA");
        level.world.InsertVob(camVob);
        camVob->SetWorldPosition(zVEC3(0.0f, 180.0f, 150.0f));
        camVob->FaceWorldPoint(zVEC3(0.0f, 100.0f, 700.0f));
        renderCamera.SetVob(camVob);
        renderCamera.SetTargetView(zCView::s_screen);
        renderCamera.SetFarClipZ(6000.0f);
    }
    zTSimEffect* Find(const std::string& name)
    {
        for (zTSimEffect& e : effects)
            if (e.name == name && !e.gone && !e.removed)
                return &e;
        return nullptr;
    }
    // Not yet carried by its vob: the sim holds it.
    bool Owned(const zTSimEffect& e) const { return !e.gone && !e.removed && !e.joined && !e.spell; }
    // Returns the effect only while its pointer can be used. A spell is checked by its class, an
    // effect held by the run is always alive, and a joined one is alive while the world holds its
    // vob and that vob still carries this very effect.
    CFXVis_Base* Alive(zTSimEffect& e)
    {
        if (e.gone || e.removed)
            return nullptr;
        if (e.spell)
            return CSpl_Spell::IsLive(e.spell) ? e.fx : nullptr;
        if (Owned(e))
            return e.fx;
        return level.world.HoldsVob(e.vob) && e.vob->ai == e.fx ? e.fx : nullptr;
    }
    static void Collect(zCVobTreeNode* node, std::vector<zCVob*>& out)
    {
        // Goes depth first through all descendants; the vob of the starting node itself is not
        // collected.
        for (zCVobTreeNode* n = node->GetFirstChild(); n; n = n->GetNextChild()) {
            if (n->GetVob() && n->GetVob()->ai)
                out.push_back(n->GetVob());
            Collect(n, out);
        }
    }
};

}  // namespace

const std::vector<std::string>& zCEffectSim::LevelNames()
{
    static const std::vector<std::string> names = { "halls" };
    return names;
}

std::vector<std::string> zCEffectSim::Run(const std::string& dataDir, const std::string& levelName,
                                          const std::string& scriptFile, int frames, float stepMs, unsigned seed,
                                          std::string& error)
{
    // No world file and no shot, so no board is brought up and nothing is drawn.
    return Run(dataDir, levelName, "", scriptFile, frames, stepMs, seed, -1, nullptr, error);
}

std::vector<std::string> zCEffectSim::Run(const std::string& dataDir, const std::string& levelName,
                                          const std::string& worldFile, const std::string& scriptFile, int frames,
                                          float stepMs, unsigned seed, int shotFrame, std::vector<unsigned char>* shot,
                                          std::string& error)
{
    std::vector<std::string> lines;
    // The level name matters only without a world file.
    if (worldFile.empty() && levelName != "halls") {
        error = "unknown level " + levelName;
        return lines;
    }
    std::vector<zTSimCommand> commands;
    if (!zSimReadScript(scriptFile, commands, error))
        return lines;
    // The process id keeps runs of different processes apart; runs within one process share the
    // folder's name and must follow one another.
    const std::string scratch = (std::filesystem::temp_directory_path() / ("fxsim-" + std::to_string(::getpid()))).string();
    // Clock and random numbers are reset before Setup, so that what it does already depends on the
    // seed.
    zframeClock.Reset();
    zSRand(seed);
    const auto previous = std::filesystem::current_path();
    {
        // Declared before the run and therefore destroyed after it, so the run's cleanup still
        // finds the board. The block ends both before the scratch folder is removed.
        std::optional<zCSimBoard> board;
        if (shot && shotFrame >= 0)
            board.emplace();
        // The whole script is searched, because the casters' stage must exist from the start even
        // if the first spell line comes late.
        const bool spells = std::any_of(commands.begin(), commands.end(), [](const zTSimCommand& c) {
            return zCSimSpellStage::IsSpellVerb(c.words[0]);
        });
        zCEffectRun run(spells);
        if (!run.Setup(dataDir, scratch, worldFile)) {
            error = run.error;
            lines.clear();
        } else {
            // Needs error to be still empty at this point. After a bad command the rest of that
            // frame still runs, but its lines are dropped below.
            for (int f = 0; f < frames && error.empty(); f++) {
                // Commands of one frame run in script order; those for a frame at or beyond the
                // frame count never run.
                for (const zTSimCommand& c : commands)
                    if (c.frame == f && !run.Apply(c)) {
                        error = run.error;
                        break;
                    }
                run.Frame(stepMs);
                // A run with a shot draws every frame, as the game does:
                // the particles live from their drawing.
                if (board && run.Draw() && f == shotFrame)
                    *shot = zCSimBoard::FrontBufferTga();
                run.Trace(f, lines);
            }
            if (!error.empty())
                lines.clear();
        }
    }
    std::error_code ec;
    std::filesystem::current_path(previous, ec);
    std::filesystem::remove_all(scratch, ec);
    return lines;
}
