// ============================================================================
//  archive_roundtrip_fuzz.cpp - what is read from any bytes saves and reads back
//
//  The first byte picks the work, the rest is the data:
//    0  options: the bytes are the body of an options file; the store loads
//       them, saves itself and loads that again
//    1  ASCII archive entries, 2  BINARY archive entries: one entry of every
//       kind is read from the bytes, written to a new archive of the same
//       mode and read from it again
//  The second load must equal the first, value for value (floats by their
//  bits; a NaN stays a NaN). No report may be Fatal, and nothing may be read
//  past the data.
// ============================================================================
#include "zArchiveFuzz.h"
#include "zFuzzQuiet.h"
#include "zoption.h"

namespace {

const char kHeaderStart[] = "Tarvex Archive\nver 0\n";
const char kHeaderEnd[]   = "\nsaveGame 0\ndate 1.1.2000 0:0:0\nobjects 0        \nEND\n\n";

void Require(bool ok)
{
    if (!ok)
        abort();
}

// Loads `first` from the bytes (a memory block of exactly their size, so a
// read past the data is caught), saves it to a memory archive of `mode` and
// loads `second` from that.
template <class T>
void RoundTrip(const std::string& bytes, int mode, T& first, T& second, void (*load)(T&, zCArchiver&),
               void (*save)(T&, zCArchiver&))
{
    std::unique_ptr<uint8_t[]> block(new uint8_t[bytes.size()]);
    std::memcpy(block.get(), bytes.data(), bytes.size());
    zCBuffer input(block.get(), uint32_t(bytes.size()));
    zCArchiver reader;
    Require(reader.OpenBuffer(&input) != 0);
    load(first, reader);
    reader.Close();

    zCArchiver writer;
    writer.OpenWriteBuffer(mode);
    save(first, writer);
    Require(reader.OpenBuffer(writer.GetBuffer()) != 0);
    load(second, reader);
    reader.Close();
    writer.GetBuffer()->SetMode(1);             // the writer's again, to close it
    writer.Close();
}

std::string Archive(int mode, const std::string& body)
{
    return std::string(kHeaderStart) + (mode == zARC_MODE_BINARY ? "BINARY" : "ASCII") + kHeaderEnd + body;
}

void RoundTripEntries(const std::string& body, int mode)
{
    zTArchiveEntries first, second;
    RoundTrip<zTArchiveEntries>(Archive(mode, body), mode, first, second,
                                [](zTArchiveEntries& e, zCArchiver& arc) { e.Read(arc); },
                                [](zTArchiveEntries& e, zCArchiver& arc) { e.Write(arc); });
    Require(second == first);
}

bool SameOption(const zCOptionValue& a, const zCOptionValue& b)
{
    if (a.GetName() != b.GetName() || a.GetType() != b.GetType())
        return false;
    zTEXT s1, s2;
    uint16_t w1 = 0, w2 = 0;
    float f1 = 0.0f, f2 = 0.0f;
    int i1 = 0, i2 = 0;
    switch (a.GetType()) {
    case zOPT_TYPE_STRING: a.GetString(s1, ""); b.GetString(s2, ""); return s1 == s2;
    case zOPT_TYPE_WORD:   a.GetWord(w1, 0); b.GetWord(w2, 0); return w1 == w2;
    case zOPT_TYPE_FLOAT:  a.GetFloat(f1, 0.0f); b.GetFloat(f2, 0.0f); return zTArchiveEntries::SameFloat(f1, f2);
    case zOPT_TYPE_INT:    a.GetInt(i1, 0); b.GetInt(i2, 0); return i1 == i2;
    default:               return true;
    }
}

void RoundTripOptions(const std::string& body)
{
    // The engine writes its options file as ASCII only.
    zCOption first, second;
    RoundTrip<zCOption>(Archive(zARC_MODE_ASCII, body), zARC_MODE_ASCII, first, second,
                        [](zCOption& o, zCArchiver& arc) { o.UnarchiveChecked(arc); },
                        [](zCOption& o, zCArchiver& arc) { o.Archive(arc); });
    Require(second.GetNumOptions() == first.GetNumOptions());
    for (int k = 0; k < first.GetNumOptions(); ++k)
        Require(SameOption(*first.GetOption(k), *second.GetOption(k)));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zFuzzQuiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
    case 0:  RoundTripOptions(body); break;
    case 1:  RoundTripEntries(body, zARC_MODE_ASCII); break;
    default: RoundTripEntries(body, zARC_MODE_BINARY); break;
    }
    return 0;
}
