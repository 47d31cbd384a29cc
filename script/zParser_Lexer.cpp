// ============================================================================
//  zParser_Lexer.cpp - the word reader and the readers of types and constants
//
//  Words are separated by bytes below 33; each of the delimiters below is a
//  word of its own; every other byte ("." and "~" included) belongs to a word,
//  so SELF.NAME and 1.5 are single words. Words are upper-cased. Comments are
//  "//" to the end of the line and "/*" to "*/", not nested.
// ============================================================================
#include "zParser.h"

#include <charconv>
#include <cstring>

namespace {

// Characters missing here, such as "#", "_" and ".", stay inside words, so adding one changes how
// names and numbers are split.
const char kDelimiters[] = ";,:=><*+-/?'%()/&!|{}[]\"";
// The order is part of the token numbering: ScanToken returns a character's index here as its
// token, so "+" is 0, "<" is 7 and "=" is 9.
const char kOperators[] = "+-*/%|&<>=";
const int  kMaxWord = 203;                              // a word buffer of 204 bytes with its end byte

bool IsSeparator(unsigned char c)
{
    // Byte 0 counts as a separator too. The unsigned parameter keeps bytes above 127 from
    // comparing as negative and passing for blanks.
    return c < 33;
}

bool IsDelimiter(unsigned char c)
{
    // strchr also matches the terminating zero of the list, so 0 has to be ruled out first.
    return c != 0 && std::strchr(kDelimiters, c) != nullptr;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

void zCScriptParser::SetSourceText(const zTEXT& text, const zTEXT& sourceName)
{
    sourceText = text;
    currentSourceName = sourceName;
    // All positions point into the member copy, not into the caller's text, so sourceText must
    // stay unchanged while words are read.
    pcStart = sourceText.data();
    pc = pcStart;
    pcEnd = pcStart + sourceText.size();
    line = 1;
    lineStart = 0;
    // Old entries point into the previous text. With a null pos, PrevWord does nothing until a new
    // word has been read.
    for (zTUndo& entry : undo)
        entry = zTUndo();
    undoIndex = 0;
}

// ============================================================================
//  Words
// ============================================================================
void zCScriptParser::ReadWord(zTEXT& word)
{
    // A skipped comment sends the loop round again, so the caller gets the word after it.
    for (;;) {
        // The mask makes undo a ring of 16 entries: after 15 comes 0, and the oldest position is
        // overwritten.
        undoIndex = (undoIndex + 1) & 15;
        undo[undoIndex].pos = pc;
        undo[undoIndex].line = line;

        char buffer[kMaxWord];
        int length = 0;
        bool tooLong = false;
        while (pc && pc < pcEnd) {
            unsigned char c = static_cast<unsigned char>(*pc);
            if (IsSeparator(c)) {
                // Leaving the separator unread also leaves a newline uncounted, so line still
                // names the line of the word just returned.
                if (length > 0)
                    break;                              // left for the next read
                ++pc;
                if (c == '\n') {
                    ++line;
                    lineStart = static_cast<int>(pc - pcStart);
                }
                // Undo returns to the start of the word, not to the blanks before it.
                undo[undoIndex].pos = pc;
                undo[undoIndex].line = line;
                continue;
            }
            // A delimiter is taken only as the first byte; otherwise it ends the word and waits.
            // A+B thus comes out as A, "+" and B.
            if (IsDelimiter(c)) {
                if (length == 0) {
                    buffer[length++] = static_cast<char>(c);
                    ++pc;
                }
                break;
            }
            if (length < kMaxWord)
                buffer[length++] = static_cast<char>(c);
            else
                tooLong = true;
            // Bytes beyond the buffer are still consumed, so the tail of an overlong word does not
            // come back as a word of its own.
            ++pc;
        }
        // At the end of the text nothing was collected and the word is empty, which is how callers
        // recognise the end.
        word.assign(buffer, static_cast<size_t>(length));
        word.ToUpper();
        if (tooLong)
            Error("Word too long : " + word);

        // pc stands directly behind the slash, so only a directly following "/" or "*" opens a
        // comment; "/ /" gives two words.
        if (word == "/" && pc < pcEnd) {
            if (*pc == '/') {
                while (pc < pcEnd && *pc != '\n')
                    ++pc;
                if (pc < pcEnd) {
                    ++pc;
                    ++line;
                    lineStart = static_cast<int>(pc - pcStart);
                }
                continue;
            }
            if (*pc == '*') {
                ++pc;
                while (pc < pcEnd && !(pc[0] == '*' && pc + 1 < pcEnd && pc[1] == '/')) {
                    if (*pc == '\n') {
                        ++line;
                        lineStart = static_cast<int>(pc + 1 - pcStart);
                    }
                    ++pc;
                }
                if (pc >= pcEnd) {
                    Error("Unexpected End of File.");
                    word.clear();
                    return;
                }
                pc += 2;
                continue;
            }
        }
        return;
    }
}

// Each call takes back one read by stepping down the ring, so several calls in a row go back
// several reads.
void zCScriptParser::PrevWord()
{
    if (!undo[undoIndex].pos)
        return;
    pc = undo[undoIndex].pos;
    line = undo[undoIndex].line;
    undoIndex = (undoIndex - 1) & 15;
}

void zCScriptParser::SkipTo(const zTEXT& text)
{
    // The start is recorded as for a word, so PrevWord can return to it.
    undoIndex = (undoIndex + 1) & 15;
    undo[undoIndex].pos = pc;
    undo[undoIndex].line = line;

    const char* found = nullptr;
    if (pc && !text.empty()) {
        // This compares raw bytes: case matters, and matches inside comments or longer words
        // count. pc ends up at the start of the match, not behind it.
        for (const char* p = pc; p + text.size() <= pcEnd; ++p)
            if (std::memcmp(p, text.data(), text.size()) == 0) {
                found = p;
                break;
            }
    }
    // Without a match, or with an empty search text, everything up to the end is skipped before
    // the error is reported.
    const char* stop = found ? found : pcEnd;
    for (; pc && pc < stop; ++pc)
        if (*pc == '\n') {
            ++line;
            lineStart = static_cast<int>(pc + 1 - pcStart);
        }
    if (!found)
        Error("Unexpected End of File.");
}

// ReadWord upper-cases, so the expected word must be given in upper case. A word that does not
// match is not put back.
void zCScriptParser::Expect(const zTEXT& word)
{
    ReadWord(lastWord);
    if (lastWord != word)
        Error("Expected '" + word + "'");
}

// ============================================================================
//  Types
// ============================================================================
int zCScriptParser::ParseVarType(zCScriptSymbol** classSymbol)
{
    if (classSymbol)
        *classSymbol = nullptr;
    ReadWord(lastWord);
    if (lastWord == "INT")      return zPAR_TYPE_INT;
    if (lastWord == "FLOAT")    return zPAR_TYPE_FLOAT;
    if (lastWord == "STRING")   return zPAR_TYPE_STRING;
    if (lastWord == "FUNC")     return zPAR_TYPE_FUNC;
    // Outside a class body STRINGP is no keyword and is looked up like any other name.
    if (lastWord == "STRINGP" && memberMode && currentClass)
        return zPAR_TYPE_STRINGP;
    // A class name used as a type yields the instance type; the class itself goes back through
    // classSymbol, which stays null for the built-in types.
    zCScriptSymbol* symbol = symtab.GetSymbolByName(lastWord);
    if (symbol && symbol->type == zPAR_TYPE_CLASS) {
        if (classSymbol)
            *classSymbol = symbol;
        return zPAR_TYPE_INSTANCE;
    }
    Error("Syntax Error : " + lastWord);
    return -1;
}

// Works like ParseVarType, but accepts VOID and does not treat FUNC or STRINGP as keywords.
int zCScriptParser::ParseFuncType(zCScriptSymbol** classSymbol)
{
    if (classSymbol)
        *classSymbol = nullptr;
    ReadWord(lastWord);
    if (lastWord == "VOID")     return zPAR_TYPE_VOID;
    if (lastWord == "INT")      return zPAR_TYPE_INT;
    if (lastWord == "FLOAT")    return zPAR_TYPE_FLOAT;
    if (lastWord == "STRING")   return zPAR_TYPE_STRING;
    zCScriptSymbol* symbol = symtab.GetSymbolByName(lastWord);
    if (symbol && symbol->type == zPAR_TYPE_CLASS) {
        if (classSymbol)
            *classSymbol = symbol;
        return zPAR_TYPE_INSTANCE;
    }
    Error("Syntax Error : " + lastWord);
    return -1;
}

// ============================================================================
//  Constants
// ============================================================================
int zCScriptParser::ParseIntConst()
{
    zTEXT word;
    ReadWord(word);
    bool negate = false;
    if (word == "-" || word == "+") {
        negate = word == "-";
        ReadWord(word);
    }

    if (!word.empty() && IsDigit(word[0])) {
        uint32_t value = 0;                             // wraps like the machine's ints
        // Every character must be a digit: 1.5 arrives as one word and fails at its point.
        for (char c : word) {
            if (!IsDigit(c)) {
                Error("Expected an Integer-Value :" + word);
                return -1;
            }
            value = value * 10u + static_cast<uint32_t>(c - '0');
        }
        // Negating unsigned avoids signed overflow: for -2147483648 value is 2147483648, and 0u -
        // value keeps that bit pattern, which is the lowest int.
        return static_cast<int>(negate ? 0u - value : value);
    }

    zTEXT name = word;
    zCScriptSymbol* symbol = symtab.GetSymbol(ResolveName(name));
    if (!symbol) {
        Error("Unknown identifier : " + word);
        return -1;
    }
    // A named value must be both an int and constant; an ordinary int variable ends in the error
    // below.
    if (symbol->type == zPAR_TYPE_INT && symbol->HasFlag(zPAR_FLAG_CONST)) {
        int value;
        symbol->GetValue(value, 0);
        return negate ? static_cast<int>(0u - static_cast<uint32_t>(value)) : value;
    }
    Error("Expected integer constant : " + word);
    return -1;
}

// Unlike ParseIntConst, this takes no constant names for the number itself.
float zCScriptParser::ParseFloatConst()
{
    zTEXT word;
    ReadWord(word);
    bool negate = false;
    if (word == "-" || word == "+") {
        negate = word == "-";
        ReadWord(word);
    }

    // Digits, at most one point, and an E only as the last character: the
    // word reader splits 1.5E-3 into 1.5E, "-" and 3.
    int points = 0;
    // Rejecting the empty word here also makes text.back() below legal.
    bool valid = !word.empty();
    for (size_t i = 0; i < word.size() && valid; ++i) {
        char c = word[i];
        if (c == '.')
            valid = ++points <= 1;
        else if (c == 'E')
            valid = i + 1 == word.size();
        else
            valid = IsDigit(c);
    }
    if (!valid) {
        Error("Syntax error : " + word);
        return -1.0f;
    }

    zTEXT text = word;
    // For 1.5E-3 the word is 1.5E; ParseIntConst reads "-" and 3 and returns -3, and the joined
    // text 1.5E-3 is converted as a whole.
    if (text.back() == 'E')
        text += zTEXT(ParseIntConst());

    // from_chars leaves value unchanged when it finds no number or one out of range, so the result
    // is then 0.
    float value = 0.0f;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return negate ? -value : value;
}

void zCScriptParser::ReadStringLiteral(zTEXT& text)
{
    text.clear();
    Expect("\"");
    // ReadWord stops directly behind a delimiter, so leading blanks belong to the text. The bytes
    // are copied raw: no upper-casing, no escapes, and "//" is ordinary text.
    const char* start = pc;
    while (pc && pc < pcEnd && *pc != '"')
        ++pc;
    if (start)
        text.assign(start, static_cast<size_t>(pc - start));
    if (!pc || pc >= pcEnd) {
        Error("Unexpected End of File.");
        return;
    }
    ++pc;                                               // past the closing quote
}

// A missing index gives 0 and the word read is put back, so callers cannot tell X from X[0]. The
// range is not checked here.
int zCScriptParser::ParseArrayIndex()
{
    zTEXT word;
    ReadWord(word);
    if (word != "[") {
        PrevWord();
        return 0;
    }
    int value = ParseIntConst();
    Expect("]");
    return value;
}

// ============================================================================
//  Expression tokens
// ============================================================================
int zCScriptParser::ScanToken()
{
    ReadWord(lastWord);
    // The end of the text gives the same token, 45, as an unknown character.
    if (lastWord.empty()) {
        Error("Syntax Error.");
        return 45;
    }
    char c = lastWord[0];

    if ((c >= 'A' && c <= 'Z') || c == '#' || c == '_') {
        zTEXT following;
        // Looks one word ahead into a separate variable, so lastWord keeps the name. Blanks or
        // comments before the "(" do not matter.
        ReadWord(following);
        PrevWord();
        return following == "(" ? 92 : 52;
    }
    if (IsDigit(c))
        return 51;

    // The second character of a two-character operator must follow at once.
    char next = pc && pc < pcEnd ? *pc : 0;
    if (const char* op = std::strchr(kOperators, c)) {
        int token = static_cast<int>(op - kOperators);
        int pair = -1;
        switch (c) {
        case '|': pair = next == '|' ? zPAR_OP_LOGOR : -1; break;
        case '&': pair = next == '&' ? zPAR_OP_LOGAND : -1; break;
        case '<': pair = next == '<' ? zPAR_OP_SHIFTL : next == '=' ? zPAR_OP_LESSEQ : -1; break;
        case '>': pair = next == '>' ? zPAR_OP_SHIFTR : next == '=' ? zPAR_OP_GREATEREQ : -1; break;
        case '*': pair = next == '=' ? zPAR_OP_ASSIGNMUL : -1; break;
        case '+': pair = next == '=' ? zPAR_OP_ASSIGNADD : -1; break;
        case '-': pair = next == '=' ? zPAR_OP_ASSIGNSUB : -1; break;
        case '/': pair = next == '=' ? zPAR_OP_ASSIGNDIV : -1; break;
        case '=': pair = next == '=' ? zPAR_OP_EQUAL : -1; break;
        default:  break;
        }
        if (pair >= 0) {
            // ReadWord took only the first character, so the second is skipped here. lastWord
            // still holds just "<" for "<=".
            ++pc;
            return pair;
        }
        return token;
    }
    switch (c) {
    case '!':
        if (next == '=') {
            ++pc;
            return zPAR_OP_NOTEQUAL;
        }
        return zPAR_OP_UNNOT;
    case '(': return 40;
    case ')': return 41;
    case ';': return 42;
    case ',': return 43;
    // Both braces share one token; lastWord tells them apart.
    case '{':
    case '}': return 44;
    case '~': return zPAR_OP_UNCOMPLEMENT;
    default:
        Error("Syntax Error.");
        return 45;
    }
}
