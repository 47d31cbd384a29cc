// ============================================================================
//  zVob_Archive.cpp - the vob's archive form and its old text form
// ============================================================================
#include "zVob.h"

#include "zAIBase.h"
#include "zArchiver.h"
#include "zBSP.h"
#include "zDisk.h"
#include "zError.h"
#include "zVisual.h"
#include "zVobRigidBody.h"
#include "zWorld.h"
#include "z3d.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

namespace {

const char* const kCamAlignChoices = "NONE;YAW;FULL";

// The 3x3 rotation of a transform as nine floats, row by row.
void GetRotationRows(const zMAT4& m, float out[9])
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out[r * 3 + c] = m[r][c];
}

void SetRotationRows(zMAT4& m, const float in[9])
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = in[r * 3 + c];
}

void WriteRotation(zCArchiver& arc, const char* name, const zMAT4& m)
{
    float rows[9];
    GetRotationRows(m, rows);
    uint8_t bytes[sizeof rows];
    std::memcpy(bytes, rows, sizeof rows);                      // little-endian floats on every target we build for
    arc.WriteRaw(name, bytes, sizeof bytes);
}

void ReadRotation(zCArchiver& arc, const char* name, zMAT4& m)
{
    float rows[9];
    GetRotationRows(m, rows);                                   // a missing entry keeps the rotation
    uint8_t bytes[sizeof rows];
    std::memcpy(bytes, rows, sizeof rows);
    arc.ReadRaw(name, bytes, sizeof bytes);
    std::memcpy(rows, bytes, sizeof rows);
    SetRotationRows(m, rows);
}

// The text between the first "(" and the last ")" after it; empty without both.
zTEXT ValueOf(const zTEXT& line)
{
    const size_t open = line.find('(');
    if (open == zTEXT::npos)
        return zTEXT();
    const size_t close = line.rfind(')');
    if (close == zTEXT::npos || close < open)
        return zTEXT();
    return zTEXT(line.substr(open + 1, close - open - 1));
}

zTEXT Line(const char* name, const zTEXT& value)
{
    return zTEXT(name) + " (" + value + ")\n";
}

zTEXT Bit(int value)
{
    return zTEXT(value ? 1 : 0);
}

// While a level component loads its mesh by name it takes the mesh from the
// source, never from the binary cache.
struct zCMeshCacheOffForLevel {
    explicit zCMeshCacheOffForLevel(int vobType) : saved(zCMesh::s_useMeshCache)
    {
        if (vobType == zVOB_TYPE_LEVEL_COMPO)
            zCMesh::s_useMeshCache = false;
    }
    ~zCMeshCacheOffForLevel() { zCMesh::s_useMeshCache = saved; }
    bool saved;
};

// Worlds are outside input: a visual name of no known kind is reported and
// passed over there, where a running game's SetVisual would stop the program.
bool SetVisualFromFile(zCVob& vob, const zTEXT& name)
{
    zTEXT upper = name;
    upper.ToUpper();
    for (const char* ext : {".3DS", ".BSP", ".MDS", ".TGA", ".PFX"})
        if (upper.Search(ext) >= 0) {
            zCMeshCacheOffForLevel cacheSwitch(vob.vobType);
            vob.SetVisual(name);
            return true;
        }
    zLOG::Report(zERR_WARN, 1000, "D: zVob(zCVob::SetVisual): unkown visual-type (" + upper + "), vob "
                                      + zTEXT(vob.GetID()) + " keeps none");
    return false;
}

// An object read from an archive that is not of the class its entry wants.
// It is reported and put aside: a later entry of the same archive may refer
// to it again, so it can only go once the archive is read through
// (ReleaseObjectsReadAside).
std::vector<zCObject*> s_objectsReadAside;

// Objects of the archive being read that something holds and frees itself:
// the world being read (it counts no references) and the AIs that vobs took
// or had filled. An entry that names one of them by reference never puts it
// aside, and a second vob never takes such an AI.
std::unordered_set<const zCObject*> s_objectsHeld;

bool IsHeld(const zCObject* object)
{
    return s_objectsHeld.count(object) != 0;
}

void PutAside(zCObject* object, const char* entry)
{
    if (entry)
        zLOG::Report(zERR_WARN, 1000, zTEXT("D: zVob(zCVob::Unarchive): the entry \"") + entry
                                          + "\" holds an object of another class; ignored");
    if (IsHeld(object))
        return;
    if (std::find(s_objectsReadAside.begin(), s_objectsReadAside.end(), object) == s_objectsReadAside.end())
        s_objectsReadAside.push_back(object);
    else if (object->GetRefCtr() > 0)
        object->Release();                                      // the reference this read added
}

} // namespace

// ----------------------------------------------------------------------------
//  Archive form
// ----------------------------------------------------------------------------

void zCVob::PutObjectAside(zCObject* object, const char* entry)
{
    PutAside(object, entry);
}

void zCVob::HoldWhileReading(const zCObject* object)
{
    if (object)
        s_objectsHeld.insert(object);
}

bool zCVob::IsHeldWhileReading(const zCObject* object)
{
    return object && IsHeld(object);
}

void zCVob::LetGoWhileReading(const zCObject* object)
{
    s_objectsHeld.erase(object);
    std::erase(s_objectsReadAside, object);                     // destroyed by its holder meanwhile
}

void zCVob::ReleaseObjectsReadAside()
{
    // A vob put aside may have entered a world through a later reference:
    // then it lives on there; one that something took meanwhile (an
    // inventory, a character) lives on with that.
    std::vector<zCObject*> objects;
    objects.swap(s_objectsReadAside);
    std::unordered_set<const zCObject*> held;
    held.swap(s_objectsHeld);
    for (zCObject* object : objects) {
        if (held.count(object))
            continue;
        zCVob* vob = dynamic_cast<zCVob*>(object);
        if (!vob)
            object->Release();
        else if (!vob->homeWorld && !vob->vobTreeNode)
            delete vob;
    }
}

void zCVob::Archive(zCArchiver& arc)
{
    arc.WriteGroupBegin("Internals");
    arc.WriteInt("vobID", vobID);
    arc.WriteString("presetName", GetEmptyTextA());
    arc.WriteBool("drawBBox3D", drawBBox3D);
    const float box[6] = {bbox3DWS.mins.x, bbox3DWS.mins.y, bbox3DWS.mins.z,
                          bbox3DWS.maxs.x, bbox3DWS.maxs.y, bbox3DWS.maxs.z};
    arc.WriteRawFloat("bbox3DWS", box, sizeof box);
    WriteRotation(arc, "trafoRot", trafo);
    arc.WriteVec3("trafoPos", trafo.GetTranslation());
    WriteRotation(arc, "trafoOSToWSRot", trafoOSToWS);
    arc.WriteVec3("trafoOSToWSPos", trafoOSToWS.GetTranslation());
    arc.WriteGroupEnd("Internals");

    arc.WriteGroupBegin("Vob");
    arc.WriteString("vobName", GetName());
    arc.WriteString("visual", visual ? visual->GetVisualName() : zTEXT());
    arc.WriteBool("showVisual", showVisual);
    arc.WriteEnum("visualCamAlign", kCamAlignChoices, visualCamAlign);
    arc.WriteBool("cdStatic", cdStatic);
    arc.WriteBool("cdDyn", cdDyn);
    arc.WriteBool("staticVob", staticVob);
    arc.WriteGroupEnd("Vob");

    arc.WriteObject("visual", visual);
    arc.WriteObject("ai", ai);

    if (arc.InSaveGame()) {
        arc.WriteByte("sleepMode", uint8_t(sleepMode));
        arc.WriteBool("physicsEnabled", physicsEnabled);
        if (physicsEnabled)
            rigidBody->Archive(arc);
    }
}

void zCVob::Unarchive(zCArchiver& arc)
{
    SetID(arc.ReadInt("vobID"));
    arc.ReadString("presetName");
    drawBBox3D = arc.ReadBool("drawBBox3D") & 1;
    float box[6] = {bbox3DWS.mins.x, bbox3DWS.mins.y, bbox3DWS.mins.z,
                    bbox3DWS.maxs.x, bbox3DWS.maxs.y, bbox3DWS.maxs.z};
    arc.ReadRawFloat("bbox3DWS", box, sizeof box);
    bbox3DWS.mins = zVEC3(box[0], box[1], box[2]);
    bbox3DWS.maxs = zVEC3(box[3], box[4], box[5]);
    zCBspTree::VobBoxChanged(this);

    zVEC3 pos = trafo.GetTranslation();
    ReadRotation(arc, "trafoRot", trafo);
    arc.ReadVec3("trafoPos", pos);
    trafo.SetTranslation(pos);
    pos = trafoOSToWS.GetTranslation();
    ReadRotation(arc, "trafoOSToWSRot", trafoOSToWS);
    arc.ReadVec3("trafoOSToWSPos", pos);
    trafoOSToWS.SetTranslation(pos);

    SetName(arc.ReadString("vobName"));
    const zTEXT visualName = arc.ReadString("visual");
    if (!visualName.empty())
        SetVisualFromFile(*this, visualName);
    showVisual = arc.ReadBool("showVisual") & 1;
    const int camAlign = arc.ReadEnum("visualCamAlign");
    visualCamAlign = camAlign >= zVISUAL_CAMALIGN_NONE && camAlign <= zVISUAL_CAMALIGN_FULL ? camAlign
                                                                                           : zVISUAL_CAMALIGN_NONE;
    SetStaticCollision(arc.ReadBool("cdStatic") & 1);
    SetDynamicCollision(arc.ReadBool("cdDyn") & 1);
    staticVob = arc.ReadBool("staticVob") & 1;

    // The objects: read into what the vob has, or taken as they come.
    // A back-reference to the visual the vob already shows (a mesh shared by
    // name with an earlier vob of the file) comes with a reference of its own.
    const int visualRefs = visual ? visual->GetRefCtr() : 0;
    zCObject* readVisual = arc.ReadObject("visual", visual);
    if (readVisual && readVisual == visual && visualRefs > 0 && visual->GetRefCtr() > visualRefs)
        visual->Release();
    zCObject* readAI = arc.ReadObject("ai", ai);
    if (readAI && readAI == ai)
        HoldWhileReading(ai);                                   // filled: this vob's, whatever names it later
    if (readVisual && readVisual != visual) {
        zCVisual* newVisual = dynamic_cast<zCVisual*>(readVisual);
        if (!newVisual) {
            PutAside(readVisual, "visual");
        } else if (!visual && !ignoreVisuals) {
            const bool shown = showVisual;
            SetVisual(newVisual);
            showVisual = shown;
            if (newVisual->GetRefCtr() > 0)                     // the vob holds its own reference now
                newVisual->Release();
        } else if (newVisual->GetRefCtr() > 0) {
            newVisual->Release();                               // counted: the reference this read added
        }                                                       // uncounted: it may be another vob's; left alone
    }
    if (readAI && readAI != ai) {
        zCAIBase* newAI = dynamic_cast<zCAIBase*>(readAI);
        if (!newAI) {
            PutAside(readAI, "ai");
        } else if (IsHeld(newAI)) {
            zLOG::Report(zERR_WARN, 1000, "D: zVob(zCVob::Unarchive): the entry \"ai\" names another vob's AI; "
                                          "vob " + zTEXT(GetID()) + " keeps its own");
        } else if (!ai) {
            ai = newAI;
            HoldWhileReading(ai);
        }                                                       // else it may be another vob's: left alone
    }

    if (arc.InSaveGame()) {
        SetSleepMode(arc.ReadByte("sleepMode"));
        EnablePhysics(arc.ReadBool("physicsEnabled") & 1);
        if (physicsEnabled)
            rigidBody->Unarchive(arc);
    }
    UpdateBBoxFromVisual();
}

// ----------------------------------------------------------------------------
//  Text form
// ----------------------------------------------------------------------------

zTEXT zCVob::GetVisualCamAlignText() const
{
    switch (visualCamAlign) {
    case zVISUAL_CAMALIGN_YAW:  return "YAW";
    case zVISUAL_CAMALIGN_FULL: return "FULL";
    default:                    return "NONE";
    }
}

void zCVob::SetVisualCamAlignText(const zTEXT& text)
{
    if (text.Search("YAW") >= 0)
        visualCamAlign = zVISUAL_CAMALIGN_YAW;
    else if (text.Search("FULL") >= 0)
        visualCamAlign = zVISUAL_CAMALIGN_FULL;
    else
        visualCamAlign = zVISUAL_CAMALIGN_NONE;
}

zTEXT zCVob::GetPropertyText()
{
    zTEXT text = "{\n";
    text += Line("vobType", zTEXT(vobType));
    if (visual)
        text += Line("visual", visual->GetVisualName());
    text += Line("vobName", GetName());
    text += Line("visualCamAlign", GetVisualCamAlignText());
    text += Line("showVisual", Bit(showVisual));
    text += Line("drawBBox3D", Bit(drawBBox3D));
    text += Line("cdStatic", Bit(cdStatic));
    text += Line("cdDyn", Bit(cdDyn));
    text += Line("staticVob", Bit(staticVob));
    text += Line("bbox3DWSpace", bbox3DWS.GetDescription());
    text += Line("trafoRot", trafo.GetRotationString());
    text += Line("trafoPos", trafo.GetTranslationString());
    text += Line("trafoOSToWSRot", trafoOSToWS.GetRotationString());
    text += Line("trafoOSToWSPos", trafoOSToWS.GetTranslationString());
    text += "}\n";
    return text;
}

void zCVob::WriteTextBlock(zFILE& file, int passedOn)
{
    file.Write("zCVob (" + zTEXT(vobID) + " " + zTEXT(vobType) + ")\n");
    file.Write("{\n");
    file.Write(GetPropertyText());
    WriteTextProps(file, passedOn);
    if (visual)
        visual->WritePropertyText(file, passedOn);
    file.Write("}\n");
}

void zCVob::ParseTextProperty(const zTEXT& line)
{
    const zTEXT value = ValueOf(line);
    const auto has = [&line](const char* keyword) { return line.Search(keyword) >= 0; };

    if (has("ZCVOB"))                   SetID(value.ToInt());
    else if (has("VOBTYPE"))            vobType = zTVobType(value.ToInt());
    else if (has("VOBNAME"))            SetName(value);
    else if (has("VISUALCAMALIGN"))     SetVisualCamAlignText(value);
    else if (has("SHOWVISUAL"))         showVisual = value.ToInt() & 1;
    else if (has("DRAWBBOX3D"))         drawBBox3D = value.ToInt() & 1;
    else if (has("CDSTATIC"))           SetStaticCollision(value.ToInt() != 0);
    else if (has("CDDYN"))              SetDynamicCollision(value.ToInt() != 0);
    else if (has("STATICVOB"))          staticVob = value.ToInt() & 1;
    else if (has("BBOX3DWSPACE"))       bbox3DWS.SetByDescription(value), zCBspTree::VobBoxChanged(this);
    else if (has("TRAFOROT"))           trafo.SetRotationByString(value);
    else if (has("TRAFOPOS"))           trafo.SetTranslationByString(value);
    else if (has("TRAFOOSTOWSROT"))     trafoOSToWS.SetRotationByString(value);
    else if (has("TRAFOOSTOWSPOS"))     trafoOSToWS.SetTranslationByString(value);
    else if (has("{") || has("}"))      return;
    else if (has("VISUAL")) {
        if (!value.empty())
            SetVisualFromFile(*this, value);
    } else if (visual) {
        visual->ParsePropertyLine(line);
    }
}

bool zReadBracedLines(zFILE& file, const std::function<void(const zTEXT& upperLine)>& parse)
{
    int depth = 0;
    zTEXT line;
    for (;;) {
        file.Read(line);
        if (file.Eof() && line.empty())
            return false;
        if (line.Search("{") >= 0) {
            ++depth;
        } else if (line.Search("}") >= 0) {
            if (depth == 1)
                return true;
            --depth;
        } else {
            line.ToUpper();
            parse(line);
        }
        if (file.Eof())
            return false;
    }
}

void zCVob::ReadTextBlock(zFILE& file, int passedOn, int visualSwitch, int skipHooks)
{
    const int savedIgnore = ignoreVisuals;
    ignoreVisuals = visualSwitch;

    const bool closed = zReadBracedLines(file, [this](const zTEXT& line) { ParseTextProperty(line); });
    if (!closed)
        zLOG::Report(zERR_WARN, 1000, "D: zVob(zCVob::ReadTextBlock): property block of vob "
                                          + zTEXT(vobID) + " ends without its closing brace");
    ignoreVisuals = savedIgnore;

    if (!skipHooks) {
        ReadTextProps(file, passedOn);
        if (visual)
            visual->ReadPropertyText(file, passedOn);
    }
    zTEXT outer;
    file.Read(outer);                                           // the block's outer "}"
    UpdateBBoxFromVisual();
}
