// ============================================================================
//  zParticleFX_Emitter.cpp - emitter prototypes: the particle script set,
//  the sorted list, the text forms and the resolved values
// ============================================================================
#include "zParticleFX.h"

#include "z3d.h"
#include "zError.h"
#include "zParser.h"
#include "zRenderer.h"
#include "zTexture.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Particle scripts become a sorted list of emitter prototypes that effects look up by name.
// LoadEmitterScript parses the set, detaches live effects from the old prototypes, creates one
// prototype per script instance, sorts the list, and then has each prototype turn its text fields
// into numbers, modes, meshes and textures. Sorting must come before that last step, because
// follow-up names are found by binary search. The list owns its prototypes; effects and followUp
// pointers merely refer to them, so they have to be reset whenever the list is rebuilt.
constexpr float kDegToRad = 0.017453292f;

// The prototype list: sorted by name, bytes compared unsigned, the shorter
// name first on a common prefix.
int CompareEmitterNames(zCPFXEmitter* const* a, zCPFXEmitter* const* b)
{
    // "FIRE" and "FIRE_A" agree on their 4 common bytes, so the length decides and "FIRE" comes
    // first. Case counts: a lower-case name does not find an upper-case prototype.
    const zTEXT& x = (*a)->name;
    const zTEXT& y = (*b)->name;
    const size_t common = std::min(x.size(), y.size());
    const int bytes = std::memcmp(x.data(), y.data(), common);
    if (bytes != 0)
        return bytes < 0 ? -1 : 1;
    return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
}

// Built on first use, so it is ready whatever the order of static initialisation, and the compare
// function is in place before the first entry.
zCArraySort<zCPFXEmitter*>& Prototypes()
{
    static zCArraySort<zCPFXEmitter*> list = [] {
        zCArraySort<zCPFXEmitter*> l;
        l.Grow(16);
        l.SetCompare(&CompareEmitterNames);
        return l;
    }();
    return list;
}

// Whoever still points to a prototype must be detached first. The deletion order is free, since
// the destructor does not touch followUp.
void DeletePrototypes()
{
    zCArraySort<zCPFXEmitter*>& list = Prototypes();
    for (int i = 0; i < list.GetNumInArray(); ++i)
        delete list[i];
    list.numInArray = 0;
}

// Object space when the text starts with an o.
int IsObjectSpace(const zTEXT& text)
{
    // An empty text means world space, as does each other first letter.
    return !text.empty() && (text[0] == 'o' || text[0] == 'O') ? 1 : 0;
}

// Upper-cases the text through the slot's pointer and returns a copy, so the comparisons that
// follow need only capitals.
zTEXT Upper(zSTRINGSLOT& slot)
{
    zTEXT* text = slot.GetText();
    text->ToUpper();
    return *text;
}

bool Contains(const zTEXT& text, const char* what)
{
    return text.find(what) != zTEXT::npos;
}

// The direction of a heading and an elevation (radians): +z at (0, 0),
// heading towards -x, elevation towards +y.
zVEC3 DirectionOf(float h, float p)
{
    return zVEC3(-std::sin(h) * std::cos(p), std::sin(p), std::cos(h) * std::cos(p));
}

} // namespace

// ----------------------------------------------------------------------------
//  Text forms
// ----------------------------------------------------------------------------
float zPFXReadNumber(const zTEXT& word)
{
    // Infinity and NaN become 0, so no script number can carry them into the particle
    // calculations.
    const float value = word.ToFloat();
    return std::isfinite(value) ? value : 0.0f;
}

// Appends to what is there, so a caller that wants a fresh list empties it first. Words count from
// 1 and the first empty one ends the list: "1 2 4" adds three keys.
void zPFXReadKeys(const zTEXT& text, zCArray<float>& keys)
{
    for (int n = 1;; ++n) {
        const zTEXT word = text.GetWord(n, " ");
        if (word.empty())
            break;
        keys.Append(zPFXReadNumber(word));
    }
}

zVEC3 zPFXReadVec3(const zTEXT& text)
{
    return zVEC3(zPFXReadNumber(text.GetWord(1, " ")), zPFXReadNumber(text.GetWord(2, " ")),
                 zPFXReadNumber(text.GetWord(3, " ")));
}

zVEC2 zPFXReadVec2(const zTEXT& text)
{
    return zVEC2(zPFXReadNumber(text.GetWord(1, " ")), zPFXReadNumber(text.GetWord(2, " ")));
}

// ----------------------------------------------------------------------------
//  zCPFXEmitter
// ----------------------------------------------------------------------------
zCPFXEmitter::zCPFXEmitter() : zTPFXEmitterBlock{}
{
}

// Drops the counted references; followUp is only a pointer to another prototype and is left alone.
zCPFXEmitter::~zCPFXEmitter()
{
    ReleaseResources();
}

// Each pointer is cleared after its release, so a second call does nothing, and assignment can use
// this before it takes over new resources.
void zCPFXEmitter::ReleaseResources()
{
    SetShapeMesh(nullptr);
    if (visualMesh)
        visualMesh->Release();
    visualMesh = nullptr;
    if (texture)
        texture->Release();
    texture = nullptr;
}

// Takes over the caller's reference without an AddRef, which suits a freshly loaded mesh. The
// remembered polygon belongs to the old mesh and would dangle, so it is dropped too.
void zCPFXEmitter::SetShapeMesh(zCMesh* mesh)
{
    if (shapeMesh)
        shapeMesh->Release();
    shapeMesh = mesh;
    lastMeshPoly = nullptr;
}

// Gives a copy with references of its own, so either emitter can be destroyed first. Members
// outside the script block are copied one by one; a new one has to be added here as well.
zCPFXEmitter& zCPFXEmitter::operator=(const zCPFXEmitter& other)
{
    // Without this, emptying rateKeys below would also empty the source before its keys were
    // copied.
    if (this == &other)
        return *this;
    // References of the other first: the same mesh may be on both.
    if (other.shapeMesh)
        other.shapeMesh->AddRef();
    if (other.visualMesh)
        other.visualMesh->AddRef();
    if (other.texture)
        other.texture->AddRef();
    ReleaseResources();

    static_cast<zTPFXEmitterBlock&>(*this) = other;
    name = other.name;
    rateKeys.numInArray = 0;
    for (int i = 0; i < other.rateKeys.GetNumInArray(); ++i)
        rateKeys.Append(other.rateKeys[i]);
    shapeScaleKeys.numInArray = 0;
    for (int i = 0; i < other.shapeScaleKeys.GetNumInArray(); ++i)
        shapeScaleKeys.Append(other.shapeScaleKeys[i]);
    followUp = other.followUp;
    shape = other.shape;
    shapeRadius = other.shapeRadius;
    shapeExtent = other.shapeExtent;
    // Set directly, because the reference was already counted above; SetShapeMesh would release
    // and clear what is being copied.
    shapeMesh = other.shapeMesh;
    lastMeshPoly = other.lastMeshPoly;
    shapeInObjectSpace = other.shapeInObjectSpace;
    spread = other.spread;
    shapeOffset = other.shapeOffset;
    launchMode = other.launchMode;
    launchInObjectSpace = other.launchInObjectSpace;
    targetInObjectSpace = other.targetInObjectSpace;
    targetPos = other.targetPos;
    dirBoxMin = other.dirBoxMin;
    dirBoxMax = other.dirBoxMax;
    dirBoxExtent = other.dirBoxExtent;
    gravity = other.gravity;
    texture = other.texture;
    visualMesh = other.visualMesh;
    facing = other.facing;
    sizeStart = other.sizeStart;
    colorStart = other.colorStart;
    colorEnd = other.colorEnd;
    blendFunc = other.blendFunc;
    oneShot = other.oneShot;
    headingVarRad = other.headingVarRad;
    pitchVarRad = other.pitchVarRad;
    return *this;
}

// Can run again on the same emitter: key lists are emptied and old resources released. Some steps
// depend on earlier ones: the launch mode needs the shape, the direction box the radian values,
// oneShot the rate keys.
void zCPFXEmitter::ResolveScriptFields()
{
    rateKeys.numInArray = 0;                                                       // 1
    zPFXReadKeys(emitRateKeys_S.Get(), rateKeys);
    // Needs the whole list present and sorted. An unknown name gives null, which means no
    // follow-up.
    const zTEXT followUpName = Upper(emitFollowUp_S);                           // 2
    followUp = followUpName.empty() ? nullptr : zCParticleFX::FindEmitterProto(followUpName);
    shapeScaleKeys.numInArray = 0;                                                 // 3
    zPFXReadKeys(shapeScaleKeys_S.Get(), shapeScaleKeys);
    shapeInObjectSpace = IsObjectSpace(shapeSpace_S.Get());                     // 4

    const zTEXT kind = Upper(shapeKind_S);                                      // 5
    // The index found becomes the shape value, so this order has to match the zPFX_SHAPE
    // constants. The first name contained in the text wins, and a text with none of them stays a
    // point.
    static const char* const kShapes[] = {"POINT", "LINE", "BOX", "CIRCLE", "SPHERE", "MESH"};
    shape = zPFX_SHAPE_POINT;
    for (int i = 0; i < 6; ++i)
        if (Contains(kind, kShapes[i])) {
            shape = i;
            break;
        }

    // One text serves two readings: circle and sphere use the radius, line and box the extent.
    shapeRadius = zPFXReadNumber(shapeSize_S.Get());                            // 6
    shapeExtent = zPFXReadVec3(shapeSize_S.Get());
    const zTEXT meshName = shapeMesh_S.Get();                                   // 7
    SetShapeMesh(meshName.empty() ? nullptr : zCMesh::Load(meshName));
    shapeOffset = zPFXReadVec3(shapeOffset_S.Get());                            // 8

    const zTEXT spreadText = Upper(shapeSpread_S);                              // 9
    // A text without a known word falls back to a random spread.
    spread = Contains(spreadText, "RAND") ? zPFX_SPREAD_RAND
           : Contains(spreadText, "UNI")  ? zPFX_SPREAD_UNI
           : Contains(spreadText, "WALK") ? zPFX_SPREAD_WALK
                                          : zPFX_SPREAD_RAND;
    launchInObjectSpace = IsObjectSpace(launchDirSpace_S.Get());                // 10

    const zTEXT launch = Upper(launchDir_S);                                    // 11
    // A mesh launch takes the normal of the polygon picked for the position, which only a mesh
    // shape provides; with another shape it becomes a random launch.
    launchMode = Contains(launch, "DIR")    ? zPFX_LAUNCH_DIR
               : Contains(launch, "TARGET") ? zPFX_LAUNCH_TARGET
               : Contains(launch, "MESH") && shape == zPFX_SHAPE_MESH ? zPFX_LAUNCH_MESH
                                            : zPFX_LAUNCH_RAND;
    targetInObjectSpace = IsObjectSpace(launchTargetSpace_S.Get());             // 12
    targetPos = zPFXReadVec3(launchTargetPos_S.Get());
    headingVarRad = launchHeadingVar * kDegToRad;                               // 13
    pitchVarRad = launchPitchVar * kDegToRad;
    UpdateLaunchDir();                                                          // 14
    gravity = zPFXReadVec3(flightGravity_S.Get());                              // 15

    const zTEXT look = Upper(lookVisual_S);                                     // 16
    // The new look is loaded before the old one is released, so a texture or mesh used by both
    // keeps a reference throughout. Only one of the two gets loaded: a name with neither extension
    // takes the default texture.
    zCTexture* newTexture = nullptr;
    zCMesh* newMesh = nullptr;
    if (Contains(look, ".TGA"))
        newTexture = zCTexture::Load(look);
    else if (Contains(look, ".3DS"))
        newMesh = zCMesh::Load(look);
    else
        newTexture = zCTexture::Load(zCTexture::s_defaultTextureName);
    if (texture)
        texture->Release();
    if (visualMesh)
        visualMesh->Release();
    texture = newTexture;
    visualMesh = newMesh;

    sizeStart = zPFXReadVec2(lookSizeStart_S.Get());                            // 17
    colorStart = zPFXReadVec3(lookColorStart_S.Get());
    colorEnd = zPFXReadVec3(lookColorEnd_S.Get());
    blendFunc = zCRenderer::AlphaFuncFromString(Upper(lookBlend_S));            // 18
    const zTEXT facingText = Upper(lookFacing_S);                               // 19
    facing = Contains(facingText, "NONE") ? zPFX_FACING_NONE
           : Contains(facingText, "VEL")  ? zPFX_FACING_VEL
                                          : zPFX_FACING_NONE;
    // Without rate keys there is no list whose end could finish the emission, so such an emitter
    // counts as one shot unless the loop flag is set.
    oneShot = emitRateKeysLoop == 0 && rateKeys.GetNumInArray() == 0 ? 1 : 0;   // 20
}

// To be called again after a change of heading or pitch, as the direction box is derived from
// them.
void zCPFXEmitter::UpdateLaunchDir()
{
    UpdateDirBox(DirectionOf(launchHeading * kDegToRad, launchPitch * kDegToRad));
}

// Puts an axis-aligned box around the main direction and those at the limits of the variation;
// SampleVelocity draws from it. Heading 0 with a variation of 90 degrees and no pitch gives
// (0,0,1), (-1,0,0) and (1,0,0), so the minimum is (-1,0,0) and the extent (2,0,1). The radian
// variations must be up to date, since only the tests use the degrees.
void zCPFXEmitter::UpdateDirBox(const zVEC3& dir)
{
    // The main direction belongs in the box: in a wide fan the limits alone would leave out the
    // part that bulges forward.
    dirBoxMin = dirBoxMax = dir;
    dirBoxExtent = zVEC3(0.0f);
    const float h = launchHeading * kDegToRad;
    const float p = launchPitch * kDegToRad;
    float headings[2], pitches[2];
    int numHeadings = 0, numPitches = 0;
    if (launchHeadingVar != 0.0f) {
        headings[numHeadings++] = h + headingVarRad;
        headings[numHeadings++] = h - headingVarRad;
    } else if (launchPitchVar != 0.0f) {
        // With only the pitch varying, one heading is enough; adding and subtracting zero would
        // just repeat the same corners.
        headings[numHeadings++] = h;
    } else {
        // With an extent of zero each draw yields dirBoxMin, the main direction itself.
        return;                                                 // one direction: no box
    }
    if (launchPitchVar != 0.0f) {
        pitches[numPitches++] = p + pitchVarRad;
        pitches[numPitches++] = p - pitchVarRad;
    } else {
        pitches[numPitches++] = p;
    }
    for (int i = 0; i < numHeadings; ++i)
        for (int k = 0; k < numPitches; ++k) {
            const zVEC3 d = DirectionOf(headings[i], pitches[k]);
            for (int c = 0; c < 3; ++c) {
                dirBoxMin[c] = std::min(dirBoxMin[c], d[c]);
                dirBoxMax[c] = std::max(dirBoxMax[c], d[c]);
            }
        }
    dirBoxExtent = dirBoxMax - dirBoxMin;
}

// ----------------------------------------------------------------------------
//  The prototype list
// ----------------------------------------------------------------------------
zCPFXEmitter* zCParticleFX::FindEmitterProto(const zTEXT& name)
{
    // Binary search, valid only while the list is sorted by the same comparison. The result stays
    // the list's property and is good until the next load.
    zCArraySort<zCPFXEmitter*>& list = Prototypes();
    int lo = 0, hi = list.GetNumInArray() - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        // The comparison takes emitters, so the name sought is wrapped in a temporary one.
        zCPFXEmitter key;
        key.name = name;
        zCPFXEmitter* keyPtr = &key;
        const int order = CompareEmitterNames(&list[mid], &keyPtr);
        if (order == 0)
            return list[mid];
        // A negative order means the middle entry sorts before the name, so the search goes on in
        // the upper half.
        if (order < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return nullptr;
}

int zCParticleFX::GetNumPrototypes()
{
    return Prototypes().GetNumInArray();
}

// The index follows the name order and may mean another prototype after a reload; outside the list
// the result is null.
zCPFXEmitter* zCParticleFX::GetPrototype(int index)
{
    zCArraySort<zCPFXEmitter*>& list = Prototypes();
    return index >= 0 && index < list.GetNumInArray() ? list[index] : nullptr;
}

void zCParticleFX::LoadEmitterScript()
{
    // On a reload the parser is reset instead of created again, so symbols of the previous set do
    // not mix with the new ones.
    if (!s_parser)                                                              // 1
        s_parser = new zCScriptParser(100);
    else
        s_parser->Reset();
    s_parser->Parse("ParticleFX.src");                                          // 2
    s_parser->Link();

    // A class of another size would have the script write past the engine's
    // block: such a set makes no prototypes.                                   // 3
    const zCScriptSymbol* cls = s_parser->GetSymbolByName("C_PARTICLEFX");
    // For a class symbol the offset is compared as its size in bytes. A missing class also fails
    // here, but without the warning below.
    const bool fits = cls && cls->type == zPAR_TYPE_CLASS && cls->GetOffset() == int(sizeof(zTPFXEmitterBlock));
    if (cls && cls->type == zPAR_TYPE_CLASS && !fits)
        zLOG::Report(zERR_WARN, 8000,
                     "D: PFX: class C_PARTICLEFX has " + zTEXT(int(cls->GetOffset())) + " bytes, the engine block " +
                         zTEXT(int(sizeof(zTPFXEmitterBlock))) + ": no particle effects");
    else if (fits)
        s_parser->CheckClassSizeByName("C_PARTICLEFX", int(sizeof(zTPFXEmitterBlock)));

    // Live effects must not keep pointers into the old list: remember what
    // each one used, hold it on the empty emitter meanwhile.                   // 4
    std::vector<std::pair<zCParticleFX*, zTEXT>> shared;
    // Effects with an emitter of their own keep it and lose only the follow-up pointer into the
    // old list. The others are noted with a copy of the name, since the prototype holding it is
    // about to be deleted.
    for (zCParticleFX* fx = s_effects; fx; fx = fx->nextEffect) {
        if (fx->ownsEmitter) {
            fx->emitter->followUp = nullptr;
        } else if (fx->emitter != &s_emptyEmitter) {
            shared.emplace_back(fx, fx->emitter->name);
            fx->emitter = &s_emptyEmitter;
        }
    }
    DeletePrototypes();

    zCArraySort<zCPFXEmitter*>& list = Prototypes();                            // 5
    // Without a fitting class the index is -1, the loop does not run and the list stays empty.
    const int classIndex = fits ? s_parser->GetIndex("C_PARTICLEFX") : -1;
    for (int index = classIndex >= 0 ? s_parser->FindInstanceOfClass(classIndex, 1) : -1; index >= 0;
         index = s_parser->FindInstanceOfClass(classIndex, index + 1)) {
        zCPFXEmitter* proto = new zCPFXEmitter;
        zTEXT name = s_parser->GetSymbol(index)->name;
        // The cast passes the address of the script block inside the emitter, the only part the
        // script may fill.
        s_parser->CreateInstance(index, static_cast<zTPFXEmitterBlock*>(proto));
        proto->name = name;
        list.Append(proto);
    }
    // Appending follows the script's order, so each name search before this point could miss
    // entries.
    list.QuickSort();                                                           // 6
    // A separate pass after the loop, because a follow-up may be an instance that comes later in
    // the script.
    for (int i = 0; i < list.GetNumInArray(); ++i)                              // 7
        list[i]->ResolveScriptFields();

    // Effects find their prototype again by name; one that is no longer in the script leaves its
    // effect on the empty emitter.
    for (auto& [fx, name] : shared) {
        zCPFXEmitter* proto = FindEmitterProto(name);
        fx->emitter = proto ? proto : &s_emptyEmitter;
    }
    // Emitters owned by effects are not in the list, so the pass above did not reach them. Those
    // without a follow-up name keep the null set earlier.
    for (zCParticleFX* fx = s_effects; fx; fx = fx->nextEffect)
        if (fx->ownsEmitter && !fx->emitter->emitFollowUp_S.Get().empty())
            fx->emitter->followUp = FindEmitterProto(fx->emitter->emitFollowUp_S.Get());

    zLOG::Info("D: PFX: Num ParticleFX: " + zTEXT(list.GetNumInArray()));     // 8
}

// Shut-down's part: every prototype destroyed, the parser deleted.
void zPFXFreePrototypes()
{
    // The list itself remains, but empty, so a later search returns null and not a pointer to a
    // deleted prototype.
    DeletePrototypes();
}
