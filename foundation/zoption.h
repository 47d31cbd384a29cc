// ============================================================================
//  zoption.h - the option store: named, typed settings and "options.tvx"
//
//  zCOptionValue  one named option: unset, text, 16-bit word, float or int,
//                 with change handlers that run whenever a value is set
//  zCOption       the store: option values ordered by name (byte order,
//                 case-sensitive), saved to and loaded from an ASCII archive
//  zoptions       the one global store, made and loaded by the engine's
//                 start-up and saved and deleted by its shut-down
//
//  An option keeps the type of its first value: a setter or typed getter for
//  another type returns 0 and changes nothing.
//
//  Values given on the command line are meant for one run: the engine's
//  start-up sets them with SetTransientString, and Save goes on writing what
//  the option held before (or nothing, when it did not exist) until the
//  option is set the ordinary way.
//
//  The options file: entries Header "zOptions v0.1", NumOptions, then for each
//  option i in name order "Opt<i>" (its name), "<name>_TYPE" and, by type,
//  "<name>_STRING", "_WORD", "_FLOAT" or "_INT". It lives in the scripts
//  directory. Main thread only; change handlers run inside the setter.
// ============================================================================
#pragma once

#include "zObject.h"
#include "zString.h"
#include "zTree.h"

#include <cstdint>

class zCArchiver;
class zCOptionValue;

typedef int (*zTOptionChangeHandler)(zCOptionValue* value);    // 1: later handlers are not called

// Option types, as stored in the options file.
enum {
    zOPT_TYPE_UNSET  = 0,
    zOPT_TYPE_STRING = 1,
    zOPT_TYPE_WORD   = 2,
    zOPT_TYPE_FLOAT  = 3,
    zOPT_TYPE_INT    = 4,
};

// ----------------------------------------------------------------------------
//  zCOptionValue
// ----------------------------------------------------------------------------
class zCOptionValue : public zCObject {
    zCLASS_DECLARATION(zCOptionValue)
public:
                    zCOptionValue() = default;
    explicit        zCOptionValue(const zTEXT& name) : name(name) {}
                    ~zCOptionValue() override;
                    zCOptionValue(const zCOptionValue&) = delete;
    zCOptionValue&  operator=(const zCOptionValue&) = delete;

    // Setters: 1 when stored (the handlers then run), 0 when the option holds another type.
    int             SetString(const zTEXT& value);
    int             SetWord(uint16_t value);
    int             SetFloat(float value);
    int             SetInt(int value);

    // Getters with a default: an unset option gives the default; 1, or 0 (out
    // unchanged) when the option holds another type.
    int             GetString(zTEXT& out, const zTEXT& defaultValue) const;
    int             GetWord(uint16_t& out, uint16_t defaultValue) const;
    int             GetFloat(float& out, float defaultValue) const;
    int             GetInt(int& out, int defaultValue) const;

    // Getters without a default: a wrong type is Fatal (id 8000); should the
    // report return, the text is null and the float the stored bits.
    const zTEXT*    GetString() const;
    float           GetFloat() const;

    void            AddChangeHandler(zTOptionChangeHandler handler);
    const zTEXT&    GetName() const { return name; }
    int             GetType() const { return type; }

    // Command-line values: see the file header.
    int             IsTransient() const { return transient; }
    int             IsSaved() const { return !transient || savedExists; }   // Save writes this option

    void            Archive(zCArchiver& arc) override;         // the saved form: type and value entries
    void            Unarchive(zCArchiver& arc) override;       // reads them back through the setters
    int             UnarchiveChecked(zCArchiver& arc);         // Unarchive; 0 when an entry was missing or the
                                                                // type unknown (the option then stays unset)

private:
    friend class zCOption;

    int             StoreFrom(int newType);                     // 1 when newType may be stored; drops a transient state
    void            RunChangeHandlers();
    void            MakeTransient(int existedBefore, int typeBefore, uint32_t bitsBefore, const zTEXT& textBefore);

    // The data, in this order.
    int             type = zOPT_TYPE_UNSET;
    uint32_t        bits = 0;                                   // word (low half), float or int
    zTEXT*          text = nullptr;                             // owned; the value of a text option
    zCArray<zTOptionChangeHandler> changeHandlers;
    zTEXT           name;                                       // case-sensitive

    // A value set for this run only, and what Save writes in its place.
    int             transient = 0;
    int             savedExists = 0;                            // the option existed before the transient value
    int             savedType = zOPT_TYPE_UNSET;
    uint32_t        savedBits = 0;
    zTEXT           savedText;
};

// ----------------------------------------------------------------------------
//  zCOption
// ----------------------------------------------------------------------------
class zCOption : public zCObject {
    zCLASS_DECLARATION(zCOption)
public:
                    zCOption();
                    ~zCOption() override;                       // deletes every value
                    zCOption(const zCOption&) = delete;
    zCOption&       operator=(const zCOption&) = delete;

    // Setters: create the option when missing, then the value's setter (1, or 0 for another type).
    int             SetString(const zTEXT& name, const zTEXT& value);
    int             SetWord(const zTEXT& name, uint16_t value);
    int             SetFloat(const zTEXT& name, float value);
    int             SetInt(const zTEXT& name, int value);
    int             SetTransientString(const zTEXT& name, const zTEXT& value);  // for this run only, never saved

    // Getters: a missing option is created holding the default, an unset one is
    // given it; then the value's getter (1, or 0 and out unchanged for another type).
    int             GetString(const zTEXT& name, zTEXT& out, const zTEXT& defaultValue);
    int             GetWord(const zTEXT& name, uint16_t& out, uint16_t defaultValue);
    int             GetFloat(const zTEXT& name, float& out, float defaultValue);
    int             GetInt(const zTEXT& name, int& out, int defaultValue);

    void            AddChangeHandler(const zTEXT& name, zTOptionChangeHandler handler);  // creates the option unset
    zCOptionValue*  Find(const zTEXT& name) const;              // binary search; null when missing
    int             GetNumOptions() const { return values.GetNumInArray(); }
    zCOptionValue*  GetOption(int index) const;                 // in name order; null out of range

    // The options file, relative to the scripts directory.
    void            Save(const zTEXT& fileName);                // all or nothing: a failed save is reported and
                                                                // the previous file kept
    void            Load(const zTEXT& fileName);                // a missing file is created at once; one that is
                                                                // no options archive (wrong header) is reported,
                                                                // kept as NAME.BAK and replaced by the defaults

    void            Archive(zCArchiver& arc) override;
    void            Unarchive(zCArchiver& arc) override;
    int             UnarchiveChecked(zCArchiver& arc);          // Unarchive; 0 when the header is wrong (the store
                                                                // is then empty). Past it, a missing or unreadable
                                                                // entry leaves only its own option unset or out

    // Names the options file can hold (zCArchiver::IsNameReadable); any other
    // is refused with a report: setters return 0, getters give the default and 0.
    static bool     IsNameAllowed(const zTEXT& name);

    static int      CompareNames(zCOptionValue* const* a, zCOptionValue* const* b);

private:
    zCOptionValue*  FindOrCreate(const zTEXT& name);
    void            DeleteAll();

    zCArraySort<zCOptionValue*> values;                         // owned, in name order
};

extern zCOption* zoptions;

// The name of the options file, in the scripts directory.
extern const char zOPTIONS_FILE_NAME[];                         // "options.tvx"
