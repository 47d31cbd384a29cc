// ============================================================================
//  zoption.cpp - zCOptionValue, zCOption and the options file
// ============================================================================
#include "zoption.h"

#include "zArchiver.h"
#include "zConfig.h"
#include "zDisk_File.h"
#include "zError.h"

#include "hostPath.h"

#include <cstring>

// Keeps named, typed settings in memory and moves them to and from an options archive. The store
// finds or creates an option by name in a sorted array, then hands the value to that option's
// setter or getter, where the type is checked and the change handlers run. Loading goes back
// through the same setters, so file values obey the same type rule as values set by code. A value
// set for one run carries a copy of what the option held before it, and saving writes that copy
// instead. Loading empties the store first, so option pointers and handlers obtained earlier do
// not survive it.
zCLASS_DEFINITION(zCOptionValue)
zCLASS_DEFINITION(zCOption)

zCOption*  zoptions = nullptr;
// A const array at namespace scope is local to its file by default; the extern declaration in the
// included header is what makes this one visible to other files.
const char zOPTIONS_FILE_NAME[] = "options.tvx";

namespace {

const char kHeader[]       = "zOptions v0.1";
const int  kOptionChannel  = 8000;
const int  kMostMissingEntries = 64;            // see zCOption::UnarchiveChecked

// Copies the bytes instead of casting the pointer, which would break the aliasing rules. BitsFloat
// is the exact inverse, so a float comes back from the shared bits field unchanged.
uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float BitsFloat(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Builds the archive entry name, for example "volume" with "_TYPE" gives "volume_TYPE". Archive
// and UnarchiveChecked must use the same suffixes or a saved value is not found again.
zTEXT EntryName(const zTEXT& name, const char* suffix) { return name + suffix; }

// The store's typed get: an unset option takes the default first; a refused
// name (no option) gives the default and 0.
template <class T, class In>
int GetWithDefault(zCOptionValue* option, T& out, const T& defaultValue, int (zCOptionValue::*set)(In),
                   int (zCOptionValue::*get)(T&, In) const)
{
    if (!option) {
        out = defaultValue;
        return 0;
    }
    // The default goes in through the setter, so a mere read fixes the option's type, runs its
    // change handlers and makes the default part of the next save.
    if (option->GetType() == zOPT_TYPE_UNSET)
        (option->*set)(defaultValue);
    // After the step above the option is no longer unset, so this either copies the stored value
    // or, for another type, returns 0 and leaves out alone.
    return (option->*get)(out, defaultValue);
}

} // namespace

// ============================================================================
//  zCOptionValue
// ============================================================================

zCOptionValue::~zCOptionValue()
{
    delete text;
}

// The gate every setter passes before it touches the value. An unset option accepts any type and
// keeps it from then on: after SetInt, a SetFloat on the same option gets 0 here and nothing
// changes, the transient state included.
int zCOptionValue::StoreFrom(int newType)
{
    if (type != zOPT_TYPE_UNSET && type != newType)
        return 0;
    type = newType;
    // Set the ordinary way, the option is a setting again and is saved as it is.
    transient = 0;
    // Dropping the remembered value here means a caller that wants to keep it must copy it before
    // calling a setter, as SetTransientString does.
    savedExists = 0;
    savedType = zOPT_TYPE_UNSET;
    savedBits = 0;
    savedText.clear();
    return 1;
}

// Runs after the new value is in place, so a handler reads the new one. The old value is not
// compared, so setting an equal value also calls the handlers. With three handlers returning 0, 1
// and 0, the third is not called.
void zCOptionValue::RunChangeHandlers()
{
    // By index, and the count read each time: a handler may add handlers.
    for (int i = 0; i < changeHandlers.GetNumInArray(); ++i)
        if (changeHandlers[i] && changeHandlers[i](this) == 1)
            break;
}

int zCOptionValue::SetString(const zTEXT& value)
{
    if (!StoreFrom(zOPT_TYPE_STRING))
        return 0;
    delete text;
    text = new zTEXT(value);
    RunChangeHandlers();
    return 1;
}

int zCOptionValue::SetWord(uint16_t value)
{
    if (!StoreFrom(zOPT_TYPE_WORD))
        return 0;
    bits = value;
    RunChangeHandlers();
    return 1;
}

int zCOptionValue::SetFloat(float value)
{
    if (!StoreFrom(zOPT_TYPE_FLOAT))
        return 0;
    bits = FloatBits(value);
    RunChangeHandlers();
    return 1;
}

int zCOptionValue::SetInt(int value)
{
    if (!StoreFrom(zOPT_TYPE_INT))
        return 0;
    // The conversion keeps the bit pattern: -1 is held as 0xFFFFFFFF and GetInt turns it back into
    // -1.
    bits = uint32_t(value);
    RunChangeHandlers();
    return 1;
}

int zCOptionValue::GetString(zTEXT& out, const zTEXT& defaultValue) const
{
    if (type == zOPT_TYPE_STRING)
        out = text ? *text : zTEXT();
    else if (type == zOPT_TYPE_UNSET)
        out = defaultValue;
    else
        return 0;
    return 1;
}

int zCOptionValue::GetWord(uint16_t& out, uint16_t defaultValue) const
{
    if (type == zOPT_TYPE_WORD)
        out = uint16_t(bits & 0xFFFF);
    else if (type == zOPT_TYPE_UNSET)
        out = defaultValue;
    else
        return 0;
    return 1;
}

int zCOptionValue::GetFloat(float& out, float defaultValue) const
{
    if (type == zOPT_TYPE_FLOAT)
        out = BitsFloat(bits);
    else if (type == zOPT_TYPE_UNSET)
        out = defaultValue;
    else
        return 0;
    return 1;
}

int zCOptionValue::GetInt(int& out, int defaultValue) const
{
    if (type == zOPT_TYPE_INT)
        out = int(bits);
    else if (type == zOPT_TYPE_UNSET)
        out = defaultValue;
    else
        return 0;
    return 1;
}

// The pointer refers to the option's own text, which the next SetString deletes and replaces; copy
// the text if it must outlive that.
const zTEXT* zCOptionValue::GetString() const
{
    if (type != zOPT_TYPE_STRING || !text) {
        zLOG::Report(zERR_FATAL, kOptionChannel, "C: zoption(zCOptionValue::GetString) : Value invalid!");
        return nullptr;
    }
    return text;
}

float zCOptionValue::GetFloat() const
{
    if (type != zOPT_TYPE_FLOAT)
        zLOG::Report(zERR_FATAL, kOptionChannel, "C: zoption(zCOptionValue::GetFloat) : Value invalid!");
    // The bits are read as a float whatever the type: an unset option yields 0.0, while an option
    // holding an int yields that int's bit pattern, not its numeric value.
    return BitsFloat(bits);
}

// Duplicates are not filtered, so a handler added twice is called twice for each set unless an
// earlier one returns 1.
void zCOptionValue::AddChangeHandler(zTOptionChangeHandler handler)
{
    changeHandlers.Append(handler);
}

// Must follow the setter, not precede it, because StoreFrom clears all of these fields.
void zCOptionValue::MakeTransient(int existedBefore, int typeBefore, uint32_t bitsBefore, const zTEXT& textBefore)
{
    transient = 1;
    savedExists = existedBefore;
    savedType = typeBefore;
    savedBits = bitsBefore;
    savedText = textBefore;
}

void zCOptionValue::Archive(zCArchiver& arc)
{
    // A transient value is written as what the option held before it.
    const int      t = transient ? savedType : type;
    // Type, bits and text all have to come from the same side, saved or current; mixing them would
    // write a value that does not match its type entry.
    const uint32_t b = transient ? savedBits : bits;
    const zTEXT    s = transient ? savedText : (text ? *text : zTEXT());

    // The type goes first because the reader needs it to know which value entry to ask for. An
    // unset option gets this entry alone.
    arc.WriteInt(EntryName(name, "_TYPE").c_str(), t);
    switch (t) {
    case zOPT_TYPE_STRING: arc.WriteString(EntryName(name, "_STRING").c_str(), s); break;
    case zOPT_TYPE_WORD:   arc.WriteWord(EntryName(name, "_WORD").c_str(), uint16_t(b & 0xFFFF)); break;
    case zOPT_TYPE_FLOAT:  arc.WriteFloat(EntryName(name, "_FLOAT").c_str(), BitsFloat(b)); break;
    case zOPT_TYPE_INT:    arc.WriteInt(EntryName(name, "_INT").c_str(), int(b)); break;
    default:               break;
    }
}

void zCOptionValue::Unarchive(zCArchiver& arc)
{
    UnarchiveChecked(arc);
}

// Expects the name to be set already, since the entry names are built from it. A miss is detected
// by comparing the archive's miss counter before and after a read, because the value returned for
// a missing entry could also be a real one.
int zCOptionValue::UnarchiveChecked(zCArchiver& arc)
{
    // A missing type entry reads as 0, unset; a missing value leaves the
    // option unset too rather than holding the missing-entry value.
    const int missing = arc.GetNumMissingReads();
    const int t = arc.ReadInt(EntryName(name, "_TYPE").c_str());
    if (arc.GetNumMissingReads() != missing)
        return 0;
    // Values are read into locals and stored only once the last read has succeeded, so a failed
    // read cannot fix the option's type or run handlers.
    zTEXT s;
    uint16_t w = 0;
    float f = 0.0f;
    int i = 0;
    switch (t) {
    case zOPT_TYPE_UNSET:  return 1;
    case zOPT_TYPE_STRING: s = arc.ReadString(EntryName(name, "_STRING").c_str()); break;
    case zOPT_TYPE_WORD:   w = arc.ReadWord(EntryName(name, "_WORD").c_str()); break;
    case zOPT_TYPE_FLOAT:  f = arc.ReadFloat(EntryName(name, "_FLOAT").c_str()); break;
    case zOPT_TYPE_INT:    i = arc.ReadInt(EntryName(name, "_INT").c_str()); break;
    default:
        // An unknown type would be kept and written back for ever; it is damage.
        zLOG::Report(zERR_WARN, kOptionChannel, "C: zOptions(zCOptionValue::Unarchive): option \"" + name +
                     "\" has the unknown type " + zTEXT(t));
        return 0;
    }
    if (arc.GetNumMissingReads() != missing)
        return 0;                               // reported by the archive
    // Unset and unknown types have already returned, so the default case can only be the int.
    switch (t) {
    case zOPT_TYPE_STRING: SetString(s); break;
    case zOPT_TYPE_WORD:   SetWord(w); break;
    case zOPT_TYPE_FLOAT:  SetFloat(f); break;
    default:               SetInt(i); break;
    }
    return 1;
}

// ============================================================================
//  zCOption
// ============================================================================

zCOption::zCOption()
{
    // The order must be set before the first search or sorted insert, as both depend on it.
    values.SetCompare(&CompareNames);
}

zCOption::~zCOption()
{
    DeleteAll();
}

// Gives a total order, with 0 only for identical names. "ab" and "abc" agree over two bytes, so
// the shorter "ab" comes first; "B" (66) sorts before "a" (97) because bytes are compared, not
// letters.
int zCOption::CompareNames(zCOptionValue* const* a, zCOptionValue* const* b)
{
    // Byte order over the shorter length, then the shorter name first.
    const zTEXT& x = (*a)->GetName();
    const zTEXT& y = (*b)->GetName();
    const size_t common = x.size() < y.size() ? x.size() : y.size();
    const int c = common ? std::memcmp(x.data(), y.data(), common) : 0;
    if (c != 0)
        return c < 0 ? -1 : 1;
    return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
}

void zCOption::DeleteAll()
{
    for (int i = 0; i < values.GetNumInArray(); ++i)
        delete values[i];
    values.FreeArray();
}

zCOptionValue* zCOption::Find(const zTEXT& name) const
{
    // The search compares option pointers, not names, so a temporary option carrying only the name
    // serves as the key. It lives on the stack and never enters the array.
    zCOptionValue probe(name);
    zCOptionValue* key = &probe;
    const int index = values.Search(key);
    return index < 0 ? nullptr : values[index];
}

zCOptionValue* zCOption::GetOption(int index) const
{
    return index >= 0 && index < values.GetNumInArray() ? values[index] : nullptr;
}

bool zCOption::IsNameAllowed(const zTEXT& name)
{
    // The name and the entry names made from it must survive the options file.
    if (zCArchiver::IsNameReadable(name))
        return true;
    zLOG::Report(zERR_FAULT, kOptionChannel, "C: zOptions(zCOption): refused the option name \"" + name +
                 "\": the options file cannot hold it (empty, a blank, \"=\", a tab, a line break or a 0 byte)");
    return false;
}

// The name is checked only when an option is about to be created, since one that is found passed
// the check earlier. InsertSort keeps the order that the binary search in Find relies on.
zCOptionValue* zCOption::FindOrCreate(const zTEXT& name)
{
    zCOptionValue* value = Find(name);
    if (!value) {
        if (!IsNameAllowed(name))
            return nullptr;
        value = new zCOptionValue(name);
        values.InsertSort(value);
    }
    return value;
}

// This and the three setters below create the option unset, so a first value of any type is
// accepted. A 0 means either a refused name or an option already holding another type.
int zCOption::SetString(const zTEXT& name, const zTEXT& value)
{
    zCOptionValue* option = FindOrCreate(name);
    return option ? option->SetString(value) : 0;
}

int zCOption::SetWord(const zTEXT& name, uint16_t value)
{
    zCOptionValue* option = FindOrCreate(name);
    return option ? option->SetWord(value) : 0;
}

int zCOption::SetFloat(const zTEXT& name, float value)
{
    zCOptionValue* option = FindOrCreate(name);
    return option ? option->SetFloat(value) : 0;
}

int zCOption::SetInt(const zTEXT& name, int value)
{
    zCOptionValue* option = FindOrCreate(name);
    return option ? option->SetInt(value) : 0;
}

// Sets a text value while remembering what Save should write. If the option holds "800" and is set
// here to "1024" and then "1280", the second call passes on the remembered "800", so Save still
// writes "800" while getters see "1280".
int zCOption::SetTransientString(const zTEXT& name, const zTEXT& value)
{
    // Looked up before anything is created, because afterwards a new option could not be told from
    // one that was already there. With existed 0, IsSaved leaves the option out of the file.
    zCOptionValue* option = Find(name);
    const int existed = option != nullptr;
    if (!option)
        option = FindOrCreate(name);
    if (!option)
        return 0;

    // Only the first transient value remembers what the file held.
    const int      wasTransient = option->transient;
    const int      existedBefore = wasTransient ? option->savedExists : existed;
    const int      typeBefore = wasTransient ? option->savedType : option->type;
    const uint32_t bitsBefore = wasTransient ? option->savedBits : option->bits;
    const zTEXT    textBefore = wasTransient ? option->savedText : (option->text ? *option->text : zTEXT());

    // The setter wipes the transient state, which is why the earlier values were copied above and
    // are put back below.
    const int stored = option->SetString(value);
    if (stored || wasTransient)
        option->MakeTransient(existedBefore, typeBefore, bitsBefore, textBefore);
    return stored;
}

int zCOption::GetString(const zTEXT& name, zTEXT& out, const zTEXT& defaultValue)
{
    // GetString names two overloads; the parameter types of GetWithDefault select the one taking
    // an output and a default. The same holds for GetFloat below.
    return GetWithDefault(FindOrCreate(name), out, defaultValue, &zCOptionValue::SetString, &zCOptionValue::GetString);
}

int zCOption::GetWord(const zTEXT& name, uint16_t& out, uint16_t defaultValue)
{
    return GetWithDefault(FindOrCreate(name), out, defaultValue, &zCOptionValue::SetWord, &zCOptionValue::GetWord);
}

int zCOption::GetFloat(const zTEXT& name, float& out, float defaultValue)
{
    return GetWithDefault(FindOrCreate(name), out, defaultValue, &zCOptionValue::SetFloat, &zCOptionValue::GetFloat);
}

int zCOption::GetInt(const zTEXT& name, int& out, int defaultValue)
{
    return GetWithDefault(FindOrCreate(name), out, defaultValue, &zCOptionValue::SetInt, &zCOptionValue::GetInt);
}

void zCOption::AddChangeHandler(const zTEXT& name, zTOptionChangeHandler handler)
{
    if (zCOptionValue* option = FindOrCreate(name))
        option->AddChangeHandler(handler);
}

// ----------------------------------------------------------------------------
//  Archive
// ----------------------------------------------------------------------------

void zCOption::Archive(zCArchiver& arc)
{
    // Counted in a pass of its own because NumOptions is written ahead of the entries. Both passes
    // must use the same IsSaved test, or the count would not match what follows.
    int count = 0;
    for (int i = 0; i < values.GetNumInArray(); ++i)
        if (values[i]->IsSaved())
            ++count;

    arc.WriteString("Header", kHeader);
    arc.WriteInt("NumOptions", count);
    // Numbers only the options written, apart from the array index. If the second of three is
    // skipped, the first and third become Opt0 and Opt1, leaving no gap for the reader to count as
    // missing.
    int n = 0;
    for (int i = 0; i < values.GetNumInArray(); ++i) {
        zCOptionValue* option = values[i];
        if (!option->IsSaved())
            continue;
        arc.WriteString(("Opt" + zTEXT(n++)).c_str(), option->GetName());
        option->Archive(arc);
    }
}

void zCOption::Unarchive(zCArchiver& arc)
{
    UnarchiveChecked(arc);
}

int zCOption::UnarchiveChecked(zCArchiver& arc)
{
    // Emptied before the header is checked, so a wrong header leaves an empty store rather than
    // the old options.
    DeleteAll();
    arc.ClearTestFlags();

    const zTEXT header = arc.ReadString("Header");
    if (header != kHeader) {
        zLOG::Report(zERR_FAULT, kOptionChannel, "C: zOptions(zCOption::Unarchive): Illegal file format for option file");
        return 0;
    }

    // Past the header every entry stands alone: one that is missing or
    // unreadable costs only its own option, which then stays unset. The count
    // is bounded by what the data can hold (an option takes two lines of more
    // than eight bytes), so a huge count in a short file ends early.
    int count = arc.ReadInt("NumOptions");
    // With 160 bytes of data the limit is 160 / 16 + 1 = 11: a stored count of 5000 is cut to 11,
    // and a negative one becomes 0.
    const long most = arc.GetDataSize() / 16 + 1;
    if (count < 0 || count > most) {
        zLOG::Report(zERR_WARN, kOptionChannel, "C: zOptions(zCOption::Unarchive): option count " + zTEXT(count) +
                     " does not fit the file, read as " + zTEXT(count < 0 ? 0 : int(most)));
        count = count < 0 ? 0 : int(most);
    }
    for (int i = 0; i < count; ++i) {
        if (arc.GetMode() == zARC_MODE_BINARY && arc.HasReadError())
            break;                              // a positional reader has lost its place: the rest is missing
        if (arc.GetNumMissingReads() > kMostMissingEntries) {
            // Each miss searches the rest of the file: a file this damaged
            // would take ever longer. What was read so far is kept.
            zLOG::Report(zERR_WARN, kOptionChannel, "C: zOptions(zCOption::Unarchive): more than " +
                         zTEXT(kMostMissingEntries) + " entries missing, the rest of the option file is not read");
            break;
        }
        // Taken afresh for each option, so that earlier misses are not blamed on this one.
        const int missing = arc.GetNumMissingReads();
        const zTEXT name = arc.ReadString(("Opt" + zTEXT(i)).c_str());
        if (arc.GetNumMissingReads() != missing)
            continue;                           // reported by the archive
        if (Find(name)) {
            zLOG::Report(zERR_WARN, kOptionChannel, "C: zOptions(zCOption::Unarchive): option \"" + name +
                         "\" is stored twice, the first one is kept");
            continue;
        }
        if (!IsNameAllowed(name))
            continue;
        zCOptionValue* option = new zCOptionValue(name);
        option->UnarchiveChecked(arc);          // a missing or unknown type or value leaves it unset
        // Inserted even when its value could not be read: the name is kept and the option stays
        // unset until a setter or a getter's default fills it.
        values.InsertSort(option);
    }
    return 1;
}

// ----------------------------------------------------------------------------
//  The options file
// ----------------------------------------------------------------------------

void zCOption::Save(const zTEXT& fileName)
{
    zCArchiver arc;
    // The file name is relative, so the directory has to be changed before the archive is opened.
    zconfig.ChangeDir(zDIR_SCRIPTS);
    if (!arc.OpenWriteFile(fileName, zARC_MODE_ASCII, 0)) {
        zLOG::Report(zERR_FAULT, kOptionChannel, "C: zOptions(zCOption::Save): cannot write the option file " + fileName);
        return;
    }
    Archive(arc);
    // The result of Close decides whether the save succeeded, so it has to be checked even though
    // every entry has been handed over by then.
    if (!arc.Close())
        zLOG::Report(zERR_FAULT, kOptionChannel, "C: zOptions(zCOption::Save): saving the option file " + fileName +
                     " failed, the previous file is kept");
}

void zCOption::Load(const zTEXT& fileName)
{
    zconfig.ChangeDir(zDIR_SCRIPTS);
    zFILE_FILE probe(fileName);
    // Noted before opening, to tell a missing file, which is normal on a first run, from one that
    // is there but cannot be opened, which counts as damaged.
    const bool exists = probe.Exists();

    zCArchiver arc;
    int damaged = 0;
    if (!arc.OpenFile(fileName)) {
        damaged = exists;
    } else {
        damaged = !UnarchiveChecked(arc);
        // Closed before the rename below, as some systems refuse to rename a file that is still
        // open.
        arc.Close();
    }
    if (!exists || damaged) {
        if (damaged) {
            // The user's file is kept beside the new one, not overwritten.
            DeleteAll();
            // Starts from the same name as the original and changes only the extension, so the
            // backup lands in the same directory.
            zFILE_FILE backup(fileName);
            backup.SetExt("BAK");
            hpRename(probe.GetFullPath(), backup.GetFullPath());
            zLOG::Report(zERR_FAULT, kOptionChannel, "C: zOptions(zCOption::Load): option file " + probe.GetPath() +
                         " is damaged, kept as " + backup.GetPath() + "; the defaults are used");
        }
        // After damage the store is empty, so this writes just the header and a count of 0. For a
        // missing file nothing was cleared, and options set before the call are written out.
        // Defaults join the store later, as getters ask for them.
        Save(fileName);
    }
}
