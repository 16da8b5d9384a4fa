#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The control sequences that change a session's state rather than its text:
// terminal modes, the cursor shape, the title, the working directory and the
// shell-integration marks. Pure functions over UTF-8 text, safe on any thread.
namespace vantile::SessionEscapes {

// Removes the listed modes from every private-mode sequence (ESC "[?" ... "h"
// or "l") of the text and reports each listed mode that occurred, once, with
// its last value. A sequence left without parameters disappears.
std::string applyingPrivateModes(std::span<const int> modes, std::string_view text,
                                 const std::function<void(int mode, bool set)>& apply);
std::string applyingPrivateMode(int mode, std::string_view text, const std::function<void(bool set)>& apply);

// Every control sequence, in order: parameters (0x30-0x3F), intermediates
// (0x20-0x2F) and the final. A stray scalar inside one ends the walk.
void forEachCSI(std::string_view text,
                const std::function<void(std::string_view params, std::string_view intermediates, char final)>& visit);

// Every terminated OSC (ended by BEL or ST), in order, as its code (before
// the first ";") and payload. Content without ";" is its code with an empty
// payload ("ESC ] 104 BEL" is code 104, never a title).
void forEachOSC(std::string_view text,
                const std::function<void(std::string_view code, std::string_view payload)>& visit);

// The text without escape sequences that are neither CSI nor OSC (ESC 7,
// ESC =, ESC ( B ...); CSI, OSC and ST stay.
std::string strippingBareEscapes(std::string_view text);

// The cursor shape of CSI Ps SP q (also without the space): Ps from 0 to 6.
// The answer to a primary device attributes request (CSI c, CSI 0 c): a
// VT220-class terminal with ANSI colour. One fixed reply that tells a
// program nothing about the user.
inline constexpr std::string_view kPrimaryDeviceAttributes = "\x1b[?62;22c";

std::optional<int> cursorStyle(std::string_view params, std::string_view intermediates);

// A title as the program may show it: without C0 and C1 controls and
// bidirectional marks, overrides or isolates, at most kMaxTitleCharacters
// whole characters and kMaxTitleBytes bytes (one character of a thousand
// combining marks must not make a title of any size). Malformed UTF-8 becomes
// U+FFFD.
inline constexpr std::size_t kMaxTitleCharacters = 1024;
inline constexpr std::size_t kMaxTitleBytes = 32768;
std::string sanitizedTitle(std::string_view payload);

// The local directory of an OSC 7 payload ("file://host/path"): the path
// with percent escapes decoded (left as it is when they do not decode to
// UTF-8), taken only when the host is empty, "localhost" or `localHostName`
// (any case). Output of a remote host or a crafted file must not choose the
// directory a restarted shell starts in. Other schemes, hosts, empty or
// relative paths and paths holding NUL give nothing.
std::optional<std::string> directoryFromFileURL(std::string_view payload, std::string_view localHostName);

} // namespace vantile::SessionEscapes
