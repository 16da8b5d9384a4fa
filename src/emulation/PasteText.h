#pragma once

#include <string>
#include <string_view>

// What a paste sends to the shell: the pasted text made safe to type into a
// terminal. Pure and safe on any thread.
namespace vantile::PasteText {

// Shell escaping for the escaped paste: a backslash before each of the 22
// characters a shell treats specially (space, quotes, $, `, !, |, &, ;, (, ),
// <, >, [, ], {, }, *, ?, #, ~ and the backslash itself), and every line
// break (LF, CR, or CR LF) as a backslash and LF, a line continuation, so
// that no pasted line runs as a command on its own. Escapes each scalar: a
// mark that follows a special character does not hide it from the shell.
std::string escapeForShell(std::string_view text);

// The text without what could drive the terminal or hide text: C0 controls
// other than TAB, LF and CR (ESC included, so no escape sequence and no
// end-of-paste marker survives), DEL, C1 controls, the soft hyphen, and the
// invisible, bidirectional and block-element scalars. CR LF becomes LF.
// Broken UTF-8 becomes U+FFFD.
std::string sanitizePaste(std::string_view text);

// The bytes a paste sends: escaped when asked, sanitised, without trailing
// line breaks (so the shell does not run it), and between the bracketed-paste
// markers when the shell asked for them. Empty means nothing is sent.
std::string textToSend(std::string_view text, bool escapeShell, bool bracketedPaste);

inline constexpr std::string_view kBracketStart = "\x1b[200~";
inline constexpr std::string_view kBracketEnd = "\x1b[201~";

} // namespace vantile::PasteText
