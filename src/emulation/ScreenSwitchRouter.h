#pragma once

#include <string>
#include <string_view>

namespace vantile {

enum class ScreenSwitchKind { Enter, Exit };

// Where the router hands the pieces of a read; the session implements it.
// Every call happens on the session's read queue.
class ScreenSwitchTarget {
public:
    virtual ~ScreenSwitchTarget() = default;
    // Whether the alternate screen is current; asked afresh at each decision,
    // since a switch earlier in the same read changes the answer.
    virtual bool usesScreenBuffer() const = 0;
    virtual bool hasInlineRegion() const = 0;
    virtual void feedAltScreen(std::string_view text) = 0;
    virtual void enterScreenBuffer() = 0;
    virtual void screenBufferExitAltScreen() = 0;
    // True when an active inline region took the text.
    virtual bool processInlineTUIOutput(std::string_view text) = 0;
    virtual void endInlineRegion() = 0;
    virtual void processNormalOutput(std::string_view text) = 0;
};

// Cuts decoded output at the sequences that enter and leave the alternate
// screen (modes 1049, 1047 and 47 of ESC[?...h/l, alone or among other
// modes, and a reset, ESC c, on the alternate screen), performs each switch
// in order with the text around it (the other modes of the sequence act one
// by one, those before the switch on the screen it leaves), and holds back a
// sequence cut by the end of a read so that it is seen whole with the next one.
class ScreenSwitchRouter {
public:
    // Once per decoded read: the held-back carry and `text` are joined, the
    // end that may begin a watched sequence becomes the new carry, and the
    // rest is routed.
    void collectAndAppendOutput(std::string_view text, ScreenSwitchTarget& target);

    // The longest end of `text` that may begin a switch (private modes
    // whose final byte has not come) or is a proper prefix of ESC[?1004h/l
    // or a prompt mark (carried so that the inline region sees them whole);
    // empty when there is none. A view into `text`.
    static std::string_view switchSequenceTail(std::string_view text);

    // Delivers `chunk`, acting on each switch sequence in it from left to
    // right; the switch modes themselves go nowhere. An exit from an
    // alternate screen that was never entered does nothing.
    static void routeChunk(std::string_view chunk, ScreenSwitchTarget& target);

    // Where the first switch of `kind` in `text` starts, found as
    // routeChunk finds it; npos when there is none.
    static std::size_t findSwitch(std::string_view text, ScreenSwitchKind kind);

    // A mode list still coming is carried up to this length, past which the
    // screens take no sequence; other carries are a few bytes.
    static constexpr std::size_t kLongestCarry = 4096;

    // Empty, or at most kLongestCarry bytes of ASCII.
    const std::string& switchSequenceCarry() const { return m_carry; }

private:
    std::string m_carry;
    std::string m_joined; // carry + text, reused from read to read
};

} // namespace vantile
