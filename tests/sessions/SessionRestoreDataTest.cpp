/*
 * Checks the JSON form of a saved session record in both directions. The first test encodes a
 * default record, then takes the full sample through serialized text and back. The second starts
 * from the sample's valid object, changes one key per case with withValue or without, and checks
 * whether fromJson accepts the result and which key its error names. Both rely on the sample
 * setting each field to something other than its default, since a field lost in decoding would
 * otherwise still compare equal.
 */
#include "sessions/SessionRestoreData.h"

#include "sessions/SessionRestoreSample.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace vantile;
using test::sampleRestoreData;

namespace {

// Together with the size check of 7, finding all of these names proves the key set exact: an
// eighth key would fail the count.
const char* const kKeys[] = {"rawLines",    "rawCurrentLine", "currentWorkingDirectory", "terminalTitle",
                             "cursorStyle", "altRawLines",    "altRawCurrentLine"};

// Works on its own copy, so the shared valid object stays intact for the other cases. insert
// replaces an existing key's value and adds a key that is not there, which is how the extra key
// gets in.
QJsonObject withValue(QJsonObject object, const char* key, const QJsonValue& value)
{
    object.insert(QLatin1String(key), value);
    return object;
}

QJsonObject without(QJsonObject object, const char* key)
{
    object.remove(QLatin1String(key));
    return object;
}

} // namespace

TEST(SessionRestoreDataTest, EncodesEverySevenKeysAndDecodesBackTheSameRecord)
{
    const QJsonObject empty = SessionRestoreData{}.toJson();
    EXPECT_EQ(empty.size(), 7);
    for (const char* key : kKeys)
        EXPECT_TRUE(empty.contains(QLatin1String(key))) << key;
    // Defaults are written out, not omitted: the decoder refuses a missing or null key, so a
    // record without them could not be read back.
    EXPECT_EQ(empty.value("rawLines"), QJsonArray());
    EXPECT_EQ(empty.value("altRawLines"), QJsonArray());
    EXPECT_EQ(empty.value("cursorStyle"), QJsonValue(0));
    EXPECT_EQ(empty.value("terminalTitle"), QJsonValue(QString()));

    // Through the text form, as the snapshot file holds it.
    const QByteArray text = QJsonDocument(sampleRestoreData().toJson()).toJson();
    const auto decoded = SessionRestoreData::fromJson(QJsonDocument::fromJson(text).object());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, sampleRestoreData());
}

TEST(SessionRestoreDataTest, DecodingIsStrictAboutEveryKeyAndNamesTheOneAtFault)
{
    const QJsonObject good = sampleRestoreData().toJson();
    // JSON has a single number type, so 2.0 must pass as the integer 2, while 1.5 and 1e12 (whole,
    // but above the 32-bit limit of 2147483647) must be refused.
    const struct {
        const char* name;
        QJsonObject object;
        const char* key; // named in the error; null: decodes
    } cases[] = {
        {"all seven", good, nullptr},
        {"an extra key", withValue(good, "paneTitle", "shell"), nullptr},
        {"a whole number as a double", withValue(good, "cursorStyle", 2.0), nullptr},
        {"missing rawLines", without(good, "rawLines"), "rawLines"},
        {"missing rawCurrentLine", without(good, "rawCurrentLine"), "rawCurrentLine"},
        {"missing currentWorkingDirectory", without(good, "currentWorkingDirectory"), "currentWorkingDirectory"},
        {"missing terminalTitle", without(good, "terminalTitle"), "terminalTitle"},
        {"missing cursorStyle", without(good, "cursorStyle"), "cursorStyle"},
        {"missing altRawLines", without(good, "altRawLines"), "altRawLines"},
        {"missing altRawCurrentLine", without(good, "altRawCurrentLine"), "altRawCurrentLine"},
        {"null rawLines", withValue(good, "rawLines", QJsonValue::Null), "rawLines"},
        {"null terminalTitle", withValue(good, "terminalTitle", QJsonValue::Null), "terminalTitle"},
        {"null cursorStyle", withValue(good, "cursorStyle", QJsonValue::Null), "cursorStyle"},
        {"rawLines as a string", withValue(good, "rawLines", "one line"), "rawLines"},
        {"a number among altRawLines", withValue(good, "altRawLines", QJsonArray{"a", 3}), "altRawLines"},
        {"a null among rawLines", withValue(good, "rawLines", QJsonArray{QJsonValue::Null}), "rawLines"},
        {"rawCurrentLine as a number", withValue(good, "rawCurrentLine", 7), "rawCurrentLine"},
        {"directory as an array", withValue(good, "currentWorkingDirectory", QJsonArray{"/tmp"}),
         "currentWorkingDirectory"},
        {"cursorStyle as a string", withValue(good, "cursorStyle", "2"), "cursorStyle"},
        {"cursorStyle as a boolean", withValue(good, "cursorStyle", true), "cursorStyle"},
        {"cursorStyle with a fraction", withValue(good, "cursorStyle", 1.5), "cursorStyle"},
        {"cursorStyle beyond an integer", withValue(good, "cursorStyle", 1e12), "cursorStyle"},
        {"altRawCurrentLine as an object", withValue(good, "altRawCurrentLine", QJsonObject()), "altRawCurrentLine"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh for each case, so a message left by an earlier one cannot satisfy the check below.
        std::string error;
        const auto decoded = SessionRestoreData::fromJson(c.object, &error);
        if (!c.key) {
            EXPECT_TRUE(decoded) << error;
            continue;
        }
        EXPECT_FALSE(decoded);
        // rfind from position 0 is a prefix test: the message has to begin with the key in quotes,
        // not just mention it somewhere.
        EXPECT_EQ(error.rfind(std::string("\"") + c.key + "\"", 0), 0u) << error;
    }
    EXPECT_FALSE(SessionRestoreData::fromJson(QJsonObject()));
}
