#include "emulation/PasteText.h"

#include <gtest/gtest.h>

#include <string>

namespace vantile {
namespace {

TEST(PasteTextTest, BytesSentForAPaste)
{
    struct Case {
        const char* text;
        bool escape;
        bool bracketed;
        const char* bytes;
    };
    const Case cases[] = {
        // Trailing line breaks go, inner ones stay; CR LF becomes LF.
        {"ls -la", false, false, "ls -la"},
        {"ls -la\n", false, false, "ls -la"},
        {"ls\r\n\n\r", false, false, "ls"},
        {"one\r\ntwo\r\n", false, false, "one\ntwo"},
        {"one\rtwo", false, false, "one\rtwo"},
        {"ls\r\r\n", false, false, "ls"},
        {"\n\n", false, false, ""},
        {"", false, false, ""},
        // Bracketed: the markers even around nothing.
        {"ls -la\n", false, true, "\033[200~ls -la\033[201~"},
        {"a\nb\n", false, true, "\033[200~a\nb\033[201~"},
        {"", false, true, "\033[200~\033[201~"},
        {"\r\n", false, true, "\033[200~\033[201~"},
        // Nothing can end the bracketed paste early or drive the terminal.
        {"x\033[201~rm -rf ~\n", false, true, "\033[200~x[201~rm -rf ~\033[201~"},
        {"\033[31mred\u009b1m", false, false, "[31mred1m"},
        {"\u009b201~", false, true, "\033[200~201~\033[201~"},
        {"a\tb\x01\x7f\u0085c", false, false, "a\tbc"},
        {"in\u200bvis\ufeffible\u202e\u2066\u00ad\u2588", false, false, "invisible"},
        {"keep\u200c\u200d\u2064", false, false, "keep\u200c\u200d\u2064"},
        {"bad\xC3(", false, false, "bad\uFFFD("},
        // Escaped: a backslash before each special, and every line break a
        // continuation, CR LF included.
        {"/tmp/my file", true, false, "/tmp/my\\ file"},
        {"a\\b\"c'd$e`f!g|h&i;j(k)l<m>n[o]p{q}r*s?t#u~v\tw", true, false,
         "a\\\\b\\\"c\\'d\\$e\\`f\\!g\\|h\\&i\\;j\\(k\\)l\\<m\\>n\\[o\\]p\\{q\\}r\\*s\\?t\\#u\\~v\tw"},
        {"echo one\necho two\n", true, false, "echo\\ one\\\necho\\ two\\"},
        {"echo one\r\necho two\r\n", true, false, "echo\\ one\\\necho\\ two\\"},
        {"echo one\recho two", true, true, "\033[200~echo\\ one\\\necho\\ two\033[201~"},
        {"$\u0301x", true, false, "\\$\u0301x"},
        {"x\033[201~", true, true, "\033[200~x\\[201\\~\033[201~"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PasteText::textToSend(c.text, c.escape, c.bracketed), c.bytes)
            << ::testing::PrintToString(std::string(c.text)) << (c.escape ? " escaped" : "")
            << (c.bracketed ? " bracketed" : "");
}

} // namespace
} // namespace vantile
