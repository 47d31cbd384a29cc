// ============================================================================
//  oGameMain.cpp - the game's main
// ============================================================================
#include "oGameMain.h"

#include "oGameManager.h"
#include "oKeyScript.h"

#include "zConfig.h"
#include "zError.h"
#include "zFontConverter.h"

#include "win.h"
#include "winExit.h"
#include "winInput.h"

void GameMain()
{
    zLOG::Init();
    zLOG::SetConsoleOutput(1);
    oInstallRunDriver();                        // runs without a person: SKARBEL_KEYSCRIPT, SKARBEL_CLOCK_STEP
    winHandleMessages();                        // 1
    PrintStartBanner();                         // 2
    CGameManager manager;                       // 3
    manager.Init();                             // 4
    if (CheckFontConvertMode() == 0)            // 5
        manager.Run();
    manager.Done();                             // 6
    winExit();                                  // 7
}

void PrintStartBanner()
{
    zLOG::Info(zTEXT("* ") + WinAppInfo.title + " *");
}

bool oFontTargetName(const zTEXT& pictureName, zTEXT& fontName)
{
    const size_t dot = pictureName.find('.');
    if (dot == zTEXT::npos || dot + 1 == pictureName.size())
        return false;
    fontName = pictureName;
    fontName.replace(dot + 1, 3, "fon");        // fewer than three left: the name grows
    // A picture already named ".fon" would be written over by its own font
    // (file names are matched without regard to case).
    zTEXT font = fontName, picture = pictureName;
    return font.ToUpper() != picture.ToUpper();
}

int CheckFontConvertMode()
{
    if (!zconfig.HasParam("FONTCONVERT"))
        return 0;
    const zTEXT source = zconfig.GetParamValue("FONTCONVERT");
    zTEXT target;
    if (!oFontTargetName(source, target)) {
        zLOG::Report(zERR_FATAL, -1, "U:FONTCONV:Ung\xFCltiger Dateiname " + source);
        return 1;
    }
    zCFontConverter converter;
    converter.Convert(source, target);
    return 1;
}
