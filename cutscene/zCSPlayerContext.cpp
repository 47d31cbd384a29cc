// ============================================================================
//  zCSPlayerContext.cpp - running cutscenes
// ============================================================================
#include "zCSPlayerContext.h"

#include "zAIManager.h"
#include "zCSPlayer.h"
#include "zConfig.h"
#include "zDisk_File.h"
#include "zError.h"
#include "zFrameClock.h"
#include "zObjectFactory.h"
#include "zVob.h"

namespace {

void Warn(const zTEXT& text)
{
    zLOG::Report(zERR_WARN, zCS_REPORT_CHANNEL, text);
}

float FrameSeconds()
{
    // The clock counts milliseconds, so a total of 2500 gives 2.5 seconds, the unit of startTime
    // and of the block times.
    return zframeClock.totalTimeFloat * 0.001f;
}

} // namespace

// ----------------------------------------------------------------------------
//  zCCutscene
// ----------------------------------------------------------------------------
int zCCutscene::IsFinished(zCAIManager* /*manager*/)
{
    // Equality, not a range test: the index has to stay between 0 and the number of children. With
    // no children, 0 == 0 counts as finished at once.
    return actualBlockIndex == GetNumChildren();
}

void zCCutscene::AddVob(zCVob* vob)
{
    // Both arrays grow together, so one index means the same actor in each. The vob must not be
    // null; its manager may be, and the loops over managers skip such slots.
    vobs.Append(vob);
    managers.Append(vob->GetAIManager());
}

// Returns 0 both for a vob without a role here, which is not added, and for a cast still
// incomplete. With roles A and B in the first block, adding A gives 0 and then adding B gives 1.
int zCCutscene::AddRoleVob(zCVob* vob)
{
    if (!HasRole(vob->GetName()))
        return 0;
    AddVob(vob);
    zCCSBlockBase* first = GetChild(0);
    for (int k = 0; first && first->GetChild(k); ++k) {
        const zTEXT role = first->GetChild(k)->GetRoleName();
        bool cast = false;
        for (int v = 0; v < vobs.GetNumInArray() && !cast; ++v)
            cast = vobs[v] && vobs[v]->GetName() == role;          // an actor that left is null
        if (!cast)
            return 0;
    }
    return 1;
}

void zCCutscene::PrepareActualBlock()
{
    // Commands left from the block before are dropped first, so the next block starts on empty
    // managers.
    for (int i = 0; i < managers.GetNumInArray(); ++i)
        if (managers[i])
            managers[i]->DeleteAllCommands();
    actualBlock = GetChild(actualBlockIndex);
    // Roles matter only among several actors; a single one goes through the one-manager overloads
    // of Start, Play and IsFinished.
    if (actualBlock && managers.GetNumInArray() > 1)
        actualBlock->BindRoles(managers, vobs);
}

void zCCutscene::StartActualBlock()
{
    if (!actualBlock)
        return;
    if (managers.GetNumInArray() == 1)
        actualBlock->Start(managers[0]);
    else
        actualBlock->Start(managers);
}

void zCCutscene::StartCutscene()
{
    if (managers.GetNumInArray() == 0)
        return;
    actualBlockIndex = 0;
    // A virtual call: in a player context it also starts the block's clock, which has to happen
    // before the block starts.
    PrepareActualBlock();
    StartActualBlock();
}

int zCCutscene::PlayCutscene(float t0, float t1)
{
    if (actualBlockIndex == GetNumChildren())
        return 0;
    if (!actualBlock)
        return 0;
    if (managers.GetNumInArray() == 1)
        actualBlock->Play(managers[0], t0, t1);
    else
        actualBlock->Play(managers, t0, t1);
    // Moving on to the next block also returns 0, so a caller that must notice it has to compare
    // actualBlockIndex.
    return CheckActualBlock() == 2;
}

int zCCutscene::CheckActualBlock()
{
    if (!actualBlock)
        return 0;
    const int finished = managers.GetNumInArray() == 1 ? actualBlock->IsFinished(managers[0])
                                                       : actualBlock->IsFinished(managers);
    if (!finished)
        return 0;
    // With two blocks, the end of block 0 makes the index 1 and starts block 1; the end of block 1
    // makes it 2, the child count, and returns 2. actualBlock still points to the last block then,
    // and PlayCutscene's index test keeps it from playing again.
    ++actualBlockIndex;
    if (actualBlockIndex == GetNumChildren()) {
        for (int i = 0; i < managers.GetNumInArray(); ++i)
            if (managers[i])
                managers[i]->DeleteAllCommands();
        return 2;
    }
    PrepareActualBlock();
    StartActualBlock();
    return 1;
}

// ----------------------------------------------------------------------------
//  zCCSPlayerContext
// ----------------------------------------------------------------------------
zCCSPlayerContext::zCCSPlayerContext(const zTEXT& fileName) : name(fileName)
{
    zconfig.ChangeDir(zDIR_CUTSCENES);
    zFILE* file = zfactory ? zfactory->CreateZFile(name) : new zFILE_FILE(name);
    if (file->Exists() && file->Open() == 0) {
        // Named with its class because this class's own ReadText reads only the state, not the
        // blocks.
        zCCSBlock::ReadText(*file);
        file->Close();
    } else {
        Warn("A: zCCSPlayerContext : file not found (" + file->GetFilename() + ")");
    }
    delete file;
}

zCCSPlayerContext::zCCSPlayerContext(std::shared_ptr<zCCSBlock> block, int index)
    : reference(index), libraryBlock(std::move(block))
{
    if (libraryBlock)
        AppendChild(libraryBlock.get(), 0.0f);
}

// Slot 0 is the library's block because the constructor appended it to an empty cutscene.
zCCSPlayerContext::~zCCSPlayerContext()
{
    // The library's block is only held: the entry lets go of it before the
    // children are destroyed.
    if (libraryBlock && GetNumChildren() > 0)
        children[0].block = nullptr;
}

void zCCSPlayerContext::WriteText(zFILE& file)
{
    auto line = [&file](const zTEXT& text) { file.Write(text + "\r\n"); };
    line("zCCSPlayerContext ()");
    line("{");
    line("Reference (" + zTEXT(reference) + ");");
    line("RefCount (" + zTEXT(refCount) + ");");
    line("ActualBlock (" + zTEXT(actualBlockIndex) + ");");
    line("}");
}

// Takes up three numbers and stops at the closing brace or the end of the file; lines without a
// known word are passed over. Blocks, actors and actualBlock stay as they were.
void zCCSPlayerContext::ReadText(zFILE& file)
{
    zTEXT line;
    while (!file.Eof()) {
        file.Read(line);
        if (line.find('}') != zTEXT::npos)
            return;
        auto has = [&line](const char* word) { return line.find(word) != zTEXT::npos; };
        if (has("Reference"))
            reference = zCSLineValue(line).ToInt();
        else if (has("RefCount"))
            refCount = zCSLineValue(line).ToInt();
        else if (has("ActualBlock"))
            actualBlockIndex = zCSLineValue(line).ToInt();
    }
}

void zCCSPlayerContext::PrepareActualBlock()
{
    zCCutscene::PrepareActualBlock();
    startTime = FrameSeconds();
    lastTime = 0.0f;
}

void zCCSPlayerContext::DoFrame()
{
    if (startTime < 0.0f)
        return;
    const float now = FrameSeconds() - startTime;
    // Actors sharing this context each call it; after the first call in a frame, lastTime equals
    // now and the others return here.
    if (lastTime >= now)
        return;
    const int block = actualBlockIndex;
    // After a block change lastTime must stay 0. If a block ends at 2.5 seconds, the next one's
    // clock starts at 0; storing 2.5 would hold it still for its first 2.5 seconds.
    if (PlayCutscene(lastTime, now) == 0 && actualBlockIndex == block)
        lastTime = now;
}

// The count starts at 0, so each holder calls AddRef first. The context leaves the player's list
// before it is deleted, since the list holds a bare pointer; the caller must not use it
// afterwards.
void zCCSPlayerContext::Release()
{
    if (--refCount == 0) {
        zCSGetPlayer().RemoveContext(this);
        delete this;
    }
}
