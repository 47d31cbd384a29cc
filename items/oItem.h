// ============================================================================
//  oItem.h - oCItem, an item in the world (its least form for now)
// ============================================================================
#pragma once

#include <cstdint>

#include "oVob.h"

class zCWorld;

class oCItem : public oCVob {
public:
                    oCItem();
                    oCItem(int instanceIndex, int amount);
                    ~oCItem() override;                         // out of every game vob list

    void            Init() override;
    int             GetInstance() override { return instance; }
    void            AddToWorld(const zVEC3& position, zCVob* parent, zCWorld* world = nullptr);

    static int      GetScriptBlockOffset();
    static void     InstallKind();                              // kind 129 in the game world's makers

    static constexpr int kScriptBlockSize = 248;

    // The data, in this order: the script's block first.
    int32_t         block[kScriptBlockSize / 4] = {};
    int             instance = -1;
    int             amount = 1;
};
static_assert(sizeof(oCItem::block) == oCItem::kScriptBlockSize);

class oCMob : public oCVob {
public:
                    oCMob();
    explicit        oCMob(int instanceIndex);
                    ~oCMob() override;

    void            Init() override;
    int             GetInstance() override { return instance; }
    void            AddToWorld(const zVEC3& position, zCVob* parent, zCWorld* world = nullptr);

    static int      GetScriptBlockOffset();
    static void     InstallKind();                              // kind 128

    static constexpr int kScriptBlockSize = 108;

    int32_t         block[kScriptBlockSize / 4] = {};
    int             instance = -1;
};
static_assert(sizeof(oCMob::block) == oCMob::kScriptBlockSize);
