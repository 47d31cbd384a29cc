// ============================================================================
//  zFontConverter.cpp - font picture to picture-glyph font
// ============================================================================
#include "zFontConverter.h"

#include "zConfig.h"
#include "zDisk.h"
#include "zDisk_File.h"
#include "zError.h"
#include "zGrafix.h"
#include "zObjectFactory.h"
#include "zRenderer.h"
#include "winInput.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kFirstCode = 32;
// At most 224 cells get a code: cell 223 becomes code 255, the last index of the 256-entry tables.
// Cells beyond that are neither measured nor written.
constexpr int kMaxCells = 256 - kFirstCode;     // codes 32 to 255

void PutU16(std::vector<uint8_t>& out, uint32_t v) { out.push_back(uint8_t(v)); out.push_back(uint8_t(v >> 8)); }
// Low half first, and each half low byte first, so 0x00010203 goes out as 03 02 01 00 whatever the
// byte order of the machine.
void PutU32(std::vector<uint8_t>& out, uint32_t v) { PutU16(out, v & 0xFFFF); PutU16(out, v >> 16); }

} // namespace

zCFontConverter::zCFontConverter()
    : picture(nullptr), gridX(0), gridY(0), cellWidth(0), cellHeight(0), cellsPerRow(0), cellRows(0),
      gridColour(0), inkLeft(0), inkRight(0), inkTop(0), inkBottom(0)
{
    std::fill(std::begin(leftColumn), std::end(leftColumn), -1);
    std::fill(std::begin(rightColumn), std::end(rightColumn), -1);
    std::fill(std::begin(cellTop), std::end(cellTop), 0);
}

zCFontConverter::~zCFontConverter()
{
    // The last picture stays loaded after Convert, so the public searches can still be used on it
    // until the next Convert or the end of the converter.
    delete picture;
}

// ---- Searches ----------------------------------------------------------------------------------------------
int zCFontConverter::FindInRow(int x, int y, int& value) const
{
    // A row outside the picture counts as empty. The counting loops in FindGrid need this: their
    // probes run off the picture and must end with -1.
    if (!picture || y < 0 || y >= picture->GetHeight())
        return -1;
    for (x = std::max(x, 0); x < picture->GetWidth(); ++x)
        if ((value = picture->GetPixel16(x, y)) != 0)
            return x;
    return -1;
}

int zCFontConverter::FindInColumn(int x, int y, int& value) const
{
    if (!picture || x < 0 || x >= picture->GetWidth())
        return -1;
    for (y = std::max(y, 0); y < picture->GetHeight(); ++y)
        if ((value = picture->GetPixel16(x, y)) != 0)
            return y;
    return -1;
}

int zCFontConverter::FindColourInRow(int x, int y, int colour) const
{
    int value = 0;
    // FindInRow stops at each non-zero pixel; one of another colour moves x one step on, without
    // which the same pixel would be found again for ever. Colour 0 can never be found this way.
    for (; (x = FindInRow(x, y, value)) >= 0; ++x)
        if (value == colour)
            return x;
    return -1;
}

int zCFontConverter::FindColourInColumn(int x, int y, int colour) const
{
    int value = 0;
    for (; (y = FindInColumn(x, y, value)) >= 0; ++y)
        if (value == colour)
            return y;
    return -1;
}

// ---- Conversion ----------------------------------------------------------------------------------------------
int zCFontConverter::Convert(const zTEXT& pictureName, const zTEXT& fontFileName)
{
    if (!zconfig.GetDirPath(zDIR_FONTS).empty())
        zconfig.ChangeDir(zDIR_FONTS);
    // The old handle goes first, so converting the same name again reads the file afresh, unless
    // another handle still shares its record.
    delete picture;
    picture = new zCImage2D(pictureName);
    if (!picture->GetPixels())
        return 0;
    // GetPixel16 joins two bytes per pixel; at any other depth neither the grid colour nor the ink
    // could be told apart.
    if (zCImage2D::GetScreenFormat().depth != 16) {
        zLOG::Warn("U:FONTCONV : " + pictureName + ": font pictures are read as 16-bit pixels");
        return 0;
    }

    winHandleMessages();
    if (zrenderer) {
        zrenderer->Vid_BeginLfbAccess();
        zrenderer->Vid_BlitGfx(reinterpret_cast<const uint16_t*>(picture->GetPixels()), picture->GetWidth(),
                               picture->GetHeight(), 0, 0, 255);
        zrenderer->Vid_EndLfbAccess();
        zrenderer->Vid_Blit();
    }
    zLOG::Info("U:FONTCONV : Converting Font : " + pictureName);
    // The order is fixed: FindGrid sets the origin and size of the cells, MeasureGlyphs needs them
    // to find the ink, and WriteFont crops by what was measured.
    if (!FindGrid(pictureName))
        return 0;
    MeasureGlyphs();
    // Without ink MeasureGlyphs leaves its start values, inkTop at cellHeight + 1 and inkBottom at
    // 0. Going on would give WriteFont a height below 1.
    if (inkBottom < inkTop) {
        zLOG::Warn("U:FONTCONV : " + pictureName + ": no glyph holds any ink");
        return 0;
    }
    zLOG::Info("U:FONTCONV : Saving Font : " + fontFileName);
    if (!WriteFont(fontFileName))
        return 0;
    zLOG::Info("U:FONTCONV:Done...");
    return 1;
}

// A grid that row 50 and column 50 do not cross, or whose first cell is
// empty or runs past the picture, is no grid: reported, nothing written.
bool zCFontConverter::FindGrid(const zTEXT& pictureName)
{
    auto unusable = [&](const char* why) {
        zLOG::Warn("U:FONTCONV : " + pictureName + ": no usable grid (" + why + ")");
        return false;
    };
    int value = 0;
    int x = FindInRow(0, 50, value);
    if (x < 0)
        return unusable("nothing in row 50");
    gridX = x + 1;
    // The first non-zero pixel of the row gives both the left grid line and the grid colour, so
    // only background may stand to the left of that line.
    gridColour = value;
    int y = FindColourInColumn(50, 0, gridColour);
    if (y < 0)
        return unusable("no grid line in column 50");
    gridY = y + 1;
    // Both searches start at the top left pixel of the first cell and end on the next grid line:
    // with gridX 1 and a line at x = 9 the cell is 8 pixels wide.
    int right = FindColourInRow(gridX, gridY, gridColour), bottom = FindColourInColumn(gridX, gridY, gridColour);
    cellWidth = right - gridX;
    cellHeight = bottom - gridY;
    if (right < 0 || bottom < 0 || cellWidth <= 0 || cellHeight <= 0)
        return unusable("cell size 0 or past the picture");
    // WriteFont keeps each width in one byte, and a glyph can be as wide as its cell; 256 would
    // wrap to 0.
    if (cellWidth > 255)
        return unusable("cells wider than 255 pixels");

    cellsPerRow = 1;
    // Looks along the top pixel row of the second row of cells for one more closing line. With
    // gridX 1, width 8 and lines at 0, 9, 18 and 27 in a picture 28 wide, the probes from 10 and
    // 19 succeed and the one from 28 fails, which makes 3 cells.
    for (int k = 0; FindColourInRow(gridX + (k + 1) * (cellWidth + 1), gridY + cellHeight + 1, gridColour) >= 0; ++k)
        ++cellsPerRow;
    cellRows = 1;
    for (int k = 0; FindColourInColumn(gridX + cellWidth + 1, gridY + (k + 1) * (cellHeight + 1), gridColour) >= 0; ++k)
        ++cellRows;
    return true;
}

void zCFontConverter::MeasureGlyphs()
{
    // Both start on the wrong side, so the first inked row sets them through min and max.
    inkTop = cellHeight + 1;
    inkBottom = 0;
    const int cells = std::min(cellsPerRow * cellRows, kMaxCells);
    int value = 0;
    for (int j = 0; j < cells; ++j) {
        // The step is one more than the cell width because of the grid line. With 16 cells per
        // row, cell 17 is column 1 of row 1 and holds code 49.
        const int cx = gridX + (j % cellsPerRow) * (cellWidth + 1);
        const int cy = gridY + (j / cellsPerRow) * (cellHeight + 1);
        const int code = kFirstCode + j;
        cellTop[code] = cy;
        inkLeft = -1;
        inkRight = -1;
        for (int k = 0; k < cellWidth; ++k) {
            int y = FindInColumn(cx + k, cy, value);
            // Only the first non-zero pixel of the column counts. In an empty column that is the
            // grid line below the cell, which IsInk and the bound on y both turn away.
            if (y >= 0 && y < cy + cellHeight && IsInk(value)) {
                if (inkLeft < 0)
                    inkLeft = k;
                inkRight = k;
            }
        }
        leftColumn[code] = inkLeft < 0 ? -1 : cx + inkLeft;
        rightColumn[code] = inkLeft < 0 ? -1 : cx + inkRight;
        for (int k = 0; k < cellHeight; ++k) {
            int x = FindInRow(cx, cy + k, value);
            if (x >= 0 && x < cx + cellWidth && IsInk(value)) {
                // Not reset per cell: the rows are shared by all glyphs, so they keep one height
                // and their position relative to each other.
                inkTop = std::min(inkTop, k);
                inkBottom = std::max(inkBottom, k);
            }
        }
    }
}

bool zCFontConverter::WriteFont(const zTEXT& fontFileName) const
{
    const int n = cellsPerRow * cellRows;
    const int used = std::min(n, kMaxCells);
    const int h = inkBottom - inkTop + 1;
    uint8_t widths[256] = {};
    uint32_t offsets[256] = {};
    uint32_t size = 0;
    for (int c = kFirstCode; c < kFirstCode + used; ++c) {
        if (leftColumn[c] >= 0)
            widths[c] = uint8_t(rightColumn[c] - leftColumn[c] + 1);
        // Byte offset from the start of the data. A glyph 7 wide and 12 high takes 7 x 12 x 2 =
        // 168 bytes; one without ink has width 0 and shares its offset with the next.
        offsets[c] = size;
        size += uint32_t(h) * widths[c] * 2;
    }

    std::vector<uint8_t> out;
    // 1294 is the header: 2 + 4 + 4 bytes, 256 widths, 256 offsets of 4 bytes and the data size of
    // 4.
    out.reserve(1294 + size);
    PutU16(out, 1);
    PutU32(out, uint32_t(n));
    PutU32(out, uint32_t(h));
    out.insert(out.end(), widths, widths + 256);
    for (uint32_t o : offsets)
        PutU32(out, o);
    PutU32(out, size);
    // Must visit the codes in the same order, and skip the same ones, as the loop that gave out
    // the offsets.
    for (int c = kFirstCode; c < kFirstCode + used; ++c) {
        if (leftColumn[c] < 0)
            continue;
        for (int r = inkTop; r <= inkBottom; ++r)
            for (int x = leftColumn[c]; x <= rightColumn[c]; ++x)
                PutU16(out, picture->GetPixel16(x, cellTop[c] + r));
    }

    std::unique_ptr<zFILE> file(zfactory ? zfactory->CreateZFile(fontFileName) : new zFILE_FILE(fontFileName));
    if (!file || zFileCreateReplacing(*file) != 0) {
        zLOG::Warn("U:FONTCONV : cannot create " + fontFileName);
        return false;
    }
    if (file->Write(out.data(), long(out.size())) != long(out.size())) {
        zFileDiscard(*file);
        zLOG::Warn("U:FONTCONV : cannot write " + fontFileName);
        return false;
    }
    // A failing close also counts as not written, so Convert returns 0.
    return file->Close() == 0;
}
