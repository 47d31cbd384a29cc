// ============================================================================
//  item_command_fuzz.cpp - the commands for items, carried objects, torches,
//  potions, seats and creature specials, in any order with any arguments
//
//  A human figure, a small and a large creature and an interactive object
//  share six items. The bytes queue commands on the three characters (type,
//  arguments, target: an item, a character, the object, a destroyed item or
//  none; slot names good and bad), then 300 frames run. After every frame no
//  character is left inside a movement bracket, and every item is in exactly
//  one place: on the ground, in an inventory, in a slot, carried, or gone.
// ============================================================================
#include "zFuzzApp.h"
#include "zFuzzQuiet.h"

#include "oActorCmdKit.h"
#include "oNpc.h"
#include "z3d.h"
#include "oWorld.h"
#include "zWorldClasses.h"

#include <cstdlib>
#include <cstring>

namespace {

const int kTypes[] = {
    AIT_SITCHAIR, AIT_LIEBED, AIT_USEMOB, AIT_SIT, AIT_LEAN, AIT_LIE, AIT_TAKEITEM, AIT_DROPITEM, AIT_TAKEWEAPON,
    AIT_LOOKFORITEM, AIT_REMOVEFROMHAND, AIT_DROPALL, AIT_DROPITEMINHAND, AIT_DROPITEMINLEFTHAND,
    AIT_THROWITEMINHAND, AIT_TAKEMOB, AIT_DROPMOB, AIT_THROWMOB, AIT_DROPFALL, AIT_PUTTORCHLEFT, AIT_PUTTORCHRIGHT,
    AIT_DRINK, AIT_START_GRAB, AIT_TROLL_GRABS_GOBBO, AIT_GOBBO_FLIES, AIT_LOSEHEAD, AIT_TAKEHEAD,
    AIT_TAKEDEADGOBBO, AIT_DROPDEADGOBBO,
};
const char* const kSlotNames[] = { "", "ZS_RIGHTHAND", "ZS_LEFTHAND", "ZS_JAWS", "ZS_TAIL", "zs_lefthand" };

struct zTReader {
    const uint8_t* data;
    size_t size, at = 0;
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    uint32_t Word()
    {
        uint32_t w = 0;
        for (int i = 0; i < 4; ++i)
            w |= uint32_t(Byte()) << (8 * i);
        return w;
    }
    bool More() const { return at < size; }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zFuzzQuiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    zCClassRegistration foundation(zGetFoundationClassList()), render(zGetRenderClassList()),
        world(zGetWorldClassList()), gameBase(zGetGameBaseClassList()), character(zGetCharacterClassList()),
        items(zGetItemClassList()), npcs(zGetNpcClassList());
    oCAniCtrl_Human::ResetStatics();
    zframeClock.Reset();
    {
        oCActorNpc human("HUMAN", oMakeFigure(oHumanFigureAnis()), nullptr);
        oCActorNpc small("SMALL", oMakeFigure(oSmallCreatureAnis()), nullptr, human.places);
        oCActorNpc large("LARGE", oMakeFigure(oLargeCreatureAnis()), nullptr, human.places);
        oCActorNpc* npcs3[3] = { &human, &small, &large };
        human.guild = 30;
        small.guild = small.trueGuild = 19;
        large.trueGuild = 20;
        oCActorMob mob;
        human.seat = human.bed = &mob;
        large.atHand = &small;
        large.enemyVob = &human;
        for (oCActorNpc* npc : npcs3)
            npc->ai->StartStandAni();

        // Six items in the shared world: half on the ground, half in the human's inventory.
        std::vector<oCItem*> pool;
        for (int i = 0; i < 6; ++i) {
            oCItem* item = human.NewItem(i);
            item->block.slotName.Set(kSlotNames[i % 6]);
            pool.push_back(item);
            if (i % 2)
                human.inventory.push_back(item);
            else
                human.ground.insert(item);
        }
        human.knownInstances = { 0, 1, 2 };
        human.headInstance = 2;
        oCItem* gone = human.NewItem(9);
        human.destroyed.insert(gone);
        pool.push_back(gone);

        zTReader in{ data, size };
        int frame = 0;
        while (frame < 300) {
            const uint8_t op = in.More() ? in.Byte() : 0xFF;
            if (op < 0xC0) {
                oCActorNpc* who = npcs3[op % 3];
                auto* command = new oCAI_NpcCommand(kTypes[in.Byte() % std::size(kTypes)]);
                command->intArg1 = int(in.Byte()) - 8;
                uint32_t bits = in.Word();
                std::memcpy(&command->value2.f, &bits, 4);
                const uint8_t t = in.Byte();
                zCVob* targets[] = { nullptr, pool[t % 7], &human, &small, &large, &mob, gone };
                command->SetTargetVob(targets[(t >> 3) % std::size(targets)]);
                bits = in.Word();
                float f;
                std::memcpy(&f, &bits, 4);
                command->pos = zVEC3(f, 0.0f, float(int8_t(in.Byte())));
                command->dir = zVEC3(float(int8_t(in.Byte())), 0.0f, 1.0f);
                if (in.Byte() & 1)
                    who->manager.PrependNpcCommand(command);
                else
                    who->manager.AppendNpcCommand(command);
                continue;
            }
            const int frames = in.More() ? 1 + op % 8 : 300 - frame;
            for (int i = 0; i < frames && frame < 300; ++i, ++frame) {
                oActorFrame({ &human, &small, &large });
                for (oCActorNpc* npc : npcs3)
                    if (npc->IsInMovement())
                        std::abort();                           // a bracket left open
                for (oCItem* item : pool) {
                    int places = human.PlacesOf(item) + small.HeldPlaces(item) + large.HeldPlaces(item);
                    if (places != 1)
                        std::abort();                           // lost, or in two places
                }
            }
        }
    }
    zframeClock.Reset();
    oCAniCtrl_Human::ResetStatics();
    return 0;
}
