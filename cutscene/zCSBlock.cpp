// ============================================================================
//  zCSBlock.cpp - cutscene blocks: the tree, its text form and its timing
// ============================================================================
#include "zCSBlock.h"

#include "zAIManager.h"
#include "zCSDataType.h"
#include "zCSPlayer.h"
#include "zDisk.h"
#include "zError.h"
#include "zVob.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

// ----------------------------------------------------------------------------
//  Shared pieces of the text and binary forms
// ----------------------------------------------------------------------------
namespace {

// Holds the cutscene tree: blocks own child blocks at relative positions, and atomic blocks, each
// a command with its parameters, are the leaves. Load and Save choose the text or binary form; the
// text reader descends recursively and shares one line buffer and one depth counter, so two
// threads must not read at once. To run a tree, BindRoles puts managers in child order, Start
// fires the children at position 0, and Play, called with joining time spans, starts the later
// ones when their moment comes. Positions are multiples of child 0's duration, so a change of
// child 0 changes every start time.
void Warn(const zTEXT& text)
{
    zLOG::Report(zERR_WARN, zCS_REPORT_CHANNEL, text);
}

void WriteLine(zFILE& file, const zTEXT& line)
{
    file.Write(line + "\r\n");
}

// Writes the lowest byte first whatever the machine's own byte order: 258 becomes 02 01 00 00.
void WriteInt32(zFILE& file, int32_t value)
{
    uint32_t u = uint32_t(value);
    uint8_t bytes[4] = { uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24) };
    file.Write(bytes, 4);
}

// Copies the bits instead of converting the value, so 1.0 is stored as 00 00 80 3F and no
// precision is lost.
void WriteFloat32(zFILE& file, float value)
{
    int32_t bits;
    std::memcpy(&bits, &value, 4);
    WriteInt32(file, bits);
}

bool Contains(const zTEXT& line, const char* keyword)
{
    return line.find(keyword) != zTEXT::npos;
}

// Reads lines until one holds `keyword`; false when the file ends first.
// Every other line goes to `other`, which may read on (a child block) but
// must not look at the line after that: all readers share one line buffer,
// so that a long line costs no allocation of its own.
zTEXT readLine;

// The keyword is tested before `other` sees the line, so the closing line never reaches the
// callback. A callback that returns true stops the reading, and the caller then gets false just as
// at the end of the file. On success the matching line is still in readLine.
template <class F>
bool ReadUntil(zFILE& file, const char* keyword, F other)
{
    zTEXT& line = readLine;
    while (!file.Eof()) {
        file.Read(line);
        if (Contains(line, keyword))
            return true;
        if (other(line))
            return false;
    }
    return false;
}

// The nesting depth of the blocks being read; a file nests as deep as it
// likes, the reader only to zCS_MAX_DEPTH.
int readDepth = 0;

// Counts in the constructor and destructor, so every early return of a reader restores the depth.
// A depth equal to zCS_MAX_DEPTH is still allowed; only the next level is refused.
struct zCReadDepth {
    zCReadDepth() { ++readDepth; }
    ~zCReadDepth() { --readDepth; }
    bool TooDeep() const { return readDepth > zCS_MAX_DEPTH; }
};

// A parameter's value: what stands between its first "(" and the next ")".
// (The line value would give ";" for the line of an empty text, which then
// would not read back as the text that was written.)
zTEXT ParameterValue(const zTEXT& line, size_t open)
{
    // A line without a parenthesis gives an empty value. One whose closing parenthesis is absent
    // gives all the text after the opening one.
    if (open == zTEXT::npos)
        return zTEXT();
    size_t close = line.find(')', open + 1);
    return line.substr(open + 1, close == zTEXT::npos ? zTEXT::npos : close - open - 1);
}

// The pointer starts as null, so a command the player does not create comes back as null, which
// the text reader checks for.
zCCSBlockBase* CreateCommand(int id)
{
    zCCSBlockBase* block = nullptr;
    zCSGetPlayer().CreateCommand(id, block);
    return block;
}

} // namespace

// Returns the second run of characters between parentheses: "Role (LINE);" splits into "Role ",
// "LINE" and ";", giving "LINE". Neighbouring parentheses count as one separator, and a line with
// fewer than two runs gives an empty text.
zTEXT zCSLineValue(const zTEXT& line)
{
    // GetWord (2) with "()" as delimiters and skip set, in one pass: lines
    // are read by the thousand.
    auto paren = [](char c) { return c == '(' || c == ')'; };
    size_t i = 0, n = line.size();
    for (int word = 1; i < n; ++word) {
        while (i < n && paren(line[i]))
            ++i;
        size_t start = i;
        while (i < n && !paren(line[i]))
            ++i;
        if (word == 2 && i > start)
            return zTEXT(line.data() + start, i - start);
    }
    return zTEXT();
}

// ----------------------------------------------------------------------------
//  zCCSBlockBase, zCCSBlockPosition
// ----------------------------------------------------------------------------
void zCCSBlockBase::Save(zFILE& file, int binary)
{
    if (binary)
        WriteBinary(file);
    else
        WriteText(file);
}

void zCCSBlockBase::Load(zFILE& file, int binary)
{
    if (binary)
        ReadBinary(file);
    else
        ReadText(file);
}

// Deletes the block held so far, then takes over the other's and leaves null there, so each block
// keeps exactly one owner. The self test matters when UpdatePositions swaps child 0 with itself.
zCCSBlockPosition& zCCSBlockPosition::operator=(zCCSBlockPosition&& other) noexcept
{
    if (this != &other) {
        delete block;
        position = other.position;
        block = std::exchange(other.block, nullptr);
    }
    return *this;
}

// ----------------------------------------------------------------------------
//  zCCSAtomicBlock
// ----------------------------------------------------------------------------
zCCSAtomicBlock::~zCCSAtomicBlock()
{
    for (int i = 0; i < parameters.GetNumInArray(); ++i)
        delete parameters[i];
}

void zCCSAtomicBlock::WriteText(zFILE& file)
{
    WriteLine(file, "zCCSAtomicBlock (" + zCSGetPlayer().GetCommandString(commandId) + ")");
    WriteLine(file, "{");
    for (int i = 0; i < parameters.GetNumInArray(); ++i)
        parameters[i]->Write(file, 0);
    WriteLine(file, "}");
}

void zCCSAtomicBlock::ReadText(zFILE& file)
{
    // Without an opening brace the block is marked invalid, and a parent that loads it becomes
    // invalid too. A file that ends after the brace only causes a warning, and the parameters read
    // so far are kept.
    if (!ReadUntil(file, "{", [](const zTEXT&) { return false; })) {
        valid = 0;
        return;
    }
    if (!ReadUntil(file, "}", [this](const zTEXT& line) { ParseText(line); return false; }))
        Warn("A: zCAtomicBlock : corrupt data in (" + file.GetFilename() + ")");
}

void zCCSAtomicBlock::WriteBinary(zFILE& file)
{
    WriteInt32(file, commandId);
    for (int i = 0; i < parameters.GetNumInArray(); ++i)
        parameters[i]->Write(file, 0);
    WriteInt32(file, 0);
}

void zCCSAtomicBlock::ParseText(const zTEXT& line)
{
    if (line.empty())
        return;
    // The type is told by the text before the first parenthesis only, so a
    // value that holds a type word (a waypoint WP_INTRO, say) keeps its type.
    size_t open = line.find('(');
    std::string_view head = std::string_view(line).substr(0, open);
    size_t first = head.find_first_not_of(" \t");
    auto has = [head](const char* word) { return head.find(word) != std::string_view::npos; };
    // CLASS is tested first and only at the start of the line, so type words later in the head
    // cannot turn a class line into a number or a text.
    if (first != std::string_view::npos && head.substr(first).starts_with("CLASS"))
        parameters.Append(new zCCSComplex(ParameterValue(line, open)));
    else if (has("INT"))
        parameters.Append(new zCCSInteger(ParameterValue(line, open).ToInt()));
    else if (has("STRING"))
        parameters.Append(new zCCSString(ParameterValue(line, open)));
    else if (has("FLOAT"))
        parameters.Append(new zCCSFloat(ParameterValue(line, open).ToFloat()));
    else
        Warn("A: zCAtomicBlock : unknown datatype >skiped");
}

void zCCSAtomicBlock::BindRoles(zCCSManagers& /*managers*/, zCCSVobs& /*vobs*/)
{
    messageId = -1;
}

void zCCSAtomicBlock::Play(zCCSManagers& managers, float /*t0*/, float /*t1*/)
{
    Start(managers);
}

// A command runs on one manager only, the first of the list; with an empty list nothing happens.
void zCCSAtomicBlock::Start(zCCSManagers& managers)
{
    if (managers.GetNumInArray() > 0)
        Start(managers[0]);
}

zTEXT zCCSAtomicBlock::GetCommandText()
{
    zTEXT text = zCSGetPlayer().GetCommandString(commandId) + "(";
    for (int i = 0; i < parameters.GetNumInArray(); ++i)
        text += parameters[i]->GetText();
    return text + ")";
}

// Not a plain getter: it also resets messageId to -1, as BindRoles does.
int zCCSAtomicBlock::GetCommandID()
{
    messageId = -1;
    return commandId;
}

void zCCSAtomicBlock::SetDefaultParameters()
{
    parameters.Append(new zCCSString("DefaultParameter"));
}

// ----------------------------------------------------------------------------
//  zCCSBlock: children and roles
// ----------------------------------------------------------------------------
void zCCSBlock::AppendChild(zCCSBlockBase* child, float position)
{
    // The array's own Append copies; entries own their child and only move.
    if (children.numAlloc < children.numInArray + 1)
        children.Grow(children.numAlloc <= 15 ? 16 : children.numAlloc / 2);
    children.array[children.numInArray++] = zCCSBlockPosition(position, child);
}

zCCSBlockBase* zCCSBlock::GetChild(int index)
{
    zCCSBlockPosition* entry = GetChildEntry(index);
    return entry ? entry->block : nullptr;
}

// The pointer leads into the child array. Fetch it again after RemoveChild, which shifts entries
// and may swap them.
zCCSBlockPosition* zCCSBlock::GetChildEntry(int index)
{
    if (index < 0 || index >= children.GetNumInArray())
        return nullptr;
    return &children[index];
}

// A block with a role name of its own answers for that name alone and does not ask its children.
// Only a block without one searches below itself.
int zCCSBlock::HasRole(const zTEXT& name)
{
    if (!roleName.empty())
        return roleName == name ? 1 : 0;
    for (int i = 0; i < children.GetNumInArray(); ++i)
        if (children[i].block && children[i].block->HasRole(name))
            return 1;
    return 0;
}

zTEXT zCCSBlock::GetCommandText()
{
    zCCSBlockBase* first = GetChild(0);
    return first ? first->GetCommandText() : zTEXT();
}

void zCCSBlock::InsertCommand(int commandId)
{
    AppendChild(CreateCommand(commandId), 0.0f);
}

void zCCSBlock::RemoveChild(int index)
{
    zCCSBlockPosition* entry = GetChildEntry(index);
    if (!entry)
        return;
    // The entry is emptied along with the deletion, so no entry still owns the dead block while
    // the array closes the gap.
    delete std::exchange(entry->block, nullptr);
    children.RemoveIndex(index);
    UpdatePositions();
}

// ----------------------------------------------------------------------------
//  zCCSBlock: text and binary forms
// ----------------------------------------------------------------------------
void zCCSBlock::WriteText(zFILE& file)
{
    WriteLine(file, "zCCSBlock ()");
    WriteLine(file, "{");
    if (!roleName.empty())
        WriteLine(file, "Role (" + roleName + ");");
    for (int i = 0; i < children.GetNumInArray(); ++i) {
        // The position goes out before its child because the reader applies a Pos line to the
        // child that follows. Position 0 needs no line, as the reader starts each entry at 0.
        if (children[i].position > 0.0f)
            WriteLine(file, "Pos (" + zCSFloatText(children[i].position) + ");");
        if (children[i].block)
            children[i].block->Save(file, 0);
    }
    WriteLine(file, "}");
}

void zCCSBlock::WriteBinary(zFILE& file)
{
    // Stands where an atomic block writes its command id.
    WriteInt32(file, -1);
    for (int i = 0; i < children.GetNumInArray(); ++i) {
        WriteFloat32(file, children[i].position);
        if (children[i].block)
            children[i].block->Save(file, 1);
    }
    WriteInt32(file, 0);
}

void zCCSBlock::ReadText(zFILE& file)
{
    zCReadDepth depth;
    // The body is left unread here, but the invalid mark climbs through each parent to the root,
    // so the tree as a whole shows that it was refused.
    if (depth.TooDeep()) {
        Warn("A: zCCSBlock : blocks nested deeper than " + zTEXT(int(zCS_MAX_DEPTH)) + " levels in ("
             + file.GetFilename() + ")");
        valid = 0;
        return;
    }
    bool deleted = false;
    bool opened = ReadUntil(file, "{", [&deleted](const zTEXT& line) {
        deleted = Contains(line, "DELETED_FROM_LIB");
        return deleted;
    });
    // The second test catches a deletion mark on the same line as the brace, which the callback
    // never sees.
    if (!opened || Contains(readLine, "DELETED_FROM_LIB")) {
        valid = 0;
        return;
    }

    // The last entry waits for the next child; a "Pos" line positions it.
    AppendChild(nullptr, 0.0f);
    ReadUntil(file, "}", [this, &file](const zTEXT& line) {
        if (line.empty())
            return false;
        zCCSBlockBase* child = nullptr;
        if (Contains(line, "Role"))
            roleName = zCSLineValue(line);
        else if (Contains(line, "Pos"))
            children[children.GetNumInArray() - 1].position = zCSLineValue(line).ToFloat();
        else if (Contains(line, "zCCSBlock"))
            child = new zCCSBlock;
        else if (Contains(line, "zCCSAtomicBlock"))
            child = CreateCommand(zCSGetPlayer().GetCommandID(zCSLineValue(line)));
        if (child) {
            // Loading a child overwrites the shared buffer that `line` refers to, so the line must
            // not be used from here on.
            child->Load(file, 0);
            if (!child->IsValid())
                valid = 0;
            children[children.GetNumInArray() - 1].block = child;
            AppendChild(nullptr, 0.0f);
        }
        return false;
    });
    // Removes the entry still waiting for a child. The timing methods use each child's block
    // without a null check, so it must not stay.
    children.RemoveIndex(children.GetNumInArray() - 1);
}

void zCCSBlock::ParseText(const zTEXT& line)
{
    if (!Contains(line, "AI_PlayAniSnd"))
        return;
    zCCSPlayer& player = zCSGetPlayer();
    zCCSBlockBase* sound = CreateCommand(player.GetCommandID("AI_PLAYSND"));
    zCCSBlockBase* anim = CreateCommand(player.GetCommandID("AI_PLAYANI"));

    static const zTEXT quote("\"");
    // The cast gives null for a missing command as well as for one of another type, and then no
    // parameter is made.
    auto* animCommand = dynamic_cast<zCCSAtomicBlock*>(anim);
    auto* soundCommand = dynamic_cast<zCCSAtomicBlock*>(sound);
    if (animCommand)
        animCommand->AddParameter(new zCCSString(line.GetWord(2, quote, quote)));
    zTEXT spoken = line.GetWord(line.Search("\"\"", 2) >= 0 ? 4 : 5, quote, quote);
    if (spoken.empty())
        spoken = ";SYNTAX_ERROR: multiple line";
    if (soundCommand)
        soundCommand->AddParameter(new zCCSString(spoken));

    // The sound goes in first because child 0's duration is the unit for all positions. Both stand
    // at 0 and so start together.
    AppendChild(sound, 0.0f);
    AppendChild(anim, 0.0f);
}

// ----------------------------------------------------------------------------
//  zCCSBlock: timing
// ----------------------------------------------------------------------------
float zCCSBlock::GetStartTime(int index)
{
    if (index <= 0 || index >= children.GetNumInArray())
        return 0.0f;
    return children[index].position * children[0].block->GetDuration();
}

// The block lasts until its latest child ends, which need not be the last in the array. If child 0
// lasts 4 and child 1 lasts 3 from position 0.5, child 1 ends at 3 + 4 * 0.5 = 5, so the result is
// 5.
float zCCSBlock::GetDuration()
{
    int n = children.GetNumInArray();
    if (n == 0)
        return 0.0f;
    float d0 = children[0].block->GetDuration();
    float longest = d0;
    for (int i = 1; i < n; ++i) {
        float end = children[i].block->GetDuration() + d0 * children[i].position;
        if (end > longest)
            longest = end;
    }
    return longest;
}

namespace {

// Child i plays its span when it has started by t0, starts when its start
// falls in (t0, t1], and waits otherwise.
void PlayChild(zCCSBlock& block, int i, zCAIManager* manager, float t0, float t1)
{
    float start = block.GetStartTime(i);
    zCCSBlockBase* child = block.children[i].block;
    // For a start of 2, the span from 1 to 2 starts the child and the span from 2 to 3 plays it.
    // Spans that join therefore start it once; a gap between them could skip the start.
    if (start <= t0)
        child->Play(manager, t0, t1);
    else if (start <= t1)
        child->Start(manager);
}

// Child i is paired with manager i, so the shorter list sets the limit: three children and two
// managers give 2.
int MinCount(zCCSBlock& block, zCCSManagers& managers)
{
    int n = block.children.GetNumInArray();
    return managers.GetNumInArray() < n ? managers.GetNumInArray() : n;
}

} // namespace

// Only children at position 0 start here. Play would not start them, since a start time of 0
// already lies at or before t0.
void zCCSBlock::Start(zCAIManager* manager)
{
    for (int i = 0; i < children.GetNumInArray(); ++i)
        if (children[i].position == 0.0f)
            children[i].block->Start(manager);
}

void zCCSBlock::Play(zCAIManager* manager, float t0, float t1)
{
    for (int i = 0; i < children.GetNumInArray(); ++i)
        PlayChild(*this, i, manager, t0, t1);
}

void zCCSBlock::Start(zCCSManagers& managers)
{
    // A single manager serves every child, while several are dealt out one to each child. Play and
    // IsFinished must split the cases the same way, or they would ask a manager that never got the
    // command.
    if (managers.GetNumInArray() == 1) {
        Start(managers[0]);
        return;
    }
    for (int i = 0; i < MinCount(*this, managers); ++i)
        if (children[i].position == 0.0f)
            children[i].block->Start(managers[i]);
}

void zCCSBlock::Play(zCCSManagers& managers, float t0, float t1)
{
    if (managers.GetNumInArray() == 1) {
        Play(managers[0], t0, t1);
        return;
    }
    for (int i = 0; i < MinCount(*this, managers); ++i)
        PlayChild(*this, i, managers[i], t0, t1);
}

int zCCSBlock::IsFinished(zCAIManager* manager)
{
    for (int i = 0; i < children.GetNumInArray(); ++i)
        if (!children[i].block->IsFinished(manager))
            return 0;
    return 1;
}

// An empty manager list leaves nothing to wait for and gives 1.
int zCCSBlock::IsFinished(zCCSManagers& managers)
{
    // With one manager every child was started on it (see Start); with more,
    // children beyond the managers never start and count as finished.
    if (managers.GetNumInArray() == 1)
        return IsFinished(managers[0]);
    for (int i = 0; i < MinCount(*this, managers); ++i)
        if (!children[i].block->IsFinished(managers[i]))
            return 0;
    return 1;
}

void zCCSBlock::BindRoles(zCCSManagers& managers, zCCSVobs& vobs)
{
    int n = children.GetNumInArray();
    if (managers.GetNumInArray() != vobs.GetNumInArray() || vobs.GetNumInArray() == 0 || n == 0)
        return;
    // The children bind first on the same list, so where both levels fill a slot, this block's
    // choice stands.
    for (int i = 0; i < n; ++i)
        children[i].block->BindRoles(managers, vobs);
    // Child 0 decides whether this level is cast by roles at all. With fewer vobs than children
    // the cast is incomplete, and the managers stay in their order.
    if (children[0].block->GetRoleName().empty() || vobs.GetNumInArray() < n)
        return;
    for (int i = 0; i < n; ++i) {
        zTEXT role = children[i].block->GetRoleName();
        role.ToUpper();
        if (role.empty())
            continue;
        for (int v = 0; v < vobs.GetNumInArray(); ++v) {
            if (vobs[v] && vobs[v]->GetName() == role) {
                // Looks up the vobs, not the managers, so overwriting a slot loses nobody. Vobs B,
                // A with roles A, B turn the managers from B, A into A, B. A role that matches no
                // vob leaves its slot as it was.
                managers[i] = vobs[v]->GetAIManager();
                break;
            }
        }
    }
}

// Makes the earliest child the new child 0 at position 0 and keeps the distances in time. Take
// durations 4 and 2 at positions 0.5 and 0.25: the second is earliest, the positions become 4 *
// 0.5 / 2 = 1 and 4 * 0.25 / 2 = 0.5, and after the swap and shift they are 0 and 0.5. The other
// child still starts 0.5 * 2 = 1 later, as (0.5 - 0.25) * 4 did before.
void zCCSBlock::UpdatePositions()
{
    int n = children.GetNumInArray();
    if (n == 0)
        return;
    float d0 = children[0].block->GetDuration();
    int b = 0;
    for (int i = 1; i < n; ++i)
        if (children[i].position < children[b].position)
            b = i;
    // Positions count in units of the earliest child's duration from now on;
    // a child of no duration gives no unit, and the positions stay as they are.
    float db = children[b].block->GetDuration();
    if (db != 0.0f)
        for (int i = 0; i < n; ++i)
            children[i].position = d0 * children[i].position / db;
    // The swap must come before the origin is read, so that entry 0 holds the smallest position
    // and no result falls below 0.
    std::swap(children[0], children[b]);
    float origin = children[0].position;
    for (int i = 0; i < n; ++i)
        children[i].position -= origin;
}
