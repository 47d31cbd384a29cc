// ============================================================================
//  spell_book_fuzz.cpp - an NPC's spell books under any calls
//
//  Each pair of bytes is a call and a spell id from -5 to 70: learning,
//  creating, opening and closing a book, turning it, setting up, investing
//  and casting its spell, a fight mode, or a frame of the books of any
//  length. The game scripts hold the shipped classes and spells, the effect
//  scripts the shipped looks. After every call each book holds at most one
//  spell per id, never more than the 19 there are, and its selected spell
//  lies within it; a Fatal report ends the case.
// ============================================================================
#include "zFXFuzz.h"

#include "oNpc.h"
#include "oNpcTestKit.h"
#include "oSpellBook.h"
#include "oSpell.h"

#include <cstdlib>
#include <set>

namespace {

void CheckBook(oCSpellBook* book)
{
    if (!book)
        return;
    std::set<int> ids;
    for (int i = 0; i < book->GetNumSpells(); i++)
        if (!ids.insert(book->GetSpell(i)->GetSpellID()).second)
            abort();                                            // two ready spells of one id
    if (book->GetNumSpells() > kSpellNumIDs)
        abort();
    if (book->GetNumSpells() > 0 && (book->selected < 0 || book->selected >= book->GetNumSpells()))
        abort();
}

std::string s_scripts;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zFXFuzzInit("spellbookfuzz");
    static zCClassRegistration gameClasses{ zGetGameBaseClassList() };
    if (!zFXFuzzLoadEffects(zFXFuzzShipped("VISUALFX/VISUALFX.D")))
        abort();
    s_scripts = zFXFuzzShipped("GAME/GAME_SPELLS.D");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zCFXFuzzInput in(data, size);
    oCNpcTestWorld kit;
    // The kit's own C_NPC; the spell class and the ids from the shipped classes.
    const std::string classes = "class C_SPELL { var string visualName; var string visualNameB; var int investAttribute;"
                                " var int stepTime; var int stepsPerLevel; var int levels; var int damagePerLevel;"
                                " var int spellCategory; };\nconst int ATR_MANA = 2; const int ATR_WILL = 4;\n";
    if (!kit.Parse(classes + s_scripts))
        return 0;
    zSRand(1);
    zframeClock.Reset();
    oCNpc* npc = new oCNpc;
    npc->block.attribute[NPC_ATR_HITPOINTS] = npc->block.attribute[NPC_ATR_HITPOINTS_MAX] = 10;
    npc->block.attribute[NPC_ATR_MANA] = 50;
    npc->block.attribute[NPC_ATR_WILL] = 50;
    kit.world.InsertVob(npc);
    oCNpc* other = new oCNpc;
    other->block.attribute[NPC_ATR_HITPOINTS] = 10;
    other->SetWorldPosition(zVEC3(0.0f, 0.0f, 400.0f));
    kit.world.InsertVob(other);
    try {
        for (int step = 0; step < 200 && in.More(); step++) {
            const uint8_t op = in.Byte();
            const int id = int(in.Byte() % 76) - 5;
            oCSpellBook* book = npc->GetBook(-1);
            switch (op % 10) {
            case 0: npc->LearnSpell(id); break;
            case 1: npc->CreateSpell(id); break;
            case 2: npc->OpenSpellBook(id & 1 ? 9 : 8); break;
            case 3: npc->CloseSpellBook(id & 1 ? 9 : 8, (id >> 1) & 1); break;
            case 4:
                if (book)
                    (id & 1) ? book->NextSpell() : book->PrevSpell();
                break;
            case 5:
                if (book) {
                    book->Setup(npc, id & 1 ? static_cast<zCVob*>(other) : nullptr);
                    book->Invest();
                }
                break;
            case 6:
                if (book)
                    book->Cast();
                break;
            case 7: npc->SetFightMode(id & 1 ? 9 : id & 2 ? 8 : 1); break;
            case 8: npc->block.attribute[NPC_ATR_MANA] = id; break;
            default:
                zframeClock.SetFrameTime(float(op) * 4.0f);
                npc->UpdateSpellBooks();
                zFXFuzzFrame(&kit.world);
                break;
            }
            CheckBook(npc->magicBook);
            CheckBook(npc->psiBook);
            if (npc->GetActiveSpellID() < -1 || npc->GetActiveSpellID() >= kSpellNumIDs)
                abort();
        }
    } catch (const zTFuzzFatalEnd&) {
    }
    kit.world.TakeOutVob(npc);
    kit.world.TakeOutVob(other);
    delete npc;
    delete other;
    return 0;
}
