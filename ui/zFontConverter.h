// ============================================================================
//  zFontConverter.h - makes a picture-glyph font from a font picture
//
//  The font picture holds the glyphs of the codes 32 upward in the cells of
//  a grid of one-pixel lines of one colour; row 50 and column 50 must cross
//  the first grid lines. Pixel value 0 is background, every other value but
//  the grid colour is ink. Each glyph is cropped to its inked columns, and
//  all glyphs to the rows between the highest and the lowest ink of any.
// ============================================================================
#pragma once

#include "zString.h"

class zCImage2D;

class zCFontConverter {
public:
                    zCFontConverter();
                    ~zCFontConverter();
                    zCFontConverter(const zCFontConverter&) = delete;
    zCFontConverter& operator=(const zCFontConverter&) = delete;

    // 1 when the font file was written; 0 without pixels or without a usable
    // grid (reported, no file).
    int             Convert(const zTEXT& pictureName, const zTEXT& fontFileName);

    // Searches of the picture's 16-bit pixels; -1 when none before the edge.
    int             FindInRow(int x, int y, int& value) const;         // first non-zero at or after x
    int             FindInColumn(int x, int y, int& value) const;      // first non-zero at or after y
    int             FindColourInRow(int x, int y, int colour) const;
    int             FindColourInColumn(int x, int y, int colour) const;

    // The measured grid, for tools and tests.
    int             GetCellsPerRow() const { return cellsPerRow; }
    int             GetCellRows() const { return cellRows; }
    int             GetCellWidth() const { return cellWidth; }
    int             GetCellHeight() const { return cellHeight; }

private:
    bool            FindGrid(const zTEXT& pictureName);
    void            MeasureGlyphs();
    bool            WriteFont(const zTEXT& fontFileName) const;
    bool            IsInk(int value) const { return value != 0 && value != gridColour; }

    zCImage2D*      picture;
    int             gridX, gridY;
    int             cellWidth, cellHeight;
    int             cellsPerRow;
    int             cellRows;
    int             gridColour;
    int             inkLeft, inkRight;
    int             inkTop, inkBottom;
    int             leftColumn[256], rightColumn[256];
    int             cellTop[256];                   // the pixel row of each code's cell
};
