// ============================================================================
//  oMob.cpp - oCMob, the scripted mob, and what items and mobs share
// ============================================================================
#include "oMob.h"

#include "oMission.h"
#include "oScriptObject.h"
#include "oWorld.h"
#include "oWorldClock.h"
#include "zArchiver.h"
#include "zConfig.h"
#include "zDisk.h"
#include "zError.h"
#include "zParser.h"
#include "zParser_Symbol.h"
#include "zParticleFX.h"
#include "zSoundMan.h"
#include "zWorld.h"

#include <cstring>
#include <new>

// Implements the mob, an object bound to a script instance, together with the binding, world and
// text helpers in oScriptBound. Creation by index, loading from an archive and reading the text
// form all lead to InitByScript, which binds the script block and then picks the visual. Mobs
// entering the world or being loaded are linked into one global list through s_head, s_tail and
// s_count. Destroy either swaps in the destroyed visual or takes the mob out and queues it. The
// queue is emptied by DeleteDestroyedMobs, which must run when no vob code is still working on a
// queued mob.
zCLASS_DEFINITION(oCMob)

oCMob* oCMob::s_head = nullptr;
oCMob* oCMob::s_tail = nullptr;
int oCMob::s_count = 0;

namespace {

zCArray<zCVob*>& DestroyedMobs()
{
    static zCArray<zCVob*> pending;
    return pending;
}

const char* const kDestroyEmitter = "PFX_MOBDESTROY";

} // namespace

// ---- Shared by items and mobs ---------------------------------------------------------------------------------
namespace oScriptBound {

namespace {
// Once per parser: a second script set may define the class anew.
struct zTChecked { const zCScriptParser* parser; const char* name; };
zTChecked s_checked[4] = {};
} // namespace

// Forgets the parsers by address as well, so a new parser that happens to lie where an old one did
// is checked again.
void ResetClassSizeChecks()
{
    for (zTChecked& c : s_checked)
        c = {};
}

// The name is matched by pointer, not by text, so a caller should pass the same literal each time.
// A known name with another parser is checked anew and its slot updated; an unknown name takes the
// first free slot.
void CheckClassSize(const char* className, int size)
{
    zTChecked (&checked)[4] = s_checked;
    if (!ogameParser)
        return;
    for (zTChecked& c : checked) {
        if (c.name == className) {
            if (c.parser == ogameParser)
                return;
            c.parser = ogameParser;
            ogameParser->CheckClassSizeByName(className, size);
            return;
        }
    }
    for (zTChecked& c : checked) {
        if (!c.name) {
            c = {ogameParser, className};
            ogameParser->CheckClassSizeByName(className, size);
            return;
        }
    }
}

// The object arrives untyped, so the class test has to come before CreateInstance: it is what ties
// the instance to the layout the caller named. False means that nothing was bound.
bool Bind(int instanceIndex, void* object, const char* className, const char* who)
{
    if (!ogameParser || instanceIndex < 0)
        return false;
    zCScriptSymbol* symbol = ogameParser->GetSymbol(instanceIndex);
    if (!symbol || symbol->type != zPAR_TYPE_INSTANCE)
        return false;
    if (!ogameParser->IsInstanceOfClass(instanceIndex, className)) {
        zLOG::Warn(zTEXT("U:") + who + ": " + symbol->name + " is no instance of " + className + ": not bound");
        return false;
    }
    return ogameParser->CreateInstance(instanceIndex, object);
}

zTEXT GetPlaceholderVisual()
{
    return zconfig.GetDirPath(zDIR_SUBDIR_INTERN) + "vobbox.3ds";
}

// The caller must pass upper case. A match at position 0 does not count, so a bare ".3DS" without
// a name before it is refused.
bool HasMeshExtension(const zTEXT& upperVisual)
{
    return upperVisual.Search(".3DS") > 0;
}

// An explicitly given world wins over the session's. The result can be null, and callers must then
// give up the insertion.
zCWorld* GetGameWorld(zCWorld* given, const char* who)
{
    if (given)
        return given;
    if (oCWorld* world = ogameSessionLink ? ogameSessionLink->GetWorld() : nullptr)
        return world;
    zLOG::Warn(zTEXT("U:") + who + ": no game world: the object stays outside");
    return nullptr;
}

void EnterGameVobList(zCVob* vob, const char* who)
{
    oCWorld* world = ogameSessionLink ? ogameSessionLink->GetWorld() : nullptr;
    if (world)
        world->AddToVobList(vob);
    else
        zLOG::Warn(zTEXT("U:") + who + ": no game world: in no game vob list");
}

void InsertAtOrigin(zCWorld* world, zCVob* vob, zCVob* parent)
{
    vob->SetWorldPosition(zVEC3(0.0f));
    if (parent)
        world->InsertVobUnderVob(vob, parent);
    else
        world->InsertVob(vob);
}

// A vob already waiting is not queued again, so one entry stands for one delete.
void DeleteAfterFramePass(zCVob* vob)
{
    zCArray<zCVob*>& pending = DestroyedMobs();
    if (!vob)
        return;
    for (int i = 0; i < pending.GetNumInArray(); i++)
        if (pending[i] == vob)
            return;
    pending.Append(vob);
}

// Called from the destructor, so a mob deleted by other means leaves no dangling pointer in the
// queue. The walk runs backwards so that a removal cannot make it skip an entry.
void CancelDeletion(zCVob* vob)
{
    zCArray<zCVob*>& pending = DestroyedMobs();
    for (int i = pending.GetNumInArray() - 1; i >= 0; i--)
        if (pending[i] == vob)
            pending.RemoveIndex(i);
}

// A game world has its own removal and must be asked first; a plain world only takes the subtree
// out. A vob in no world is left as it is.
void RemoveSubtree(zCVob* vob)
{
    if (auto* gameWorld = dynamic_cast<oCWorld*>(vob->homeWorld))
        gameWorld->RemoveVobSubtree(vob);
    else if (vob->homeWorld)
        vob->homeWorld->TakeOutSubtree(vob);
}

} // namespace oScriptBound

// ---- Making ---------------------------------------------------------------------------------------------------
oCMob::oCMob()
{
    vobType = zVOB_TYPE_MOB;
    collisionClass = 3;
    Init();
}

oCMob::oCMob(int instanceIndex)
{
    vobType = zVOB_TYPE_MOB;
    collisionClass = 3;
    instance = instanceIndex;
    InitByScript(instanceIndex);
    Init();
}

// The list, the deletion queue and the vob lists hold plain pointers, so each must drop this mob
// before its memory goes.
oCMob::~oCMob()
{
    Unlink();
    oScriptBound::CancelDeletion(this);
    oCWorld::LeaveVobLists(this);
}

void oCMob::Init()
{
    oScriptBound::EnterGameVobList(this, "MOB: (oCMob::Init)");
}

// The visual can only be read after Bind, because the instance supplies the block. A failed
// binding does not stop the setup: SetVisualOrBox still gives the mob something to show.
void oCMob::InitByScript(int instanceIndex)
{
    oScriptBound::CheckClassSize("C_MOB", kScriptBlockSize);                    // 1
    instance = instanceIndex;                                                   // 2
    oScriptBound::Bind(instanceIndex, this, "C_MOB", "MOB");
    vobType = zVOB_TYPE_MOB;                                                    // 3
    zTEXT upper = block.visual.Get();
    upper.ToUpper();
    // An unset field stays unset instead of being given an empty string.
    if (block.visual.IsSet())
        block.visual.Set(upper);
    SetVisualOrBox(upper);                                                      // 4
}

void oCMob::SetVisualOrBox(const zTEXT& upperVisual)
{
    SetVisual(oScriptBound::HasMeshExtension(upperVisual) ? upperVisual : oScriptBound::GetPlaceholderVisual());
}

zTEXT oCMob::GetInstanceName()
{
    return oScriptObject::InstanceName(instance);
}

// An out-of-range value from the script becomes wood, so Destroy does not hand it on to the sound
// manager.
int oCMob::GetMaterial() const
{
    if (block.material >= 0 && block.material < oMAT_COUNT)
        return block.material;
    zLOG::Warn("U:MOB: material " + zTEXT(block.material) + " of \"" + block.name.Get() + "\" is none of 0..5: wood");
    return oMAT_WOOD;
}

int oCMob::GetScriptBlockOffset()
{
    return zSCRIPT_BLOCK_OFFSET(oCMob, block);
}

void oCMob::InstallKind()
{
    oTGameVobMaker& maker = oCWorld::vobMakers[0];
    maker.make = []() -> zCVob* { return new oCMob; };
    maker.makeByInstance = [](int index) -> zCVob* { return new oCMob(index); };
    maker.addToWorld = [](oCWorld* world, zCVob* vob, const zVEC3& position, zCVob* parent) {
        // The cast is unchecked: this slot's addToWorld may only be given vobs made by its own two
        // makers.
        static_cast<oCMob*>(vob)->AddToWorld(position, parent, world);
    };
}

// ---- The global list -------------------------------------------------------------------------------------------
bool oCMob::IsListed() const
{
    // The last mob has a null nextMob too, so membership can only be told by walking the list.
    for (const oCMob* mob = s_head; mob; mob = mob->nextMob)
        if (mob == this)
            return true;
    return false;
}

// Unlinking first turns a repeated call into a move to the front and keeps the count right. After
// A and then B the list is B, A; putting A in again gives A, B with B as the tail and the count
// still 2.
void oCMob::PutAtListHead()
{
    Unlink();
    nextMob = s_head;
    s_head = this;
    if (!s_tail)
        s_tail = this;
    s_count++;
}

// Does nothing for a mob that is not listed, so RemoveFromWorld and the destructor can both call
// it.
void oCMob::Unlink()
{
    oCMob* previous = nullptr;
    for (oCMob* mob = s_head; mob; previous = mob, mob = mob->nextMob) {
        if (mob != this)
            continue;
        (previous ? previous->nextMob : s_head) = nextMob;
        if (s_tail == this)
            s_tail = previous;
        nextMob = nullptr;
        s_count--;
        return;
    }
}

// ---- Reactions, hits, destruction ------------------------------------------------------------------------------
void oCMob::CountReaction()
{
    oCWorldClock* clock = ogameSessionLink ? ogameSessionLink->GetWorldClock() : nullptr;
    const int now = clock ? clock->GetTotalMinutes() : 0;
    // The limit applies to the gap since the previous reaction, not since the first. Reactions at
    // minutes 100, 150 and 205 count to 3; one at 266 comes 61 minutes later and starts again at
    // 1. A gap of exactly 60 still counts on. Without a clock the count just grows.
    if (reactionCount > 0 && clock && clock->GetMinutesSince(reactionStamp) > 60)
        reactionCount = 0;
    reactionStamp = now;
    reactionCount++;
}

// Hitpoints act as a threshold for a single blow and are not reduced. With 10 hitpoints a hit of
// 10 changes nothing, however often it is repeated, while one of 11 destroys the mob.
void oCMob::Hit(int damage)
{
    if (block.flags & kIndestructible)
        return;
    if (damage > block.hitpoints)
        Destroy();
}

// Needs the mob still in its world, because the effect is placed through homeWorld and at the
// mob's position. Without a world or the prototype there is no effect, and the destruction goes
// on.
void oCMob::StartDestroyEffect()
{
    zCWorld* world = homeWorld;
    zCPFXEmitter* proto = zCParticleFX::FindEmitterProto(kDestroyEmitter);
    if (!world || !proto)
        return;
    auto* fx = new zCParticleFX;
    // A copy of the prototype: the shape mesh is this mob's alone.
    fx->AssignEmitter(proto, 1);
    if (zCPFXEmitter* emitter = fx->GetEmitter()) {
        emitter->shapeMesh_S.Set(block.visual.Get());
        // The emitter must resolve its fields again, or the new shape mesh name would not take
        // effect.
        emitter->ResolveScriptFields();
    }
    zCVob* effectVob = new zCVob;
    // Collision is off before the vob is moved and inserted, so the effect blocks nothing.
    effectVob->SetStaticCollision(false);
    effectVob->SetDynamicCollision(false);
    effectVob->SetWorldPosition(GetWorldPosition());
    effectVob->SetVisual(fx);                                   // the vob owns it from here
    fx->EmitFrameParticles();
    world->InsertVob(effectVob);
}

// Sound and effect come first, while the mob is still in its world with its old visual. The flag
// then makes later hits return at once, which matters for a mob that stays standing with its
// destroyed visual.
void oCMob::Destroy()
{
    if (isDestroyed)                                                            // 1
        return;
    if (zsoundMan)                                                              // 2
        zsoundMan->StartDestroySound(this, GetMaterial());
    StartDestroyEffect();                                                       // 3
    isDestroyed = 1;                                                            // 4
    if (!block.visualDestroyed.Get().empty()) {                                 // 5
        SetVisual(block.visualDestroyed.Get());
        // The new visual may differ in size, so the box has to follow it.
        UpdateBBoxFromVisual();
        return;
    }
    // 6: out of the world and the list now; freed after the frame's vob pass,
    // since the hit that got here may still be running on it.
    RemoveFromWorld();
    oScriptBound::DeleteAfterFramePass(this);
}

// The entry leaves the queue before the delete, and the count is read anew each round, because the
// destructor itself edits the queue through CancelDeletion.
void oCMob::DeleteDestroyedMobs()
{
    zCArray<zCVob*>& pending = DestroyedMobs();
    while (pending.GetNumInArray() > 0) {
        zCVob* mob = pending[pending.GetNumInArray() - 1];
        pending.RemoveIndex(pending.GetNumInArray() - 1);
        delete mob;
    }
}

int oCMob::GetNumDestroyedPending()
{
    return DestroyedMobs().GetNumInArray();
}

// ---- The world ------------------------------------------------------------------------------------------------
void oCMob::AddToWorld(const zVEC3& position, zCVob* parent, zCWorld* given)
{
    zCWorld* world = oScriptBound::GetGameWorld(given, "MOB: (oCMob::AddToWorld)");
    if (!world)
        return;
    oScriptBound::InsertAtOrigin(world, this, parent);
    // Collision stays off while the mob moves from the origin to its place, and is switched on
    // only once it stands there.
    SetStaticCollision(false);
    SetDynamicCollision(false);
    SetWorldPosition(position);
    PutAtListHead();
    SetStaticCollision(true);
    SetDynamicCollision(true);
    SetAsleep(false);
    EnablePhysics(true);
}

// The object stays alive; deleting or queuing it is up to the caller.
void oCMob::RemoveFromWorld()
{
    oScriptBound::RemoveSubtree(this);
    Unlink();
}

// ---- Archive and text form -------------------------------------------------------------------------------------
void oCMob::Archive(zCArchiver& arc)
{
    oCVob::Archive(arc);
    zTEXT name = GetInstanceName();
    // A name that could not be resolved on loading is written back unchanged, so saving with a
    // script set that lacks the instance does not lose it.
    if (name.empty())
        name = unknownInstance;
    if (name.empty()) {
        zLOG::Warn("U:MOB:Save:Instance not found : " + name);
        name = "(Error)";
    }
    arc.WriteString("mobInstance", name);
}

void oCMob::Unarchive(zCArchiver& arc)
{
    oCVob::Unarchive(arc);
    vobType = zVOB_TYPE_MOB;
    const zTEXT name = arc.ReadString("mobInstance");
    const int index = oScriptBound::GetIndex(name);
    // Cleared first, so a name left from an earlier load cannot outlive a successful one.
    unknownInstance.clear();
    if (index < 0) {
        zLOG::Warn("U:MOB:Load:Instance not found : " + name);
        // The error mark is not a real name and is not kept as one.
        if (name != "(Error)")
            unknownInstance = name;
        // An unresolved mob is neither bound nor put into the global list.
        return;
    }
    InitByScript(index);
    PutAtListHead();
}

void oCMob::WriteTextProps(zFILE& file, int pass)
{
    if (pass != 1)
        return;
    const zTEXT name = GetInstanceName();
    if (name.empty())
        zLOG::Warn("U:MOB:Save:Instance not found.");
    // The block is written even with an empty name, so each mob keeps its pair of braces in the
    // file.
    oScriptBound::WriteTextInstance(file, name);
}

int oScriptBound::GetIndex(const zTEXT& instanceName)
{
    return ogameParser ? ogameParser->GetIndex(instanceName) : -1;
}

void oScriptBound::WriteTextInstance(zFILE& file, const zTEXT& instanceName)
{
    file.Write("{\n");
    file.Write("INSTANCE (" + instanceName + ")\n");
    file.Write("}\n");
}

// Reads on to the closing brace even after the name is found, so the next reader starts behind
// this block. True means only that an INSTANCE line was seen: index can still be -1 for an unknown
// name. On false, index and instanceName are untouched.
bool oScriptBound::ReadTextInstance(zFILE& file, const char* who, int& index, zTEXT* instanceName)
{
    bool found = false;
    zTEXT name, line;
    for (;;) {
        line.clear();
        file.Read(line);
        // Noted now but tested only after the searches, so a last line that ends with the file is
        // still evaluated.
        const bool atEnd = file.Eof();
        if (line.Search("INSTANCE") >= 0) {
            // In "INSTANCE (CHEST)" the opening bracket counts as word 2 and the name as word 3.
            name = line.GetWord(3, "()", " \t\r");
            found = true;
        }
        if (line.Search("}") >= 0)
            break;
        if (atEnd) {
            zLOG::Warn(zTEXT("U:") + who + ": text block ends without its closing brace");
            break;
        }
    }
    if (!found) {
        zLOG::Warn(zTEXT("U:") + who + ": text block without an INSTANCE line: left unbound");
        return false;
    }
    index = GetIndex(name);
    if (instanceName)
        *instanceName = name;
    return true;
}

void oCMob::ReadTextProps(zFILE& file, int pass)
{
    if (pass != 1)
        return;
    int index = -1;
    if (!oScriptBound::ReadTextInstance(file, "MOB", index))
        return;
    // A name that is no symbol binds nothing: the mob shows the box.
    InitByScript(index);
    // Unlike Unarchive, this lists the mob even when its name was not resolved.
    PutAtListHead();
}
