#pragma once

#include <string>
#include <string_view>

// Text helpers that turn what a shell echoed into the command the user typed.
// Text is UTF-8. Everything here is pure and safe on any thread, except that
// detail::stripDirectoryPromptPrefixes (and so commandFromEchoedLine) asks the
// file system whether words name directories.
namespace vantile::ANSIParser {

// The text without escape sequences (CSI, OSC, ESC plus one scalar), C0
// controls and DEL. C1 controls stay. Malformed UTF-8 becomes U+FFFD.
std::string stripEscapeSequences(std::string_view text);

// The text without SGR fragments that lost their ESC ("[01;32m", "[m").
std::string stripBareSGRResidue(std::string_view text);

// The command in an echoed prompt line (escapes, prompt and leading directory
// words removed; the last non-blank line of several); empty when none is left.
// Escapes are framed as the line styler frames them, so that what is left is
// what the line showed.
std::string commandFromEchoedLine(std::string_view line);

// Whether the text, once cleaned, is worth recording as a command: not empty
// and holding at least one letter or number.
bool isPlausibleCommand(std::string_view text);

// Building blocks of commandFromEchoedLine, visible for tests.
namespace detail {

// The words after the prompt ("box ~ % ls -la" gives "ls -la"), joined with
// single spaces, without a trailing end-of-line mark.
std::string strippingPromptPrefix(std::string_view text);

// The text without leading words that name existing directories; the last
// word always stays. Words are joined with single spaces.
std::string stripDirectoryPromptPrefixes(std::string_view text);

// "ls %" gives "ls"; "100%" and "%" stay as they are.
std::string trailingEOLMarkStripped(std::string_view text);

} // namespace detail

} // namespace vantile::ANSIParser
