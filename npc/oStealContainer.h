// ============================================================================
//  oStealContainer.h - the pages of another character's items: what can be
//  stolen from a living one (oCStealContainer) and everything of a dead one
//  (oCNpcContainer); the globals of the one stealing or plundering running
//
//  oNpc_Inventory.cpp  the pages, the character's inventory calls, stealing
//                      and plundering
// ============================================================================
#pragma once

#include "oItemContainer.h"

class oCNpc;

// ----------------------------------------------------------------------------
//  oCStealContainer - the items of the owner that a thief can carry off:
//  not equipped, within a budget of value. Its own nodes, the owner's items.
// ----------------------------------------------------------------------------
class oCStealContainer : public oCItemContainer2 {
public:
                    oCStealContainer() = default;
                    ~oCStealContainer() override;               // its nodes, never the items

    int             HandleEvent(int key) override;              // arrows, Ctrl+Right takes, ESC/TAB stop
    virtual void    SetOwner(oCNpc* npc);                       // then Fill
    virtual void    Fill();
    oCNpc*          GetOwner() const { return owner; }
    void            ForgetOwner() { owner = nullptr; }

    static constexpr int kBudget = 1000;

protected:
    oCNpc*          owner = nullptr;
};

// ----------------------------------------------------------------------------
//  oCNpcContainer - every item of a dead owner; what leaves the page leaves
//  the owner's inventory, what enters it enters the inventory too
// ----------------------------------------------------------------------------
class oCNpcContainer : public oCStealContainer {
public:
    int             HandleEvent(int key) override;              // Ctrl+Right moves, else the right page
    oCItem*         Insert(oCItem* item) override;              // the page, then the owner's inventory
    void            Remove(oCItem* item) override;              // the page, then the whole amount from the owner
    void            Fill() override;
};

// The one stealing or plundering of the game.
enum { oSTEAL_NONE = 0, oSTEAL_PLUNDERING = 1, oSTEAL_STEALING = 2 };
extern int          ostealMode;
extern oCNpc*       ostealVictim;
extern float        ostealWitnessTimer;                         // ms to the next witness check; never reset
extern oCStealContainer* ostealContainer;                      // owned; replaced by the next stealing
extern oCNpcContainer* oplunderContainer;                       // owned; replaced by the next plundering

void                oResetStealing();                          // tests: pages deleted, all back to start
