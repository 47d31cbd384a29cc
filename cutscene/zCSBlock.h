// ============================================================================
//  zCSBlock.h - cutscene blocks: the tree, its text form and its timing
//
//  A cutscene is a tree of blocks. A zCCSBlock places its children at start
//  positions (multiples of its first child's duration) and may name the
//  actor (role) that plays them; a zCCSAtomicBlock holds one command with its
//  typed parameters. The text form, every line CR LF ended:
//
//      zCCSBlock ()                        zCCSAtomicBlock (AI_PLAYANI)
//      {                                   {
//      Role (HERO);                        STRING (T_NOD);
//      Pos (0.5);      (only above 0)      }
//      ...child...
//      }
//
//  Readers take whole lines and find their keywords anywhere in a line; a
//  line's value is its second run of characters without a parenthesis
//  ("Role ();" has the value ";"). Reading never stops the program: a damaged
//  block is marked invalid (and so are its parents), a damaged command or
//  parameter line is reported as a warning.
// ============================================================================
#pragma once

#include "zString.h"
#include "zTree.h"

#include <utility>

class zCAIManager;
class zCCSDataType;
class zCVob;
class zFILE;

typedef zCArray<zCAIManager*> zCCSManagers;                             // one per role
typedef zCArray<zCVob*>       zCCSVobs;                                 // the matching actor vobs

enum { zCS_REPORT_CHANNEL = 9000 };                                     // the readers' warnings
enum { zCS_MAX_DEPTH = 64 };                                            // deeper blocks are invalid

// ----------------------------------------------------------------------------
//  zCCSBlockBase - the root of all blocks
// ----------------------------------------------------------------------------
class zCCSBlockBase {
public:
                    zCCSBlockBase() = default;
                    zCCSBlockBase(const zCCSBlockBase&) = delete;
    zCCSBlockBase&  operator=(const zCCSBlockBase&) = delete;

    virtual void    WriteText(zFILE& file) = 0;
    virtual void    ReadText(zFILE& file) = 0;
    virtual void    WriteBinary(zFILE& file) = 0;
    virtual void    ReadBinary(zFILE& file) = 0;                        // no binary reader exists
    virtual void    ParseText(const zTEXT& line) = 0;
    virtual         ~zCCSBlockBase() = default;
    virtual void    Save(zFILE& file, int binary);                      // WriteBinary or WriteText
    virtual void    Load(zFILE& file, int binary);                      // ReadBinary or ReadText
    virtual zCCSBlockBase* GetChild(int /*index*/) { return nullptr; }
    virtual void    BindRoles(zCCSManagers& managers, zCCSVobs& vobs) = 0;
    virtual zTEXT   GetRoleName() const { return zTEXT(); }
    virtual void    SetRoleName(const zTEXT& /*name*/) {}
    virtual int     HasRole(const zTEXT& /*name*/) { return 0; }
    virtual void    Play(zCAIManager* manager, float t0, float t1) = 0;
    virtual void    Start(zCAIManager* manager) = 0;
    virtual void    Play(zCCSManagers& managers, float t0, float t1) = 0;
    virtual void    Start(zCCSManagers& managers) = 0;
    virtual float   GetDuration() = 0;                                  // seconds
    virtual int     IsFinished(zCCSManagers& managers) = 0;
    virtual int     IsFinished(zCAIManager* manager) = 0;
    virtual zTEXT   GetCommandText() = 0;
    virtual void    SetCommandText(const zTEXT& /*text*/) {}
    virtual void    InsertCommand(int /*commandId*/) {}
    virtual void    RemoveChild(int /*index*/) {}
    virtual int     GetNumChildren() { return 0; }
    virtual void    UpdatePositions() {}
    virtual int     GetCommandID() { return -1; }
    virtual class zCCSBlockPosition* GetChildEntry(int /*index*/) { return nullptr; }

    int             IsValid() const { return valid; }

    int             valid = 1;                                          // cleared when reading fails
};

// ----------------------------------------------------------------------------
//  zCCSBlockPosition - one child entry, held by value in a block's array
//
//  The entry owns its child. Moving an entry moves the ownership; a copy
//  would delete the child twice, so there is none.
// ----------------------------------------------------------------------------
class zCCSBlockPosition {
public:
                    zCCSBlockPosition() = default;
                    zCCSBlockPosition(float pos, zCCSBlockBase* child) : position(pos), block(child) {}
                    zCCSBlockPosition(zCCSBlockPosition&& other) noexcept { *this = std::move(other); }
    zCCSBlockPosition& operator=(zCCSBlockPosition&& other) noexcept;  // takes the child, drops its own
    virtual         ~zCCSBlockPosition() { delete block; }

    float           position = 0.0f;                                    // in units of child 0's duration
    zCCSBlockBase*  block = nullptr;                                    // owned
};

// ----------------------------------------------------------------------------
//  zCCSAtomicBlock - one command of the player's vocabulary
// ----------------------------------------------------------------------------
class zCCSAtomicBlock : public zCCSBlockBase {
public:
    explicit        zCCSAtomicBlock(int id = -1) : commandId(id) {}
                    ~zCCSAtomicBlock() override;                        // deletes the parameters

    void            WriteText(zFILE& file) override;
    void            ReadText(zFILE& file) override;                     // its header was read by the parent
    void            WriteBinary(zFILE& file) override;
    void            ReadBinary(zFILE& /*file*/) override {}
    void            ParseText(const zTEXT& line) override;              // one parameter line
    void            BindRoles(zCCSManagers& managers, zCCSVobs& vobs) override;  // message id := -1
    void            Play(zCAIManager* /*manager*/, float /*t0*/, float /*t1*/) override {}
    void            Start(zCAIManager* /*manager*/) override {}         // the game's commands queue here
    void            Play(zCCSManagers& managers, float t0, float t1) override;   // Start(managers[0])
    void            Start(zCCSManagers& managers) override;             // Start(managers[0])
    float           GetDuration() override { return 0.0f; }
    int             IsFinished(zCCSManagers& /*managers*/) override { return 1; }
    int             IsFinished(zCAIManager* /*manager*/) override { return 1; }
    zTEXT           GetCommandText() override;                          // name "(" each GetText ")"
    int             GetCommandID() override;                            // also message id := -1
    virtual void    SetDefaultParameters();                             // one string "DefaultParameter"

    void            AddParameter(zCCSDataType* parameter) { parameters.Append(parameter); }  // owned from now
    int             GetNumParameters() const { return parameters.GetNumInArray(); }
    zCCSDataType*   GetParameter(int i) const { return i >= 0 && i < parameters.GetNumInArray() ? parameters[i] : nullptr; }

    int             commandId;                                          // -1: unrecognised
    int             messageId = -1;                                     // the queued AI command, -1 none
    zCArray<zCCSDataType*> parameters;                                  // owned, in file order
};

// ----------------------------------------------------------------------------
//  zCCSBlock - children at positions, optionally bound to a role
// ----------------------------------------------------------------------------
class zCCSBlock : public zCCSBlockBase {
public:
                    zCCSBlock() = default;
                    ~zCCSBlock() override = default;                    // the entries delete the children

    void            WriteText(zFILE& file) override;
    void            ReadText(zFILE& file) override;
    void            WriteBinary(zFILE& file) override;
    void            ReadBinary(zFILE& /*file*/) override {}
    void            ParseText(const zTEXT& line) override;              // a dialogue line: sound, then animation
    zCCSBlockBase*  GetChild(int index) override;                       // null outside the range
    void            BindRoles(zCCSManagers& managers, zCCSVobs& vobs) override;
    zTEXT           GetRoleName() const override { return roleName; }
    void            SetRoleName(const zTEXT& name) override { roleName = name; }
    int             HasRole(const zTEXT& name) override;                // empty role: any child's
    void            Play(zCAIManager* manager, float t0, float t1) override;  // starts in (t0, t1], plays before
    void            Start(zCAIManager* manager) override;               // children at exactly 0.0
    void            Play(zCCSManagers& managers, float t0, float t1) override;
    void            Start(zCCSManagers& managers) override;
    float           GetDuration() override;
    int             IsFinished(zCCSManagers& managers) override;
    int             IsFinished(zCAIManager* manager) override;
    zTEXT           GetCommandText() override;                          // the first child's
    void            InsertCommand(int commandId) override;              // a new command at 0.0
    void            RemoveChild(int index) override;                    // then UpdatePositions
    int             GetNumChildren() override { return children.GetNumInArray(); }
    void            UpdatePositions() override;                         // earliest child first, at 0.0
    int             GetCommandID() override { return -1; }
    zCCSBlockPosition* GetChildEntry(int index) override;               // null outside the range

    void            AppendChild(zCCSBlockBase* child, float position = 0.0f);  // owned from now
    float           GetStartTime(int index);                            // seconds after the block's start

    zCArray<zCCSBlockPosition> children;
    zTEXT           roleName;                                           // empty: no role
};

// A line's value: its second run of characters without a parenthesis.
zTEXT               zCSLineValue(const zTEXT& line);
