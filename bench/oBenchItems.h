// ============================================================================
//  oBenchItems.h - the game scripts' items for the item benches: a game
//  world to put them in and the first 20 item instances by name
// ============================================================================
#pragma once

#include "zBenchSession.h"

#include "oItem.h"
#include "oMission.h"
#include "oWorld.h"
#include "zParser.h"

#include <vector>

class oCBenchItemSession : public oCGameSessionLink {
public:
    oCWorld*        GetWorld() override { return &world; }
    oCWorld         world;
};

// The bench session stands in as the game's for one bench function.
class oCBenchItemSessionScope {
public:
                    oCBenchItemSessionScope() : previous(ogameSessionLink) { ogameSessionLink = &session; }
                    ~oCBenchItemSessionScope() { ogameSessionLink = previous; }
    oCBenchItemSession session;
    oCGameSessionLink* previous;
};

// The game scripts loaded once (for every bench file); the first 20 item
// instances.
struct zTItemBench {
    oCGame*         game = nullptr;
    std::vector<zTEXT> names;

    explicit zTItemBench(zTSessionBench& bench)
    {
        (void)bench;
        game = new oCGame;
        game->LoadScripts("GAME.SRC");
        const int itemClass = ogameParser ? ogameParser->GetIndex("C_ITEM") : -1;
        for (int i = itemClass >= 0 ? ogameParser->FindInstanceOfClass(itemClass, 0) : -1; i >= 0 && names.size() < 20;
             i = ogameParser->FindInstanceOfClass(itemClass, i + 1)) {
            zTEXT name;
            int type = 0, elements = 0;
            ogameParser->GetSymbolInfo(i, name, type, elements);
            if (name != "ITEM")
                names.push_back(name);
        }
    }
};

inline zTItemBench* ItemsReady(benchmark::State& state)
{
    zTSessionBench* ready = Ready(state);
    if (!ready)
        return nullptr;
    static zTItemBench items(*ready);
    if (items.names.size() < 20) {
        state.SkipWithError("fewer than 20 item instances");
        return nullptr;
    }
    return &items;
}

inline void MakeItems(const zTItemBench& items, int count, std::vector<oCItem*>& made)
{
    made.reserve(size_t(count));
    for (int i = 0; i < count; i++)
        made.push_back(new oCItem(items.names[size_t(i) % items.names.size()], 1));
}

