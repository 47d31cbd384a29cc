// ============================================================================
//  oNpc_Magic.cpp - the NPC's spells and books, its status timers and the
//  player's status screen
// ============================================================================
#include "oNpc.h"

#include "oAIHuman.h"
#include "oSpellBook.h"
#include "oSpell.h"
#include "zError.h"
#include "zDisk_File.h"
#include "zObjectFactory.h"
#include "zFrameClock.h"
#include "zGrafix.h"
#include "zRenderer.h"
#include "zView.h"

#include <array>
#include <bit>
#include <memory>

namespace {

// Keeps an NPC's spells as bits in 64-bit masks and as entries in two books, one for magic and one
// for psi, picked by spell number or by fight mode. Learning a spell fills the book and sets the
// bit; taking one selects it in its book and then steers the weapon choice to that book's mode. A
// temporary book can stand in for the magic book, which changes what may be deleted. The per-frame
// timers regenerate attributes and run down the drunk and mad states. The status screen draws
// attributes as rows of icons from pictures shared by all NPCs, which must be loaded before
// drawing.
constexpr int kMaxSpell = 63;
constexpr int kLastMagicSpell = 11, kLastPsiSpell = 19;
constexpr int kModeMagic = 8, kModePsi = 9;
constexpr int kHealPeriod = 30000, kManaPeriod = 30000, kWillPeriod = 100000;

// Guards the shifts in Bit(): a spell number is a bit position in a 64-bit mask, so a number
// outside 0 to 63 would make the shift undefined.
bool SpellNumberOk(int spell, const char* who)
{
    if (spell >= 0 && spell <= kMaxSpell)
        return true;
    zLOG::Warn(zTEXT("U:NPC: ") + who + ": spell " + zTEXT(spell) + " is none (0 to 63): refused");
    return false;
}

uint64_t Bit(int spell) { return uint64_t(1) << unsigned(spell); }

// The known spells among first..last.
int CountKnown(uint64_t spells, int first, int last)
{
    // Sets bits first to last inclusive. For 12 to 19, the two subtractions give bits 0-18 and
    // 0-11, the XOR leaves 12-18, and the OR adds 19. Building it this way never shifts by 64,
    // even when last is 63.
    const uint64_t mask = ((Bit(last) - 1) ^ (Bit(first) - 1)) | Bit(last);
    return std::popcount(spells & mask);
}

// The status pictures, loaded once for the rest of the run.
enum { PIC_LIFE, PIC_STRENGTH, PIC_DEXTERITY, PIC_MANA, PIC_PSI, PIC_SWORD, PIC_BOW, PIC_DIVE, PIC_COUNT };
// Indexed by the PIC_ values above, so both lists must keep the same order. Life and dive name the
// same file but get an image each, so each slot can be deleted on its own.
const char* const kStatusPictures[PIC_COUNT] = { "le.tga", "str.tga", "dex.tga", "man.tga",
                                                 "psi.tga", "swo.tga", "bow.tga", "le.tga" };
std::array<zCImage2D*, PIC_COUNT> s_status{};

bool Usable(const zCImage2D* picture)
{
    // DrawStatusScreen hands the pixels on as uint16_t, so a picture of another colour depth must
    // not get through.
    return picture && picture->GetPixels() && picture->GetColorBits() == 16 && picture->GetWidth() > 0 &&
           picture->GetHeight() > 0;
}

bool PictureExists(const zTEXT& name)
{
    std::unique_ptr<zFILE> file(zfactory ? zfactory->CreateZFile(name) : new zFILE_FILE(name));
    return file && file->Exists();
}

constexpr int kStatusKeyColour = 0xFFFF00;
constexpr int kStatusAlpha = 254;

}  // namespace

// ---- spells -----------------------------------------------------------------------------------------
void oCNpc::CreateSpell(int spell)
{
    if (!SpellNumberOk(spell, "CreateSpell"))
        return;
    // A reference to the member pointer, so that a book made below is stored in the NPC. Every
    // number above 11 goes to the psi book, including 20 to 63, which CountPsiSpells does not
    // count.
    oCSpellBook*& book = spell > kLastMagicSpell ? psiBook : magicBook;
    if (!book)
        book = new oCSpellBook;
    // Keeps a second call for the same spell from adding it to the book twice.
    if (book->HasSpell(spell))
        return;
    book->SetOwner(this);
    book->AddSpell(spell);
}

void oCNpc::LearnSpell(int spell)
{
    if (!SpellNumberOk(spell, "LearnSpell") || (spells & Bit(spell)))
        return;
    CreateSpell(spell);
    spells |= Bit(spell);
}

bool oCNpc::IsSpellKnown(int spell) const
{
    // Out-of-range numbers simply count as unknown, without the warning the changing methods give.
    return spell >= 0 && spell <= kMaxSpell && (spells & Bit(spell)) != 0;
}

void oCNpc::SetSpellRunning(int spell)
{
    if (SpellNumberOk(spell, "SetSpellRunning"))
        spellRunning |= Bit(spell);
}

bool oCNpc::IsSpellRunning(int spell)
{
    return spell >= 0 && spell <= kMaxSpell && (spellRunning & Bit(spell)) != 0;
}

void oCNpc::ClearSpellRunning(int spell)
{
    if (SpellNumberOk(spell, "ClearSpellRunning"))
        spellRunning &= ~Bit(spell);
}

int oCNpc::CountMagicSpells() const { return CountKnown(spells, 0, kLastMagicSpell); }
int oCNpc::CountPsiSpells() const { return CountKnown(spells, kLastMagicSpell + 1, kLastPsiSpell); }

// ---- the books --------------------------------------------------------------------------------------
void oCNpc::FreeSpellBooks()
{
    // While a temporary book is in place, magicBook points to a book this NPC does not own; its
    // own one waits in keptMagicBook.
    if (magicBookIsTemp)
        delete keptMagicBook;                                   // the temporary one is its setter's
    else
        delete magicBook;
    delete psiBook;
    magicBook = psiBook = keptMagicBook = nullptr;
    magicBookIsTemp = 0;
}

oCSpellBookInterface* oCNpc::GetSpellBook(int mode) { return GetBook(mode); }

oCSpellBook* oCNpc::GetBook(int mode)
{
    // -1 stands for the current fight mode. With any mode but 8 or 9 the result is null, so
    // callers must check it.
    if (mode == -1)
        mode = GetFightMode();
    return mode == kModeMagic ? magicBook : mode == kModePsi ? psiBook : nullptr;
}

void oCNpc::OpenSpellBook(int mode)
{
    oCSpellBook* book = GetBook(mode);
    if (!book)
        return;
    // Only one of the two books may stay open, so the other is closed first.
    for (oCSpellBook* other : { magicBook, psiBook })
        if (other && other != book && other->IsOpen())
            other->Close(1);
    // An ongoing movement is ended before the book is opened and begun again afterwards; an NPC
    // that was not in one is not put into one.
    const bool moving = IsInMovement();
    if (moving)
        EndMovement();
    book->SetOwner(this);
    book->Open();
    if (moving)
        BeginMovement();
}

void oCNpc::CloseSpellBook(int mode, int keep)
{
    // Unlike GetBook, this does not resolve -1 to the current mode: only 8 and 9 close anything.
    oCSpellBook* book = mode == kModeMagic ? magicBook : mode == kModePsi ? psiBook : nullptr;
    if (book && book->IsOpen())
        book->Close(keep);
}

// A temporary book replaces the magic book; the own one is kept aside and
// comes back when the temporary one goes, whatever replaced it meanwhile.
void oCNpc::SetTempSpellBook(oCSpellBookInterface* book)
{
    if (book) {
        oCSpellBook* temp = dynamic_cast<oCSpellBook*>(book);
        if (!temp) {
            zLOG::Warn("U:NPC: SetTempSpellBook: not a spell book of this game: ignored");
            return;
        }
        // Only the first temporary book saves the own one. If a second replaced the first, saving
        // again would overwrite the pointer to the own book with a temporary one.
        if (!magicBookIsTemp)
            keptMagicBook = magicBook;
        magicBook = temp;
        magicBookIsTemp = 1;
        return;
    }
    if (!magicBookIsTemp)
        return;
    magicBook = keptMagicBook;
    keptMagicBook = nullptr;
    magicBookIsTemp = 0;
}

void oCNpc::UpdateSpellBooks()
{
    if (magicBook)
        magicBook->DoFrame();
    // The comparison keeps one book from getting two frames should both pointers be the same.
    if (psiBook && psiBook != magicBook)
        psiBook->DoFrame();
}

void oCNpc::TakeSpell(int spellId)
{
    if (spellId < 0)
        return;                                                 // an empty wheel chose nothing
    if (!SpellNumberOk(spellId, "TakeSpell"))
        return;
    const int mode = spellId > kLastMagicSpell ? kModePsi : kModeMagic;
    oCSpellBook* book = GetBook(mode);
    // The selection comes before the mode check, so that changing spells within the book already
    // chosen needs no weapon change.
    if (!book || !book->SelectSpell(spellId)) {
        zLOG::Warn("U:NPC: TakeSpell: spell " + zTEXT(spellId) + " is not in the book: nothing taken");
        return;
    }
    if (!humanAI || humanAI->wmodeSelect == mode)
        return;
    // The weapon choice steps on to the book's mode; the draw that follows
    // the choice brings the spell into the hand.
    for (const int step : { 1, -1 })
        if (GetNextFightMode(humanAI->wmodeSelect, step) == mode) {
            // Tries one step forward, then one back, from the mode chosen last, and queues the
            // first direction that lands on the book's mode.
            QueueChooseNextWeapon(step);
            return;
        }
    zLOG::Warn("U:NPC: TakeSpell: fight mode " + zTEXT(mode) + " is not the next one: the spell stays in the book");
}

int oCNpc::GetActiveSpellID()
{
    const int mode = GetFightMode();
    oCSpellBook* book = mode == kModeMagic || mode == kModePsi ? GetBook(mode) : nullptr;
    CSpl_Spell* spell = book ? book->GetSelectedSpell() : nullptr;
    return spell ? spell->GetSpellID() : -1;
}

int oCNpc::GetActiveSpellCategory()
{
    const int mode = GetFightMode();
    oCSpellBook* book = mode == kModeMagic || mode == kModePsi ? GetBook(mode) : nullptr;
    CSpl_Spell* spell = book ? book->GetSelectedSpell() : nullptr;
    return spell ? spell->data.spellCategory : -1;
}

// ---- what the spells ask --------------------------------------------------------------------------
void oCNpc::SetTeleportPos(const zVEC3& position)
{
    canTeleport = 1;
    targetTeleport[0] = position.x;
    targetTeleport[1] = position.y;
    targetTeleport[2] = position.z;
}

int oCNpc::GetTeleportPos(zVEC3& position)
{
    // The position is written even when no teleport was set; the return value tells whether it
    // counts.
    position = zVEC3(targetTeleport[0], targetTeleport[1], targetTeleport[2]);
    return canTeleport;
}

void oCNpc::QueueDoState(int stateFunc, int minutes, const zTEXT& waypoint)
{
    if (oCAI_NpcManager* manager = CreateNpcManager())
        manager->QueueDoState(stateFunc, minutes, waypoint);
}

void oCNpc::SetCamModeForWeapon(int fightMode)
{
    if (humanAI)
        humanAI->SetCamModeForWeapon(fightMode);
}

// ---- status timers ----------------------------------------------------------------------------------
void oCNpc::UpdateStatusTimers()
{
    const int t = int(zframeClock.frameTime);
    int* attribute = block.attribute;
    // At zero hit points the three regeneration timers stand still, while the drunk and mad times
    // below still run down.
    if (attribute[NPC_ATR_HITPOINTS] > 0) {
        healTime += t;
        manaTime += t;
        willTime += t;
        if (healTime > kHealPeriod && attribute[NPC_ATR_HITPOINTS] < attribute[NPC_ATR_HITPOINTS_MAX])
            ChangeAttribute(NPC_ATR_HITPOINTS, 1);
        if (manaTime > kManaPeriod && attribute[NPC_ATR_MANA] < attribute[NPC_ATR_MANA_MAX])
            ChangeAttribute(NPC_ATR_MANA, 1);
        // The maximum of will is read from the slot right after it.
        if (willTime > kWillPeriod && attribute[NPC_ATR_WILL] < attribute[NPC_ATR_WILL + 1])
            ChangeAttribute(NPC_ATR_WILL, 1);
    }
    // Subtracting keeps the remainder: 29990 plus a 20 ms frame gives 30010, which grants one
    // point and leaves 10. It also happens at full attributes, so no points are saved up. After a
    // very long frame the excess is paid out one point per frame.
    if (healTime > kHealPeriod)
        healTime -= kHealPeriod;
    if (manaTime > kManaPeriod)
        manaTime -= kManaPeriod;
    if (willTime > kWillPeriod)
        willTime -= kWillPeriod;
    // The effect is started anew each frame with the time left. The frame that brings the time to
    // zero or below stops it, and later frames skip the block, so the stop is called once per
    // spell of drunkenness.
    if (drunkTime > 0) {
        StartDrunk(float(drunkTime));
        drunkTime -= t;
        if (drunkTime <= 0)
            StopDrunk();
    }
    if (madTime > 0) {
        StartMad(float(madTime));
        madTime -= t;
        if (madTime <= 0)
            StopMad();
    }
}

// ---- the status screen ------------------------------------------------------------------------------
void oCNpc::InitStatusScreen()
{
    // A missing picture leaves its row empty: the picture loader would end
    // the game over a file the HUD can do without.
    for (int i = 0; i < PIC_COUNT; i++) {
        // Calling this again loads only the slots still empty, so no image is leaked.
        if (s_status[size_t(i)])
            continue;
        const zTEXT name(kStatusPictures[i]);
        if (!PictureExists(name)) {
            zLOG::Warn("U:NPC: status picture " + name + " not found: its row stays empty");
            continue;
        }
        s_status[size_t(i)] = new zCImage2D(name);
    }
}

void oCNpc::FreeStatusScreen()
{
    // Clearing each slot lets DrawStatusScreen skip it and InitStatusScreen load it again.
    for (zCImage2D*& picture : s_status) {
        delete picture;
        picture = nullptr;
    }
}

void oCNpc::DrawStatusScreen()
{
    const zCImage2D* life = s_status[PIC_LIFE];
    // The life picture sets the grid for all rows, so without it nothing is drawn. This return
    // must stay ahead of the blit target and lock calls, which need their closing calls at the
    // end.
    if (!zrenderer || !zCView::s_screen || !Usable(life))
        return;
    const int w = life->GetWidth(), h = life->GetHeight(), screenH = zCView::s_screen->GetPixelHeight();
    zrenderer->Vid_SetBlitTarget(kStatusKeyColour);
    zrenderer->Vid_BeginBlitTarget();
    zrenderer->Vid_Lock();                                      // one lock for every icon, not one each
    // A row of `count` icons from the left edge; x runs on by the life picture's width.
    auto row = [&](int pic, int y, int count, int& x) {
        const zCImage2D* picture = s_status[size_t(pic)];
        if (!Usable(picture))
            return;
        const int screenW = zCView::s_screen->GetPixelWidth();
        // Stops at the right screen edge, so a large attribute costs no blits outside the screen.
        // A count of zero or less draws nothing.
        for (int i = 0; i < count && x < screenW; i++, x += w)
            zrenderer->Vid_BlitGfx(reinterpret_cast<const uint16_t*>(picture->GetPixels()), picture->GetWidth(),
                                   picture->GetHeight(), x, y, kStatusAlpha);
    };
    const int* attribute = block.attribute;
    int x = 0;
    // Each row has a fixed height from the bottom: with h = 16 and a 600-pixel screen, psi is at
    // 584, mana at 568 and life at 552. A row left out leaves a gap and does not move the others.
    if (KnowsPsi())
        row(PIC_PSI, screenH - h, attribute[NPC_ATR_WILL], x = 0);
    if (KnowsMagic())
        row(PIC_MANA, screenH - 2 * h, attribute[NPC_ATR_MANA], x = 0);
    row(PIC_LIFE, screenH - 3 * h, attribute[NPC_ATR_HITPOINTS], x = 0);
    const int mode = GetFightMode();
    if (mode >= 1 && mode <= 7) {
        // Modes 6 and 7 show dexterity and the bow picture, 1 to 5 strength and the sword picture.
        const bool ranged = mode >= 6;
        x = 0;
        row(ranged ? PIC_DEXTERITY : PIC_STRENGTH, screenH - 4 * h,
            attribute[ranged ? NPC_ATR_DEXTERITY : NPC_ATR_STRENGTH], x);
        // x is not reset here, so the damage icons follow on from the attribute's: with w = 16 and
        // strength 10 they begin at 160.
        if (oCItem* weapon = GetWeapon())
            row(ranged ? PIC_BOW : PIC_SWORD, screenH - 4 * h, weapon->GetDamage(0), x);
    }
    if (humanAI && humanAI->GetWalkMode() == 5)
        row(PIC_DIVE, screenH - 5 * h, humanAI->GetDiveTimeDisplay(), x = 0);
    zrenderer->Vid_Unlock();
    zrenderer->Vid_EndBlitTarget();
}
