// ============================================================================
//  sampleLibWav.cpp - the sample library's WAV reader: the file's layout
//  checked by our own walk of its chunks, the samples decoded by libsndfile
//  through its virtual I/O over the block in memory
//
//  Both readers (AIL_WAV_info, AIL_set_sample_file) take only what this walk
//  accepts, so a file that lies about its sizes is refused before anything is
//  decoded. libsndfile then reads a plain header made here from what the walk
//  found, followed by the file's sample data: it never sees the file's own
//  chunks, so it cannot judge the file otherwise than the walk did.
// ============================================================================
#include "sampleLibInternal.h"

#include <sndfile.h>

#include <cstring>

namespace ail {

namespace {

// ParseWav reads the layout of a WAV held in memory into an AILSOUNDINFO, and DecodeWav turns the
// same block into 16-bit frames with the help of that record. ParseWav therefore has to succeed
// first, and DecodeWav must get the same file pointer, because it trusts dataOffset and dataBytes
// without checking them again. For decoding, PlainHeader builds a fresh header and a Block joins
// it to the caller's sample bytes, which are not copied. libsndfile then pulls both through the
// Block callbacks, which share one read position.
constexpr int kTagPcm = 1, kTagImaAdpcm = 0x11;

// Reading byte by byte gives the little-endian value on any host and at any address. The casts
// come before the shifts, so a top byte of 0x80 or more does not shift into an int's sign bit.
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Returning false lets each check end with a single return statement. On success the error string
// is left as the caller passed it.
bool Refuse(std::string& error, const std::string& why)
{
    error = "WAV file refused: " + why;
    return false;
}

// ---- libsndfile's virtual I/O over a made header and the file's data ----------------------------
struct Block {
    // The position `at` counts across both parts: below header.size() it lies in the made header,
    // above it in `data`, which still belongs to the caller.
    std::vector<uint8_t> header;
    const uint8_t* data;
    sf_count_t  dataBytes;
    sf_count_t  at;
    sf_count_t  Size() const { return sf_count_t(header.size()) + dataBytes; }
};

sf_count_t BlockLength(void* user) { return static_cast<Block*>(user)->Size(); }

sf_count_t BlockSeek(sf_count_t offset, int whence, void* user)
{
    Block* b = static_cast<Block*>(user);
    // Anything but SEEK_SET and SEEK_CUR counts from the end. Seeking exactly to the end is
    // allowed, and a refused seek leaves the position where it was.
    sf_count_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? b->at + offset : b->Size() + offset;
    if (to < 0 || to > b->Size())
        return -1;
    b->at = to;
    return to;
}

sf_count_t BlockRead(void* out, sf_count_t count, void* user)
{
    Block* b = static_cast<Block*>(user);
    uint8_t* to = static_cast<uint8_t*>(out);
    sf_count_t done = 0;
    const sf_count_t headerSize = sf_count_t(b->header.size());
    // A read may straddle the two parts. With a 44-byte header, 100 bytes asked for at position 40
    // give 4 header bytes here and 96 data bytes below, starting at data[0].
    if (b->at < headerSize && count > 0) {
        const sf_count_t n = std::min(count, headerSize - b->at);
        memcpy(to, b->header.data() + b->at, size_t(n));
        b->at += n, done += n, count -= n;
    }
    // If the header part used up the whole request, count is 0 here and the data is not touched;
    // otherwise the position has reached at least headerSize, so the offset below cannot be
    // negative. Near the end the read comes up short.
    const sf_count_t n = std::min(count, b->Size() - b->at);
    if (n > 0) {
        memcpy(to + done, b->data + (b->at - headerSize), size_t(n));
        b->at += n, done += n;
    }
    return done;
}

// The table wants a write function, but DecodeWav opens with SFM_READ, so nothing is written.
sf_count_t BlockWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t BlockTell(void* user) { return static_cast<Block*>(user)->at; }

// Only the low 16 bits of the value go in, low byte first; higher bits are dropped.
void Put16(std::vector<uint8_t>& b, uint32_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); }
void Put32(std::vector<uint8_t>& b, uint32_t v) { Put16(b, v & 0xFFFF), Put16(b, v >> 16); }

// RIFF, fmt (with the samples per block for ADPCM) and the data chunk's head.
std::vector<uint8_t> PlainHeader(const AILSOUNDINFO& info)
{
    // This relies on both ADPCM formats being numbered above the PCM formats 0 to 3 that ParseWav
    // assigns.
    const bool adpcm = info.format >= AIL_FORMAT_ADPCM_MONO;
    const uint32_t fmtSize = adpcm ? 20 : 16;
    std::vector<uint8_t> h;
    h.insert(h.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own 8-byte head. For PCM with 1000 data bytes it is 4 + 8 + 16
    // + 8 + 1000 = 1036, and the Block is 1044 bytes long.
    Put32(h, 4 + 8 + fmtSize + 8 + uint32_t(info.dataBytes));
    h.insert(h.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(h, fmtSize);
    Put16(h, adpcm ? kTagImaAdpcm : kTagPcm);
    Put16(h, uint32_t(info.channels));
    Put32(h, uint32_t(info.rate));
    // Average bytes per second: 16-bit stereo at 44100 gives 44100 * 4 / 1 = 176400. The product
    // is taken in 64 bits because a high rate times a large ADPCM block would overflow an int.
    Put32(h, uint32_t(int64_t(info.rate) * info.blockAlign / info.framesPerBlock));
    Put16(h, uint32_t(info.blockAlign));
    Put16(h, uint32_t(info.bits));
    if (adpcm) {
        // The size of the extension that follows: one 16-bit field, the samples per block.
        // Together they make the fmt chunk 20 bytes instead of 16.
        Put16(h, 2);
        Put16(h, uint32_t(info.framesPerBlock));
    }
    h.insert(h.end(), {'d', 'a', 't', 'a'});
    Put32(h, uint32_t(info.dataBytes));
    return h;
}

} // namespace

bool ParseWav(const void* file, int bytes, AILSOUNDINFO& info, std::string& error)
{
    // Use the record only when the result is true: a refusal leaves it mostly zero, but format is
    // already set when the last check fails.
    memset(&info, 0, sizeof(info));
    const uint8_t* p = static_cast<const uint8_t*>(file);
    if (!p || bytes < 12)
        return Refuse(error, "shorter than a RIFF header");
    if (memcmp(p, "RIFF", 4) != 0 || memcmp(p + 8, "WAVE", 4) != 0)
        return Refuse(error, "not a RIFF WAVE file");
    // Held in 64 bits so that adding 8 to a size near 4 GB cannot wrap to a small number and pass.
    // Bytes after the RIFF chunk are allowed and ignored.
    const uint64_t riffSize = U32(p + 4);
    if (riffSize + 8 > uint64_t(bytes) || riffSize < 4)
        return Refuse(error, "the RIFF chunk's size does not match the file");
    const int limit = int(riffSize + 8);
    int tag = 0, channels = 0, bits = 0, align = 0, listedFramesPerBlock = 0;
    uint32_t rate = 0;
    bool haveFmt = false, haveData = false;
    int dataOffset = 0, dataBytes = 0;
    for (int at = 12; at + 8 <= limit;) {
        const uint64_t size = U32(p + at + 4);
        if (uint64_t(at) + 8 + size > uint64_t(limit))
            return Refuse(error, "chunk '" + std::string(reinterpret_cast<const char*>(p + at), 4) + "' runs past the file");
        const uint8_t* body = p + at + 8;
        // The first fmt and the first data chunk count; later ones are stepped over like unknown
        // chunks. Their order is free, since the format is judged only after the walk.
        if (memcmp(p + at, "fmt ", 4) == 0 && !haveFmt) {
            if (size < 16)
                return Refuse(error, "the fmt chunk is too short");
            tag = U16(body), channels = U16(body + 2), rate = U32(body + 4), align = U16(body + 12), bits = U16(body + 14);
            // The samples per block are read only when the chunk is long enough and its extension
            // announces at least 2 bytes. Otherwise the value stays 0, which means not listed and
            // skips the comparison below.
            if (tag == kTagImaAdpcm && size >= 20 && U16(body + 16) >= 2)
                listedFramesPerBlock = U16(body + 18);
            haveFmt = true;
        } else if (memcmp(p + at, "data", 4) == 0 && !haveData) {
            dataOffset = at + 8, dataBytes = int(size);
            haveData = true;
        }
        // Chunks are padded to an even length, so one of 5 bytes moves the walk by 14. The pad
        // byte is not part of the bounds check, so a last chunk without it still passes.
        at += 8 + int(size) + int(size & 1);
    }
    if (!haveFmt)
        return Refuse(error, "no fmt chunk");
    if (!haveData || dataBytes == 0)
        return Refuse(error, "no sample data");
    if (channels < 1 || channels > 2)
        return Refuse(error, "unsupported channel count " + std::to_string(channels));
    if (rate == 0 || rate > 384000)
        return Refuse(error, "unsupported rate " + std::to_string(rate));
    int framesPerBlock = 1;
    if (tag == kTagPcm) {
        if (bits != 8 && bits != 16)
            return Refuse(error, "unsupported PCM sample size " + std::to_string(bits) + " bits");
        // An exact match, for example 2 * 16 / 8 = 4 for 16-bit stereo. It also keeps align from
        // being 0 where it divides further down.
        if (align != channels * bits / 8)
            return Refuse(error, "block align " + std::to_string(align) + " does not fit the format");
        // Gives 0 for 8-bit mono, 1 for 16-bit mono, 2 for 8-bit stereo and 3 for 16-bit stereo.
        info.format = (channels == 2 ? 2 : 0) + (bits == 16 ? 1 : 0);
    } else if (tag == kTagImaAdpcm) {
        if (bits != 4)
            return Refuse(error, "unsupported ADPCM sample size " + std::to_string(bits) + " bits");
        if (align <= 4 * channels)
            return Refuse(error, "ADPCM block align " + std::to_string(align) + " holds no samples");
        // Each block opens with 4 bytes per channel that carry the first sample, and every later
        // byte holds two. A stereo block of 1024 bytes gives (1024 - 8) * 2 / 2 + 1 = 1017 frames.
        framesPerBlock = (align - 4 * channels) * 2 / channels + 1;
        if (listedFramesPerBlock && listedFramesPerBlock != framesPerBlock)
            return Refuse(error, "ADPCM samples per block do not fit the block align");
        info.format = channels == 2 ? AIL_FORMAT_ADPCM_STEREO : AIL_FORMAT_ADPCM_MONO;
    } else {
        return Refuse(error, "unsupported format tag " + std::to_string(tag));
    }
    if (dataBytes % align != 0)
        return Refuse(error, "the last block is cut");
    info.rate = int32_t(rate);
    info.bits = bits;
    info.channels = channels;
    info.blockAlign = align;
    info.framesPerBlock = framesPerBlock;
    // Counted from whole blocks: 2048 bytes in stereo blocks of 1024 make 2 * 1017 = 2034 frames.
    info.frames = dataBytes / align * framesPerBlock;
    info.dataOffset = dataOffset;
    info.dataBytes = dataBytes;
    return true;
}

bool DecodeWav(const void* file, const AILSOUNDINFO& info, std::vector<int16_t>& pcm, std::string& error)
{
    // The block and the callback table must outlive the decoder handle, which keeps calling back
    // into them until sf_close.
    Block block{PlainHeader(info), static_cast<const uint8_t*>(file) + info.dataOffset, info.dataBytes, 0};
    SF_VIRTUAL_IO io{BlockLength, BlockSeek, BlockRead, BlockWrite, BlockTell};
    SF_INFO sfInfo{};
    SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &sfInfo, &block);
    if (!sf)
        return Refuse(error, std::string("the decoder refuses it: ") + sf_strerror(nullptr));
    // The buffer below is sized by info.channels, while the decoder writes by its own count, so a
    // larger count there would run past the end.
    if (sfInfo.channels != info.channels) {
        sf_close(sf);
        return Refuse(error, "the decoder reads another channel count");
    }
    pcm.assign(size_t(info.frames) * size_t(info.channels), 0);
    const sf_count_t got = sf_readf_short(sf, pcm.data(), info.frames);
    sf_close(sf);
    if (got < 0)
        return Refuse(error, "the decoder failed");
    // A short read is no failure: the buffer is cut to the frames that arrived, so pcm can hold
    // fewer than info.frames.
    pcm.resize(size_t(got) * size_t(info.channels));
    return true;
}

} // namespace ail
