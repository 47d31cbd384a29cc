// ============================================================================
//  txCommandLine.cpp - "texus -t FORMAT -o .3df SOURCE" and reading pictures
//
//  The renderer recompiles a texture by running this entry with its own
//  arguments; what it then finds in the working directory is the result.
// ============================================================================
#include "txInternal.h"

#include <cstring>
#include <strings.h>

namespace {

int Fail(const std::string& text)
{
    txError(text);
    return 0;
}

// The file name part of a system name (after the last slash or backslash).
std::string BaseName(const std::string& name)
{
    const size_t slash = name.find_last_of("/\\");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Splits "dir\NAME.EXT" into "dir\NAME" and ".EXT" (ext empty without a dot in the file name).
void SplitExtension(const std::string& name, std::string* stem, std::string* ext)
{
    const size_t slash = name.find_last_of("/\\");
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        *stem = name;
        ext->clear();
        return;
    }
    *stem = name.substr(0, dot);
    *ext = name.substr(dot);
}

// Restores the verbose switch however the run ends.
struct VerboseScope {
    int previous;
    explicit VerboseScope(int on) : previous(txVerbose()) { txVerboseSet(on); }
    ~VerboseScope() { txVerboseSet(previous); }
};

const char usage[] = "Usage: texus [-v] [-t format] [-o .3df|.tga|outfile] file";

}  // namespace

int txMipRead(const char* path, TxMip* argb, TxSourceInfo* info)
{
    std::string stem, ext;
    SplitExtension(path, &stem, &ext);
    const bool tga = strcasecmp(ext.c_str(), ".tga") == 0;
    const bool is3df = strcasecmp(ext.c_str(), ".3df") == 0;
    if (!tga && !is3df)
        return Fail(txFormatText("txMipRead: Unknown input file type \"%s\".", path));

    std::vector<uint8_t> bytes;
    if (!txReadWholeFile(path, &bytes))
        return Fail(txFormatText("txMipRead: Unable to open input file \"%s\".", path));
    if (tga)
        return txReadTGA(bytes.data(), bytes.size(), argb, info);

    TxMip stored;
    if (!txRead3DF(bytes.data(), bytes.size(), &stored, nullptr) || !txMipDequantize(argb, stored))
        return 0;
    argb->depth = 1;
    argb->data.resize(argb->LevelSize(0));
    txMipSourceFacts(argb);
    *info = TxSourceInfo();
    info->paletted = txFormatHasPalette(stored.format);
    info->alphaBits = !txFormatHasAlpha(stored.format) ? 0 : stored.format == TX_FMT_ARGB_1555 ? 1 : 8;
    if (info->paletted)
        info->palette.assign(stored.palette, stored.palette + 256);
    return 1;
}

int texus(int argc, const char* const* argv)
{
    const char* formatName = "yiq";
    const char* output = ".3df";
    const char* source = nullptr;
    int verbose = txVerbose();
    for (int k = 1; k < argc; k++) {
        const char* arg = argv[k];
        if ((std::strcmp(arg, "-t") == 0 || std::strcmp(arg, "-o") == 0) && k + 1 < argc) {
            (arg[1] == 't' ? formatName : output) = argv[++k];
        } else if (std::strcmp(arg, "-v") == 0) {
            verbose = 1;
        } else if (arg[0] == '-' || source) {
            txError(usage);
            return 1;
        } else {
            source = arg;
        }
    }
    if (!source) {
        txError(usage);
        return 1;
    }
    const int requested = txFormatFromName(formatName);
    if (requested < 0 || requested == TX_FMT_RSVD1 || requested == TX_FMT_RSVD2 || requested == TX_FMT_RSVD4) {
        txError(txFormatText("texus: Unknown format \"%s\".", formatName));
        return 1;
    }
    const VerboseScope scope(verbose);

    // With an extension only, the output is named after the source, here.
    std::string path, ext;
    if (output[0] == '.') {
        std::string ignored;
        SplitExtension(BaseName(source), &path, &ignored);
        ext = output;
    } else {
        SplitExtension(output, &path, &ext);
    }

    TxMip argb;
    TxSourceInfo info;
    if (!txMipRead(source, &argb, &info))
        return 1;
    if (!txIsPowerOfTwo(argb.width) || !txIsPowerOfTwo(argb.height))
        return txMipWrite(&argb, path.c_str(), ext.c_str(), 0) ? 0 : 1;    // refused there, with its message

    const int format = txChooseFormat(info.paletted, info.alphaBits, argb.chromaKeyed, requested);
    txMipFit(&argb, 256);
    if (!txMipMipmap(&argb))
        return 1;
    for (int level = 0; level < argb.depth; level++)
        txMessage(".");

    // A colour-mapped source keeps its own colours.
    uint32_t palette[256];
    const void* table = nullptr;
    if (txFormatHasPalette(format) && !info.palette.empty() && info.palette.size() <= 256) {
        for (size_t k = 0; k < 256; k++)
            palette[k] = (k < info.palette.size() ? info.palette[k] : info.palette[0]) | 0xFF000000u;
        table = palette;
    }
    TxMip texture;
    if (!txMipQuantize(&texture, argb, format, TX_QUALITY_BEST, table))
        return 1;
    return txMipWrite(&texture, path.c_str(), ext.c_str(), 0) ? 0 : 1;
}
