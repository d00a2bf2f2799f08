#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/database/ov_db.h"
#include "platform/ov_stdlib.h"
#include "tests/support/jvm_environment.h"

namespace {

// The answer of a query as a string ("<null>" for none), its heap copy freed.
std::string sQuery(const char* sql) {
  char* r = ov_dbQuery(sql);
  if (!r) return "<null>";
  std::string s(r);
  ov_free(r);
  return s;
}

class Database : public ::testing::Test {
 protected:
  void SetUp() override {
    ov_dbclose();
    std::filesystem::remove(qtest::Jvm::get().root(1) / "app.db");
  }
  void TearDown() override { ov_dbclose(); }
};

TEST_F(Database, NothingRunsBeforeOpen) {
  EXPECT_EQ(sQuery("SELECT 1"), "<null>");
  EXPECT_EQ(ov_dbexecSQL("CREATE TABLE t (a)"), 0);
  ov_dbclose();
  ov_dbclose();  // closing twice does nothing
  EXPECT_FALSE(std::filesystem::exists(qtest::Jvm::get().root(1) / "app.db"));
}

TEST_F(Database, CreateInsertQueryClose) {
  ov_dbopen();
  ASSERT_EQ(ov_dbexecSQL("CREATE TABLE fav (id INTEGER PRIMARY KEY, name TEXT, lat REAL, note BLOB)"), 1);
  EXPECT_EQ(ov_dbexecSQL("INSERT INTO fav (name, lat, note) VALUES ('Harbour', 39.5, x'00ff')"), 1);
  EXPECT_EQ(ov_dbexecSQL("INSERT INTO fav (name, lat) VALUES ('O''Brien \"Pub\"', -2)"), 1);
  EXPECT_EQ(sQuery("SELECT id, name, lat, note FROM fav ORDER BY id"),
            "[{\"id\":1,\"name\":\"Harbour\",\"lat\":39.5,\"note\":\"00ff\"},"
            "{\"id\":2,\"name\":\"O'Brien \\\"Pub\\\"\",\"lat\":-2.0,\"note\":null}]");
  EXPECT_EQ(sQuery("SELECT count(*) AS n FROM fav WHERE lat > 100"), "[{\"n\":0}]");
  EXPECT_EQ(sQuery("SELECT * FROM fav WHERE 0"), "[]");
  ov_dbclose();
  EXPECT_EQ(sQuery("SELECT 1"), "<null>");
  EXPECT_EQ(ov_dbexecSQL("DELETE FROM fav"), 0);
  // One file under the data root, still there on the next open.
  EXPECT_TRUE(std::filesystem::is_regular_file(qtest::Jvm::get().root(1) / "app.db"));
  ov_dbopen();
  ov_dbopen();  // opening again keeps the same connection
  EXPECT_EQ(sQuery("SELECT name FROM fav WHERE id = 1"), "[{\"name\":\"Harbour\"}]");
}

TEST_F(Database, TextReachesTheHostAsGiven) {
  ov_dbopen();
  ASSERT_EQ(ov_dbexecSQL("CREATE TABLE t (s TEXT)"), 1);
  // Semicolons, comment marks and quotes inside literals are text, not syntax.
  const char* insert =
      "INSERT INTO t VALUES ('a;b -- c /* d */ \xe5\x8c\x97\xe4\xba\xac \xf0\x9f\x98\x80 tab\tline\nend')";
  ASSERT_EQ(ov_dbexecSQL(insert), 1);
  EXPECT_EQ(sQuery("SELECT s FROM t"),
            "[{\"s\":\"a;b -- c /* d */ \xe5\x8c\x97\xe4\xba\xac \\ud83d\\ude00 tab\\tline\\nend\"}]");
}

TEST_F(Database, FailuresAreFalseOrNull) {
  ov_dbopen();
  EXPECT_EQ(ov_dbexecSQL(nullptr), 0);
  EXPECT_EQ(sQuery(nullptr), "<null>");
  EXPECT_EQ(ov_dbexecSQL("CREATE TABL oops"), 0);
  EXPECT_EQ(sQuery("SELECT * FROM missing"), "<null>");
}

TEST_F(Database, OneStatementAndNoOtherFile) {
  ov_dbopen();
  ASSERT_EQ(ov_dbexecSQL("CREATE TABLE t (a)"), 1);
  auto outside = (qtest::Jvm::get().root(1) / "copy.db").string();
  struct Case {
    std::string sql;
    int ok;
  } cases[] = {
      {"INSERT INTO t VALUES (1);", 1},
      {"INSERT INTO t VALUES (2); -- done\n ;; /* end */", 1},
      {"CREATE TRIGGER tr AFTER INSERT ON t BEGIN UPDATE t SET a = a + 1 WHERE a = 0; "
       "SELECT CASE WHEN 1 THEN 2 END; END;",
       1},
      {"INSERT INTO t VALUES (3); DROP TABLE t", 0},
      {"INSERT INTO t VALUES (';'); DELETE FROM t;", 0},
      {"CREATE TRIGGER tr2 AFTER INSERT ON t BEGIN SELECT 1; END; DROP TABLE t", 0},
      {"ATTACH DATABASE '" + outside + "' AS other", 0},
      {"VACUUM INTO '" + outside + "'", 0},
      {"backup to " + outside, 0},
      {"  RESTORE from " + outside, 0},
      {"VACUUM", 0},  // it attaches a scratch database
  };
  for (const Case& c : cases) EXPECT_EQ(ov_dbexecSQL(c.sql.c_str()), c.ok) << c.sql;
  EXPECT_EQ(sQuery("SELECT 1 AS one; DROP TABLE t"), "<null>");
  EXPECT_FALSE(std::filesystem::exists(outside));
  // The table survived every refused text.
  EXPECT_EQ(sQuery("SELECT count(*) AS n FROM t"), "[{\"n\":2}]");
}

}  // namespace
