#include "emulation/TypedLineTracker.h"

#include "emulation/CommandText.h"
#include "platform/TextUtil.h"
#include "platform/Unicode.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>
#include <utility>

namespace vantile {

namespace {

constexpr char kEsc = '\x1b';
constexpr char kBel = '\x07';

// Typing without Enter must not grow the line without bound; past this the
// line no longer mirrors the shell's and the echoed line is taken instead.
constexpr std::size_t kMaxTypedLineBytes = 16384;

constexpr std::array<std::string_view, 17> kSecretMarkers = {
    "PASSWORD=", "PASSWD=",     "TOKEN=",       "SECRET=",        "SECRET_KEY=",    "API_KEY=",
    "APIKEY=",   "ACCESS_KEY=", "PRIVATE_KEY=", "CREDENTIALS=",   "--PASSWORD",     "--TOKEN",
    "--API-KEY", "--APIKEY",    "--SECRET",     "--ACCESS-TOKEN", "AUTHORIZATION:",
};

constexpr std::array<std::string_view, 10> kSecretNameEndings = {
    "PASSWORD", "PASSWD",     "TOKEN",      "SECRET",      "APIKEY",
    "API_KEY",  "ACCESS_KEY", "SECRET_KEY", "PRIVATE_KEY", "CREDENTIALS",
};

// Endings that count only when the variable is given a value: short enough
// to end harmless names too (an empty KEY= hides nothing).
constexpr std::array<std::string_view, 4> kSecretNameEndingsWithValue = {"KEY", "PAT", "PASS", "_PWD"};

bool isHorizontalSpace(char32_t c)
{
    if (c < 0x80)
        return c == U' ' || c == U'\t';
    return Unicode::generalCategory(c) == Unicode::GeneralCategory::Zs;
}

bool isSpaceOrLineBreak(char32_t c)
{
    return isHorizontalSpace(c) || (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

std::string joinWords(const std::vector<std::string_view>& words, std::size_t from)
{
    std::string joined;
    for (std::size_t k = from; k < words.size(); ++k) {
        if (k > from)
            joined += ' ';
        joined.append(words[k]);
    }
    return joined;
}

bool isFileSystemDirectory(const std::string& word)
{
    std::error_code error;
    return std::filesystem::is_directory(std::filesystem::path(word), error);
}

// Upper case as far as secret markers are concerned: ASCII, and the letters
// whose upper case is ASCII ("paſſword=" must not slip through).
std::string upperCased(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const auto c = static_cast<unsigned char>(text[pos]);
        if (c < 0x80) {
            out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c);
            ++pos;
            continue;
        }
        const auto decoded = Unicode::decodeUtf8(text, pos);
        switch (decoded.scalar) {
        case 0x00DF: out += "SS"; break; // ß
        case 0x0131: out += 'I'; break; // dotless i
        case 0x017F: out += 'S'; break; // long s
        case 0xFB00: out += "FF"; break;
        case 0xFB01: out += "FI"; break;
        case 0xFB02: out += "FL"; break;
        case 0xFB03: out += "FFI"; break;
        case 0xFB04: out += "FFL"; break;
        case 0xFB05:
        case 0xFB06: out += "ST"; break;
        default: out.append(text.substr(pos, decoded.length)); break;
        }
        pos += decoded.length;
    }
    return out;
}

bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

bool allDigits(std::string_view text)
{
    if (text.empty())
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// "user:password" as curl takes it; "1000:1000" is a user and group id.
bool isCredentialPair(std::string_view value)
{
    const std::size_t colon = value.find(':');
    if (colon == std::string_view::npos || colon + 1 == value.size())
        return false;
    return !(allDigits(value.substr(0, colon)) && allDigits(value.substr(colon + 1)));
}

// scheme://user:password@host anywhere in the command.
bool hasPasswordInURL(std::string_view command)
{
    for (std::size_t at = command.find("://"); at != std::string_view::npos; at = command.find("://", at + 3)) {
        const std::size_t start = at + 3;
        const std::size_t end = std::min(command.find_first_of("/?# \t", start), command.size());
        const std::string_view authority = command.substr(start, end - start);
        const std::size_t atSign = authority.rfind('@');
        if (atSign != std::string_view::npos && authority.substr(0, atSign).find(':') != std::string_view::npos)
            return true;
    }
    return false;
}

std::string_view baseName(std::string_view word)
{
    const std::size_t slash = word.rfind('/');
    return slash == std::string_view::npos ? word : word.substr(slash + 1);
}

// Passwords given as options: curl's -u/--user user:password, sshpass -p,
// and the MySQL clients' -pPASSWORD (-p alone prompts; -P is the port, so
// the case of these words matters).
bool hasPasswordOption(const std::vector<std::string_view>& words)
{
    bool afterSSHPass = false;
    bool afterMySQL = false;
    for (std::size_t k = 0; k < words.size(); ++k) {
        const std::string_view word = words[k];
        const std::string upper = upperCased(word);
        const std::string_view tool = baseName(upper);
        if (tool == "SSHPASS")
            afterSSHPass = true;
        if (startsWith(tool, "MYSQL") || startsWith(tool, "MARIADB"))
            afterMySQL = true;

        const bool hasNext = k + 1 < words.size();
        if ((upper == "-U" || upper == "--USER" || upper == "--PROXY-USER") && hasNext
            && isCredentialPair(words[k + 1]))
            return true;
        for (std::string_view option : {std::string_view("--USER="), std::string_view("--PROXY-USER=")}) {
            if (startsWith(upper, option) && isCredentialPair(word.substr(option.size())))
                return true;
        }
        if (upper.size() > 2 && startsWith(upper, "-U") && isCredentialPair(word.substr(2)))
            return true;

        if (afterSSHPass && ((word == "-p" && hasNext) || (word.size() > 2 && startsWith(word, "-p"))))
            return true;
        if (afterMySQL && word.size() > 2 && startsWith(word, "-p"))
            return true;
    }
    return false;
}

constexpr std::array<std::string_view, 6> kPromptMarkers = {"%", "$", "#", "\u276F", "\u279C", "\u03BB"};

bool endsWithPromptMarker(std::string_view word)
{
    for (std::string_view marker : kPromptMarkers) {
        if (endsWith(word, marker))
            return true;
    }
    return false;
}

// An echoed line that ends with its prompt ("box ~ % ", "box:~$ ") holds no
// command: Enter on an empty prompt must not record the prompt itself.
bool holdsOnlyAPrompt(std::string_view echoedLine)
{
    const std::string cleaned = ANSIParser::stripBareSGRResidue(ANSIParser::stripEscapeSequences(echoedLine));
    const std::vector<std::string_view> words = splitWords(cleaned);
    if (words.empty())
        return true;
    const std::string_view last = words.back();
    for (std::string_view marker : kPromptMarkers) {
        if (last == marker)
            return true;
    }
    return words.size() == 1 && endsWithPromptMarker(last);
}

} // namespace

bool looksLikeSecret(std::string_view command)
{
    const std::string upper = upperCased(command);
    for (std::string_view marker : kSecretMarkers) {
        if (upper.find(marker) != std::string::npos)
            return true;
    }
    for (std::string_view word : splitWords(upper)) {
        const std::size_t equals = word.find('=');
        if (equals == std::string_view::npos)
            continue;
        // The first stretch without "=": A of A=B, B of =B.
        const std::size_t nameStart = word.find_first_not_of('=');
        if (nameStart == std::string_view::npos)
            continue;
        const std::size_t nameEnd = std::min(word.find('=', nameStart), word.size());
        const std::string_view name = word.substr(nameStart, nameEnd - nameStart);
        for (std::string_view ending : kSecretNameEndings) {
            if (endsWith(name, ending))
                return true;
        }
        const bool givenValue = nameStart == 0 && equals + 1 < word.size();
        for (std::string_view ending : kSecretNameEndingsWithValue) {
            if (givenValue && endsWith(name, ending))
                return true;
        }
    }
    return hasPasswordInURL(command) || hasPasswordOption(splitWords(command));
}

std::vector<std::string> TypedLineTracker::feed(std::string_view text, const Environment& environment)
{
    std::vector<std::string> commands;
    if (!text.empty() && environment.shellInForeground && !environment.shellInForeground()) {
        // Keys read by a program the shell runs are no part of the shell's
        // next line, and an Enter there runs nothing of the shell's: the
        // shell's line starts afresh at the next key it reads.
        m_typedLine.clear();
        m_typedLineIsStale = false;
        m_promptTaken = false;
        return commands;
    }
    // The first key of a line is typed at the prompt as it stands: what the
    // shell echoes after it is the command.
    if (!m_promptTaken && !text.empty() && environment.echoedLine) {
        m_promptText = ANSIParser::stripEscapeSequences(environment.echoedLine());
        m_promptTaken = true;
    }
    std::size_t base = 0;
    // An escape sequence is skipped whole, which may end inside what the
    // cluster walk has looked ahead at: the walk starts again after it.
    while (base < text.size()) {
        Unicode::GraphemeIterator it(text.substr(base));
        std::string_view character;
        bool skipped = false;
        while (it.next(character)) {
            const std::size_t at = static_cast<std::size_t>(character.data() - text.data());
            if (character[0] == kEsc) {
                const std::string_view sequence = readEscapeSequence(text, at);
                if (sequence != "\x1b[200~" && sequence != "\x1b[201~")
                    m_typedLineIsStale = true;
                base = at + sequence.size();
                skipped = true;
                break;
            }
            if (character == "\r" || character == "\n") {
                if (auto command = capturePendingCommand(environment))
                    commands.push_back(std::move(*command));
            } else if (character == "\x7f" || character == "\b") {
                if (!m_typedLine.empty())
                    m_typedLine.resize(Unicode::lastGraphemeStart(m_typedLine));
            } else if (character == "\x15" || character == "\x03") {
                m_typedLine.clear();
                m_typedLineIsStale = false;
            } else if (character == "\f") {
                // Control-L redraws; the line stays as it is.
            } else {
                const char32_t first = Unicode::decodeUtf8(character, 0).scalar;
                if (first < 0x20 || first == 0x7F || m_typedLine.size() + character.size() > kMaxTypedLineBytes) {
                    m_typedLineIsStale = true;
                } else if (first == Unicode::kReplacementCharacter && character.size() == 1) {
                    // A byte that is not UTF-8 is a character of its own.
                    Unicode::appendUtf8(m_typedLine, first);
                } else {
                    m_typedLine.append(character);
                }
            }
        }
        if (!skipped)
            break;
    }
    return commands;
}

std::optional<std::string> TypedLineTracker::capturePendingCommand(const Environment& environment)
{
    const std::string_view typed = Unicode::trimmed(m_typedLine, isHorizontalSpace);
    const bool fromEcho = m_typedLineIsStale || typed.empty();
    const bool generated = std::exchange(m_generatedInput, false);
    std::string command;
    if (m_shellMarksInput) {
        // The shell announces what it runs.
    } else if (!fromEcho) {
        // What the user typed, as typed: no prompt to take off.
        command = typed;
    } else if (!generated) {
        const std::string echoed = environment.echoedLine ? environment.echoedLine() : std::string();
        if (!holdsOnlyAPrompt(echoed))
            command = commandWithoutPromptPrefix(commandFromEcho(echoed), environment.isDirectory);
    }
    m_typedLine.clear();
    m_typedLineIsStale = false;
    m_promptTaken = false;

    if (Unicode::trimmed(command, isHorizontalSpace).empty())
        return std::nullopt;
    // What is typed without echo (a password) is read by the running
    // command, not a command line: the command's own marks are left alone.
    if (environment.echoDisabled && environment.echoDisabled())
        return std::nullopt;
    m_pendingCommand.clear();
    if (looksLikeSecret(command)) {
        m_commandRecordedForCurrentExecution = false;
        return std::nullopt;
    }
    m_commandRecordedForCurrentExecution = true;
    return command;
}

void TypedLineTracker::commandStarted(const std::string& echoedLine)
{
    if (!m_pendingCommand.empty() || m_commandRecordedForCurrentExecution)
        return;
    std::string command = commandFromEcho(echoedLine);
    if (looksLikeSecret(command))
        return;
    m_pendingCommand = std::move(command);
}

// The command in an echoed line: after the prompt this line was typed at
// when it is known (any prompt, spaces and all), else as the prompt
// heuristics find it.
std::string TypedLineTracker::commandFromEcho(std::string_view echoedLine) const
{
    if (!m_promptText.empty()) {
        const std::string shown = ANSIParser::stripEscapeSequences(echoedLine);
        if (shown.size() > m_promptText.size() && shown.starts_with(m_promptText))
            return std::string(
                Unicode::trimmed(std::string_view(shown).substr(m_promptText.size()), isHorizontalSpace));
    }
    return ANSIParser::commandFromEchoedLine(echoedLine);
}

std::optional<std::string> TypedLineTracker::commandAnnounced(std::string_view command)
{
    // Typed before the shell's first prompt end was known here (its mark is
    // handed over after the prompt shows), the line was recorded at Enter:
    // the announcement is of the same execution.
    if (m_commandRecordedForCurrentExecution)
        return std::nullopt;
    m_pendingCommand.clear();
    // Recorded or refused, this execution is done with: its end records
    // nothing more.
    m_commandRecordedForCurrentExecution = true;
    const std::string_view trimmed = Unicode::trimmed(command, isSpaceOrLineBreak);
    if (trimmed.empty() || looksLikeSecret(trimmed))
        return std::nullopt;
    return std::string(trimmed);
}

std::optional<std::string> TypedLineTracker::commandEnded()
{
    std::string command = std::move(m_pendingCommand);
    const bool recorded = m_commandRecordedForCurrentExecution;
    m_pendingCommand.clear();
    m_commandRecordedForCurrentExecution = false;
    if (recorded || command.empty() || looksLikeSecret(command))
        return std::nullopt;
    return command;
}

std::string_view TypedLineTracker::readEscapeSequence(std::string_view text, std::size_t from)
{
    const std::size_t n = text.size();
    if (from >= n)
        return {};
    if (from + 1 == n)
        return text.substr(from, 1);
    // ESC is a control, so the character after it starts at the next byte.
    const std::size_t nextEnd = Unicode::nextGraphemeBoundary(text, from + 1);
    const std::string_view next = text.substr(from + 1, nextEnd - from - 1);
    if (next == "[") {
        Unicode::GraphemeIterator it(text.substr(nextEnd));
        std::string_view character;
        while (it.next(character)) {
            const char32_t first = Unicode::decodeUtf8(character, 0).scalar;
            if (first >= 0x40 && first <= 0x7E) {
                const std::size_t end = static_cast<std::size_t>(character.data() - text.data()) + character.size();
                return text.substr(from, end - from);
            }
        }
        return text.substr(from);
    }
    if (next == "]") {
        // BEL is a control: a character of its own wherever it stands.
        const std::size_t bel = text.find(kBel, nextEnd);
        return text.substr(from, bel == std::string_view::npos ? std::string_view::npos : bel + 1 - from);
    }
    return text.substr(from, nextEnd - from);
}

std::string TypedLineTracker::commandWithoutPromptPrefix(std::string_view text,
                                                         const std::function<bool(const std::string&)>& isDirectory)
{
    const std::string cleaned = ANSIParser::stripBareSGRResidue(ANSIParser::stripEscapeSequences(text));
    const std::string s(Unicode::trimmed(cleaned, isSpaceOrLineBreak));
    const std::vector<std::string_view> words = splitWords(s);
    // The echoed-line reading joins words with single spaces: only a change
    // beyond that means it found a prompt.
    std::string command = ANSIParser::commandFromEchoedLine(s);
    if (command != joinWords(words, 0))
        return command;

    if (words.size() < 2)
        return s;
    const std::string first(words[0]);
    // "." is a directory, but as a first word it is the shell's source command.
    const bool prompt = first == "~"
        || (first != "." && (isDirectory ? isDirectory(first) : isFileSystemDirectory(first)));
    return prompt ? joinWords(words, 1) : s;
}

} // namespace vantile
