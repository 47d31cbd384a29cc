// ============================================================================
//  zSoundMan.cpp - the collision-sound manager
// ============================================================================
#include "zSoundMan.h"

#include "zError.h"
#include "zParser.h"
#include "zSndMSS.h"
#include "zSound.h"
#include "zVob.h"
#include "zVisual.h"
#include "zWorld.h"

#include <algorithm>
#include <cstdint>

// Turns contacts between objects into sounds and particle effects. Init sorts the script's symbols
// into tables; StartHitSound and StartAttackSound then derive a slot from the two classes, join
// two material codes into a pair name and let ChooseSound take the pair's sound or the slot's
// default. StartDestroySound searches a list of its own by material alone. An entry loads its
// effect at first use and holds that reference until the manager is destroyed. ChooseSound reads
// the member `prefix`, so it must be set before the call. Effects start only through the hooks in
// zsoundManPFXCalls.
zTSoundManPFXCalls zsoundManPFXCalls;
zCSoundManager* zsoundMan = nullptr;

namespace {

// A letter's position is the class number. ClassOfLetter, Letter and the slot bases all depend on
// this order.
const char kClassLetters[] = "MIOL";
constexpr float kHitRadius = 1500.0f;
constexpr float kMinSpeedSquared = 2500.0f;                     // 50 units a second

int CompareSounds(zTScriptSound* const* a, zTScriptSound* const* b)
{
    return (*a)->name.compare((*b)->name);
}

// Compares instead of subtracting, which could overflow for codes far apart. GetMaterialCode's
// binary search relies on this same signed order.
int CompareCodes(zTMaterialCodeList* const* a, zTMaterialCodeList* const* b)
{
    return (*a)->code < (*b)->code ? -1 : (*a)->code > (*b)->code ? 1 : 0;
}

// The characters of a text packed into an int, the first in the low byte.
int PackCode(const zTEXT& letters)
{
    // "MH" gives 77 + 72 * 256 = 18509. Letters after the fourth are ignored.
    uint32_t code = 0;
    for (size_t j = 0; j < letters.size() && j < 4; ++j)
        code += uint32_t(uint8_t(letters[j])) << (8 * j);
    return int(code);
}

// The class must be 0..3; the Start methods check theirs before they get here.
zTEXT Letter(int objectClass) { return zTEXT(kClassLetters[objectClass]); }

bool IsClass(int objectClass) { return objectClass >= 0 && objectClass <= 3; }

// A name's first eight bytes as one number, the first byte highest and
// zeros after a shorter name: numbers in the order of the names (the names
// hold no zero bytes), equal only for equal names of up to eight bytes.
uint64_t NameKey(const zTEXT& name)
{
    uint64_t key = 0;
    const size_t n = std::min<size_t>(name.size(), 8);
    // "FL_ME" becomes 0x464C5F4D45000000: F lands in bits 56..63, L in 48..55, and the three
    // unused bytes stay zero.
    for (size_t i = 0; i < n; ++i)
        key |= uint64_t(uint8_t(name[i])) << (56 - 8 * i);
    return key;
}

size_t KeySlot(uint64_t key, int shift)
{
    // The multiplication spreads the key's bits upwards and the shift keeps the topmost ones: a
    // shift of 60 leaves a cell number of 0..15. The shift must stay below 64, which Build ensures
    // and Find guards by testing `covered` first.
    return size_t((key * 0x9E3779B97F4A7C15ull) >> shift);
}

// The rest of a name after its first underscore; empty without one.
zTEXT AfterUnderscore(const zTEXT& name)
{
    const size_t at = name.find('_');
    return at == zTEXT::npos ? zTEXT() : zTEXT(name.substr(at + 1));
}

// The instance's C_SFX record, read afresh for every sound: the emitter it
// names, or null.
zCPFXEmitter* EmitterOfInstance(const zTEXT& instance)
{
    zCScriptParser* parser = zsound ? zsound->GetSFXParser() : nullptr;
    if (!parser || !zsoundManPFXCalls.FindEmitterProto)
        return nullptr;
    zTSfxFrame record;
    zTEXT name = instance;
    parser->CreateInstanceByName(name, &record.block);
    const zTEXT emitterName = record.block.extraName.Get();
    return emitterName.empty() ? nullptr : zsoundManPFXCalls.FindEmitterProto(emitterName);
}

} // namespace

// ---- Script sounds ------------------------------------------------------------------------------------------------
void zTScriptSound::LoadWithPrefix(const zTEXT& namePrefix, zCSoundFX*& sfxOut, zCPFXEmitter*& emitterOut)
{
    // Only a successful load is kept, so a name that finds no effect is tried again at every use.
    // Once loaded, the prefix no longer matters. The emitter is looked up just this once, so a
    // FindEmitterProto installed later does not reach sounds that are already loaded.
    if (!sfx && zsound) {
        const zTEXT instance = namePrefix + name;
        sfx = zsound->LoadSoundFXByIdentifier(instance);
        if (sfx)
            emitter = EmitterOfInstance(instance);
    }
    sfxOut = sfx;
    emitterOut = emitter;
}

void zTScriptSound::Load(zCSoundFX*& sfxOut, zCPFXEmitter*& emitterOut)
{
    LoadWithPrefix(zTEXT(), sfxOut, emitterOut);
}

// ---- The pairs by key -------------------------------------------------------------------------------------------
void zCPairKeyIndex::Build(const zCArraySort<zTScriptSound*>& pairs)
{
    const int count = pairs.GetNumInArray();
    // Cleared first, so that an early return leaves the index unused and FindPairSound falls back
    // to its binary search.
    covered = -1;
    // Keys that do not rise strictly mean duplicate names or an unsorted list, and a name over
    // eight bytes is not fully held in its key. Either one rules out the index.
    for (int p = 0; p < count; ++p)
        if (pairs[p]->name.size() > 8 || (p > 0 && pairs[p]->key <= pairs[p - 1]->key))
            return;
    // At least 16 cells and at least twice the count: 8 pairs get 16, 9 pairs get 32. Half the
    // cells or more stay free, which is what ends the probing here and in Find.
    int bits = 4;
    while ((size_t(1) << bits) < size_t(count) * 2)
        ++bits;
    shift = 64 - bits;
    keys.assign(size_t(1) << bits, 0);
    places.assign(size_t(1) << bits, -1);
    const size_t mask = keys.size() - 1;
    for (int p = 0; p < count; ++p) {
        size_t at = KeySlot(pairs[p]->key, shift);
        while (places[at] >= 0)
            at = (at + 1) & mask;
        keys[at] = pairs[p]->key;
        places[at] = p;
    }
    covered = count;
}

int zCPairKeyIndex::Find(uint64_t key) const
{
    // Covers both an index that was not built (-1) and an empty list (0).
    if (covered <= 0)
        return -1;
    const size_t mask = keys.size() - 1;
    for (size_t at = KeySlot(key, shift);; at = (at + 1) & mask) {
        // The place is tested before the key because a free cell holds key 0, which is also the
        // key of an empty name.
        if (places[at] < 0)
            return -1;
        if (keys[at] == key)
            return places[at];
    }
}

// ---- The tables ------------------------------------------------------------------------------------------------------
zCSoundManager::zCSoundManager()
{
    // The orders have to be set before Init sorts the lists and before any search in them.
    codeLists.SetCompare(CompareCodes);
    ssSounds.SetCompare(CompareSounds);
    dsSounds.SetCompare(CompareSounds);
    for (zTCollisionSoundSlot& slot : slots)
        slot.pairSounds.SetCompare(CompareSounds);
}

zCSoundManager::~zCSoundManager()
{
    auto release = [](zTScriptSound& s) {
        if (s.sfx)
            s.sfx->Release();
        s.sfx = nullptr;
    };
    auto freeAll = [&](zCArraySort<zTScriptSound*>& list) {
        for (int i = 0; i < list.GetNumInArray(); ++i) {
            release(*list[i]);
            delete list[i];
        }
        list.FreeArray();
    };
    for (zTCollisionSoundSlot& slot : slots) {
        // The default sound is part of the slot, so only its effect is released; the listed sounds
        // are deleted as well.
        release(slot.defaultSound);
        freeAll(slot.pairSounds);
    }
    freeAll(ssSounds);
    freeAll(dsSounds);
    for (int i = 0; i < codeLists.GetNumInArray(); ++i)
        delete codeLists[i];
    codeLists.FreeArray();
}

int zCSoundManager::ClassOfLetter(char letter)
{
    for (int i = 0; i < 4; ++i)
        if (kClassLetters[i] == letter)
            return i;
    return 0;
}

int zCSoundManager::GetSlotIndex(const zTEXT& letters)
{
    if (letters.size() < 3)
        return -1;
    // An unknown letter counts as M here, so "XHI" yields the same slot as "MHI".
    const int a = ClassOfLetter(letters[0]), b = ClassOfLetter(letters[2]);
    if (letters[1] == 'H') {
        static const int hitBase[4] = {0, 3, 5, -1};
        return hitBase[a] < 0 ? -1 : hitBase[a] + b;
    }
    // Any middle letter but H is taken as an attack. Attacks by M fill slots 9..12; every other
    // first letter leads to 13..16.
    return (a == 0 ? 9 : 13) + b;
}

// Appends to the tables without emptying them, so a second run would enter every sound twice.
// Without a parser the tables stay empty and lookups find nothing.
void zCSoundManager::Init()
{
    debug = 0;
    zCScriptParser* parser = zsound ? zsound->GetSFXParser() : nullptr;
    if (!parser)
        return;
    int count = 0;
    for (int i = 0; zCScriptSymbol* symbol = parser->GetSymbol(i); ++i) {
        const zTEXT& name = symbol->name;
        const zTEXT rest = AfterUnderscore(name);
        const bool collision = name.Search("CS_") >= 0;
        if (symbol->type == zPAR_TYPE_STRING) {
            // Five characters are "CS_" and two letters: "CS_MH" is stored under the code of "MH".
            // Other string constants are skipped.
            if (collision && name.size() == 5) {
                zTMaterialCodeList* list = new zTMaterialCodeList;
                list->code = PackCode(rest);
                symbol->GetValue(list->list, 0);
                codeLists.Append(list);
            }
            continue;
        }
        if (symbol->type != zPAR_TYPE_INSTANCE)
            continue;
        if (collision) {
            // Counted before the slot and length checks, so the logged number can exceed the
            // number of sounds stored.
            ++count;
            const int slot = GetSlotIndex(rest);
            if (slot < 0)
                continue;
            // A default keeps its whole instance name and is loaded without a prefix.
            if (name.size() == 6) {
                slots[slot].defaultSound.name = name;
            } else if (name.size() == 12) {
                // From "CS_MHI_FL_ME" only "FL_ME" is kept, in slot 1. LoadWithPrefix puts
                // "CS_MHI_" back in front when the sound is first used.
                zTScriptSound* pair = new zTScriptSound;
                pair->name = AfterUnderscore(rest);
                pair->key = NameKey(pair->name);
                slots[slot].pairSounds.Append(pair);
            }
        } else if (name.Search("SS_") >= 0 || name.Search("DS_") >= 0) {
            ++count;
            zTScriptSound* sound = new zTScriptSound;
            sound->name = name;
            (name.Search("SS_") >= 0 ? ssSounds : dsSounds).Append(sound);
        }
    }
    for (zTCollisionSoundSlot& slot : slots) {
        // Sorting must come before Build, which accepts only rising keys.
        slot.pairSounds.QuickSort();
        slot.pairIndex.Build(slot.pairSounds);
    }
    codeLists.QuickSort();
    ssSounds.QuickSort();
    dsSounds.QuickSort();
    zLOG::Info("D: zCSoundManager: script sounds registered: " + zTEXT(count));
}

zTEXT zCSoundManager::GetMaterialCode(const zTEXT& code, int material) const
{
    const int packed = PackCode(code);
    int low = 0, high = codeLists.GetNumInArray() - 1;
    while (low <= high) {
        const int mid = (low + high) / 2;
        const zTMaterialCodeList* list = codeLists[mid];
        if (list->code == packed) {
            // Each material takes three characters, two of code and a separator: in "FL ME WO"
            // material 1 starts at 3 and gives "ME". The 64-bit product keeps a huge material
            // number from overflowing before the range check.
            const int64_t at = int64_t(material) * 3;
            if (material < 0 || at + 1 >= int64_t(list->list.size()))
                return zTEXT();
            return zTEXT(list->list.data() + at, 2);
        }
        if (packed < list->code)
            high = mid - 1;
        else
            low = mid + 1;
    }
    return zTEXT();
}

// The slot's pairs by key where the index covers them (a longer name is none
// of them), else a binary search by their first eight bytes, whole names
// compared only where those agree (a lookup per hit).
zTScriptSound* zCSoundManager::FindPairSound(int slot, const zTEXT& pair) const
{
    const zCArraySort<zTScriptSound*>& pairs = slots[slot].pairSounds;
    const uint64_t key = NameKey(pair);
    // A list whose length has changed since Build no longer matches and is searched instead.
    if (slots[slot].pairIndex.Covers(pairs.GetNumInArray())) {
        const int at = pair.size() > 8 ? -1 : slots[slot].pairIndex.Find(key);
        return at >= 0 ? pairs[at] : nullptr;
    }
    int low = 0, high = pairs.GetNumInArray() - 1;
    while (low <= high) {
        const int mid = (low + high) / 2;
        const zTScriptSound* entry = pairs[mid];
        int order = key < entry->key ? -1 : key > entry->key ? 1 : 0;
        if (order == 0 && (pair.size() > 8 || entry->name.size() > 8))
            order = pair.compare(entry->name);
        if (order == 0)
            return pairs[mid];
        if (order < 0)
            high = mid - 1;
        else
            low = mid + 1;
    }
    return nullptr;
}

// The slot's sound of the material pair, else its default sound.
void zCSoundManager::ChooseSound(int slot, const zTEXT& pair, zCSoundFX*& sfx, zCPFXEmitter*& emitter)
{
    // A pair that exists but whose effect fails to load does not fall back to the default; the
    // outputs are then null.
    if (zTScriptSound* entry = FindPairSound(slot, pair))
        entry->LoadWithPrefix(prefix, sfx, emitter);
    else
        slots[slot].defaultSound.Load(sfx, emitter);
}

void zCSoundManager::DebugMessage(const zTEXT& text) const
{
    if (debug)
        zLOG::Info("D: SoundMan: " + text);
}

// ---- Contacts ------------------------------------------------------------------------------------------------------------
// A particle-effect vob at the place. With a box the effect runs a copy of
// the prototype shaped after it: the prototype itself is shared by every
// other user and stays as the script made it.
void zCSoundManager::StartEffect(zCVob* vob, zCPFXEmitter* emitter, const zVEC3& place, const zAABB3D* box)
{
    const zTSoundManPFXCalls& pfx = zsoundManPFXCalls;
    zCWorld* world = vob->homeWorld;
    // All checks come before the effect and its vob are created, so an early return leaves nothing
    // behind.
    if (!pfx.CreateParticleFX || !pfx.AssignEmitter || !world)
        return;
    zCVisual* fx = pfx.CreateParticleFX();
    if (!fx)
        return;
    zCVob* effectVob = new zCVob;
    effectVob->SetStaticCollision(false);
    effectVob->SetDynamicCollision(false);
    effectVob->SetWorldPosition(place);
    effectVob->SetVisual(fx);                                   // the vob owns it from here
    if (box) {
        zCPFXEmitter* own = pfx.AssignEmitter(fx, emitter, 1);
        // The emission area is 40 percent of the box's width and depth, and the rate follows that
        // area within 8..64. A 50 x 50 box gives 20 * 20 * 0.04 = 16; a 30 x 30 box gives 5.76,
        // raised to 8. The negated test also turns a NaN into 8.
        const float x = (box->maxs.x - box->mins.x) * 0.4f, z = (box->maxs.z - box->mins.z) * 0.4f;
        float rate = x * z * 0.04f;
        if (!(rate >= 8.0f))
            rate = 8.0f;
        else if (rate > 64.0f)
            rate = 64.0f;
        if (own && pfx.SetEmitterBox)
            pfx.SetEmitterBox(own, rate, x, z);
    } else {
        pfx.AssignEmitter(fx, emitter, 0);
    }
    if (pfx.EmitFrameParticles)
        pfx.EmitFrameParticles(fx);
    world->InsertVob(effectVob);
}

void zCSoundManager::StartHitSound(zCVob* vob, int classA, int classB, int materialA, int materialB,
                                   const zTCollisionReport* report)
{
    if (!vob || !vob->homeWorld)
        return;
    if (!IsClass(classA) || !IsClass(classB)) {
        zLOG::Report(zERR_WARN, 8000, "C: zCSoundManager::StartHitSound: object class out of range: " + zTEXT(classA) +
                                          ", " + zTEXT(classB));
        return;
    }
    // Hits have slots only for the lower class first, so the materials must swap along with the
    // classes. Between equal classes the caller's order stands and decides the pair's name.
    if (classB < classA) {
        std::swap(classA, classB);
        std::swap(materialA, materialB);
    }
    static const int hitBase[4] = {0, 3, 5, 0};
    const int slot = hitBase[classA] + classB;
    // The lists differ by side: for an M hitting an I, the first code comes from "MH" and the
    // second from "HI". An unknown material leaves its half of the pair name empty.
    const zTEXT codeB = GetMaterialCode("H" + Letter(classB), materialB);
    const zTEXT codeA = GetMaterialCode(Letter(classA) + "H", materialA);
    const zTEXT pair = codeA + "_" + codeB;
    prefix = "CS_" + Letter(classA) + "H" + Letter(classB) + "_";

    zCSoundFX* sfx = nullptr;
    zCPFXEmitter* emitter = nullptr;
    ChooseSound(slot, pair, sfx, emitter);

    zAABB3D box = vob->bbox3DWS;
    // Without a usable report there is no speed test, and the effect starts at the vob's own
    // position.
    zVEC3 place = vob->trafoOSToWS.GetTranslation();
    if (report && report->kind == 0 && report->polyList) {
        if (vob->GetCurrentVelocity().LengthSquared() < kMinSpeedSquared)
            return;
        place = box.GetCenter();
    } else if (report && report->kind == 1 && report->otherVob) {
        // The hit is dropped only when both objects are slow. The smaller of the two boxes shapes
        // the effect, so a small item striking a large object gives a small one.
        zCVob* other = report->otherVob;
        if (vob->GetCurrentVelocity().LengthSquared() < kMinSpeedSquared &&
            other->GetCurrentVelocity().LengthSquared() < kMinSpeedSquared)
            return;
        place = report->contactPoint;
        if (other->bbox3DWS.GetVolume() < box.GetVolume())
            box = other->bbox3DWS;
    }
    if (sfx && zsound)
        zsound->PlaySound3D(sfx, vob, 8, kHitRadius, -1);
    if (emitter)
        StartEffect(vob, emitter, place, &box);
    // Classes and materials appear in their swapped order; "%" means that no sound was found.
    DebugMessage("startHitSound: " + prefix + ", " + pair + ", soundName: " + (sfx ? sfx->name : zTEXT("%")) + "(" +
                 zTEXT(materialA) + "," + zTEXT(materialB) + ")");
}

void zCSoundManager::StartAttackSound(zCVob* npc, int attackerClass, int targetClass, int attackerMaterial,
                                      int targetMaterial)
{
    // Other attackers are ignored silently, while a bad target class is reported. The roles are
    // never swapped: the attacker's letter and material always come first.
    if (attackerClass != 0 && attackerClass != 1)
        return;
    if (!IsClass(targetClass)) {
        zLOG::Report(zERR_WARN, 8000, "C: zCSoundManager::StartAttackSound: target class out of range: " + zTEXT(targetClass));
        return;
    }
    // An item attacking an interactive object gets 13 + 2 = 15.
    const int slot = (attackerClass == 0 ? 9 : 13) + targetClass;
    const zTEXT codeT = GetMaterialCode("A" + Letter(targetClass), targetMaterial);
    const zTEXT codeA = GetMaterialCode(Letter(attackerClass) + "A", attackerMaterial);
    const zTEXT pair = codeA + "_" + codeT;
    prefix = "CS_" + Letter(attackerClass) + "A" + Letter(targetClass) + "_";

    zCSoundFX* sfx = nullptr;
    zCPFXEmitter* emitter = nullptr;
    // The emitter is filled in as well, but an attack only plays its sound.
    ChooseSound(slot, pair, sfx, emitter);
    if (sfx && zsound)
        zsound->PlaySound3D(sfx, npc, 8, kHitRadius, -1);
    DebugMessage("startAttackSound: " + prefix + ", " + pair + ", soundName: " + (sfx ? sfx->name : zTEXT("%")) + "(" +
                 zTEXT(attackerMaterial) + "," + zTEXT(targetMaterial) + ")");
}

void zCSoundManager::StartDestroySound(zCVob* vob, int material)
{
    if (!vob)
        return;
    // A temporary entry that only lends its name to the search, as CompareSounds looks at nothing
    // else. There is no default: a material without its own "DS_" sound breaks silently.
    zTScriptSound key;
    key.name = "DS_" + GetMaterialCode("HO", material);
    const int index = dsSounds.Search(&key);
    if (index < 0)
        return;
    zCSoundFX* sfx = nullptr;
    zCPFXEmitter* emitter = nullptr;
    dsSounds[index]->Load(sfx, emitter);
    if (sfx && zsound)
        zsound->PlaySound3D(sfx, vob, 6, kHitRadius, -1);
    // The sound needs no world, the effect does. Without a box the effect runs the shared
    // prototype itself, unshaped.
    if (emitter && vob->homeWorld)
        StartEffect(vob, emitter, vob->trafoOSToWS.GetTranslation(), nullptr);
}
