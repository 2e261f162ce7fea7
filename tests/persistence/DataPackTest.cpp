/*
 * Checks the text form of a pack of typed key-value entries and the way that text is kept in the
 * preferences. Entries added to a pack are encoded as a "WDPS" header followed by key, value and
 * type for each; decoding adds such triples to the pack it is called on. The stored-text tests
 * take a separate path, through static calls that turn UTF-8 into Base64 of UTF-16 and back in the
 * active store. Bad data shows up in three ways: a false result, a DataPackError or a logged
 * error, depending on where it is found.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "persistence/TestSupport.h"
#include "persistence/zWrenDataPackString.h"

using testsupport::ActiveStore;
using testsupport::EnvVar;
using testsupport::LogCapture;
using testsupport::LogLine;

namespace {
using Entries = std::vector<std::pair<std::string, DataPackValue>>;
}

// Adding k again replaces its value but keeps its place, so k,3 still comes before j. An empty
// pack is just the header.
TEST(DataPack, EncodesEntriesInFirstAddedOrder) {
    zWrenDataPackString pack;
    EXPECT_EQ(pack.EncodeDataPackString(), "WDPS");
    pack.Add("k", 1);
    pack.Add("j", 2);
    pack.Add("k", 3);
    EXPECT_EQ(pack.EncodeDataPackString(), "WDPS,k,3,i,j,2,i");

    pack.Clear();
    pack.Add("HighScore", 1234);
    EXPECT_EQ(pack.EncodeDataPackString(), "WDPS,HighScore,1234,i");
    pack.Clear();
    pack.Add("on", true);
    pack.Add("off", false);
    pack.Add("neg", -42);
    pack.Add("f", 1.5f);
    pack.Add("tiny", 1.234568e-05f);
    // A string literal can also convert to bool, so the s after name and empty shows that Add
    // keeps literals as text. An empty value still takes up its field, which leaves two commas in
    // a row.
    pack.Add("name", "Zo\xC3\xAB");
    pack.Add("empty", "");
    EXPECT_EQ(pack.EncodeDataPackString(), "WDPS,on,True,b,off,False,b,neg,-42,i,f,1.5,f,tiny,1.234568E-05,f,name,Zo\xC3\xAB,s,empty,,s");
}

// A text without the exact header returns false; one with the header but a broken entry throws.
// The entries are compared in both cases.
TEST(DataPack, DecodingEdgeCases) {
    struct Case {
        const char* text;
        bool result;
        bool throws;
        Entries entries;
    };
    // The header must match in case and as a whole field. An unknown type such as x only drops its
    // own entry, while an empty type throws. "int" and "string" work like i and s, numbers and
    // booleans may have blanks around them, and a repeated key keeps its first place with the last
    // value. A lone comma after the header already starts an entry that is incomplete.
    const std::vector<Case> cases = {
        {"WDPS", true, false, {}},
        {"", false, false, {}},
        {"wdps,a,1,i", false, false, {}},
        {"WDPSX", false, false, {}},
        {"WDPS,HighScore,1234,i", true, false, {{"HighScore", 1234}}},
        {"WDPS,a,1,x,b,True,b", true, false, {{"b", true}}},
        {"WDPS,n,-2147483648,int,s,a b,string", true, false, {{"n", INT32_MIN}, {"s", "a b"}}},
        {"WDPS,b, fALSE ,b,f, -2.5E+3 ,f,i, 7 ,i,e,,s", true, false, {{"b", false}, {"f", -2500.f}, {"i", 7}, {"e", ""}}},
        {"WDPS,k,1,i,k,2,i,j,3,i", true, false, {{"k", 2}, {"j", 3}}},
        {"WDPS,,5,i", true, false, {{"", 5}}},
        // malformed: what came before the fault stays
        {"WDPS,HighScore,12", false, true, {}},
        {"WDPS,", false, true, {}},
        {"WDPS,a,1,i,b,2", false, true, {{"a", 1}}},
        {"WDPS,a,1,", false, true, {}},
        {"WDPS,a,1,i,b,yes,b", false, true, {{"a", 1}}},
        {"WDPS,a,2147483648,i", false, true, {}},
        {"WDPS,a,1.5,i", false, true, {}},
        {"WDPS,a,one,f", false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        zWrenDataPackString pack;
        if (c.throws) {
            EXPECT_THROW(pack.DecodeDataPackString(c.text), DataPackError);
        } else {
            EXPECT_EQ(pack.DecodeDataPackString(c.text), c.result);
        }
        EXPECT_EQ(pack.Entries(), c.entries);
    }
}

// Decoding doesn't clear the pack first: score goes from 1 to 9 in its old place, new is appended,
// and first is untouched. A refused text changes nothing. Call Clear() before decoding to get only
// what the text holds.
TEST(DataPack, DecodingAddsToWhatThePackHolds) {
    zWrenDataPackString pack;
    pack.Add("first", "kept");
    pack.Add("score", 1);
    EXPECT_FALSE(pack.DecodeDataPackString("nope"));
    EXPECT_TRUE(pack.DecodeDataPackString("WDPS,score,9,i,new,True,b"));
    EXPECT_EQ(pack.Entries(), (Entries{{"first", "kept"}, {"score", 9}, {"new", true}}));
    EXPECT_EQ(pack.GetData("score"), DataPackValue(9));
    EXPECT_EQ(pack.GetData("absent"), std::nullopt);
}

TEST(DataPack, ValuesSurviveARoundTripInEachCulture) {
    for (const char* locale : {"C", "en_US.UTF-8", "de_DE.UTF-8", "sv_SE.UTF-8", "ja_JP.UTF-8"}) {
        SCOPED_TRACE(locale);
        // LC_ALL outranks LC_TIME and LANG, so it alone decides the culture for both encoding and
        // decoding in this pass.
        EnvVar lcAll("LC_ALL", locale);
        zWrenDataPackString pack;
        const Entries entries = {{"neg", -7}, {"min", INT32_MIN}, {"f", -1234.5f}, {"small", 1.5e-7f}, {"b", true}, {"s", "x y"}};
        for (const auto& [key, value] : entries) pack.Add(key, value);
        const std::string text = pack.EncodeDataPackString();
        zWrenDataPackString back;
        EXPECT_TRUE(back.DecodeDataPackString(text)) << text;
        EXPECT_EQ(back.Entries(), entries) << text;
        // A culture that writes decimals with a comma must not split the field.
        EXPECT_EQ(std::count(text.begin(), text.end(), ','), 3 * static_cast<long>(entries.size())) << text;
    }
}

// Each unsupported value is logged twice, once when set and once when encoded, which makes four
// errors. The encoding error ends with the key, a comma and the value's text, which is empty for
// monostate.
TEST(DataPack, ValuesTheFormatCannotHoldAreLoggedAndLeftOut) {
    LogCapture log;
    zWrenDataPackString pack;
    pack.SetData("a", 1);
    pack.SetData("none", std::monostate{});
    pack.SetData("other", DataPackOther{"(3, 4)"});
    // An optional holding monostate, which differs from the nullopt that an absent key gives.
    EXPECT_EQ(pack.GetData("none"), DataPackValue(std::monostate{}));  // stored all the same
    EXPECT_EQ(pack.EncodeDataPackString(), "WDPS,a,1,i");
    EXPECT_EQ(log.lines, (std::vector<LogLine>{
                             {LogLevel::Error, "[WrenSaveLib] SetData Syntax Error"},
                             {LogLevel::Error, "[WrenSaveLib] SetData Syntax Error"},
                             {LogLevel::Error, "[WrenSaveLib] EncodeDataPackString Syntax Error none,"},
                             {LogLevel::Error, "[WrenSaveLib] EncodeDataPackString Syntax Error other,(3, 4)"},
                         }));
}

// The number is the count of comma-separated fields, header included: "WDPS,k,2,i" has 4. Empty
// text still splits into one empty field, so it logs 1 although decoding it fails.
TEST(DataPack, DebugLogShowsTextAndFieldCount) {
    LogCapture log;
    zWrenDataPackString pack;
    pack.DebugLog = true;
    pack.Add("k", 1);
    pack.EncodeDataPackString();
    pack.DecodeDataPackString("WDPS,k,2,i");
    pack.DecodeDataPackString("");
    EXPECT_EQ(log.lines, (std::vector<LogLine>{{LogLevel::Info, "[WrenSaveLib] WDPS,k,1,i"}, {LogLevel::Info, "data 4"}, {LogLevel::Info, "data 1"}}));
}

// Each UTF-16 unit takes two bytes, so "WDPS" is 8 bytes and 12 Base64 characters, the last one
// padding. The third text also comes to 8 bytes: two characters of one unit each and one that
// needs a surrogate pair.
TEST(DataPackStoredText, IsBase64OfUtf16LittleEndian) {
    ActiveStore store;
    const std::pair<std::string, std::string> cases[] = {
        {"WDPS", "VwBEAFAAUwA="},
        {"WDPS,HighScore,1234,i", "VwBEAFAAUwAsAEgAaQBnAGgAUwBjAG8AcgBlACwAMQAyADMANAAsAGkA"},
        {"\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80", "6QDlZT3YAN4="},  // outside ASCII and outside the BMP
        {"", ""},
    };
    for (const auto& [text, stored] : cases) {
        zWrenDataPackString::PrefsSetStringUTF8("key", text);
        EXPECT_EQ(store->GetString("key"), stored);
        EXPECT_EQ(zWrenDataPackString::PrefsGetStringUTF8("key"), text);
    }
    // A missing key reads as empty text, the same as a stored empty string, so a caller can't tell
    // the two apart.
    EXPECT_EQ(zWrenDataPackString::PrefsGetStringUTF8("missing"), "");
}

TEST(DataPackStoredText, TextRoundTripsByteForByte) {
    ActiveStore store;
    // The explicit length of 10 keeps the text after the nul, which would otherwise end the
    // string. The byte-order mark has to come back as part of the text and not be stripped.
    const std::string texts[] = {
        "WDPS,name,\xE5\x90\x8D\xE5\x89\x8D,s",
        "\xF0\x9F\x8E\xAE\xF0\x9F\x98\x80\xF0\x90\x8D\x88 \xF4\x8F\xBF\xBF",  // four-byte sequences up to U+10FFFF
        std::string("nul\0inside", 10),
        "\xEF\xBB\xBF" "starts with a byte-order mark",
        "\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBD",  // U+D7FF, U+E000, U+FFFD: either side of the surrogates
    };
    for (const std::string& text : texts) {
        zWrenDataPackString::PrefsSetStringUTF8("k", text);
        EXPECT_TRUE(zWrenDataPackString::PrefsGetStringUTF8("k") == text);
    }
}

TEST(DataPackStoredText, BadStoredTextFailsAndBadInputIsRefused) {
    ActiveStore store;
    // The first three rows break Base64 itself; the others decode to bytes that aren't whole,
    // paired UTF-16. Each row names a piece of the message, so a failure for the wrong reason is
    // noticed too.
    const std::pair<const char*, const char*> badStored[] = {
        {"VwBEAFAAUwA", "multiple of 4"},
        {"VwBEAFAAUw!=", "character '!'"},
        {"Vw=EAFAAUwA=", "\"=\" before its end"},
        {"VwBEAFAAUw==", "odd number of bytes"},  // valid Base64, half a UTF-16 unit
        {"PdhB2A==", "unpaired UTF-16 surrogate U+D83D"},
        {"ANw=", "unpaired UTF-16 surrogate U+DC00"},
    };
    for (const auto& [stored, why] : badStored) {
        store->SetString("k", stored);
        // Caught by hand so that the message can be checked; ADD_FAILURE is reached only if the
        // read didn't throw.
        try {
            zWrenDataPackString::PrefsGetStringUTF8("k");
            ADD_FAILURE() << stored << " was read";
        } catch (const DataPackError& e) {
            EXPECT_NE(std::string(e.what()).find(why), std::string::npos) << e.what();
        }
    }
    // Blanks and line breaks are dropped before the length is checked, which leaves the 12
    // characters that stand for "WDPS".
    store->SetString("k", " VwBE\r\nAFAA\tUwA= ");
    EXPECT_EQ(zWrenDataPackString::PrefsGetStringUTF8("k"), "WDPS");

    // The input must be checked in full before anything is written, so the earlier value survives
    // every refusal.
    store->SetString("k", "kept");
    // Invalid UTF-8 in turn: a byte that can't occur, a cut-off sequence, an overlong form, an
    // encoded surrogate, a value above U+10FFFF and a stray continuation byte.
    for (const char* bad : {"\xFF", "\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "a\x80"})
        EXPECT_THROW(zWrenDataPackString::PrefsSetStringUTF8("k", bad), DataPackError);
    EXPECT_EQ(store->GetString("k"), "kept");
}
