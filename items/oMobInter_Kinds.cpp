// ============================================================================
//  oMobInter_Kinds.cpp - beds, levers, wheels, ladders, chests and the
//  dummy arrow generator
// ============================================================================
#include "oMobInter.h"

#include "oAIArrow.h"
#include "oItem.h"
#include "oItemContainer.h"
#include "oNpcInterface.h"
#include "zArchiver.h"
#include "zError.h"
#include "zModel.h"
#include "zWorld.h"

#include <climits>

// Gives the usable objects their scheme names and adds what a bed, a chest and an arrow generator
// do beyond the shared interaction code. The chest owns one item list for its whole life and lends
// it to a window when opened and to a temporary page when saving or loading a game. Its state
// drives everything: arriving in state 1 opens the window, arriving in state 0 closes it, and a
// lock bars the way from 0 to 1. In state 0 the action key with left or right works that lock. The
// contents come from a savegame or, outside one, from a text description. The generator fires one
// arrow for each trigger it gets inside a world.
zCLASS_DEFINITION(oCMobBed)
zCLASS_DEFINITION(oCMobSwitch)
zCLASS_DEFINITION(oCMobWheel)
zCLASS_DEFINITION(oCMobLadder)
zCLASS_DEFINITION(oCMobContainer)
zCLASS_DEFINITION(oCDummyVobGenerator)

namespace {

constexpr int kProgramStateSleep = 5;
constexpr int kMaxContentEntries = 256;                         // a description names no more items
const char* const kLockpick = "LOCKPICK";

// A decimal amount, saturated in the int range; 0 for no number.
int ParseAmount(const zTEXT& text)
{
    size_t i = 0;
    // Steps past a sign only if there is one: "-12" leaves i at 1 and negative set, "+12" leaves i
    // at 1 with it clear.
    const bool negative = i < text.size() && (text[i] == '-' || text[i] == '+') ? text[i++] == '-' : false;
    long long value = 0;
    // Clamping at every digit keeps value * 10 + 9 far inside long long, however long the number
    // is. Reading stops at the first character that is no digit, so "12x" gives 12 and "x" gives
    // 0.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; i++)
        value = std::min<long long>(value * 10 + (text[i] - '0'), INT_MAX);
    return int(negative ? -value : value);
}

// The words of a text: blanks, tabs and carriage returns separate them, and
// each delimiter is a word of its own.
std::vector<zTEXT> SplitWords(const zTEXT& text, char delimiter)
{
    std::vector<zTEXT> words;
    zTEXT word;
    // Runs at each separator and once after the loop, for a word that ends with the text. The
    // emptiness test keeps runs of blanks from producing empty words.
    auto flush = [&] {
        if (!word.empty())
            words.push_back(word);
        word.clear();
    };
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r') {
            flush();
        } else if (c == delimiter) {
            flush();
            words.push_back(zTEXT(c));
        } else {
            word += c;
        }
    }
    flush();
    return words;
}

} // namespace

// ----------------------------------------------------------------------------
//  Bed, lever, wheel, ladder
// ----------------------------------------------------------------------------
oCMobBed::oCMobBed() { schemeName = "BED"; }
oCMobSwitch::oCMobSwitch() { schemeName = "LEVER"; }
oCMobWheel::oCMobWheel() { schemeName = "WHEEL"; }
oCMobLadder::oCMobLadder() { schemeName = "LADDER"; }

void oCMobBed::OnEndStateChange(oCVob* npc, int from, int to)
{
    // The shared handling runs for every user; what follows concerns only NPCs that have just
    // reached state 0.
    oCMobInter::OnEndStateChange(npc, from, to);
    oCNpcInterface* n = AsNpc(npc);
    // Getting out of bed ends a sleep; the player's state is its own.
    if (to == 0 && n && !n->IsPlayer() && n->IsInState(kProgramStateSleep))
        n->StartAIState(0);
}

// ----------------------------------------------------------------------------
//  Chest
// ----------------------------------------------------------------------------
oCMobContainer::oCMobContainer()
{
    schemeName = "CHEST";
    items = new oTItemList;
}

oCMobContainer::~oCMobContainer()
{
    // The window goes first, while the list it shows still exists. The items follow, and the list
    // head last, since DeleteContents reads it.
    delete containerWindow;                                     // never owns the list
    DeleteContents();
    delete items;
}

int oCMobContainer::GetNumItems() const
{
    return items->GetNumInList();
}

void oCMobContainer::Insert(oCItem* item)
{
    if (item)
        items->Insert(item);
}

void oCMobContainer::DeleteContents()
{
    // Takes the first item until none is left. Each one leaves the list before it is deleted, so
    // no node ever points to a freed item.
    while (oCItem* item = items->Get(0)) {
        items->Remove(item);
        delete item;
    }
}

void oCMobContainer::CreateContents(const zTEXT& description)
{
    // "A:5, B" becomes the words "A:5", "," and "B": the entries stand at 0 and 2, the comma
    // between them. This makes five of A and one of B.
    const std::vector<zTEXT> words = SplitWords(description, ',');
    int made = 0;
    for (size_t i = 0; i < words.size(); i += 2) {
        const zTEXT& entry = words[i];
        if (entry == ",") {
            zLOG::Warn("U:MOB: Chest contents \"" + description + "\": an empty entry, skipped");
            continue;
        }
        // Checked before the insert, so 256 items can be made and the next entry brings the
        // warning. Only items really made are counted.
        if (made == kMaxContentEntries) {
            zLOG::Warn("U:MOB: Chest contents: more than " + zTEXT(kMaxContentEntries) + " entries, the rest left out");
            break;
        }
        const std::vector<zTEXT> parts = SplitWords(entry, ':');
        // "A:5" splits into "A", ":" and "5", so the amount is the third word. A missing, zero,
        // negative or unreadable amount ends up as 1 below.
        const int amount = parts.size() >= 3 ? ParseAmount(parts[2]) : 0;
        Insert(new oCItem(parts[0], amount > 0 ? amount : 1));
        made++;
    }
}

bool oCMobContainer::Carries(oCVob* npc, const zTEXT& instanceName)
{
    oCNpcInterface* n = AsNpc(npc);
    return n && n->FindInInventory(instanceName, 1) != nullptr;
}

void oCMobContainer::Lock(oCVob* npc)
{
    // Locking takes the matching key; a lockpick is no help here. A chest without a key instance
    // can't be locked by its user.
    if (locked || keyInstance.empty() || !Carries(npc, keyInstance))
        return;
    if (zCModel* own = GetModel())
        own->StartAni("T_S0_LOCK", zCModel::zMDL_STARTANI_DEFAULT);
    // The user's animation names contain the scheme, as in "T_CHEST_S0_LOCK", while the chest's
    // own do without it.
    if (zCModel* theirs = ModelOf(npc))
        theirs->StartAni("T_" + schemeName + "_S0_LOCK", zCModel::zMDL_STARTANI_DEFAULT);
    locked = true;
}

void oCMobContainer::PickLock(oCVob* npc)
{
    if (!locked)
        return;
    oCNpcInterface* n = AsNpc(npc);
    // Two ways to open: the picklock talent together with a lockpick, or the key alone. Neither
    // the lockpick nor the key is taken from the inventory here.
    const bool picked = n && n->HasAnyTalent(kTalentPicklock) && Carries(npc, kLockpick);
    const bool keyed = !keyInstance.empty() && Carries(npc, keyInstance);
    if (picked || keyed) {
        if (zCModel* own = GetModel())
            own->StartAni("T_S0_UNLOCK", zCModel::zMDL_STARTANI_DEFAULT);
        if (zCModel* theirs = ModelOf(npc))
            theirs->StartAni("T_" + schemeName + "_S0_UNLOCK", zCModel::zMDL_STARTANI_DEFAULT);
        locked = false;
        return;
    }
    // Reached only when both ways failed; the chest stays locked.
    if (zCModel* own = GetModel())
        own->StartAni("T_S0_TRY", zCModel::zMDL_STARTANI_DEFAULT);
    // Back to standing afterwards, which ends the interaction.
    StartWithNext(ModelOf(npc), "T_" + schemeName + "_S0_TRY", n ? n->GetStandAni() : nullptr);
}

void oCMobContainer::Interact(oCVob* npc, int action, int up, int down, int left, int right)
{
    oCMobInter::Interact(npc, action, up, down, left, right);
    // While an interaction is running, nobody but its user may work the lock.
    if (interact && npc != user)
        return;
    // Left and right do the same: the present state of the lock decides whether it is opened or
    // closed. Waiting for state 0 to be settled keeps the lock out of reach while the chest is
    // open.
    if (action && (left || right) && IsStateChangeDone(npc, 0)) {
        if (locked)
            PickLock(npc);
        else
            Lock(npc);
    }
}

bool oCMobContainer::CanChangeState(oCVob* npc, int from, int to)
{
    // Only the step from closed to open is barred. All other changes are left to the base class,
    // so a lock never holds a user in state 1.
    if (from == 0 && to == 1 && locked)
        return false;
    return oCMobInter::CanChangeState(npc, from, to);
}

void oCMobContainer::OnEndStateChange(oCVob* npc, int from, int to)
{
    oCMobInter::OnEndStateChange(npc, from, to);
    if (to == 1) {
        Open(npc);
        zLOG::Info("U:MI:Kiste offen.");
    } else if (to == 0) {
        Close(npc);
        zLOG::Info("U:MI:Kiste geschlossen.");
    }
}

void oCMobContainer::Open(oCVob* npc)
{
    (void)npc;
    if (locked)
        return;
    // Made at the first opening and kept until the chest is destroyed. It works on the chest's own
    // list, not on one of its own.
    if (!containerWindow) {
        containerWindow = new oCItemContainer2;
        containerWindow->SetContents(items);
    }
    // Every opening shows the page again.
    if (!containerWindow->IsOpen())
        containerWindow->Open(0, 0);
}

void oCMobContainer::Close(oCVob* npc)
{
    (void)npc;
    if (containerWindow && containerWindow->IsOpen())
        containerWindow->Close();
}

void oCMobContainer::ResetState()
{
    oCMobInter::ResetState();
}

void oCMobContainer::Archive(zCArchiver& arc)
{
    // Unarchive reads in this same order, so a field added here needs its counterpart there.
    // Outside a savegame only the description is written, not the items.
    oCMobInter::Archive(arc);
    arc.WriteGroupBegin("Container");
    arc.WriteString("contains", contains);
    arc.WriteBool("locked", locked);
    arc.WriteString("keyInstance", keyInstance);
    arc.WriteGroupEnd("Container");
    if (!arc.InSaveGame())
        return;
    // The items themselves, as a page writes its own.
    oCItemContainer2 page;
    page.SetContents(items);
    page.Archive(arc);
    // Takes the list away from the page before its destructor runs, since list and items belong to
    // the chest.
    page.SetContents(nullptr);
}

void oCMobContainer::Unarchive(zCArchiver& arc)
{
    oCMobInter::Unarchive(arc);
    contains = arc.ReadString("contains");
    locked = arc.ReadBool("locked") != 0;
    keyInstance = arc.ReadString("keyInstance");
    // Empties the chest first, so that loading into one already filled doesn't add to the old
    // items.
    DeleteContents();
    if (!arc.InSaveGame()) {
        CreateContents(contains);
        return;
    }
    oCItemContainer2 page;
    page.SetContents(items);
    page.Unarchive(arc);
    // The loaded items stay in the chest's list; the page must let go of it before it is
    // destroyed.
    page.SetContents(nullptr);
}

// ----------------------------------------------------------------------------
//  Dummy generator
// ----------------------------------------------------------------------------
oCDummyVobGenerator::oCDummyVobGenerator()
{
    showVisual = 0;
    SetStaticCollision(false);
    SetDynamicCollision(false);
    SetAsleep(false);
}

void oCDummyVobGenerator::OnTrigger(zCVob* otherVob)
{
    (void)otherVob;
    if (!homeWorld) {
        zLOG::Warn("U:MOB: Dummy generator outside a world: no arrow");
        return;
    }
    auto* arrow = new oCItem("Arrow", 1);                                       // 1
    arrow->block.damage[0] = 4;
    auto* ai = new oCAIArrow;                                                   // 2
    arrow->ai = ai;
    arrow->SetAsleep(false);
    arrow->zCVob::SetName("Pfeil von Dummy-Generator");
    homeWorld->InsertVob(arrow);
    // Works on a copy, so the generator keeps its own orientation while the arrow starts turned 90
    // degrees about Y.
    zMAT4 trafo = trafoOSToWS;                                                  // 3
    trafo.PostRotateY(90.0f);
    ai->InitWithTrafo(arrow, nullptr, trafo);
}
