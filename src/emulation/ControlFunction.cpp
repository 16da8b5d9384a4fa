/*
 * Classifies CSI and ESC sequences that are already cut into parameters, intermediates and a final
 * byte. For CSI, decodeBody separates the intermediates, decodeOther picks the function from the
 * private marker, the intermediates and the final, and readNumbers then extracts the first two
 * parameter values and the group count. That order matters, because readNumbers may still withdraw
 * the function once it knows the count. ESC sequences take the separate, stateless path through
 * decodeEscape. Unrecognised combinations yield unknown.
 */
#include "emulation/ControlFunction.h"

#include <array>

namespace vantile {

namespace {

constexpr bool isPrivateMarker(char c)
{
    return c >= '<' && c <= '?';
}

constexpr bool isPlainByte(char c)
{
    return (c >= '0' && c <= '9') || c == ':' || c == ';';
}

Mnemonic privateFunction(char final)
{
    switch (final) {
    case 'J': return Mnemonic::DECSED; // DECSED - DEC STD 070
    case 'K': return Mnemonic::DECSEL; // DECSEL - DEC STD 070
    case 'h': return Mnemonic::DECSET; // DECSET - xterm ctlseqs
    case 'l': return Mnemonic::DECRST; // DECRST - xterm ctlseqs
    default: return Mnemonic::unknown;
    }
}

Mnemonic intermediateFunction(std::string_view intermediates, char final)
{
    // Exactly one intermediate is accepted, so a longer run is unknown even if it starts with a
    // familiar byte.
    if (intermediates.size() != 1)
        return Mnemonic::unknown;
    if (intermediates[0] == '!' && final == 'p')
        return Mnemonic::DECSTR; // DECSTR - DEC STD 070
    if (intermediates[0] == ' ' && final == 'q')
        return Mnemonic::DECSCUSR; // DECSCUSR - VT510
    return Mnemonic::unknown;
}

} // namespace

// Reads the parameters in one pass. Each ";" closes a group and the end closes the last one, so
// "5;10" gives first 5, second 10 and a count of 2, while empty parameters give first -1 and a
// count of 1. Expects only digits, ":" and ";", since anything else would be taken for a digit.
void ControlFunction::readNumbers(SubParameters rule)
{
    ControlFunction& fn = *this;
    int group = 0;
    int value = -1;
    bool firstElement = true;
    bool sub = false;
    const auto close = [&] {
        // Groups past the second are counted but not stored. Under SubParameters::absent a group
        // with a colon counts as omitted: "4:3" gives -1 there, and 4 under another rule.
        if (group < 2)
            (group == 0 ? fn.first : fn.second) = sub && rule == SubParameters::absent ? -1 : value;
        ++group;
        value = -1;
        firstElement = true;
        sub = false;
    };
    for (const char c : fn.parameters) {
        if (c == ';') {
            close();
        } else if (c == ':') {
            // Digits after the colon are skipped until the next ";" starts a new group.
            firstElement = false;
            sub = true;
        } else if (firstElement && group < 2) {
            // -1 means no digit seen yet, which keeps an explicit 0 distinct from an omitted
            // number. Capping after each digit keeps the next multiplication bounded however long
            // the digit run is.
            value = value < 0 ? c - '0' : value * 10 + (c - '0');
            if (value > ControlFunction::kMaxValue)
                value = ControlFunction::kMaxValue;
        }
    }
    close();
    // Must be set before the SD test below, which turns "1;2" with final T into unknown but leaves
    // a single group as SD.
    fn.groupCount = static_cast<std::size_t>(group);
    // CSI Ps ; Ps ; Ps ; Ps ; Ps T is xterm's highlight mouse tracking.
    if (fn.op == Mnemonic::SD && fn.groupCount > 1)
        fn.op = Mnemonic::unknown;
}

// With `plain` set the caller vouches that the parameters hold only digits, ":" and ";", so the
// marker and stray byte checks are skipped.
ControlFunction ControlFunction::decodeOther(std::string_view parameters, std::string_view intermediates, char final,
                                             bool plain, SubParameters rule)
{
    ControlFunction fn;
    char marker = 0;
    if (!plain) {
        if (!parameters.empty() && isPrivateMarker(parameters[0])) {
            // For "?25" the marker is "?" and "25" remains as the parameters.
            marker = parameters[0];
            parameters.remove_prefix(1);
        }
        // A marker anywhere but first, or any other stray byte: malformed.
        for (const char c : parameters) {
            if (!isPlainByte(c))
                return fn;
        }
    }
    fn.parameters = parameters;
    if (!intermediates.empty()) {
        // A private marker combined with intermediates matches no function, so op keeps its
        // initial value.
        if (marker == 0)
            fn.op = intermediateFunction(intermediates, final);
    } else if (marker == '?') {
        // Only "?" selects private functions; "<", "=" and ">" leave op as it was initialised.
        fn.op = privateFunction(final);
        // xterm takes sub-parameters in no mode list: "CSI ? 1049 : 1 h"
        // sets nothing, rather than mode 1049.
        if ((fn.op == Mnemonic::DECSET || fn.op == Mnemonic::DECRST) && parameters.find(':') != std::string_view::npos)
            fn.op = Mnemonic::unknown;
    } else if (marker == 0 && final >= 0x40 && final <= 0x7E) {
        // The table starts at "@" (0x40), so "H" (0x48) reads entry 8. The range test above keeps
        // the index within 0 to 62.
        fn.op = detail::kPlainFinals[static_cast<std::size_t>(final - 0x40)];
    }
    // SGR gets no numbers here: its list can be longer than two values, so its reader has to work
    // from `parameters`.
    if (fn.op != Mnemonic::SGR && fn.op != Mnemonic::unknown)
        fn.readNumbers(rule);
    return fn;
}

ControlFunction ControlFunction::decodeBody(std::string_view body, char final, bool plain, SubParameters rule)
{
    // A plain body is passed on whole as parameters, so it must contain no intermediates.
    if (plain)
        return decode(body, {}, final, true, rule);
    // Walks back over the trailing bytes 0x20 to 0x2F: "2 " before final q splits into "2" and "
    // ". Such a byte further forward stays in the parameters, where decodeOther rejects it as
    // stray.
    std::size_t split = body.size();
    while (split > 0 && body[split - 1] >= 0x20 && body[split - 1] <= 0x2F)
        --split;
    return decode(body.substr(0, split), body.substr(split), final, false, rule);
}

EscapeFunction ControlFunction::decodeEscape(std::string_view intermediates, char final)
{
    if (intermediates.empty()) {
        switch (final) {
        case '7': return EscapeFunction::DECSC; // DECSC - DEC STD 070
        case '8': return EscapeFunction::DECRC; // DECRC - DEC STD 070
        case 'D': return EscapeFunction::IND; // IND - DEC STD 070 (withdrawn from ECMA-48)
        case 'E': return EscapeFunction::NEL; // NEL - ECMA-48 8.3.86
        case 'M': return EscapeFunction::RI; // RI - ECMA-48 8.3.104
        case 'c': return EscapeFunction::RIS; // RIS - ECMA-48 8.3.105
        default: return EscapeFunction::unknown;
        }
    }
    if (intermediates.size() != 1)
        return EscapeFunction::unknown;
    switch (intermediates[0]) {
    case '#': return final == '8' ? EscapeFunction::DECALN : EscapeFunction::unknown; // DECALN - DEC STD 070
    // Any final is accepted for G0 and G1, so the caller must look at the final itself to learn
    // which set is designated.
    case '(': return EscapeFunction::SCS_G0; // SCS - ECMA-35 14.3
    case ')': return EscapeFunction::SCS_G1; // SCS - ECMA-35 14.3
    default: return EscapeFunction::unknown;
    }
}

// Without a default label, compilers that check enum switches can point out an enumerator that has
// no name here.
const char* toString(Mnemonic op)
{
    switch (op) {
    case Mnemonic::unknown: return "unknown";
    case Mnemonic::ICH: return "ICH";
    case Mnemonic::CUU: return "CUU";
    case Mnemonic::CUD: return "CUD";
    case Mnemonic::CUF: return "CUF";
    case Mnemonic::CUB: return "CUB";
    case Mnemonic::CNL: return "CNL";
    case Mnemonic::CPL: return "CPL";
    case Mnemonic::CHA: return "CHA";
    case Mnemonic::CUP: return "CUP";
    case Mnemonic::CHT: return "CHT";
    case Mnemonic::ED: return "ED";
    case Mnemonic::EL: return "EL";
    case Mnemonic::IL: return "IL";
    case Mnemonic::DL: return "DL";
    case Mnemonic::DCH: return "DCH";
    case Mnemonic::SU: return "SU";
    case Mnemonic::SD: return "SD";
    case Mnemonic::ECH: return "ECH";
    case Mnemonic::CBT: return "CBT";
    case Mnemonic::HPA: return "HPA";
    case Mnemonic::HPR: return "HPR";
    case Mnemonic::REP: return "REP";
    case Mnemonic::DA: return "DA";
    case Mnemonic::VPA: return "VPA";
    case Mnemonic::VPR: return "VPR";
    case Mnemonic::HVP: return "HVP";
    case Mnemonic::SM: return "SM";
    case Mnemonic::RM: return "RM";
    case Mnemonic::SGR: return "SGR";
    case Mnemonic::DSR: return "DSR";
    case Mnemonic::DECSTBM: return "DECSTBM";
    case Mnemonic::SCOSC: return "SCOSC";
    case Mnemonic::SCORC: return "SCORC";
    case Mnemonic::DECSED: return "DECSED";
    case Mnemonic::DECSEL: return "DECSEL";
    case Mnemonic::DECSET: return "DECSET";
    case Mnemonic::DECRST: return "DECRST";
    case Mnemonic::DECSTR: return "DECSTR";
    case Mnemonic::DECSCUSR: return "DECSCUSR";
    }
    // Reached only by a value that matches no enumerator, such as one cast from an integer.
    return "unknown";
}

const char* toString(EscapeFunction op)
{
    switch (op) {
    case EscapeFunction::unknown: return "unknown";
    case EscapeFunction::DECSC: return "DECSC";
    case EscapeFunction::DECRC: return "DECRC";
    case EscapeFunction::IND: return "IND";
    case EscapeFunction::NEL: return "NEL";
    case EscapeFunction::RI: return "RI";
    case EscapeFunction::RIS: return "RIS";
    case EscapeFunction::DECALN: return "DECALN";
    case EscapeFunction::SCS_G0: return "SCS_G0";
    case EscapeFunction::SCS_G1: return "SCS_G1";
    }
    return "unknown";
}

} // namespace vantile
