// ============================================================================
//  oAI_AskBox.cpp - the yes/no prompt
// ============================================================================
#include "oAI_AskBox.h"

#include "oAI_NpcManager.h"
#include "oNpc.h"
#include "zDecal.h"
#include "zModel.h"
#include "zVob.h"
#include "zWorld.h"
#include "winInput.h"

#include <algorithm>

namespace {

constexpr int kKeyUp = 0x126, kKeyDown = 0x128;                 // the cursor block's arrows
// Either control key confirms. The right one has its own code, 0x11 + 0x100, so both are tested.
constexpr int kKeyCtrl = 0x11, kKeyRightCtrl = 0x111;
constexpr float kBelowHeads = 20.0f;
constexpr float kHalfSize = 64.0f;
constexpr int kAlphaAdd = 3;                                    // the picture is added to the frame
constexpr int kDecalGroup = 5;

bool KeyDown(int code) { return WinKeyState[code] != 0; }

// Returns false and leaves position untouched when the vob is null, its visual is no model or the
// model has no such node.
bool HeadPosition(zCVob* vob, zVEC3& position)
{
    zCModel* model = vob ? dynamic_cast<zCModel*>(vob->visual) : nullptr;
    zCModelNodeState* head = model ? model->FindNode("BIP01 HEAD") : nullptr;
    if (!head)
        return false;
    // The node's translation is in model space; the vob's matrix carries it into the world.
    position = vob->trafoOSToWS * model->CalcNodeToModelTrafo(head).GetTranslation();
    return true;
}

} // namespace

oCAI_AskBox::~oCAI_AskBox()
{
    // The answer is written before the link is cut, since SetAnswerTarget(nullptr) drops the
    // pointer. A value of 0 or more is kept.
    if (answerTarget && answerTarget->answer < 0)
        answerTarget->answer = oCAI_NpcCommand::kAskUnanswered;    // its question ends unanswered
    SetAnswerTarget(nullptr);
    // A fading prompt has already released its partner in DoAI, so a lock set since then is left
    // alone.
    if (!fadingOut)
        FreePartner();                                          // taken away before an answer
    if (oCNpc* npc = oCNpc::FindLive(owner))
        if (npc->askBox == this)
            npc->askBox = nullptr;
}

void oCAI_AskBox::Init(zCVob* display, zCVob* askerVob, zCVob* partnerVob)
{
    displayVob = display;                                       // 1
    partner = partnerVob;
    asker = askerVob;
    if (displayVob) {                                           // 2
        displayVob->SetStaticCollision(false);
        displayVob->SetDynamicCollision(false);
        displayVob->EnablePhysics(false);
        displayVob->visualCamAlign = zVISUAL_CAMALIGN_FULL;
        displayVob->SetAsleep(false);
        displayVob->ai = this;
    }
    fadingOut = 0;                                              // 3
    alpha = 0;
    ShowNeutral();
    // A key held while the prompt opens counts as already down, so it must be released and pressed
    // again to choose.
    upWasDown = KeyDown(kKeyUp) ? 1 : 0;                        // 4
    downWasDown = KeyDown(kKeyDown) ? 1 : 0;
    if (displayVob && !displayVob->homeWorld && partner && partner->homeWorld)  // 5
        partner->homeWorld->InsertVob(displayVob);
    UpdatePosition();                                           // 6
}

void oCAI_AskBox::Show(int value, const char* picture)
{
    // DoAI asks for the neutral picture on every frame without an arrow key; this return keeps it
    // from building a new decal each time.
    if (answer == value)
        return;
    answer = value;
    if (!displayVob)
        return;
    zCDecal* decal = new zCDecal;
    decal->SetTexture(picture);
    decal->material.alphaFunc = kAlphaAdd;
    decal->material.matGroup = kDecalGroup;
    // The new decal takes over the current alpha, so changing pictures during the fade-in causes
    // no jump.
    decal->material.color.alpha = static_cast<uint8_t>(alpha);
    decal->SetDim(kHalfSize, kHalfSize);
    displayVob->SetVisual(decal);
}

void oCAI_AskBox::ShowNeutral() { Show(kAnswerNeutral, "Ask_Neutral.tga"); }
void oCAI_AskBox::ShowYes() { Show(kAnswerYes, "Ask_Yes.tga"); }
void oCAI_AskBox::ShowNo() { Show(kAnswerNo, "Ask_No.tga"); }

void oCAI_AskBox::SetAlpha(int value)
{
    // Clamping comes before the narrowing to 8 bits, where 260 would wrap to 4.
    alpha = std::clamp(value, 0, 255);
    if (zCDecal* decal = displayVob ? dynamic_cast<zCDecal*>(displayVob->visual) : nullptr)
        decal->material.color.alpha = static_cast<uint8_t>(alpha);
}

// Keeps the last position if either head can't be found. Heads at heights 180 and 170 give 175 -
// 20 = 155.
void oCAI_AskBox::UpdatePosition()
{
    zVEC3 a, b;
    if (!displayVob || !HeadPosition(partner, a) || !HeadPosition(asker, b))
        return;
    zVEC3 middle = (a + b) * 0.5f;
    middle.y -= kBelowHeads;
    displayVob->SetWorldPosition(middle);
}

void oCAI_AskBox::SetAnswerTarget(oCAI_NpcCommand* command)
{
    // The old command's back link is cleared only if it still points here, so another prompt's
    // link survives.
    if (answerTarget && answerTarget->askBox == this)
        answerTarget->askBox = nullptr;
    answerTarget = command;
    if (command)
        command->askBox = this;
}

void oCAI_AskBox::FreePartner()
{
    if (oCNpc* npc = oCNpc::FindLive(partner))
        npc->SetMoveLock(0);
}

void oCAI_AskBox::DoAI(zCVob* /*vob*/, int& done)
{
    // Without a command to answer there is nothing to choose: the prompt goes.
    if (!fadingOut && !answerTarget) {
        fadingOut = 1;
        FreePartner();
    }
    if (fadingOut) {                                            // 1
        SetAlpha(alpha - kFadeStep);
        if (alpha <= 0)
            done = 1;                                           // the vob is deleted, and the prompt with it
        return;
    }
    const bool up = KeyDown(kKeyUp), down = KeyDown(kKeyDown);
    // Only a fresh press switches the choice, and it lasts until both arrows are up. With Up held,
    // pressing Down gives no, and releasing Down keeps no. If both go down in one frame, yes wins.
    if (up && !upWasDown)                                       // 2
        ShowYes();
    else if (down && !downWasDown)
        ShowNo();
    else if (!up && !down)
        ShowNeutral();
    // The arrow must still be held when Ctrl is seen, as releasing it has just restored neutral.
    // The answerTarget is not null here, because a prompt without one returned above.
    if ((KeyDown(kKeyCtrl) || KeyDown(kKeyRightCtrl)) && answer != kAnswerNeutral) {   // 3
        fadingOut = 1;
        answerTarget->answer = answer;
        SetAnswerTarget(nullptr);
        FreePartner();
    }
    upWasDown = up ? 1 : 0;                                     // 4
    downWasDown = down ? 1 : 0;
    if (alpha < 255)                                            // 5
        SetAlpha(alpha + kFadeStep);
    UpdatePosition();
}
