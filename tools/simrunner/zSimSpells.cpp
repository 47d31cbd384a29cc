// ============================================================================
//  zSimSpells.cpp - the effect mode's spells (see zSimSpells.h)
// ============================================================================
#include "zSimSpells.h"

#include "oAniCtrl_Human.h"
#include "oMission.h"
#include "oSpellBook.h"
#include "oSpell_Kinds.h"
#include "oWorld.h"
#include "oWorldClock.h"
#include "zCamera.h"
#include "zDisk.h"
#include "zError.h"
#include "zFont.h"
#include "zFrameClock.h"
#include "zModel.h"
#include "zParser.h"
#include "zParser_Symbol.h"
#include "zSimCaster.h"
#include "zSimLevel.h"
#include "zSimNpcSim.h"
#include "zSimPlayer.h"
#include "zView.h"
#include "zVobWaypoint.h"
#include "zWayNet.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace {

// Keeps spell casters in a simulated level and lets script commands drive them. Ready compiles the
// game scripts and hooks creature making into the world, Apply carries out one command, Frame
// works the spell books and animations, and Trace writes the state as text lines. Apply only
// records a held or released key; the books see it in the next Frame. Several engine globals are
// redirected while a stage lives, and its destructor puts the earlier values back.
constexpr float kFps = 25.0f;
const zVEC3 kCasterHalf(50.0f, 100.0f, 50.0f);

// The magic walk and the cast animations of every spell with rules of its
// own: a start of 5 frames into the looping cast, an end of 5 frames back
// into the walk; the fireball's cast leads on into its shoot.
std::vector<zTSimFigureAni> CasterAnis()
{
    static const char* const kCasts[][3] = {
        { "T_MAGWALK_2_LIGHTCAST", "S_LIGHTCAST", "T_LIGHTCAST_2_MAGWALK" },
        { "T_MAGWALK_2_FBCAST", "S_FBCAST", "T_FBSHOOT_2_MAGWALK" },
        { "T_MAGWALK_2_MAGTRANSFORM", "S_MAGTRANSFORM", "T_MAGTRANSFORM_2_MAGWALK" },
        { "T_MAGWALK_2_MAGHEAL", "S_MAGHEAL", "T_MAGHEAL_2_MAGWALK" },
        { "T_MAGWALK_2_LIGHTNINGCAST", "S_LIGHTNINGCAST", "T_LIGHTNINGCAST_2_MAGWALK" },
        { "T_MAGWALK_2_MAGIINVISIBLE", "S_MAGINVISIBLE", "T_MAGINVISIBLE_2_MAGWALK" },
        { "T_PSIWALK_2_FORGET", "S_FORGET", "T_FORGET_2_PSIWALK" },
        { "T_PSIWALK_2_COCAST", "S_COCAST", "T_COCAST_2_PSIWALK" },
    };
    std::vector<zTSimFigureAni> anis = { { "S_RUN", 1, "", "S_RUN", 0, 0 },
                                         { "S_MAG", 1, "", "S_MAG", 0, 0 },
                                         { "S_MAGRUN", 1, "", "S_MAGRUN", 0, 0 },
                                         { "T_FBCAST_2_FBSHOOT", 5, "", "S_FBSHOOT", 0, 0 },
                                         { "S_FBSHOOT", 1, "", "S_FBSHOOT", 0, 0 },
                                         { "S_COVICTIM", 1, "", "S_COVICTIM", 0, 0 },
                                         { "S_FALLDN", 1, "", "S_FALLDN", 0, 0 } };
    // A row becomes three linked anis, for example T_MAGWALK_2_LIGHTCAST (5 frames) into
    // S_LIGHTCAST, which repeats itself, and T_LIGHTCAST_2_MAGWALK (5 frames) into S_MAG. With the
    // seven above that makes 31. At 25 frames a second a 5 frame ani lasts 0.2 seconds.
    for (const auto& c : kCasts) {
        anis.push_back({ c[0], 5, "", c[1], 0, 0 });
        anis.push_back({ c[1], 1, "", c[1], 0, 0 });
        anis.push_back({ c[2], 5, "", "S_MAG", 0, 0 });
    }
    return anis;
}

// A caster and what it carries; the world owns the caster.
struct zTSimCaster {
    std::string     name;
    zCSimCaster*    npc = nullptr;
    std::unique_ptr<oCSpellBook> book;                          // none for a creature: it gets its own
    zCModel*        model = nullptr;
    std::unique_ptr<oCAniCtrl_Human> ctrl;
    // Nothing sets this back to 0: after "let" Frame calls Cast every frame until the next "hold".
    int             key = 0;                                    // 0 never pressed, 1 down, 2 up
};

// The game's text window as the run keeps it: the program's size on a
// 640 x 480 screen with the game's first font from the data; nothing draws
// it, its lines are read back for the trace.
class zCSimTextWindow : public zCView {
public:
    zCSimTextWindow() : zCView(0, 0, zVIEW_VIRTUAL - 1, zVIEW_VIRTUAL - 1, 0) { SetPixelGeometry(312, 60, 0); }

    bool LoadFont(const std::string& fileName)
    {
        std::ifstream in(fileName, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that can't be opened gives no bytes and fails here like an empty one. The view
        // gets the font only once it has loaded.
        if (bytes.empty() || !font.LoadFromBytes(bytes.data(), bytes.size(), fileName.c_str()) || font.IsEmpty())
            return false;
        SetFont(&font);
        return true;
    }

    // The lines printed since the last call, the window emptied.
    void TakeLines(int frame, std::vector<std::string>& lines)
    {
        auto add = [&](const zTEXT& text) {
            std::string line = text.c_str();
            while (!line.empty() && line.back() == ' ')
                line.pop_back();
            lines.push_back(std::to_string(frame) + " text " + line);
        };
        for (const zCViewTextLine* line = GetFirstLine(); line; line = line->next)
            add(line->text);
        // The line still being written is not in the list walked above, so it is added last, and
        // only when it holds text.
        if (!GetCurrentLine().empty())
            add(GetCurrentLine());
        ClearTextWindow();
    }

private:
    zCBitmapFont font;
};

// The initialisers take the values when the stage is built, the destructor writes them back. In
// zTStage this member stands before the clock, the parser and the text window, so it is destroyed
// after them, and whatever their making or ending does to these globals is undone too.
struct zTSavedGlobals {
    zCView*         textWindow = zCView::s_textWindowView;
    zCScriptParser* parser = ogameParser;
    void            (*dirHook)(int) = zCScriptParser::changeDirHook;
    // The table starts at zVOB_TYPE_MOB, hence the subtraction. The entry is copied whole, so all
    // its hooks return together.
    oTGameVobMaker  maker = oCWorld::vobMakers[zVOB_TYPE_NSC - zVOB_TYPE_MOB];
    ~zTSavedGlobals()
    {
        zCView::s_textWindowView = textWindow;
        ogameParser = parser;
        zCScriptParser::changeDirHook = dirHook;
        oCWorld::vobMakers[zVOB_TYPE_NSC - zVOB_TYPE_MOB] = maker;
        zFILE::ResetDirState();
    }
};

} // namespace

struct zCSimSpellStage::zTStage {
    zCSimLevel&     level;
    std::string     dataDir;
    zCVob*          (*vobOf)(void*, const std::string&);
    void*           context;
    zTSavedGlobals  saved;
    oCWorldClock    clock;
    zCScriptParser  parser;
    bool            compiled = false;
    zCModelPrototype* figure = nullptr;
    std::vector<zTSimCaster> casters;                           // in order of their making
    std::set<zCSimCaster*> creatures;                           // made by the world for a transformation
    std::unique_ptr<zCSimTextWindow> textWindow;                // once asked for by "textwindow"

    // The world's hook is a plain function that receives just an instance index, so MakeCreature
    // finds its stage through this pointer. Ready sets it.
    static zTStage* maker;                                      // the stage whose world makes creatures

    zTStage(zCSimLevel& l, const std::string& dir, zCVob* (*v)(void*, const std::string&), void* c)
        : level(l), dataDir(dir), vobOf(v), context(c) {}
    ~zTStage()
    {
        // The transformation and the control end with the run; the books
        // go before their owners, the world deletes the casters in it.
        for (zTSimCaster& c : casters)
            if (c.npc->IsSpellRunning(SPL_HUMANCTRL))
                CSpl_HumanCtrl::EndControl(c.npc);
        CSpl_Transform::EndTransform();
        for (zTSimCaster& c : casters) {
            // The world may delete the caster long after this, so its pointers are cleared before
            // the objects behind them are freed.
            c.npc->book = c.npc->kept = nullptr;
            c.book.reset();
            c.npc->model = nullptr;
            c.npc->aniCtrl = nullptr;
            c.ctrl.reset();
            if (c.model)
                c.model->Release();
        }
        // The world deletes just the casters that are in it; one without a homeWorld would leak if
        // it were not deleted here.
        for (zTSimCaster& c : casters)
            if (!c.npc->homeWorld)
                delete c.npc;
        // This gives back the stage's own reference; Place took a further one for each model.
        if (figure)
            figure->Release();
        // Another stage may have become the maker since, and its pointer must stay.
        if (maker == this)
            maker = nullptr;
    }

    // Returns null for an unknown name. The pointer leads into the `casters` vector and goes stale
    // as soon as Place adds another caster.
    zTSimCaster* Find(const std::string& name)
    {
        for (zTSimCaster& c : casters)
            if (c.name == name)
                return &c;
        return nullptr;
    }
    // Casters are looked up before the outer vobs, so a caster hides an outer vob of the same
    // name.
    zCVob* Vob(const std::string& name)
    {
        if (zTSimCaster* c = Find(name))
            return c->npc;
        return vobOf(context, name);
    }

    // A caster in magic mode on the figure, standing at `at`.
    zTSimCaster& Place(const std::string& name, zCSimCaster* npc, const zVEC3& at)
    {
        // The figure is built for the first caster and shared by the later ones.
        if (!figure) {
            const std::vector<zTSimFigureAni> anis = CasterAnis();
            figure = zSimBuildFigureOf("SIMCASTER", anis);
        }
        zTSimCaster c;
        c.name = name;
        c.npc = npc;
        npc->SetName(name.c_str());
        npc->fightMode = 8;
        // Just bit 8 (256) is set, matching the fight mode 8 above.
        npc->usableModes = 1 << 8;
        // Values and maxima alternate: 0, 2 and 4 are the hit points, mana and will that Trace
        // prints, and the maximum of each follows it.
        const int start[6] = { 100, 100, 100, 100, 10, 10 };     // hit points, mana, will and their maxima
        for (int i = 0; i < 6; i++)
            npc->attributes[i] = start[i];
        // This reference is for the new model; the stage keeps its own, so the figure outlives any
        // single caster.
        figure->refCtr++;
        c.model = new zCModel(figure);
        c.model->rootPosLocal = zVEC3(0.0f, kCasterHalf.y, 0.0f);   // the figure's root stands at the vob's place
        npc->model = c.model;
        c.ctrl = std::make_unique<oCAniCtrl_Human>();
        c.ctrl->SetVob(npc);
        npc->aniCtrl = c.ctrl.get();
        c.model->StartAni("S_MAG", 0);
        // An npc already in a world stays where it is, and `at` goes unused.
        if (!npc->homeWorld)
            level.FigureStandIn(at, kCasterHalf, npc);
        // The entry holds unique_ptrs and has to be moved. Growing the vector invalidates earlier
        // references to its entries, and the one returned here lasts until the next Place.
        casters.push_back(std::move(c));
        return casters.back();
    }

    // The hook that makes a creature from a script instance. It returns null with no active stage,
    // no parser or an unknown index. The caster is named after the script symbol, placed at the
    // origin and given no book by the stage. A spell can get here in the middle of Frame, so
    // `casters` may grow during that loop.
    static zCVob* MakeCreature(int instanceIndex)
    {
        if (!maker || !ogameParser)
            return nullptr;
        zCScriptSymbol* symbol = ogameParser->GetSymbol(instanceIndex);
        if (!symbol)
            return nullptr;
        auto* npc = new zCSimCaster;
        maker->creatures.insert(npc);
        maker->Place(symbol->name.c_str(), npc, zVEC3(0.0f));
        return npc;
    }
};

zCSimSpellStage::zTStage* zCSimSpellStage::zTStage::maker = nullptr;

// Saves the globals but compiles nothing; that waits for Ready. The level is held by reference and
// `context` as a bare pointer, so both must outlive the stage.
zCSimSpellStage::zCSimSpellStage(zCSimLevel& level, const std::string& dataDir,
                                 zCVob* (*vobOf)(void*, const std::string&), void* context)
    : stage(std::make_unique<zTStage>(level, dataDir, vobOf, context))
{
}

// Defined here because the unique_ptr needs the complete zTStage to delete it.
zCSimSpellStage::~zCSimSpellStage() = default;

// Tells a spell verb from others by exact, case-sensitive match. A verb newly added to Apply must
// be added to this set as well to be recognised.
bool zCSimSpellStage::IsSpellVerb(const std::string& verb)
{
    static const std::set<std::string> verbs = { "caster", "attr", "learn", "book", "aim", "hold", "let", "spell",
                                                 "teleportpos", "waynode", "endtransform", "endcontrol", "textwindow" };
    return verbs.count(verb) != 0;
}

// Does its work once; later calls return true at once. When compiling fails, the parser global and
// the maker hooks are left untouched and `compiled` stays false, so a later call tries again.
bool zCSimSpellStage::Ready(std::string& error)
{
    if (stage->compiled)
        return true;
    if (!zSimCompileGameScripts(stage->dataDir, "GAME.SRC", stage->parser, &stage->clock, error))
        return false;
    ogameParser = &stage->parser;
    zTStage::maker = stage.get();
    oTGameVobMaker& maker = oCWorld::vobMakers[zVOB_TYPE_NSC - zVOB_TYPE_MOB];
    // Of these three hooks only makeByInstance is set. No addToWorld is needed, since Place puts
    // the creature into the level itself.
    maker.make = nullptr;
    maker.makeByInstance = &zTStage::MakeCreature;
    maker.addToWorld = nullptr;
    stage->compiled = true;
    return true;
}

zCVob* zCSimSpellStage::Caster(const std::string& name)
{
    zTSimCaster* c = stage->Find(name);
    return c ? c->npc : nullptr;
}

// Null when the caster is unknown, when it has no book of this type, or when the book has nothing
// selected; the cast of a null book gives null too.
CSpl_Spell* zCSimSpellStage::SelectedSpell(const std::string& caster)
{
    zTSimCaster* c = stage->Find(caster);
    oCSpellBook* book = c ? dynamic_cast<oCSpellBook*>(c->npc->GetSpellBook(-1)) : nullptr;
    return book ? book->GetSelectedSpell() : nullptr;
}

// Carries out one command, with the verb in w[0], so `w` must not be empty. Verbs that need no
// caster come first; from the lookup of w[1] on, the rest need one that is in the level. On
// failure it returns false with a text in `error`.
bool zCSimSpellStage::Apply(const std::vector<std::string>& w, std::string& error)
{
    // The whole word must be a number: "1.5" passes, "1.5x" and an empty word fail. A missing word
    // gives 0 and false.
    auto number = [&](size_t i, float& out) {
        char* end = nullptr;
        out = i < w.size() ? std::strtof(w[i].c_str(), &end) : 0.0f;
        return i < w.size() && end != w[i].c_str() && *end == '\0';
    };
    // Like `number` for decimal integers. The range test matters where long is wider than int:
    // 3000000000 is then refused instead of being narrowed to another value.
    auto whole = [&](size_t i, int& out) {
        char* end = nullptr;
        const long v = i < w.size() ? std::strtol(w[i].c_str(), &end, 10) : 0;
        out = int(v);
        return i < w.size() && end != w[i].c_str() && *end == '\0' && v >= INT_MIN && v <= INT_MAX;
    };
    // Reads three words from i on and stops at the first bad one, so `out` may be partly filled
    // when it returns false.
    auto place = [&](size_t i, zVEC3& out) { return number(i, out.x) && number(i + 1, out.y) && number(i + 2, out.z); };
    const std::string& verb = w[0];
    zVEC3 p;
    int a = 0, b = 0;
    if (verb == "caster") {
        // The name is checked against the outer vobs too, not just the casters, because "aim"
        // finds its target by the same lookup.
        if (w.size() != 5 || stage->Vob(w[1]) || !place(2, p)) {
            error = "caster NAME x y z, a new name";
            return false;
        }
        zTSimCaster& c = stage->Place(w[1], new zCSimCaster, p);
        // The stage's entry owns the book and the npc gets a bare pointer, which the stage's
        // destructor clears before freeing the book.
        c.book = std::make_unique<oCSpellBook>();
        c.book->SetOwner(c.npc);
        c.npc->book = c.book.get();
        return true;
    }
    if (verb == "waynode") {
        if (w.size() != 4 || !place(1, p)) {
            error = "waynode x y z";
            return false;
        }
        zCVob* marker = new zCVob;
        marker->SetWorldPosition(p);
        auto* node = new zCWayNode;
        node->InitFromVob(marker);                              // the node keeps the marker
        stage->level.world.GetWayNet()->AddWayNode(node);
        return true;
    }
    if (verb == "textwindow" && w.size() == 1) {
        // The window is made once, and a repeated "textwindow" installs the same one again. If the
        // font fails to load, the new window is dropped and the global stays as it was.
        if (!stage->textWindow) {
            auto window = std::make_unique<zCSimTextWindow>();
            const std::string fontFile = stage->dataDir + "/fonts/font_0.fon";
            if (!window->LoadFont(fontFile)) {
                error = "no font in " + fontFile + " for the text window";
                return false;
            }
            stage->textWindow = std::move(window);
        }
        zCView::s_textWindowView = stage->textWindow.get();
        return true;
    }
    if (verb == "endtransform" && w.size() == 1) {
        CSpl_Transform::EndTransform();
        return true;
    }
    zTSimCaster* c = w.size() >= 2 ? stage->Find(w[1]) : nullptr;
    // A caster the stage still knows but that is in no world is refused just like an unknown name.
    if (!c || !c->npc->homeWorld) {
        error = "no caster " + (w.size() >= 2 ? w[1] : std::string()) + " in the level";
        return false;
    }
    zCSimCaster* npc = c->npc;
    // Null when the npc has no such book; "learn" and "book" then end in the unknown arguments
    // error.
    oCSpellBook* book = dynamic_cast<oCSpellBook*>(npc->GetSpellBook(-1));
    // The index runs from 0 to 17. "attr NAME 2 50" sets the mana to 50; the value is not held to
    // the maximum.
    if (verb == "attr" && w.size() == 4 && whole(2, a) && whole(3, b) && a >= 0 && a < 18) {
        npc->attributes[a] = b;
    } else if (verb == "learn" && w.size() == 3 && whole(2, a) && book) {
        // A spell the book does not take is only logged; the command still counts as done and the
        // run goes on.
        if (!book->AddSpell(a))
            zLOG::Warn("U:SIM: no spell " + zTEXT(a) + " for " + zTEXT(c->name.c_str()));
    } else if (verb == "book" && w.size() == 3 && book) {
        if (w[2] == "open")
            book->Open();
        else if (w[2] == "next")
            book->NextSpell();
        else if (w[2] == "prev")
            book->PrevSpell();
        else if (w[2] == "keep" || w[2] == "away")
            book->Close(w[2] == "away");
        else {
            error = "book NAME open|next|prev|keep|away";
            return false;
        }
    } else if (verb == "aim" && w.size() == 3 && stage->Vob(w[2])) {
        // The focus reaches the book through Setup in the next Frame where the key is down or up.
        npc->focus = stage->Vob(w[2]);
    } else if ((verb == "hold" || verb == "let") && w.size() == 2) {
        c->key = verb == "hold" ? 1 : 2;
    } else if (verb == "teleportpos" && w.size() == 5 && place(2, p)) {
        npc->canTeleport = 1;
        npc->teleportPos = p;
    } else if (verb == "endcontrol" && w.size() == 2) {
        CSpl_HumanCtrl::EndControl(npc);
    } else {
        error = verb + ": unknown arguments";
        return false;
    }
    return true;
}

void zCSimSpellStage::Frame()
{
    // The magic control of the human AI: the book is told the caster and
    // its focus, then invests while the key is down, else casts.
    for (size_t i = 0; i < stage->casters.size(); i++) {
        // The loop goes by index and reads the size anew because a cast may make a creature and so
        // grow the vector. After Invest or Cast `c` must not be used again in this pass. A
        // creature added here has key 0 and is passed over.
        zTSimCaster& c = stage->casters[i];
        if (!c.npc->homeWorld || c.key == 0)
            continue;
        oCSpellBook* book = dynamic_cast<oCSpellBook*>(c.npc->GetSpellBook(-1));
        if (!book)
            continue;
        book->Setup(c.npc, c.npc->focus);
        if (c.key == 1)
            book->Invest();
        else
            book->Cast();
    }
    // A second pass, so that every key has been applied before any book advances. It takes in
    // casters whose key was never pressed, and creatures made in the first pass.
    for (size_t i = 0; i < stage->casters.size(); i++) {
        zTSimCaster& c = stage->casters[i];
        if (!c.npc->homeWorld)
            continue;
        if (oCSpellBook* book = dynamic_cast<oCSpellBook*>(c.npc->GetSpellBook(-1)))
            book->DoFrame();
        c.model->ProcessAniFrame();
    }
}

// Adds a line for each caster in the level, then the printed texts, then a quake. It is not a pure
// read: the text window is emptied and the shake factor zeroed, so a second call for the same
// frame would lack both.
void zCSimSpellStage::Trace(int frame, std::vector<std::string>& lines)
{
    for (zTSimCaster& c : stage->casters) {
        zCSimCaster* npc = c.npc;
        if (!npc->homeWorld)
            continue;
        const zVEC3 at = npc->GetWorldPosition();
        oCSpellBook* book = dynamic_cast<oCSpellBook*>(npc->GetSpellBook(-1));
        const CSpl_Spell* selected = book ? book->GetSelectedSpell() : nullptr;
        char text[320];
        // Adding 0.0 turns a negative zero into a plain one, which keeps "-0.0" out of the trace
        // for it. Without a selected spell and a book the book field reads -1/0. A head too long
        // for the buffer is cut; the lists below go into a string that grows.
        std::snprintf(text, sizeof text,
                      "%d %s (%.1f, %.1f, %.1f) hp=%d mana=%d will=%d state=%d madeplayer=%d running=%llx book=%d/%d%s%s",
                      frame, c.name.c_str(), double(at.x) + 0.0, double(at.y) + 0.0, double(at.z) + 0.0,
                      npc->attributes[0], npc->attributes[2], npc->attributes[4], npc->programState, npc->playerCalls,
                      (unsigned long long)npc->running, selected ? selected->GetSpellID() : -1,
                      book ? book->GetNumSpells() : 0, book && book->IsOpen() ? " open" : "",
                      book && book->spellInHand ? " hand" : "");
        std::string line = text;
        line += " anis=[";
        bool first = true;
        for (int i = 0; i < c.model->numActiveAnis; i++) {
            const zCModelAniInst* ani = c.model->aniChannels[i];
            // An ani that is fading out still has its channel but is left out, so the list shows
            // what the caster is doing now.
            if (!ani || !ani->protoAni || ani->IsFadingOut())
                continue;
            line += (first ? "" : ", ") + std::string(ani->protoAni->aniName.c_str());
            first = false;
        }
        line += "] cmds=[";
        for (size_t i = 0; i < npc->commands.size(); i++)
            line += (i ? ", " : "") + npc->commands[i];
        lines.push_back(line + "]");
    }
    if (stage->textWindow)
        stage->textWindow->TakeLines(frame, lines);
    // There may be no shake camera at all, hence the test of the pointer first.
    const bool started = shakeCamera && shakeCamera->shakeFactor > 0.0f;
    if (started) {
        char text[160];
        const zVEC3& amp = shakeCamera->shakeAmplitude;
        std::snprintf(text, sizeof text, "%d quake %.3f %.2f %.2f %.2f", frame, double(shakeCamera->shakeFactor),
                      double(amp.x), double(amp.y), double(amp.z));
        lines.push_back(text);
        // Nothing draws the run, so nothing runs a shake down: each quake
        // shows in the frame it starts.
        shakeCamera->shakeFactor = 0.0f;
    }
}
