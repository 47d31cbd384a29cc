// ============================================================================
//  oMenuBuiltins.cpp - the game's built-in for the menu scripts: a choice
//  box filled with what only the engine knows (the renderer's video modes)
// ============================================================================
#include "oGameManager.h"

#include "zError.h"
#include "zMenu_Item.h"
#include "zParser.h"
#include "zRenderer.h"

zTEXT oMakeChoiceText(const zTEXT& modeList)
{
    zTEXT choices;
    size_t from = 0;
    for (size_t end; (end = modeList.find('\n', from)) != zTEXT::npos; from = end + 1)
        choices += modeList.substr(from, end - from) + "|";
    choices += modeList.substr(from);
    return choices;
}

// Update_ChoiceBox(string itemName): the video-resolution box gets the
// renderer's modes; another known item is left as it is.
int Update_ChoiceBox()
{
    zTEXT name;
    zCScriptParser::GetCurrent()->GetParameter(name);
    zCMenuItem* item = zCMenuItem::GetByName(name);
    if (!item) {
        zLOG::Report(zERR_FATAL, 8000, "C: omenu_main(Update_ChoiceBox()): Box " + name + " unknown");
        return 0;
    }
    if (name == "MENU_ITEM_CHOICEBOX_VID_RESOLUTION")
        item->SetText(oMakeChoiceText(zrenderer ? zrenderer->Vid_GetModeList() : zTEXT()), -1, 0);
    return 0;
}
