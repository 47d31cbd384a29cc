// ============================================================================
//  tx3df.cpp - .3DF files: the writer with the engine's trailer, and a reader
//
//  A .3DF file is a four-line text header, the NCC table or palette (big-
//  endian), the texels of all levels from the largest (little-endian), and
//  the 11-byte trailer: chroma-key flag and alpha flag as 32-bit little-
//  endian words, then the mean red, green and blue.
// ============================================================================
#include "txInternal.h"

#include <cstring>

namespace {

// Hands the reason to the error callback before answering 0, so a check can refuse with a single
// return statement. The callback may throw; then the 0 never comes back and clean-up rests on
// destructors such as Output's.
int Fail(const char* text)
{
    txError(text);
    return 0;
}

// Counts the halvings down to 1: 256 gives 8, 1 gives 0. It rounds down for other values, so
// callers check for powers of two first.
int Log2(int v)
{
    int n = 0;
    while (v > 1) {
        v >>= 1;
        n++;
    }
    return n;
}

bool IsArgb8888(int format) { return format == TX_FMT_ARGB_8888 || format == TX_FMT_ARGB_8888_3DF; }

// Negative table values go out in two's complement, as the casts keep the low 16 bits: -2 becomes
// FF FE. SignExtend9 turns them back when the file is read.
void PutBig16(std::vector<uint8_t>* out, int v)
{
    out->push_back(uint8_t(v >> 8));
    out->push_back(uint8_t(v));
}

void PutBig32(std::vector<uint8_t>* out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out->push_back(uint8_t(v >> shift));
}

// Lowest byte first, so a flag of 1 becomes 01 00 00 00, the opposite order to the table values
// above.
void PutLittle32(std::vector<uint8_t>* out, uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out->push_back(uint8_t(v >> shift));
}

// Header, table and texels of `count` levels from `first` on.
std::vector<uint8_t> Build3df(const TxMip& mip, int first, int count)
{
    // Size and aspect come from the first level written, not from the whole mip. A 64 x 8 mip
    // written from level 4 starts at 4 x 1, because the height stops at 1, and its header must say
    // 4:1.
    const int w = mip.LevelWidth(first);
    const int h = mip.LevelHeight(first);
    const int largest = w > h ? w : h;
    // Each level halves the longer side, so 9 levels from 256 give 256 >> 8 = 1.
    const int smallest = largest >> (count - 1);
    const std::string header = txFormatText("3df v%s\n%s\nlod range: %d %d\naspect ratio: %s\n", "2.0",
                                            txFormatName(mip.format), smallest, largest,
                                            txAspectText(txAspectFromSize(w, h)));
    std::vector<uint8_t> out(header.begin(), header.end());
    if (txFormatHasNcc(mip.format)) {
        for (int v : mip.ncc.y)
            PutBig16(&out, v);
        for (const auto& row : mip.ncc.i)
            for (int v : row)
                PutBig16(&out, v);
        for (const auto& row : mip.ncc.q)
            for (int v : row)
                PutBig16(&out, v);
    } else if (txFormatHasPalette(mip.format)) {
        for (uint32_t entry : mip.palette)
            PutBig32(&out, entry);
    }
    const size_t from = mip.LevelOffset(first);
    // The offset of the level after the last one is where the copied texels end; for the last
    // level of the mip it equals the total size. txMipWrite has checked data against that size,
    // which keeps both iterators in range.
    const size_t to = mip.LevelOffset(first + count);
    out.insert(out.end(), mip.data.begin() + std::ptrdiff_t(from), mip.data.begin() + std::ptrdiff_t(to));
    return out;
}

// An output file that removes itself unless Finish closed it, also when a
// callback unwinds through the writer: nobody ever loads half a texture.
class Output {
public:
    explicit Output(std::string p) : path(std::move(p)), file(std::fopen(path.c_str(), "wb")) {}
    ~Output()
    {
        if (file)
            Discard();
    }
    FILE* get() const { return file; }
    // Flushing on every call brings a disk error out here instead of at closing, so the body and
    // the trailer can each report their own message.
    bool Put(const void* bytes, size_t n) { return std::fwrite(bytes, 1, n, file) == n && std::fflush(file) == 0; }
    bool Finish()
    {
        // The stream is gone after fclose even when it fails, so file is cleared either way and
        // the destructor does not close it again. Buffered bytes can still fail here, hence the
        // removal.
        const bool closed = std::fclose(file) == 0;
        file = nullptr;
        if (!closed)
            std::remove(path.c_str());
        return closed;
    }
    void Discard()
    {
        std::fclose(file);
        file = nullptr;
        std::remove(path.c_str());
    }

private:
    // Must stay declared before file: members are initialised in declaration order, and fopen
    // reads this string.
    std::string path;
    FILE* file;
};

// Writes one file; `trailer` adds the engine's 11 bytes.
int WriteOne(const TxMip& mip, const std::string& name, bool tga, int first, int count, bool trailer)
{
    if (txVerbose())
        txMessage(txFormatText("Writing file \"%s\" (format: %s)", name.c_str(), txFormatName(mip.format)));

    Output out(txResolve(name));
    if (!out.get())
        return Fail("Unable to open output file.");

    if (tga) {
        if (!txWriteTGA(out.get(), mip, first) || std::fflush(out.get()) != 0) {
            // The file is removed before the error is reported, so it is already gone when the
            // callback runs.
            out.Discard();
            return Fail("txMipWrite: Write failed.");
        }
    } else {
        const std::vector<uint8_t> body = Build3df(mip, first, count);
        if (!out.Put(body.data(), body.size())) {
            out.Discard();
            return Fail("txMipWrite: Write failed.");
        }
        if (trailer) {
            const int alpha = txFormatHasAlpha(mip.format);
            // The body is already on disk when these messages go out. If the callback throws here,
            // the destructor of out removes the file.
            txMessage(txFormatText("Chromakeyed    : %i ", mip.chromaKeyed));
            txMessage(txFormatText("Alpha Component: %i ", alpha));
            txMessage(txFormatText("average color  : R: %i, G: %i, B: %i ", mip.meanRed, mip.meanGreen, mip.meanBlue));
            std::vector<uint8_t> tail;
            PutLittle32(&tail, mip.chromaKeyed ? 1u : 0u);
            PutLittle32(&tail, uint32_t(alpha));
            tail.push_back(mip.meanRed);
            tail.push_back(mip.meanGreen);
            tail.push_back(mip.meanBlue);
            if (!out.Put(tail.data(), tail.size())) {
                out.Discard();
                return Fail("write failed.");
            }
        }
    }
    // A failed close is put down to the last part written: the trailer if there is one, otherwise
    // the body.
    if (!out.Finish())
        return Fail(trailer ? "write failed." : "txMipWrite: Write failed.");
    return 1;
}

}  // namespace

int txMipWrite(const TxMip* mip, const char* path, const char* ext, int perLevel)
{
    // Comes first because the level arithmetic below counts on power-of-two sides.
    if (!txIsPowerOfTwo(mip->width) || !txIsPowerOfTwo(mip->height))
        return Fail("txMipWrite: size not power of 2!");
    // The comparison is case-sensitive, so ".TGA" is refused as a bad output format.
    const bool tga = std::strcmp(ext, ".tga") == 0;
    if (!tga && std::strcmp(ext, ".3df") != 0)
        return Fail("txMipWrite: Bad output format");
    if (tga && !IsArgb8888(mip->format))
        return Fail("txMipWrite: TGA format must be ARGB_8888");

    const int largest = mip->width > mip->height ? mip->width : mip->height;
    // The order matters: TotalSize is asked only once format and depth are known to be valid. A
    // 256 x 32 image may have at most 8 + 1 = 9 levels.
    if (!txFormatName(mip->format) || mip->depth < 1 || mip->depth > Log2(largest) + 1 ||
        mip->data.size() != mip->TotalSize())
        return Fail("txMipWrite: Bad mipmap.");
    // Beyond 8:1 no aspect code exists; a header claiming one would not match its texels.
    if (!tga && txAspectFromSize(mip->width, mip->height) < 0)
        return Fail("txMipWrite: aspect ratio not supported!");

    if (!perLevel)
        return WriteOne(*mip, std::string(path) + ext, tga, 0, mip->depth, !tga);
    // The level number goes between path and extension: "tex" gives "tex0.3df", "tex1.3df" and so
    // on. The first failure stops the loop, and files of earlier levels stay.
    for (int level = 0; level < mip->depth; level++)
        if (!WriteOne(*mip, std::string(path) + std::to_string(level) + ext, tga, level, 1, false))
            return 0;
    return 1;
}

// ---------------------------------------------------------------------------
//  Reading
// ---------------------------------------------------------------------------

namespace {

// Reads forward through the caller's bytes without owning them. pos never passes size, which Take
// relies on.
struct Cursor {
    const uint8_t* bytes;
    size_t size;
    size_t pos = 0;

    bool Byte(int* c)
    {
        if (pos >= size)
            return false;
        *c = bytes[pos++];
        return true;
    }

    // One line without its line feed; false at the end of the data with nothing read.
    bool Line(std::string* line)
    {
        line->clear();
        if (pos >= size)
            return false;
        while (pos < size) {
            const char c = char(bytes[pos++]);
            if (c == '\n')
                break;
            line->push_back(c);
        }
        return true;
    }

    bool Take(size_t n, const uint8_t** at)
    {
        // Comparing with the bytes left cannot wrap, whereas pos + n could. A refused Take leaves
        // pos where it was.
        if (n > size - pos)
            return false;
        *at = bytes + pos;
        pos += n;
        return true;
    }
};

int SignExtend9(int v)
{
    // Only the low nine bits count: 0x0FF is 255, 0x100 is -256 and 0xFFFF is -1.
    v &= 0x1FF;
    return v >= 256 ? v - 512 : v;
}

}  // namespace

int txRead3DF(const uint8_t* bytes, size_t size, TxMip* mip, int* hasTrailer)
{
    if (hasTrailer)
        *hasTrailer = 0;
    Cursor in{ bytes, size };
    const uint8_t* version;                 // "f v2.0": any version is read with the same layout
    if (size < 2 || bytes[0] != '3' || (bytes[1] != 'd' && bytes[1] != 'D'))
        return Fail("txRead3DF: Not a 3DF file.");
    in.pos = 2;
    if (!in.Take(6, &version))
        return Fail("txRead3DF: Unexpected end of file.");
    int c;
    // Consumes the byte after the version, a line feed in files from Build3df, so the next Line
    // call starts at the format name.
    if (!in.Byte(&c))
        return Fail("txRead3DF: Unexpected end of file.");
    while (c == '#') {
        while (c != '\n')
            if (!in.Byte(&c))
                return Fail("txRead3DF: Unexpected end of file.");
        if (!in.Byte(&c))
            return Fail("txRead3DF: Unexpected end of file.");
    }

    std::string formatLine, lodLine, aspectLine;
    if (!in.Line(&formatLine) || !in.Line(&lodLine) || !in.Line(&aspectLine))
        return Fail("txRead3DF: Unexpected end of file.");

    if (formatLine.size() > 9)
        formatLine.resize(9);
    // The lookup ignores case, but the comparison below then insists on the exact spelling of
    // txFormatName. Reserved formats are refused explicitly because they have codes too.
    const int format = txFormatFromName(formatLine.c_str());
    if (format < 0 || format == TX_FMT_RSVD1 || format == TX_FMT_RSVD2 || format == TX_FMT_RSVD4 ||
        formatLine != txFormatName(format))
        return Fail("txRead3DF: Bad 3DF header.");

    int smallest = 0, largest = 0, ratioW = 0, ratioH = 0;
    if (std::sscanf(lodLine.c_str(), "lod range: %i %i", &smallest, &largest) != 2 ||
        std::sscanf(aspectLine.c_str(), "aspect ratio: %i %i", &ratioW, &ratioH) != 2)
        return Fail("txRead3DF: Bad 3DF header.");
    if (!txIsPowerOfTwo(smallest) || !txIsPowerOfTwo(largest) || largest > 256 || smallest > largest)
        return Fail("txRead3DF: Bad 3DF header.");
    // One side of the ratio must be 1, since only the other is used as the divisor below: "4 1"
    // passes, "8 2" does not.
    const int aspect = (ratioW == 1 || ratioH == 1) ? txAspectFromSize(ratioW, ratioH) : -1;
    if (aspect < 0)
        return Fail("txRead3DF: Bad 3DF header.");

    // Everything is gathered in a local mip and moved out at the end, so a failed read leaves the
    // caller's mip unchanged.
    TxMip out;
    out.format = format;
    // The largest level belongs to the longer side. With 256 and "8 1" this gives 256 x 32; with 4
    // and "8 1" the height becomes 0 and the header is refused.
    out.width = ratioW >= ratioH ? largest : largest / ratioH;
    out.height = ratioW >= ratioH ? largest / ratioW : largest;
    if (out.width < 1 || out.height < 1)
        return Fail("txRead3DF: Bad 3DF header.");
    out.depth = Log2(largest) - Log2(smallest) + 1;

    const uint8_t* p;
    if (txFormatHasNcc(format)) {
        if (!in.Take(80, &p))
            return Fail("txRead3DF: Unexpected end of file.");
        auto value = [&](int k) { return (p[2 * k] << 8) | p[2 * k + 1]; };
        for (int k = 0; k < 16; k++)
            out.ncc.y[k] = value(k) & 0xFF;
        for (int k = 0; k < 12; k++) {
            out.ncc.i[k / 3][k % 3] = SignExtend9(value(16 + k));
            out.ncc.q[k / 3][k % 3] = SignExtend9(value(28 + k));
        }
    } else if (txFormatHasPalette(format)) {
        if (!in.Take(1024, &p))
            return Fail("txRead3DF: Unexpected end of file.");
        for (int k = 0; k < 256; k++)
            out.palette[k] = (uint32_t(p[4 * k]) << 24) | (uint32_t(p[4 * k + 1]) << 16) |
                             (uint32_t(p[4 * k + 2]) << 8) | uint32_t(p[4 * k + 3]);
    }

    const size_t dataSize = out.TotalSize();
    if (!in.Take(dataSize, &p))
        return Fail("txRead3DF: Unexpected end of file.");
    out.data.assign(p, p + dataSize);

    // The trailer is optional: with fewer than 11 bytes left the read still succeeds and the
    // source facts keep their defaults. Bytes 4 to 7, the alpha flag, are not used, as the format
    // already tells.
    if (in.Take(11, &p)) {
        out.chromaKeyed = txLoadTexel(p, 4) != 0 ? 1 : 0;
        out.meanRed = p[8];
        out.meanGreen = p[9];
        out.meanBlue = p[10];
        if (hasTrailer)
            *hasTrailer = 1;
    }
    *mip = std::move(out);
    return 1;
}
