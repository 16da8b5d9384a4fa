#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// The one reading of a framed control sequence or escape into a named
// operation. Framers (EscapeScanner for the line models, the alternate
// screen's incremental reader) decide where a sequence ends; this decides
// what it means and how its parameters read, so that the models only choose
// which operations they act on. docs/sequences.md lists them all.
namespace vantile {

// Standard mnemonics (ECMA-48, DEC, xterm). `unknown` is every sequence no
// reader acts on, a malformed one included.
enum class Mnemonic : std::uint8_t {
    unknown,
    // CSI, no private marker, no intermediate.
    ICH, // @
    CUU, // A
    CUD, // B
    CUF, // C
    CUB, // D
    CNL, // E
    CPL, // F
    CHA, // G
    CUP, // H
    CHT, // I
    ED, // J
    EL, // K
    IL, // L
    DL, // M
    DCH, // P
    SU, // S
    SD, // T with at most one parameter
    ECH, // X
    CBT, // Z
    HPA, // `
    HPR, // a
    REP, // b
    DA, // c
    VPA, // d
    VPR, // e
    HVP, // f
    SM, // h
    RM, // l
    SGR, // m
    DSR, // n
    DECSTBM, // r
    SCOSC, // s
    SCORC, // u
    // CSI ?
    DECSED, // ? J
    DECSEL, // ? K
    DECSET, // ? h
    DECRST, // ? l
    // CSI with an intermediate.
    DECSTR, // ! p
    DECSCUSR, // SP q
};

// Escapes that are neither a control sequence nor a string.
enum class EscapeFunction : std::uint8_t {
    unknown,
    DECSC, // ESC 7
    DECRC, // ESC 8
    IND, // ESC D
    NEL, // ESC E
    RI, // ESC M
    RIS, // ESC c
    DECALN, // ESC # 8
    SCS_G0, // ESC ( F
    SCS_G1, // ESC ) F
};

const char* toString(Mnemonic op);
const char* toString(EscapeFunction op);

// How a parameter with sub-parameters ("5:2") reads as a number: as its
// first element (the alternate screen), or as absent (the line models,
// which take only plain numbers).
enum class SubParameters : std::uint8_t { firstElement, absent };

struct ControlFunction {
    // Values past this saturate; no grid or count comes near it.
    static constexpr int kMaxValue = 1000000;

    Mnemonic op = Mnemonic::unknown;
    // The parameter bytes after any private marker, before the intermediates.
    std::string_view parameters;
    // The first two parameters, -1 when absent (empty, or past the end).
    int first = -1;
    int second = -1;
    // Groups separated by ";" (an empty text is one absent group).
    std::size_t groupCount = 1;

    // The parameter rule of counts and positions (CUU, ICH, CUP's row, ...):
    // absent or zero reads as one.
    int count() const { return first > 0 ? first : 1; }
    int secondCount() const { return second > 0 ? second : 1; }
    // The rule of selectors (ED, EL, DSR, DA): absent reads as zero.
    int selector() const { return first > 0 ? first : 0; }

    // Each group's first element (none when absent), for mode lists (SM,
    // RM, DECSET, DECRST; the last two never hold a sub-parameter).
    // Parameters are plain here, so this always reads.
    template <typename Visit> void forEachParameter(Visit&& visit) const;

    // A complete control sequence: `parameters` are the bytes between CSI
    // and the intermediates (a private marker first, when there is one),
    // `intermediates` the bytes 0x20-0x2F before the final. `plain` says the
    // framer already knows the parameters hold only digits, ":" and ";", so
    // they need not be checked for markers here.
    static ControlFunction decode(std::string_view parameters, std::string_view intermediates, char final, bool plain,
                                  SubParameters rule = SubParameters::firstElement);
    // The body of a control sequence as EscapeScanner frames it (everything
    // between CSI and the final), split into parameters and intermediates.
    static ControlFunction decodeBody(std::string_view body, char final, bool plain,
                                      SubParameters rule = SubParameters::firstElement);
    // The mnemonic alone, as decode() names it: for a reader that takes the
    // pen's text at once, without building the rest.
    static Mnemonic mnemonic(std::string_view parameters, std::string_view intermediates, char final, bool plain);
    // An escape that is no control sequence or string: ESC intermediates final.
    static EscapeFunction decodeEscape(std::string_view intermediates, char final);

private:
    static ControlFunction decodeOther(std::string_view parameters, std::string_view intermediates, char final,
                                       bool plain, SubParameters rule);
    void readNumbers(SubParameters rule);
};

namespace detail {

// Finals of CSI sequences without a marker or an intermediate.
inline constexpr std::array<Mnemonic, 64> kPlainFinals = [] {
    std::array<Mnemonic, 64> table{};
    const auto set = [&](char final, Mnemonic op) { table[static_cast<std::size_t>(final - 0x40)] = op; };
    set('@', Mnemonic::ICH); // ICH - ECMA-48 8.3.64
    set('A', Mnemonic::CUU); // CUU - ECMA-48 8.3.22
    set('B', Mnemonic::CUD); // CUD - ECMA-48 8.3.19
    set('C', Mnemonic::CUF); // CUF - ECMA-48 8.3.20
    set('D', Mnemonic::CUB); // CUB - ECMA-48 8.3.18
    set('E', Mnemonic::CNL); // CNL - ECMA-48 8.3.12
    set('F', Mnemonic::CPL); // CPL - ECMA-48 8.3.13
    set('G', Mnemonic::CHA); // CHA - ECMA-48 8.3.9
    set('H', Mnemonic::CUP); // CUP - ECMA-48 8.3.21
    set('I', Mnemonic::CHT); // CHT - ECMA-48 8.3.10
    set('J', Mnemonic::ED); // ED - ECMA-48 8.3.39
    set('K', Mnemonic::EL); // EL - ECMA-48 8.3.41
    set('L', Mnemonic::IL); // IL - ECMA-48 8.3.67
    set('M', Mnemonic::DL); // DL - ECMA-48 8.3.32
    set('P', Mnemonic::DCH); // DCH - ECMA-48 8.3.26
    set('S', Mnemonic::SU); // SU - ECMA-48 8.3.147
    set('T', Mnemonic::SD); // SD - ECMA-48 8.3.113
    set('X', Mnemonic::ECH); // ECH - ECMA-48 8.3.38
    set('Z', Mnemonic::CBT); // CBT - ECMA-48 8.3.7
    set('`', Mnemonic::HPA); // HPA - ECMA-48 8.3.57
    set('a', Mnemonic::HPR); // HPR - ECMA-48 8.3.59
    set('b', Mnemonic::REP); // REP - ECMA-48 8.3.103
    set('c', Mnemonic::DA); // DA - ECMA-48 8.3.24
    set('d', Mnemonic::VPA); // VPA - ECMA-48 8.3.158
    set('e', Mnemonic::VPR); // VPR - ECMA-48 8.3.160
    set('f', Mnemonic::HVP); // HVP - ECMA-48 8.3.63
    set('h', Mnemonic::SM); // SM - ECMA-48 8.3.125
    set('l', Mnemonic::RM); // RM - ECMA-48 8.3.106
    set('m', Mnemonic::SGR); // SGR - ECMA-48 8.3.117
    set('n', Mnemonic::DSR); // DSR - ECMA-48 8.3.35
    set('r', Mnemonic::DECSTBM); // DECSTBM - DEC STD 070
    set('s', Mnemonic::SCOSC); // SCOSC - SCO console, as xterm reads it
    set('u', Mnemonic::SCORC); // SCORC - SCO console, as xterm reads it
    return table;
}();

} // namespace detail

// Inline for the common case, plain parameters and no intermediate: a full
// screen redraw sends one of these for nearly every cell.
inline Mnemonic ControlFunction::mnemonic(std::string_view parameters, std::string_view intermediates, char final,
                                          bool plain)
{
    if (!plain || !intermediates.empty() || final < 0x40 || final > 0x7E) [[unlikely]]
        return decodeOther(parameters, intermediates, final, plain, SubParameters::firstElement).op;
    return detail::kPlainFinals[static_cast<std::size_t>(final - 0x40)];
}

inline ControlFunction ControlFunction::decode(std::string_view parameters, std::string_view intermediates, char final,
                                               bool plain, SubParameters rule)
{
    if (!plain || !intermediates.empty() || final < 0x40 || final > 0x7E) [[unlikely]]
        return decodeOther(parameters, intermediates, final, plain, rule);
    ControlFunction fn;
    fn.op = detail::kPlainFinals[static_cast<std::size_t>(final - 0x40)];
    fn.parameters = parameters;
    // The pen reads its own parameters, as text.
    if (fn.op != Mnemonic::SGR && fn.op != Mnemonic::unknown)
        fn.readNumbers(rule);
    return fn;
}

template <typename Visit> void ControlFunction::forEachParameter(Visit&& visit) const
{
    int value = -1;
    bool inGroup = true; // false once a ":" ended the group's first element
    for (const char c : parameters) {
        if (c == ';') {
            visit(value < 0 ? std::nullopt : std::optional<int>(value));
            value = -1;
            inGroup = true;
        } else if (c == ':') {
            inGroup = false;
        } else if (inGroup && c >= '0' && c <= '9') {
            value = value < 0 ? c - '0' : value * 10 + (c - '0');
            if (value > kMaxValue)
                value = kMaxValue;
        }
    }
    visit(value < 0 ? std::nullopt : std::optional<int>(value));
}

} // namespace vantile
