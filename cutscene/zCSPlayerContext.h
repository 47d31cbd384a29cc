// ============================================================================
//  zCSPlayerContext.h - running cutscenes
//
//  A zCCutscene plays its top-level blocks one after another on the managers
//  of its actors (vobs and managers in parallel). A zCCSPlayerContext is one
//  running cutscene of the player: a cutscene file by name, or one library
//  entry by index, shared by its actors through a reference count and
//  advanced on the frame clock. Each block runs on its own clock from 0.
//
//  A library context holds the library's block: it plays on when the entry
//  is removed or the language changes, and its destructor only lets go.
// ============================================================================
#pragma once

#include "zCSBlock.h"

#include <memory>

class zCCutscene : public zCCSBlock {
public:
                    zCCutscene() = default;
                    ~zCCutscene() override = default;

    using zCCSBlock::IsFinished;
    int             IsFinished(zCAIManager* manager) override;          // every top-level block played

    virtual void    PrepareActualBlock();
    virtual void    StartCutscene();                                    // nothing without managers
    virtual int     PlayCutscene(float t0, float t1);                   // 1 when it ended in this call

    void            AddVob(zCVob* vob);                                 // with its AI manager
    int             AddRoleVob(zCVob* vob);                             // 1 when the first block's cast is complete
    void            SetActualBlock(int index) { actualBlockIndex = index; }
    int             GetActualBlock() const { return actualBlockIndex; }
    int             CheckActualBlock();                                 // 0 playing, 1 next block, 2 ended

    zCCSBlockBase*  actualBlock = nullptr;                              // one of the children
    int             actualBlockIndex = 0;
    zCCSManagers    managers;                                           // one per actor
    zCCSVobs        vobs;                                               // not owned

protected:
    void            StartActualBlock();
};

class zCCSPlayerContext : public zCCutscene {
public:
    explicit        zCCSPlayerContext(const zTEXT& fileName);           // read from the cutscene directory
    explicit        zCCSPlayerContext(std::shared_ptr<zCCSBlock> block = nullptr, int index = -1);  // a library entry
                    ~zCCSPlayerContext() override;

    void            WriteText(zFILE& file) override;                    // the context's state, not its blocks
    void            ReadText(zFILE& file) override;
    void            PrepareActualBlock() override;                      // the block's clock starts now

    void            DoFrame();                                          // only the first call of a frame works
    int             HasName(const zTEXT& n) const { return name == n; }
    int             HasReference(int index) const { return reference == index; }
    void            AddRef() { ++refCount; }
    void            Release();                                          // the last one removes and deletes it

    zTEXT           name;                                               // the file; empty for a library entry
    int             reference = -1;                                     // the library index; -1 for a file
    int             refCount = 0;
    float           startTime = -1.0f;                                  // seconds on the frame clock; -1 not started
    float           lastTime = 0.0f;                                    // block-local time played up to

private:
    std::shared_ptr<zCCSBlock> libraryBlock;                            // the hold on a library entry
};
