#include "cli/common/jsonwriter.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <string>

namespace core {
namespace {

QJsonDocument parsed(const std::string& text) {
  QJsonParseError error{};
  const QJsonDocument doc =
      QJsonDocument::fromJson(QByteArray(text.data(), static_cast<qsizetype>(text.size())), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n"
                                                   << text;
  return doc;
}

TEST(JsonWriterTest, CommasAndNestingMakeOneDocument) {
  JsonWriter json;
  json.beginObject();
  json.key("rows").beginArray();
  for (int i = 0; i < 3; ++i) {
    json.newline().beginObject();
    json.key("row").number(int64_t{i});
    json.key("offset").number(uint64_t{0xFFFFFFFFFFull});
    json.key("hex").string("0x" + std::to_string(i));
    json.key("found").boolean(i != 1);
    json.key("none").null();
    json.endObject();
  }
  json.endArray();
  json.key("empty").beginArray().endArray();
  json.key("status").string("ok (2/3)");
  json.endObject();
  json.newline();
  EXPECT_EQ(json.text().substr(0, 20), "{\"rows\":[\n{\"row\":0,\"");
  EXPECT_NE(json.text().find("},\n{\"row\":1,"), std::string::npos) << json.text();
  EXPECT_EQ(json.text().back(), '\n');
  const QJsonObject root = parsed(json.text()).object();
  const QJsonArray rows = root["rows"].toArray();
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[2].toObject()["row"].toInt(), 2);
  EXPECT_EQ(rows[1].toObject()["found"].toBool(true), false);
  EXPECT_TRUE(rows[0].toObject()["none"].isNull());
  EXPECT_EQ(rows[0].toObject()["offset"].toDouble(), 1099511627775.0);
  EXPECT_TRUE(root["empty"].toArray().isEmpty());
  EXPECT_EQ(root["status"].toString(), "ok (2/3)");
}

TEST(JsonWriterTest, EveryStringReadsBackAsWritten) {
  std::string controls;
  for (int c = 0; c < 0x20; ++c) controls.push_back(static_cast<char>(c));
  const std::string cases[] = {
      "",
      "plain",
      "quote \" backslash \\ slash /",
      controls + "\x7F",
      "B\xC3\xA4r \xE2\x82\xAC \xF0\x9F\x98\x80",  // two-, three- and four-byte UTF-8
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    JsonWriter json;
    json.beginArray().string(text).endArray();
    const QJsonArray array = parsed(json.text()).array();
    ASSERT_EQ(array.size(), 1);
    EXPECT_EQ(array[0].toString().toStdString(), text);
  }
}

TEST(JsonWriterTest, BytesThatAreNoUtf8BecomeReplacementCharacters) {
  // A lone continuation byte, a cut-off sequence, an overlong form and a
  // surrogate: each byte of them shows as U+FFFD, the text around stays.
  const std::pair<std::string, std::string> cases[] = {
      {"a\x80z", "a\xEF\xBF\xBDz"},
      {"a\xC3", "a\xEF\xBF\xBD"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& [bytes, shown] : cases) {
    JsonWriter json;
    json.beginArray().string(bytes).endArray();
    EXPECT_EQ(json.text(), "[\"" + shown + "\"]");
    EXPECT_EQ(parsed(json.text()).array()[0].toString().toStdString(), shown);
  }
}

TEST(JsonWriterTest, FractionsAsTheLinesPrintThem) {
  JsonWriter json;
  json.beginArray().number(1.0 / 3, 3).number(-0.5, 1).number(2.0, 0);
  json.number(std::nan(""), 3).number(HUGE_VAL, 3).endArray();
  EXPECT_EQ(json.text(), "[0.333,-0.5,2,null,null]");
  EXPECT_FALSE(QJsonDocument::fromJson(QByteArray::fromStdString(json.text())).isNull());
}

}  // namespace
}  // namespace core
