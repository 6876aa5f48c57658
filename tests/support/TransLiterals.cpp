/*
 * Finds the string literals given to TRANS calls in C++ sources, each with its file and line.
 * Lexer reduces a source to identifiers, decoded strings and single punctuation characters,
 * dropping comments, numbers and character literals. transLiteralsIn searches that token stream
 * for the call pattern, and transLiteralsUnder applies it to the source files below a folder.
 * Nothing is preprocessed, so calls in disabled branches are found too.
 */
#include "support/TransLiterals.h"

#include <algorithm>
#include <string>

namespace vesk::test
{
namespace
{
struct Token
{
    enum Kind { identifier, string, other } kind;
    juce::String text;   // the identifier, the decoded string, or the punctuation character
    // For a raw string this is the line it ends on: braces evaluate left to right, so
    // readRawString has advanced the count by then.
    int line;
};

// Accepts digits as well, so tokens() has to test for a number before it tests for an identifier.
bool isIdentifierChar (juce::juce_wchar c)
{
    return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_';
}

// A C++ lexer that is just good enough to find calls: it never mistakes the inside of a
// comment, a string or a character literal for code.
class Lexer
{
public:
    // Held as UTF-32: indexing a juce::String walks its UTF-8 from the start.
    explicit Lexer (const juce::String& source)
        : text (source.toUTF32().getAddress()), length ((int) text.size()) {}

    std::vector<Token> tokens()
    {
        std::vector<Token> result;
        while (pos < length)
        {
            const auto c = at (pos);
            if (c == '\n')                                   { ++line; ++pos; }
            else if (juce::CharacterFunctions::isWhitespace (c)) { ++pos; }
            else if (c == '/' && at (pos + 1) == '/')        { skipLineComment(); }
            else if (c == '/' && at (pos + 1) == '*')        { skipBlockComment(); }
            else if (c == '"')                               { result.push_back ({ Token::string, readString(), line }); }
            else if (c == '\'')                              { skipCharLiteral(); }
            else if (juce::CharacterFunctions::isDigit (c))  { skipNumber(); }
            else if (isIdentifierChar (c))
            {
                const auto start = pos;
                while (pos < length && isIdentifierChar (at (pos)))
                    ++pos;
                const auto word = substring (start, pos);
                // An encoding prefix belongs to the literal that touches it. Taken as an
                // identifier, the L of TRANS (L"x") would stand between the parenthesis and the
                // string and hide the call. Raw strings need their own reader, as backslashes and
                // quotes are plain text in them.
                const auto prefixOfRaw = word == "R" || word == "u8R" || word == "uR" || word == "UR" || word == "LR";
                const auto prefixOfString = word == "u8" || word == "u" || word == "U" || word == "L";
                if (prefixOfRaw && at (pos) == '"')
                    result.push_back ({ Token::string, readRawString(), line });
                else if (prefixOfString && at (pos) == '"')
                    result.push_back ({ Token::string, readString(), line });
                else if (prefixOfString && at (pos) == '\'')
                    skipCharLiteral();
                else
                    result.push_back ({ Token::identifier, word, line });
            }
            else
            {
                // Operators such as :: become two tokens, which is enough because only the opening
                // parenthesis is ever looked for.
                result.push_back ({ Token::other, juce::String::charToString (c), line });
                ++pos;
            }
        }
        return result;
    }

private:
    // Gives 0 past the end, so looking one character ahead needs no check of its own.
    juce::juce_wchar at (int i) const { return i < length ? text[(size_t) i] : 0; }

    juce::String substring (int start, int end) const
    {
        return { juce::CharPointer_UTF32 (text.data() + start), juce::CharPointer_UTF32 (text.data() + end) };
    }

    void skipLineComment()
    {
        // Stops on the newline and leaves it for tokens() to count.
        while (pos < length && at (pos) != '\n')
            ++pos;
    }

    void skipBlockComment()
    {
        pos += 2;
        while (pos < length && ! (at (pos) == '*' && at (pos + 1) == '/'))
            if (at (pos++) == '\n')
                ++line;
        pos += 2;
    }

    // pp-number: digits, letters, '.', digit separators and exponent signs.
    void skipNumber()
    {
        while (pos < length)
        {
            // A separator must be consumed here, or the quote in 1'000 would start a character
            // literal and swallow the code after it. A sign belongs to the number only right after
            // an exponent letter, as in 1e+5; at (pos - 1) exists because the first character was
            // a digit.
            const auto c = at (pos);
            if (isIdentifierChar (c) || c == '.')
                ++pos;
            else if (c == '\'' && isIdentifierChar (at (pos + 1)))
                pos += 2;
            else if ((c == '+' || c == '-') && juce::String ("eEpP").containsChar (at (pos - 1)))
                ++pos;
            else
                break;
        }
    }

    void skipCharLiteral()
    {
        ++pos;
        // A backslash takes the next character with it, so the middle quote of '\'' does not end
        // the literal.
        while (pos < length && at (pos) != '\'' && at (pos) != '\n')
            pos += at (pos) == '\\' ? 2 : 1;
        ++pos;
    }

    juce::String readString()
    {
        juce::String value;
        ++pos;
        while (pos < length && at (pos) != '"' && at (pos) != '\n')
        {
            const auto c = at (pos++);
            if (c != '\\')
            {
                value << juce::String::charToString (c);
                continue;
            }
            value << juce::String::charToString (readEscape());
        }
        ++pos;
        return value;
    }

    // Called with pos just after the backslash; leaves it after the last character of the escape.
    juce::juce_wchar readEscape()
    {
        const auto e = at (pos++);
        switch (e)
        {
            case 'n': return '\n';
            case 't': return '\t';
            case 'r': return '\r';
            case 'a': return '\a';
            case 'b': return '\b';
            case 'f': return '\f';
            case 'v': return '\v';
            // Eight hex digits fill the 32 bits of the result, so the value cannot overflow.
            case 'x': return readDigits (16, 8);
            case 'u': return readDigits (16, 4);
            case 'U': return readDigits (16, 8);
            default:
                if (e >= '0' && e <= '7')
                {
                    // Steps back so that readDigits sees the first digit too: \101 gives 1 * 64 +
                    // 0 * 8 + 1 = 65, the letter A.
                    --pos;
                    return readDigits (8, 3);
                }
                return e;   // \" \' \\ \?
        }
    }

    juce::juce_wchar readDigits (int base, int maxDigits)
    {
        juce::juce_wchar value = 0;
        for (int n = 0; n < maxDigits; ++n)
        {
            // Characters that are no hex digit give a negative value. The test against base ends
            // an octal escape at an 8 or 9, so \18 is the character 1 followed by the text 8.
            const auto digit = juce::CharacterFunctions::getHexDigitValue (at (pos));
            if (digit < 0 || digit >= base)
                break;
            value = value * (juce::juce_wchar) base + (juce::juce_wchar) digit;
            ++pos;
        }
        return value;
    }

    // Called with pos on the opening quote. For R"x(a)x" the closing text is )x" with its 3
    // characters, the value is a, and pos ends 3 past the closing parenthesis.
    juce::String readRawString()
    {
        const auto open = (int) std::min (text.find ('(', (size_t) pos), (size_t) length);
        const auto delimiter = ")" + substring (pos + 1, open) + "\"";
        const std::basic_string<juce::juce_wchar> closing (delimiter.toUTF32().getAddress());
        const auto close = text.find (closing, (size_t) open);
        // Without a closing delimiter the string runs to the end of the source; the min below
        // keeps the start from passing the end when there is no parenthesis either.
        const auto end = close == std::string::npos ? length : (int) close;
        const auto value = substring (std::min (open + 1, end), end);
        // tokens() never sees the newlines inside the string, so they are counted here.
        line += value.retainCharacters ("\n").length();
        pos = end + delimiter.length();
        return value;
    }

    // Must stay declared before length, whose initialiser reads its size.
    const std::basic_string<juce::juce_wchar> text;
    const int length;
    // Can pass length after an unterminated literal or comment, so loops compare with < and single
    // reads go through at().
    int pos = 0;
    int line = 1;
};

bool isBuildFolder (const juce::File& folder)
{
    // CMake keeps its cache file at the top of a build tree, which identifies one whatever its
    // name.
    return folder.getFileName() == ".git" || folder.getChildFile ("CMakeCache.txt").existsAsFile();
}

void collect (const juce::File& folder, std::vector<TransLiteral>& found)
{
    // Not recursive, so that a build folder is never entered. The folder first passed in is not
    // tested itself.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto& file = entry.getFile();
        if (entry.isDirectory())
        {
            if (! isBuildFolder (file))
                collect (file, found);
        }
        else if (file.hasFileExtension ("cpp;h;hpp;cc;cxx;mm"))
        {
            for (auto& literal : transLiteralsIn (file.loadFileAsString(), file.getFullPathName()))
                found.push_back (std::move (literal));
        }
    }
}
} // namespace

std::vector<TransLiteral> transLiteralsIn (const juce::String& source, const juce::String& fileName)
{
    const auto tokens = Lexer (source).tokens();
    std::vector<TransLiteral> found;

    // Adding to i instead of subtracting from the unsigned size keeps an empty or very short token
    // list from wrapping round.
    for (size_t i = 0; i + 2 < tokens.size(); ++i)
    {
        if (tokens[i].kind != Token::identifier || tokens[i].text != "TRANS"
            || tokens[i + 1].kind != Token::other || tokens[i + 1].text != "(")
            continue;

        juce::String text;
        auto j = i + 2;
        // Adjacent literals join as the compiler joins them: TRANS ("a" "b") gives the single text
        // ab.
        for (; j < tokens.size() && tokens[j].kind == Token::string; ++j)
            text << tokens[j].text;

        // Counts tokens rather than looking at the text, so an empty literal is still reported
        // while a call on a variable is not.
        if (j > i + 2)
            found.push_back ({ text, fileName + ":" + juce::String (tokens[i].line) });
    }
    return found;
}

std::vector<TransLiteral> transLiteralsUnder (const juce::File& folder)
{
    std::vector<TransLiteral> found;
    collect (folder, found);
    return found;
}

} // namespace vesk::test
