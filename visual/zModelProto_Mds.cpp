// ============================================================================
//  zModelProto_Mds.cpp - the model script (.MDS) reader and the references
//  between anis
//
//  A script names the export with the model's hierarchy and meshes
//  (MESHANDTREE) and lists its anis in ANIENUM blocks, each statement on one
//  line, an ani's events in a brace block after it. Lines are upper-cased as
//  they are read; a line holding "//" anywhere is ignored whole; keywords
//  match anywhere in the line, the first in table order deciding. Every
//  statement tries its compiled cache before its source and writes the cache
//  after reading the source. Names between anis are resolved at the end.
// ============================================================================
#include "zModelProto.h"

#include "zConfig.h"
#include "zDisk.h"
#include "zError.h"
#include "zMeshSoftSkin.h"
#include "zResourceFile.h"
#include "zSound.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Turns a model script into the anis, events and tags of a zCModelPrototype. LoadModelScript hands
// over to zCMdsParser::Run, which loads the whole text into static state; the block readers then
// pull lines from one shared cursor, and each consumes its own block up to the closing brace.
// curAni ties an ani statement to the event block that follows it. An ani may name one that is
// listed later, so ResolveReferences runs after the last line: it links next anis, lets aliases
// share the data of their source and gives combinations a copy. The emitter lookup starts out
// null, and particle events get a null emitter while it is.
zCPFXEmitter* (*zCModelAniEventRec::s_findEmitterProto)(const zTEXT&) = nullptr;

namespace {

const int   kMaxEventLines   = 16;
const float kDefaultMaxFps   = 25.0f;
const zTEXT kWordSet(" \t\r");
const zTEXT kQuoteSet("\"");

// The statement's parameters: the line after its first "(" and before its first ")".
zTEXT ParamText(const zTEXT& line)
{
    // A line without parentheses comes back whole. The "(" is cut away first, so the ")" found
    // afterwards is the first one behind it: ANI ("S_RUN" 1) gives "S_RUN" 1 with the quotes kept.
    // A ")" inside a quoted name would end the text early.
    zTEXT text = line;
    const size_t open = text.find('(');
    if (open != std::string::npos)
        text.erase(0, open + 1);
    const size_t close = text.find(')');
    if (close != std::string::npos)
        text.resize(close);
    return text;
}

zTEXT Word(const zTEXT& param, int n) { return param.GetWord(n, kWordSet, kWordSet); }
zTEXT UWord(const zTEXT& param, int n) { return zCModelPrototype::StripQuotes(Word(param, n)); }
// Splits at quotes only, so quoted text and the text between alternate. In 5 "A" "B" piece 1 is
// the number, 2 is A, 3 the blank and 4 is B, which is why callers step by two.
zTEXT Quoted(const zTEXT& param, int n) { return param.GetWord(n, kQuoteSet, kQuoteSet); }

// The real after a key such as "FPS:", or `otherwise`.
float ValueAfter(const zTEXT& param, const char* key, float otherwise)
{
    // Lines are upper-cased before they get here, so the key must be given in capitals. With
    // "FPS:10" the number is read from just behind the colon and gives 10; a key without a number
    // behind it gives 0, not the fallback.
    const size_t at = param.find(key);
    if (at == std::string::npos)
        return otherwise;
    return float(std::atof(param.c_str() + at + std::strlen(key)));
}

// Words 2 to 6 of ANI, ANIALIAS and ANICOMB: layer, next ani, blending, flags.
void SetPlayWords(zCModelAni* ani, const zTEXT& param)
{
    // The three statements share this word order, so a change here moves all of them. Word 1 is
    // the name and words from 7 on differ, so the callers read those themselves.
    ani->layer       = Word(param, 2).ToInt();
    ani->nextAniName = UWord(param, 3);
    ani->SetBlending(Word(param, 4).ToFloat(), Word(param, 5).ToFloat());
    ani->SetFlags(Word(param, 6));
}

// Converting a double that does not fit an int is undefined in C++, so out-of-range values are
// clamped and NaN becomes 0 before the cast. The fraction is cut towards zero: 7.9 gives 7 and
// -7.9 gives -7.
int Truncate(double value)
{
    // Only NaN compares unequal to itself.
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return int(value);
}

} // namespace

// The parser's state: one script at a time, main thread only.
class zCMdsParser {
public:
    static bool     Run(zCModelPrototype* proto, const zTEXT& mdsName);

private:
    static bool     ReadLine();
    static bool     Has(const char* what) { return line.find(what) != std::string::npos; }
    static bool     IsComment() { return Has("//"); }

    static void     ReadModel();
    static void     ReadMeshAndTree();
    static void     ReadAniEnum();
    static void     ReadAni(const zTEXT& param, float maxFps);
    static zCModelAni* NewAni(int type, const zTEXT& name);
    static void     ReadAniBatch(zCModelAni* ani);
    static void     ReadEvents();
    static void     FillEvent(zCModelAniEventRec& rec, const zTEXT& eventLine);
    static void     ReadModelTag(const zTEXT& param, zCModelAniEventRec& rec);

    static zCModelPrototype* proto;
    // The whole script text; pos is the offset in it from which ReadLine goes on.
    static std::string data;
    static size_t   pos;
    static zTEXT    line;
    static zTEXT    scriptDir;
    // The ani that the next "{" block belongs to, or null while no statement of the current
    // ANIENUM has made one.
    static zCModelAni* curAni;
    static float    defaultMaxFps;
    // Counts ANI statements of the current ANIENUM, whether they came from the cache or from the
    // source.
    static int      numMAN;
    static int      eventFirstFrame;                            // of the last ANI statement
    static float    eventRate;                                  // its frame rate before any speed
    static bool     eventsOfAni;                                // the current ani came from an ANI statement
    static bool     running;
};

zCModelPrototype* zCMdsParser::proto = nullptr;
std::string zCMdsParser::data;
size_t      zCMdsParser::pos = 0;
zTEXT       zCMdsParser::line;
zTEXT       zCMdsParser::scriptDir;
zCModelAni* zCMdsParser::curAni = nullptr;
float       zCMdsParser::defaultMaxFps = kDefaultMaxFps;
int         zCMdsParser::numMAN = 0;
int         zCMdsParser::eventFirstFrame = 0;
float       zCMdsParser::eventRate = 0.0f;
bool        zCMdsParser::eventsOfAni = false;
bool        zCMdsParser::running = false;

bool zCModelPrototype::LoadModelScript(zCModelPrototype* proto, const zTEXT& mdsName)
{
    return zCMdsParser::Run(proto, mdsName);
}

bool zCMdsParser::ReadLine()
{
    if (!zMdlNextLine(data, pos, line))
        return false;
    // Scripts with CRLF line ends leave a '\r' at the end of the line, which is dropped here so
    // that it does not reach the parser.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    line.ToUpper();
    return true;
}

bool zCMdsParser::Run(zCModelPrototype* protoIn, const zTEXT& mdsName)
{
    // All parser state is static, so a second read started during the first would overwrite its
    // cursor and prototype. This return comes before the cleanup object exists; otherwise it would
    // free the parser under the read that is still going on.
    if (running) {
        zLOG::Report(zERR_FAULT, zMDL_REPORT_ID,
                     "D: zModel(zCModelProto::LoadModelScript): a model script is read already, not loaded: " + mdsName);
        return false;
    }
    zTEXT name = mdsName;
    name.ToUpper();
    zconfig.ChangeDir(zDIR_ANIMS);
    std::unique_ptr<zFILE> file = zResourceMakeFile(name);
    if (!file->Exists()) {
        // The name is not found as given, so its directory part is dropped and the bare file name
        // is searched for. SearchFile returns 0 when it has found one, and the path it found
        // replaces the given one.
        std::unique_ptr<zFILE> search = zResourceMakeFile(zSTR_EMPTY);
        if (search->SearchFile(zResourceWithoutDir(name)) != 0) {
            zLOG::Report(zERR_FAULT, zMDL_REPORT_ID, "D: zModel(zCModelProto::LoadModelScript): MDS not found: " + name);
            return false;
        }
        file = zResourceMakeFile(search->GetPath());
    }
    zLOG::Report(zERR_INFO, zMDL_REPORT_ID, "D: MDL: Loading Model-Script '" + name + "' ...");
    if (file->Open(false) != 0) {
        zLOG::Report(zERR_FAULT, zMDL_REPORT_ID, "D: zModel(zCModelProto::LoadModelScript): MDS can't be opened: " + name);
        return false;
    }

    // Whatever ends the read (a Fatal report a driver turns into an
    // exception included), the parser is free again.
    struct zTCleanup {
        ~zTCleanup()
        {
            // Swapping with an empty string gives the text's memory back, which clear() need not
            // do.
            std::string().swap(data);
            pos = 0;
            proto = nullptr;
            curAni = nullptr;
            running = false;
        }
    } cleanup;
    running = true;
    zMdlReadWhole(*file, data);
    pos = 0;
    proto = protoIn;
    // ReadAni puts this directory in front of its source names, so they are looked for next to the
    // script that was really opened, even if the search found it elsewhere.
    scriptDir = file->GetDirPath();
    // The prototype is named after the opened file, not after the MODEL line. ReadMeshAndTree
    // builds its cache names from this, so it must be set before the first block is read.
    proto->modelProtoName = zResourceWithoutExt(zResourceWithoutDir(file->GetPath()));
    proto->modelProtoName.ToUpper();
    curAni = nullptr;
    eventFirstFrame = 0;
    eventRate = 0.0f;
    eventsOfAni = false;

    while (ReadLine())
        if (!IsComment() && Has("MODEL"))
            ReadModel();
    zCModelAni::ResolveReferences(proto);
    zLOG::Report(zERR_INFO, zMDL_REPORT_ID, "D: MDL: ... Finished.");
    return true;
}

void zCMdsParser::ReadModel()
{
    // ANIENUM and MESHANDTREE are tested before the braces because an opening brace may stand on
    // the same line as the keyword. ReadAniEnum consumes its own closing brace, so the "}" seen
    // here ends the model block.
    while (ReadLine()) {
        if (IsComment())
            continue;
        if (Has("ANIENUM"))
            ReadAniEnum();
        else if (Has("MESHANDTREE"))
            ReadMeshAndTree();
        else if (Has("STARTMESH") || Has("{")) {
        } else if (Has("}"))
            return;
    }
}

void zCMdsParser::ReadMeshAndTree()
{
    const bool dontUseMesh = Has("DONT_USE_MESH");
    const zTEXT mdh = proto->modelProtoName + ".mdh";
    const zTEXT mdm = proto->modelProtoName + ".mdm";
    // With the hierarchy cached there are three ways to be done: the script wants no mesh, the
    // mesh cache loads, or there is no mesh cache file at all. A missing mesh file is accepted and
    // does not cause a new parse.
    if (proto->LoadMDH(mdh)) {
        if (dontUseMesh || proto->LoadMDM(mdm) || !zCModelPrototype::CacheFileExists(mdm))
            return;
        // A mesh cache that is there but cannot be read: both are made anew.
        proto->ClearHierarchy();
    }
    zTEXT asc = zCModelPrototype::StripQuotes(line);
    zLOG::Report(zERR_INFO, zMDL_REPORT_ID, "D: MDL: Parsing Model Hierarchy \"" + asc + "\"");
    // Whatever extension the script gives is cut at the first dot and replaced, so BODY.ASC and
    // BODY both become BODY.asc.
    const size_t dot = asc.find('.');
    if (dot != std::string::npos)
        asc.resize(dot);
    asc += ".asc";
    zCModelAni* unused = nullptr;
    proto->Load3DSMAXAsc(unused, asc, "0", 0, 0, 0, 1, 1, -1.0f);
    proto->SaveMDH();
    // No mesh cache is written for a script that asks for none; only the hierarchy is kept.
    if (!dontUseMesh)
        proto->SaveMDM();
}

void zCMdsParser::ReadAniEnum()
{
    zLOG::Report(zERR_INFO, zMDL_REPORT_ID, "D: MDL: Parsing 'aniEnum'...");
    // An ANIMAXFPS limit holds to the end of its own block; each ANIENUM starts again from the
    // default.
    defaultMaxFps = kDefaultMaxFps;
    // The brace that opens the ANIENUM block itself may come on the next line. With curAni null it
    // is passed over instead of being taken for the start of an event block.
    curAni = nullptr;
    numMAN = 0;
    while (ReadLine()) {
        if (IsComment())
            continue;
        const zTEXT param = ParamText(line);
        const float maxFps = defaultMaxFps;
        if (Has("ANIMAXFPS")) {
            defaultMaxFps = Word(param, 1).ToFloat();
        } else if (Has("ANI ") || Has("ANI\t")) {
            ReadAni(param, maxFps);
        } else if (Has("ANIALIAS")) {
            zCModelAni* ani = NewAni(zCModelAni::zMDL_ANI_TYPE_ALIAS, UWord(param, 1));
            SetPlayWords(ani, param);
            ani->aliasName = UWord(param, 7);
            // c_str()[0] is the terminating zero for a missing word, so leaving the direction out
            // gives 0. Only the first letter counts, and lower case works because the line was
            // upper-cased.
            ani->aniDir = Word(param, 8).c_str()[0] == 'R' ? 1 : 0;
        } else if (Has("ANIBLEND")) {
            zCModelAni* ani = NewAni(zCModelAni::zMDL_ANI_TYPE_BLEND, UWord(param, 1));
            // A blend has no layer and no flags word: the next ani moves up to word 2 and the
            // blend times to words 3 and 4.
            ani->nextAniName = UWord(param, 2);
            ani->SetBlending(Word(param, 3).ToFloat(), Word(param, 4).ToFloat());
        } else if (Has("ANISYNC")) {
            zCModelAni* ani = NewAni(zCModelAni::zMDL_ANI_TYPE_SYNC, UWord(param, 1));
            ani->nextAniName = UWord(param, 2);
        } else if (Has("ANIBATCH")) {
            ReadAniBatch(NewAni(zCModelAni::zMDL_ANI_TYPE_BATCH, UWord(param, 1)));
        } else if (Has("ANICOMB")) {
            zCModelAni* ani = NewAni(zCModelAni::zMDL_ANI_TYPE_COMB, UWord(param, 1));
            SetPlayWords(ani, param);
            // The number of parts is glued to the base name: S_AIM and 9 give S_AIM9. ResolveComb
            // takes the digit off again and uses it as the count.
            ani->aliasName = UWord(param, 7) + zTEXT(Word(param, 8).ToInt());
        } else if (Has("ANIDISABLE")) {
            NewAni(zCModelAni::zMDL_ANI_TYPE_DISABLED, UWord(param, 1));
        } else if (Has("MODELTAG")) {
            zCModelAniEventRec* tag = new zCModelAniEventRec;
            ReadModelTag(param, *tag);
            proto->modelTags.Append(tag);
        } else if (Has("{") && curAni) {
            ReadEvents();
        } else if (Has("}")) {
            break;
        }
    }
    zLOG::Report(zERR_INFO, zMDL_REPORT_ID,
                 "D: MDL: numAnis: " + zTEXT(proto->anis.numInArray) + ", numMAN: " + zTEXT(numMAN));
}

// Makes the ani current, so that a following event block goes to it, and clears eventsOfAni, so
// that those events are not scaled with the frame window of an earlier ANI statement. ReadAni sets
// the flag again for its own anis.
zCModelAni* zCMdsParser::NewAni(int type, const zTEXT& name)
{
    zCModelAni* ani = new zCModelAni;
    ani->aniType = type;
    ani->aniName = name;
    proto->AddAni(ani);
    curAni = ani;
    eventsOfAni = false;
    return ani;
}

void zCMdsParser::ReadAni(const zTEXT& param, float maxFps)
{
    const zTEXT name    = UWord(param, 1);
    const zTEXT ascName = scriptDir + UWord(param, 7);
    const int firstFrame = Word(param, 9).ToInt();
    const int lastFrame  = Word(param, 10).ToInt();
    // FPS: replaces the block's limit for this one ani only.
    maxFps = ValueAfter(param, "FPS:", maxFps);
    const float speed = ValueAfter(param, "SPD:", 0.0f);

    ++numMAN;
    zCModelAni* cached = new zCModelAni;
    // The cache gets the statement's line along with the prototype, the same line that SaveMAN is
    // given below. On failure the fresh object is deleted and the source is parsed instead.
    const bool loaded = cached->LoadMAN(name + ".man", proto, line) != 0;
    if (loaded) {
        cached->aniName = name;
        proto->AddAni(cached);
        curAni = cached;
    } else {
        delete cached;
        zLOG::Report(zERR_INFO, zMDL_REPORT_ID, "D: MDL: Parsing Ani \"" + name + "\" from \"" + ascName + "\"");
        proto->Load3DSMAXAsc(curAni, ascName, name, firstFrame, lastFrame, 1, 0, 0, maxFps);
        zLOG::Report(zERR_INFO, zMDL_REPORT_ID, "D: MDL: ... parsing finished.");
    }
    eventsOfAni = false;
    if (!curAni)
        return;

    // The words of the statement are applied on both roads, so what the script says about layer,
    // next ani, blending, flags and direction replaces what the ani came with.
    curAni->aniName = name;
    SetPlayWords(curAni, param);
    curAni->aniDir = Word(param, 8).c_str()[0] == 'R' ? 1 : 0;

    // Event frames are scaled by the rate before the speed on both roads: a
    // cached ani stores the rate with the speed applied, so it is taken back
    // out as the frame-rate limit left it.
    eventFirstFrame = firstFrame;
    eventsOfAni = true;
    // Take a source rate of 25, FPS:10 and SPD:50. Parsing leaves a rate of 10, which is kept for
    // the events before the speed makes it 10 * 50 / 25 = 20, and 20 is saved. From the cache the
    // 20 is of no use for events; as 25 is above the limit of 10, the limit is taken and gives 10
    // again.
    if (loaded) {
        const bool limited = speed != 0.0f && maxFps > 0.0f && curAni->fpsRateSource > maxFps;
        eventRate = speed == 0.0f ? curAni->fpsRate : limited ? maxFps : curAni->fpsRateSource;
        return;
    }
    // Must be taken before the next statement changes fpsRate, or event frames would be scaled by
    // the speed as well. A source rate of 0 leaves the speed out, as it would be the divisor.
    eventRate = curAni->fpsRate;
    if (speed != 0.0f && curAni->fpsRateSource != 0.0f)
        curAni->fpsRate = curAni->fpsRate * speed / curAni->fpsRateSource;
    curAni->SaveMAN(proto, line);
}

void zCMdsParser::ReadAniBatch(zCModelAni* ani)
{
    // A batch keeps its ani names in the strings of one single event record and their number in
    // that record's frameNr, so frameNr is a count here and no frame.
    ani->numAniEvents = 1;
    ani->aniEvents = new zCModelAniEventRec[1];
    zCModelAniEventRec& rec = ani->aniEvents[0];
    int count = 0;
    while (ReadLine()) {
        if (IsComment())
            continue;
        if (Has("*ANIBATCH")) {
            // The record is filled up to four names. If the Fatal report returns, the extra lines
            // are passed over so that nothing is written behind the fourth.
            if (count == 4) {
                zLOG::Report(zERR_FATAL, zMDL_REPORT_ID, "D: zModel(zCModelPrototype::ReadAniEnum): more than 4 anis in aniBatch !");
                continue;
            }
            rec.string[count++] = UWord(ParamText(line), 1);
        } else if (Has("}")) {
            break;
        }
    }
    rec.frameNr = count;
    if (count == 0)
        zLOG::Report(zERR_FATAL, zMDL_REPORT_ID, "D: zModel(zCModelPrototype::ReadAniEnum): aniBatch without anis !");
}

void zCMdsParser::ReadEvents()
{
    // The lines are collected first because the record array is allocated in one piece and needs
    // the final count.
    std::vector<zTEXT> kept;
    while (ReadLine()) {
        if (IsComment())
            continue;
        if (Has("*EVENT")) {
            if (int(kept.size()) < kMaxEventLines)
                kept.push_back(line);
            else
                zLOG::Report(zERR_WARN, zMDL_REPORT_ID,
                             "D: MDL: more than " + zTEXT(kMaxEventLines) + " events for ani " + curAni->aniName +
                                 ", ignored: " + line);
            continue;
        }
        if (Has("}"))
            break;
    }
    if (kept.empty())
        return;
    // ResolveAlias later overwrites the alias's event pointer with that of its source, so an array
    // made here would be lost.
    if (curAni->aniType == zCModelAni::zMDL_ANI_TYPE_ALIAS) {
        // An alias plays the events of the ani it names (shared when resolved).
        zLOG::Report(zERR_WARN, zMDL_REPORT_ID, "D: MDL: events of the alias ani " + curAni->aniName + " ignored");
        return;
    }
    // A new block replaces the events the ani already has; an empty block has returned above and
    // leaves them as they are.
    delete[] curAni->aniEvents;
    curAni->numAniEvents = int(kept.size());
    curAni->aniEvents = new zCModelAniEventRec[kept.size()];
    for (size_t i = 0; i < kept.size(); ++i) {
        if (kept[i].find('}') != std::string::npos)
            break;                                              // the rest stay empty tag records
        FillEvent(curAni->aniEvents[i], kept[i]);
    }
}

void zCMdsParser::FillEvent(zCModelAniEventRec& rec, const zTEXT& eventLine)
{
    const zTEXT param = ParamText(eventLine);
    const int f = Word(param, 1).ToInt();
    // Statements other than ANI leave no frame window: their events keep
    // their frames as written.
    int first = 0;
    double scale = 1.0;
    if (eventsOfAni) {
        first = eventFirstFrame;
        // This is the share of source frames that was kept: a rate of 10 from a source of 25 gives
        // 0.4. A source rate of 0 leaves the scale at 1.
        if (curAni->fpsRateSource != 0.0f)
            scale = double(eventRate / curAni->fpsRateSource);
    }
    const int lastFrame = curAni->numFrames - 1;
    bool fromStart = false, known = true;                       // fromStart: only frames above 0 convert
    auto has = [&](const char* what) { return eventLine.find(what) != std::string::npos; };

    // The keywords are searched as parts of the line, so longer ones must be tested before those
    // they begin with: *EVENTSFXGRND before *EVENTSFX, and the two longer *EVENTPFX forms before
    // the plain one.
    if (has("*EVENTSFXGRND")) {
        rec.aniEventType = zCModelAniEventRec::zMDL_EVENT_SOUND_GRND;
        fromStart = true;
        const zTEXT stem = UWord(param, 2);
        const int savedLevel = zLOG::minLevel;
        // Reports below zERR_FAULT are held back while the six ground variants load, as a sound
        // need not come in all of them. The old level has to be put back right after the loop.
        zLOG::minLevel = zERR_FAULT;
        // Each group fills one place even when the result is null, so the position in soundList
        // tells the ground: _UNDEF is 0 and _WATER is 5.
        for (const char* group : { "_UNDEF", "_METAL", "_STONE", "_WOOD", "_EARTH", "_WATER" })
            rec.soundList.Append(zsound ? zsound->LoadSoundFXByIdentifier(stem + group) : nullptr);
        zLOG::minLevel = savedLevel;
    } else if (has("*EVENTSFX")) {
        rec.aniEventType = zCModelAniEventRec::zMDL_EVENT_SOUND;
        fromStart = true;
        rec.soundList.Append(zsound ? zsound->LoadSoundFXByIdentifier(UWord(param, 2)) : nullptr);
    } else if (has("*EVENTSWAPMESH")) {
        rec.aniEventType = zCModelAniEventRec::zMDL_EVENT_SWAPMESH;
        rec.string[0] = UWord(param, 2);
        rec.string[1] = UWord(param, 3);
    } else if (has("*EVENTTAG")) {
        rec.aniEventType = zCModelAniEventRec::zMDL_EVENT_TAG;
        fromStart = true;
        rec.tagString = Quoted(param, 2);
        for (int i = 0; i < 4; ++i)
            rec.string[i] = Quoted(param, 4 + 2 * i);
    } else if (has("*EVENTPFXSTOP")) {
        rec.aniEventType = zCModelAniEventRec::zMDL_EVENT_PFX_STOP;
        rec.value1 = Word(param, 2).ToFloat();
    } else if (has("*EVENTPFXGRND")) {
        rec.aniEventType = zCModelAniEventRec::zMDL_EVENT_PFX_GRND;
    } else if (has("*EVENTPFX")) {
        rec.aniEventType = zCModelAniEventRec::zMDL_EVENT_PFX;
        rec.value1 = Word(param, 2).ToFloat();
        // Words and quoted pieces count differently. In 5 1 "FIRE" "BIP01" ATTACH word 2 is the
        // number 1, while quoted piece 2 is FIRE and piece 4 is BIP01.
        const zTEXT emitter = Quoted(param, 2);
        rec.string[0] = Quoted(param, 4);
        rec.value2 = param.find("ATTACH") != std::string::npos ? 1.0f : 0.0f;
        rec.pfxEmitterList.Append(zCModelAniEventRec::s_findEmitterProto ? zCModelAniEventRec::s_findEmitterProto(emitter)
                                                                        : nullptr);
    } else if (has("*EVENTSETMESH")) {
        rec.aniEventType = zCModelAniEventRec::zMDL_EVENT_SETMESH;
        fromStart = true;
        rec.string[0] = UWord(param, 2);
    } else {
        known = false;                                          // an empty tag record
    }
    if (!known)
        return;
    // Script frames count in the source file, so the first frame of the window is taken off before
    // scaling: frame 30 with a window from 10 and a scale of 0.4 gives (30 - 10) * 0.4 = 8. In
    // this branch 0 and negative frames mean the start of the ani.
    if (fromStart)
        rec.frameNr = f > 0 ? Truncate((double(f) - first) * scale) : 0;
    else
        rec.frameNr = f == -1 ? Truncate(double(lastFrame) * scale) : Truncate((double(f) - first) * scale);
    // The frame is only reported and stays as computed, without being clamped to the ani.
    if (curAni->aniType == zCModelAni::zMDL_ANI_TYPE_NORMAL && (rec.frameNr < 0 || rec.frameNr > lastFrame))
        zLOG::Report(zERR_WARN, zMDL_REPORT_ID,
                     "D: MDL: Frame-Number is out of bounds, ani: " + curAni->aniName + ", line: " + eventLine);
}

void zCMdsParser::ReadModelTag(const zTEXT& param, zCModelAniEventRec& rec)
{
    rec.aniEventType = zCModelAniEventRec::zMDL_EVENT_TAG;
    // A model tag has no frame number in front, so its quoted pieces sit one lower than those of
    // an event tag: the tag is piece 1 and the strings are 3, 5, 7 and 9.
    rec.tagString = Quoted(param, 1);
    for (int i = 0; i < 4; ++i)
        rec.string[i] = Quoted(param, 3 + 2 * i);
    rec.frameNr = 0;
}

// ----------------------------------------------------------------------------
//  References
// ----------------------------------------------------------------------------
void zCModelAni::ResolveReferences(zCModelPrototype* proto)
{
    // Anis were added in script order; the list is sorted once here, before the first SearchAni of
    // this pass.
    proto->anis.QuickSort();
    bool ok = true;
    for (int i = 0; i < proto->anis.numInArray; ++i) {
        zCModelAni* ani = proto->anis[i];
        if (!ani->nextAniName.empty()) {
            // An ani that names itself loops, and it is linked directly so that a second ani of
            // the same name can't be picked instead.
            ani->nextAni = ani->nextAniName == ani->aniName ? ani : proto->SearchAni(ani->nextAniName);
            if (!ani->nextAni)
                zLOG::Report(zERR_WARN, zMDL_REPORT_ID,
                             "D: zModel(zCModelAni::ResolveReferences): Could not find nextAni: " + ani->nextAniName +
                                 ", this:" + ani->aniName);
        }
        // The call stands left of && so that it runs even after an earlier failure. Unresolved
        // aliases and combinations are thus all reported before the one Fatal report at the end,
        // unless a Fatal report on the way leaves the loop. A missing next ani only warns.
        ok = ani->ResolveAlias(proto) && ok;
        ok = ani->ResolveComb(proto) && ok;
    }
    if (!ok)
        zLOG::Report(zERR_FATAL, zMDL_REPORT_ID, "D: FATAL ! .. goodbye !!");
}

void zCModelAni::TakeSourceOf(const zCModelAni& source)
{
    ascName       = source.ascName;
    fpsRate       = source.fpsRate;
    fpsRateSource = source.fpsRate;
    rootNodeIndex = source.rootNodeIndex;
    nodeIndexList = source.nodeIndexList;
}

int zCModelAni::ResolveAlias(zCModelPrototype* proto)
{
    if (aniType != zMDL_ANI_TYPE_ALIAS || aliasName.empty())
        return 1;
    zCModelAni* source = proto->SearchAni(aliasName);
    if (!source) {
        zLOG::Report(zERR_WARN, zMDL_REPORT_ID, "D: zModel(zCModelAni::ResolveAlias): Could not resolve aliasAni: " + aliasName);
        return 0;
    }
    // Anis are resolved in list order, so an alias used as a source might not have its own data
    // yet; chains of aliases are refused.
    if (source->aniType == zMDL_ANI_TYPE_ALIAS) {
        zLOG::Report(zERR_WARN, zMDL_REPORT_ID,
                     "D: zModel(zCModelAni::ResolveAlias): aliasAni references ani of illegal type: " + aniName + ", " + aliasName);
        return 0;
    }
    TakeSourceOf(*source);
    numFrames     = source->numFrames;
    numNodes      = source->numNodes;
    // From here on alias and source point to the same nodes, samples and events. Only one of them
    // may free these arrays. The direction is not taken over, so an alias can play its source the
    // other way round.
    nodeList      = source->nodeList;
    aniSamples    = source->aniSamples;
    numAniEvents  = source->numAniEvents;
    aniEvents     = source->aniEvents;
    return 1;
}

int zCModelAni::ResolveComb(zCModelPrototype* proto)
{
    if (aniType != zMDL_ANI_TYPE_COMB || aliasName.empty())
        return 1;
    const char digit = aliasName.back();
    // The count is a single digit: S_AIM9 means S_AIM1 to S_AIM9, while a count of 10 ends in 0
    // and is refused.
    if (digit < '1' || digit > '9') {
        zLOG::Report(zERR_WARN, zMDL_REPORT_ID,
                     "D: zModel(zCModelAni::ResolveComb): the number of combAnis is no digit from 1 to 9: " + aliasName);
        return 0;
    }
    const zTEXT base = aliasName.substr(0, aliasName.size() - 1);
    numFrames = numNodes = 0;
    combAniList.numInArray = 0;
    zCModelAni* first = nullptr;
    // Counts down and inserts at the front, so combAniList ends up in the order 1 to n and first
    // is part 1 when the loop is over. The digit is at least 1, so first is set by then.
    for (int k = digit - '0'; k >= 1; --k) {
        const zTEXT partName = base + zTEXT(k);
        zCModelAni* part = proto->SearchAni(partName);
        if (!part || part == this) {
            zLOG::Report(zERR_FATAL, zMDL_REPORT_ID, "D: zModel(zCModelAni::ResolveComb): Could not resolve combAni: " + partName);
            return 0;
        }
        combAniList.InsertFront(part);
        // 0 stands for not set yet, so the part read first gives the size and the others must
        // match it.
        if (numFrames != 0 && numFrames != part->numFrames) {
            zLOG::Report(zERR_WARN, zMDL_REPORT_ID,
                         "D: zModel(zCModelAni::ResolveComb): combAnis have different frame-numbers: " + partName);
            return 0;
        }
        if (numNodes != 0 && numNodes != part->numNodes) {
            zLOG::Report(zERR_FATAL, zMDL_REPORT_ID,
                         "D: zModel(zCModelAni::ResolveComb): combAnis have different numNodes, Ani: " + partName);
            return 0;
        }
        numFrames = part->numFrames;
        numNodes  = part->numNodes;
        first     = part;
    }
    aniDir = first->aniDir;
    TakeSourceOf(*first);
    // Unlike an alias, a combination gets its own copy of part 1's node list and samples, so what
    // it held before is freed first.
    delete[] nodeList;
    FreeSamples();
    nodeList   = nullptr;
    if (first->nodeList && numNodes > 0)
        nodeList = new zCModelNode*[size_t(numNodes)];
    for (int i = 0; nodeList && i < numNodes; ++i)
        nodeList[i] = first->nodeList[i];
    // One sample per node and frame: 20 frames of 30 nodes make 600. Negative counts are raised to
    // 0, as the cast to size_t would turn them into huge sizes.
    const size_t samples = size_t(std::max(numFrames, 0)) * size_t(std::max(numNodes, 0));
    if (first->aniSamples && samples > 0) {
        aniSamples = new zTMdl_AniSample[samples];
        std::copy(first->aniSamples, first->aniSamples + samples, aniSamples);
    }
    return 1;
}
