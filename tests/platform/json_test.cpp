#include <gtest/gtest.h>
#include <jansson.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "platform/json/json_output.h"
#include "platform/json/json_tree.h"
#include "platform/ov_file.h"
#include "platform/ov_stdlib.h"
#include "tests/support/jvm_environment.h"

namespace {

using qtest::takeText;

class JsonTree : public testing::Test {
 protected:
  void SetUp() override { h = jsoncreate(); ASSERT_NE(h, nullptr); }
  void TearDown() override { jsondestory(h); }

  // Parses and prints again; "<null>" when either step fails.
  std::string reprint(const std::string& text) {
    JsonNode* tree = jsonparse(h, text.c_str());
    if (!tree) return "<null>";
    std::string out = takeText(jsonbuildstr(h, tree));
    jsonfree(h, tree);
    return out;
  }

  // The text of the one string of a one-element array text.
  std::string firstString(const std::string& text) {
    JsonNode* tree = jsonparse(h, text.c_str());
    if (!tree) return "<null>";
    std::string s = "<not a string>";
    if (tree->kind == JSONNODE_ELEMENT && tree->u.element && tree->u.element->kind == JSONNODE_STRING)
      s = tree->u.element->u.text;
    jsonfree(h, tree);
    return s;
  }

  JsonHandle* h = nullptr;
};

TEST_F(JsonTree, ParsesNumbersToTheirKinds) {
  JsonNode* tree = jsonparse(h, "[1, -2, 3.5, 0, -0.25e1, 18446744073709551615, -9223372036854775808, 2E-3]");
  ASSERT_NE(tree, nullptr);
  std::vector<const JsonNode*> v;
  for (const JsonNode* n = tree; n; n = n->next) {
    ASSERT_EQ(n->kind, JSONNODE_ELEMENT);
    v.push_back(n->u.element);
  }
  ASSERT_EQ(v.size(), 8u);
  EXPECT_EQ(v[0]->kind, JSONNODE_INTEGER);
  EXPECT_EQ(v[0]->u.integer, 1u);
  EXPECT_EQ(v[1]->kind, JSONNODE_NEGATIVE);
  EXPECT_EQ(v[1]->u.integer, 2u);
  EXPECT_EQ(v[2]->kind, JSONNODE_REAL);
  EXPECT_EQ(v[2]->u.real, 3.5);
  EXPECT_EQ(v[3]->kind, JSONNODE_INTEGER);
  EXPECT_EQ(v[3]->u.integer, 0u);
  EXPECT_EQ(v[4]->kind, JSONNODE_REAL);
  EXPECT_EQ(v[4]->u.real, -2.5);
  EXPECT_EQ(v[5]->u.integer, UINT64_MAX);
  EXPECT_EQ(v[6]->kind, JSONNODE_NEGATIVE);
  EXPECT_EQ(v[6]->u.integer, 0x8000000000000000u);
  EXPECT_EQ(v[7]->kind, JSONNODE_REAL);
  EXPECT_DOUBLE_EQ(v[7]->u.real, 0.002);
  std::string printed = takeText(jsonbuildstr(h, tree));
  EXPECT_EQ(printed, "[1,-2,3.5,0,-2.5,18446744073709551615,-9223372036854775808,0.002]");
  jsonfree(h, tree);
}

TEST_F(JsonTree, ParsesObjectsInTextOrderWithDuplicates) {
  const char* text = " /* head */ {\"a\" : \"x\", \"b\":{\"c\":[true,false,null]},\t\"a\":7 /* tail */}\r\n";
  JsonNode* tree = jsonparse(h, text);
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(tree->kind, JSONNODE_MEMBER);
  EXPECT_STREQ(tree->u.member.name, "a");
  EXPECT_STREQ(tree->u.member.value->u.text, "x");
  ASSERT_NE(tree->next, nullptr);
  EXPECT_STREQ(tree->next->u.member.name, "b");
  ASSERT_NE(tree->next->next, nullptr);
  EXPECT_STREQ(tree->next->next->u.member.name, "a");
  EXPECT_EQ(tree->next->next->u.member.value->u.integer, 7u);
  EXPECT_EQ(tree->next->next->next, nullptr);
  jsonfree(h, tree);
  EXPECT_EQ(reprint(text), "{\"a\":\"x\",\"b\":{\"c\":[true,false,null]},\"a\":7}");
  // What follows the top-level value does not matter.
  EXPECT_EQ(reprint("[1] and more {"), "[1]");
}

TEST_F(JsonTree, EmptyContainers) {
  EXPECT_EQ(reprint("{}"), "{}");
  EXPECT_EQ(reprint("[ ]"), "[]");
  EXPECT_EQ(reprint("{\"a\":[],\"b\":{}}"), "{\"a\":[],\"b\":{}}");
  JsonNode* o = jsonparse(h, "{}");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->kind, JSONNODE_MEMBER);
  EXPECT_EQ(o->u.member.name, nullptr);
  EXPECT_EQ(o->u.member.value, nullptr);
  EXPECT_EQ(o->next, nullptr);
  jsonfree(h, o);
}

TEST_F(JsonTree, RefusesMalformedText) {
  const char* bad[] = {
      "",
      "1",
      "\"a\"",
      "true",
      "{",
      "[",
      "[1,",
      "[1,]",
      "{\"a\":1,}",
      "{\"a\"}",
      "{\"a\":}",
      "{\"a\" 1}",
      "{a:1}",
      "{1:2}",
      "[1 2]",
      "[tru]",
      "[truex]",
      "[nul]",
      "[-]",
      "[-a]",
      "[1.]",
      "[.5]",
      "[1e]",
      "[1e+]",
      "[01]",
      "[\"abc",
      "[\"abc\\",
      "{\"abc",
      "[18446744073709551616]",  // does not fit 64 bits
      "[1e999]",
      "[1,/* open comment",
      "[,1]",
      "[\"a\"\"b\"]",
  };
  for (const char* text : bad) {
    EXPECT_EQ(jsonparse(h, text), nullptr) << text;
  }
  // The handle is still good after failures.
  EXPECT_EQ(reprint("[1]"), "[1]");
}

TEST_F(JsonTree, NestingLimit) {
  auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_EQ(reprint(nested(256)), nested(256));
  EXPECT_EQ(reprint(nested(257)), "<null>");
  // Far beyond: refused without running out of stack.
  EXPECT_EQ(reprint(nested(200000)), "<null>");
  std::string objects;
  for (int i = 0; i < 300; ++i) objects += "{\"a\":";
  objects += "1" + std::string(300, '}');
  EXPECT_EQ(reprint(objects), "<null>");
  // Unclosed deep text.
  EXPECT_EQ(reprint(std::string(100000, '[')), "<null>");
}

TEST_F(JsonTree, StringEscapes) {
  EXPECT_EQ(firstString("[\"q\\\" s\\/ b\\\\ \\b\\f\\n\\r\\t\"]"), "q\" s/ b\\ \b\f\n\r\t");
  // Escapes the reader does not know stay as written.
  EXPECT_EQ(firstString("[\"\\u0041\\q\"]"), "\\u0041\\q");
  // Long strings grow the reading buffer.
  std::string longText(5000, 'x');
  longText[254] = 'y';
  longText[255] = 'z';
  EXPECT_EQ(firstString("[\"" + longText + "\"]"), longText);
  EXPECT_EQ(reprint("[\"" + longText + "\"]"), "[\"" + longText + "\"]");
}

TEST_F(JsonTree, EntitiesAreDecodedOverTheWholeText) {
  EXPECT_EQ(firstString("[\"a&lt;b&gt;c&amp;d&apos;e&nbsp;f&#35;g\"]"), "a<b>c&d'e f#g");
  EXPECT_EQ(firstString("[\"&amp;lt;\"]"), "&lt;");  // a decoded "&" is not read again
  EXPECT_EQ(firstString("[\"&foo; & &#99; &lt\"]"), "&foo; & &#99; &lt");
  // "&quot;" becomes a real quotation mark, which ends the string.
  JsonNode* tree = jsonparse(h, "{\"a\":\"x&quot;}");
  ASSERT_NE(tree, nullptr);
  EXPECT_STREQ(tree->u.member.value->u.text, "x");
  jsonfree(h, tree);
  // Entities outside strings too.
  EXPECT_EQ(reprint("&lt;&lt; [1] "), "<null>");
  EXPECT_EQ(reprint("[&quot;q&quot;]"), "[\"q\"]");
  // The encoder's quotation mark and backslash stand for the characters.
  EXPECT_EQ(firstString("[\"say &#34;hi&#34; c:&#36;dir&#36;new\"]"), "say \"hi\" c:\\dir\\new");
  // "&ss;" is a bare backslash that starts an escape.
  EXPECT_EQ(firstString("[\"a&ss;nb\"]"), "a\nb");
  EXPECT_EQ(firstString("[\"a&ss;&ss;b\"]"), "a\\b");
}

TEST_F(JsonTree, BuiltStringsAreEntityEncoded) {
  JsonNode* s = jsoncreatestring(h, "a\"b\\c&d<e>f");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->kind, JSONNODE_STRING);
  EXPECT_STREQ(s->u.text, "a&#34;b&#36;c&amp;d&lt;e&gt;f");
  JsonNode* a = jsoncreatearray(h, s, nullptr);
  EXPECT_EQ(takeText(jsonbuildstr(h, a)), "[\"a&#34;b&#36;c&amp;d&lt;e&gt;f\"]");
  jsonfree(h, a);

  JsonNode* lf = jsoncreateobject(h, "t", jsoncreatestring(h, "x\ny\tz\b\f\r"), nullptr);
  EXPECT_EQ(takeText(jsonbuildstr(h, lf)), "{\"t\":\"x\\ny\\tz\\b\\f\\r\"}");
  jsonfree(h, lf);
}

// What the writer produces must read back as the text it was built from.
TEST_F(JsonTree, BuiltStringsRoundTrip) {
  const char* texts[] = {
      "plain",
      "",
      "back\\slash",
      "\\",
      "\\\\n",
      "ends with \\",
      "quote \" inside",
      "\"\\\"",
      "amp & lt < gt > apos ' hash #",
      "looks like entities: &lt; &amp; &#34; &#36; &quot; &ss; &nbsp;",
      "control \n \t \b \f \r",
      "unicode \xE4\xB8\xAD\xE6\x96\x87 and \\u0041",
      "c:\\path\\to\\\"file\"",
  };
  for (const char* text : texts) {
    JsonNode* tree =
        jsoncreateobject(h, "name", jsoncreatestring(h, text), "list", jsoncreatearray(h, jsoncreatestring(h, text), nullptr),
                         nullptr);
    ASSERT_NE(tree, nullptr);
    std::string printed = takeText(jsonbuildstr(h, tree));
    jsonfree(h, tree);
    JsonNode* back = jsonparse(h, printed.c_str());
    ASSERT_NE(back, nullptr) << printed;
    EXPECT_STREQ(back->u.member.value->u.text, text) << printed;
    EXPECT_STREQ(back->next->u.member.value->u.element->u.text, text) << printed;
    jsonfree(h, back);
  }
}

TEST_F(JsonTree, ParsedStringsPrintAsValidText) {
  // A parsed tree holds the decoded characters; printing escapes them again.
  std::string once = reprint("[\"q\\\" b\\\\ &#34; &#36;\"]");
  EXPECT_EQ(once, "[\"q\\\" b\\\\ \\\" \\\\\"]");
  EXPECT_EQ(reprint(once), once);
  EXPECT_EQ(firstString(once), "q\" b\\ \" \\");
}

TEST_F(JsonTree, BuildsObjectsAndArrays) {
  JsonNode* o = jsoncreateobject(h, "n", jsoncreatenumber_i(h, 7), nullptr);
  EXPECT_EQ(takeText(jsonbuildstr(h, o)), "{\"n\":7}");
  JsonNode* first = jsonobjectprepend(h, o, "m", jsoncreatenumber_i(h, INT64_MIN));
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, o);
  o = first;
  EXPECT_EQ(jsonobjectappend(h, o, "s", jsoncreatestring(h, "v")), o);
  EXPECT_EQ(takeText(jsonbuildstr(h, o)), "{\"m\":-9223372036854775808,\"n\":7,\"s\":\"v\"}");
  jsonfree(h, o);

  JsonNode* emptyObject = jsoncreateobject(h, nullptr);
  EXPECT_EQ(takeText(jsonbuildstr(h, emptyObject)), "{}");
  // An empty object takes the first member into its own node.
  EXPECT_EQ(jsonobjectappend(h, emptyObject, "k", jsoncreatenumber_i(h, -3)), emptyObject);
  EXPECT_EQ(emptyObject->next, nullptr);
  EXPECT_EQ(takeText(jsonbuildstr(h, emptyObject)), "{\"k\":-3}");

  JsonNode* arr = jsoncreatearray(h, nullptr);
  EXPECT_EQ(takeText(jsonbuildstr(h, arr)), "[]");
  EXPECT_EQ(jsonarrayprepend(h, arr, jsoncreatenumber_i(h, 2)), arr);  // into the empty node
  EXPECT_EQ(jsonarrayappend(h, arr, jsoncreatenumber_i(h, 3)), arr);
  arr = jsonarrayprepend(h, arr, jsoncreatenumber_i(h, 1));
  EXPECT_EQ(jsonarrayappend(h, arr, emptyObject), arr);
  EXPECT_EQ(jsonarrayappend(h, arr, json_create_true(h->context)), arr);
  EXPECT_EQ(jsonarrayappend(h, arr, json_create_false(h->context)), arr);
  EXPECT_EQ(jsonarrayappend(h, arr, json_create_null(h->context)), arr);
  EXPECT_EQ(takeText(jsonbuildstr(h, arr)), "[1,2,3,{\"k\":-3},true,false,null]");

  // Wrong container kinds are refused and leave the value with the caller.
  JsonNode* loose = jsoncreatenumber_i(h, 9);
  EXPECT_EQ(jsonobjectappend(h, arr, "x", loose), nullptr);
  EXPECT_EQ(jsonarrayappend(h, loose, loose), nullptr);
  jsonfree(h, loose);
  jsonfree(h, arr);

  JsonNode* nested = jsoncreateobject(h, "a", jsoncreatearray(h, jsoncreatenumber_i(h, 0), jsoncreatestring(h, "<"), nullptr),
                                      "b", jsoncreateobject(h, nullptr), nullptr);
  EXPECT_EQ(takeText(jsonbuildstr(h, nested)), "{\"a\":[0,\"&lt;\"],\"b\":{}}");
  jsonfree(h, nested);
}

TEST_F(JsonTree, PrintFailures) {
  EXPECT_EQ(jsonbuildstr(h, nullptr), nullptr);
  JsonNode* s = jsoncreatestring(h, "top");
  EXPECT_EQ(jsonbuildstr(h, s), nullptr);  // the top must be an object or array
  JsonNode* n = jsoncreatenumber_i(h, 1);
  n->kind = 10;
  JsonNode* arr = jsoncreatearray(h, s, n, nullptr);
  EXPECT_EQ(jsonbuildstr(h, arr), nullptr);
  n->kind = 0;
  EXPECT_EQ(jsonbuildstr(h, arr), nullptr);
  n->kind = JSONNODE_INTEGER;
  EXPECT_EQ(takeText(jsonbuildstr(h, arr)), "[\"top\",1]");
  jsonfree(h, arr);
}

TEST_F(JsonTree, PrintsLongOutput) {
  JsonNode* arr = jsoncreatearray(h, nullptr);
  std::string expected = "[";
  for (int i = 0; i < 400; ++i) {
    std::string text(i % 300, static_cast<char>('a' + i % 26));
    jsonarrayappend(h, arr, jsoncreatestring(h, text.c_str()));
    expected += (i ? ",\"" : "\"") + text + "\"";
  }
  expected += "]";
  EXPECT_EQ(takeText(jsonbuildstr(h, arr)), expected);
  jsonfree(h, arr);
}

// Allocation functions for a handle's context that fail on a chosen call and
// track the blocks they gave out.
struct FailingHeap {
  static inline std::set<void*> live;
  static inline int calls = 0;
  static inline int failAt = -1;

  static bool fail() { return calls++ == failAt; }
  static void* alloc(int32_t n) { return fail() ? nullptr : keep(ov_malloc(n)); }
  static void* zalloc(int32_t c, int32_t n) { return fail() ? nullptr : keep(ov_calloc(c, n)); }
  static void* resize(void* p, int32_t n) {
    if (fail()) return nullptr;
    live.erase(p);
    return keep(ov_realloc(p, n));
  }
  static void release(void* p) {
    live.erase(p);
    ov_free(p);
  }
  static void* keep(void* p) {
    if (p) live.insert(p);
    return p;
  }
  static void install(JsonContext* c) {
    c->alloc = alloc;
    c->zalloc = zalloc;
    c->resize = resize;
    c->release = release;
  }
};

TEST_F(JsonTree, RunningOutOfMemoryLeavesNothingBehind) {
  FailingHeap::install(h->context);
  std::string text = "{\"a\":[1,-2,3.5,\"" + std::string(700, 's') +
                     "\"],\"b\":{\"c\":true,\"d\":null,\"e\":[]},\"f\":\"x&lt;y\",\"g\":{}}";
  JsonNode* tree = nullptr;
  int failures = 0;
  for (int failAt = 0; !tree; ++failAt) {
    ASSERT_LT(failAt, 1000);
    FailingHeap::calls = 0;
    FailingHeap::failAt = failAt;
    tree = jsonparse(h, text.c_str());
    if (!tree) {
      ++failures;
      // Only the handle's copy of the text may remain.
      EXPECT_LE(FailingHeap::live.size(), 1u) << "failing call " << failAt;
      if (!FailingHeap::live.empty()) {
        EXPECT_EQ(*FailingHeap::live.begin(), h->text);
      }
    }
  }
  EXPECT_GT(failures, 20);
  const size_t withTree = FailingHeap::live.size();
  std::string printed;
  for (int failAt = 0; printed.empty(); ++failAt) {
    ASSERT_LT(failAt, 100);
    FailingHeap::calls = 0;
    FailingHeap::failAt = failAt;
    char* out = jsonbuildstr(h, tree);
    if (!out) {
      EXPECT_EQ(FailingHeap::live.size(), withTree) << "failing call " << failAt;
      continue;
    }
    printed = out;
    FailingHeap::release(out);
  }
  EXPECT_EQ(printed, "{\"a\":[1,-2,3.5,\"" + std::string(700, 's') +
                         "\"],\"b\":{\"c\":true,\"d\":null,\"e\":[]},\"f\":\"x<y\",\"g\":{}}");
  FailingHeap::failAt = -1;
  jsonfree(h, tree);
  EXPECT_EQ(FailingHeap::live.size(), 1u);  // the text copy

  // Builders: a failed object frees the values it was given.
  for (int failAt = 0; failAt < 6; ++failAt) {
    FailingHeap::calls = 0;
    FailingHeap::failAt = -1;
    JsonNode* a = json_create_true(h->context);
    JsonNode* b = json_create_null(h->context);
    FailingHeap::calls = 0;
    FailingHeap::failAt = failAt;
    JsonNode* o = jsoncreateobject(h, "a", a, "b", b, nullptr);
    FailingHeap::failAt = -1;
    if (o) {
      char* out = jsonbuildstr(h, o);
      EXPECT_STREQ(out, "{\"a\":true,\"b\":null}");
      FailingHeap::release(out);
      jsonfree(h, o);
    }
    EXPECT_EQ(FailingHeap::live.size(), 1u) << "failing call " << failAt;
  }
  FailingHeap::failAt = -1;
  FailingHeap::live.clear();  // the handle frees its text itself
}

TEST(JsonEntitySteps, OnTheirOwn) {
  char* text = static_cast<char*>(ov_malloc(64));
  std::strcpy(text, "&lt;a&gt; &amp;amp; &zz; &#35;&#34;&#36;");
  ASSERT_EQ(json_replacecheck(&text), 0);
  EXPECT_STREQ(text, "<a> &amp; &zz; #\\\"\\\\");
  std::strcpy(text, "a&#34;b&#34;");
  ASSERT_EQ(json_replacecheck_str(&text), 0);
  EXPECT_STREQ(text, "a\"b\"");
  std::strcpy(text, "<\\>");
  ASSERT_EQ(json_transcheck(&text), 0);
  EXPECT_STREQ(text, "&lt;&#36;&gt;");
  ov_free(text);
  EXPECT_EQ(json_replacecheck(nullptr), -1);
  EXPECT_EQ(json_transcheck(nullptr), -1);
}

// ---- real numbers of the jansson writer ----

std::string real(double v) {
  char buf[128];
  int n = json_real_format(v, buf, sizeof(buf));
  if (n < 0) return "<fail>";
  EXPECT_EQ(n, static_cast<int>(std::strlen(buf)));
  return buf;
}

TEST(JsonReal, FixedPointForm) {
  struct Case {
    double v;
    const char* text;
  };
  const Case cases[] = {
      {2.5, "2.5"},
      {3.0, "3.0"},
      {0.5, "0.5"},
      {-2.25, "-2.25"},
      {116.3, "116.2999999999"},
      {39.9, "39.8999999999"},
      {0.1, "0.1"},
      {1e-11, "0.0"},
      {0.0, "0.0"},
      {-0.0, "0.0"},
      {-1e-11, "-0.0"},
      {1.0 / 3, "0.3333333333"},
      {2147483647.5, "2147483647.5"},
      {-2147483647.0, "-2147483647.0"},
      {123456.0009765625, "123456.0009765625"},
      {0.99999999999, "0.9999999999"},  // eleven nines, ten kept
  };
  for (const Case& c : cases) EXPECT_EQ(real(c.v), c.text) << c.v;
}

TEST(JsonReal, OutsideThe32BitRange) {
  EXPECT_EQ(real(2147483648.0), "2147483648.0");
  EXPECT_EQ(real(-4294967296.25), "-4294967296.25");
  EXPECT_EQ(real(1e20), "100000000000000000000.0");
  // 2^322 has 97 digits (99 characters with ".0"); 2^323 has 98, which makes
  // the text 100 characters: too long.
  std::string limit = real(std::ldexp(1.0, 322));
  EXPECT_EQ(limit.size(), 99u);
  EXPECT_EQ(limit.substr(0, 6), "854394");
  EXPECT_EQ(limit.substr(97), ".0");
  EXPECT_EQ(real(std::ldexp(1.0, 323)), "<fail>");
  EXPECT_EQ(real(-std::ldexp(1.0, 322)), "<fail>");
  EXPECT_EQ(real(1e300), "<fail>");
  EXPECT_EQ(real(std::numeric_limits<double>::infinity()), "<fail>");
  EXPECT_EQ(real(std::numeric_limits<double>::quiet_NaN()), "<fail>");
  char small[4];
  EXPECT_EQ(json_real_format(2.5, small, 4), 3);
  EXPECT_EQ(json_real_format(2.25, small, 4), -1);  // no room for the terminator
}

std::string dumps(json_t* v, size_t flags) { return takeText(json_out_dumps(v, flags)); }

std::string janssonDumps(json_t* v, size_t flags) {
  char* text = json_dumps(v, flags);
  if (!text) return "<null>";
  std::string s(text);
  free(text);
  return s;
}

TEST(JsonOutput, RealsInsideValues) {
  json_t* v = json_pack("{s:f,s:[f,f,i],s:f}", "lon", 116.3, "list", 3.0, -0.5, 7, "tiny", 1e-12);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(dumps(v, 0), "{\"lon\": 116.2999999999, \"list\": [3.0, -0.5, 7], \"tiny\": 0.0}");
  EXPECT_EQ(dumps(v, JSON_COMPACT | JSON_SORT_KEYS), "{\"list\":[3.0,-0.5,7],\"lon\":116.2999999999,\"tiny\":0.0}");
  // The precision flag of jansson does not change the form.
  EXPECT_EQ(dumps(v, JSON_COMPACT | JSON_REAL_PRECISION(3)), "{\"lon\":116.2999999999,\"list\":[3.0,-0.5,7],\"tiny\":0.0}");
  json_decref(v);
  json_t* r = json_real(39.9);
  EXPECT_EQ(dumps(r, 0), "<null>");  // not a container
  EXPECT_EQ(dumps(r, JSON_ENCODE_ANY), "39.8999999999");
  json_decref(r);
  json_t* big = json_pack("[f]", 1e200);
  EXPECT_EQ(dumps(big, 0), "<null>");  // a real that cannot be written fails the dump
  json_decref(big);
}

// Everything but reals is written as jansson writes it.
TEST(JsonOutput, SameAsJanssonWithoutReals) {
  const char* texts[] = {
      "{}",
      "[]",
      "{\"b\": 1, \"a\": [true, false, null, -12, 9223372036854775807], \"c\": {\"x\": [], \"y\": {}}}",
      "[\"quote \\\" backslash \\\\ slash / tab \\t nl \\n ctl \\u0001 \\u001f\", \"\\u00e4\\u4e2d\\ud83d\\ude00\"]",
      "[[[[1], [2, [3]]], {\"k\": [{}, []]}], \"\\u0000z\"]",
      "{\"z\": 1, \"zz\": 2, \"a\": {\"m\": [1, 2, {\"q\": \"r\"}]}, \"\": 0}",
      "[1]",
  };
  const size_t flagSets[] = {
      0,
      JSON_COMPACT,
      JSON_INDENT(2),
      JSON_INDENT(4) | JSON_SORT_KEYS,
      JSON_INDENT(1) | JSON_COMPACT,
      JSON_ENSURE_ASCII,
      JSON_ESCAPE_SLASH | JSON_COMPACT,
      JSON_EMBED,
      JSON_EMBED | JSON_INDENT(3),
      JSON_SORT_KEYS | JSON_ENSURE_ASCII | JSON_INDENT(31),
      JSON_PRESERVE_ORDER,
  };
  for (const char* text : texts) {
    json_error_t error;
    json_t* v = json_loads(text, JSON_ALLOW_NUL, &error);
    ASSERT_NE(v, nullptr) << text << ": " << error.text;
    for (size_t flags : flagSets) EXPECT_EQ(dumps(v, flags), janssonDumps(v, flags)) << text << " flags " << flags;
    json_decref(v);
  }
  json_t* scalars[] = {json_string("s/\xE2\x82\xAC"), json_integer(-5), json_true(), json_null()};
  for (json_t* s : scalars) {
    EXPECT_EQ(dumps(s, JSON_ENCODE_ANY | JSON_ENSURE_ASCII | JSON_ESCAPE_SLASH),
              janssonDumps(s, JSON_ENCODE_ANY | JSON_ENSURE_ASCII | JSON_ESCAPE_SLASH));
    EXPECT_EQ(dumps(s, 0), "<null>");
    json_decref(s);
  }
}

TEST(JsonOutput, RefusesWhatJanssonRefuses) {
  // Invalid UTF-8 in a string.
  json_t* bad = json_array();
  json_array_append_new(bad, json_stringn_nocheck("a\xFF", 2));
  EXPECT_EQ(janssonDumps(bad, 0), "<null>");
  EXPECT_EQ(dumps(bad, 0), "<null>");
  json_decref(bad);
  // A value that contains itself.
  json_t* a = json_array();
  json_t* b = json_array();
  json_array_append(a, b);
  json_array_append(b, a);
  EXPECT_EQ(janssonDumps(a, 0), "<null>");
  EXPECT_EQ(dumps(a, 0), "<null>");
  json_array_clear(b);
  EXPECT_EQ(dumps(a, 0), "[[]]");
  json_decref(a);
  json_decref(b);
  // The same value twice side by side is no loop.
  json_t* shared = json_object();
  json_t* twice = json_pack("[O,O]", shared, shared);
  EXPECT_EQ(dumps(twice, JSON_COMPACT), "[{},{}]");
  json_decref(twice);
  json_decref(shared);
}

TEST(JsonOutput, CallbackErrorsStopTheDump) {
  json_t* v = json_pack("[i,i,i]", 1, 2, 3);
  int calls = 0;
  auto failSecond = [](const char*, size_t, void* data) -> int { return ++*static_cast<int*>(data) == 2 ? -1 : 0; };
  EXPECT_EQ(json_out_dump_callback(v, failSecond, &calls, 0), -1);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(json_out_dump_callback(nullptr, failSecond, &calls, 0), -1);
  json_decref(v);
}

TEST(JsonOutput, WritesPlatformFiles) {
  qtest::Jvm& jvm = qtest::Jvm::get();
  json_t* longer = json_pack("{s:f,s:s}", "v", 0.1, "pad", "a long text that makes the first file longer");
  json_t* shorter = json_pack("[f]", 2.5);
  ASSERT_EQ(json_out_dump_file(longer, "fs0:/value.json", JSON_COMPACT), 0);
  EXPECT_EQ(qtest::readFile(jvm.root(0) / "value.json"),
            "{\"v\":0.1,\"pad\":\"a long text that makes the first file longer\"}");
  // A shorter text replaces the whole file.
  ASSERT_EQ(json_out_dump_file(shorter, "fs0:/value.json", 0), 0);
  EXPECT_EQ(qtest::readFile(jvm.root(0) / "value.json"), "[2.5]");
  // A value that cannot be written leaves the file alone.
  json_t* bad = json_pack("[f]", 1e300);
  EXPECT_EQ(json_out_dump_file(bad, "fs0:/value.json", 0), -1);
  EXPECT_EQ(qtest::readFile(jvm.root(0) / "value.json"), "[2.5]");

  ov_file* f = ov_fopen("fs0:/stream.json", OV_FCREATE);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ov_fwrite(f, "x=", 2), 2);
  EXPECT_EQ(json_out_dumpf(shorter, f, JSON_INDENT(1)), 0);
  EXPECT_EQ(json_out_dumpf(bad, f, 0), -1);
  ov_fclose(f);
  EXPECT_EQ(json_out_dumpf(shorter, nullptr, 0), -1);
  std::string stream = qtest::readFile(jvm.root(0) / "stream.json");
  EXPECT_EQ(stream.substr(0, 10), "x=[\n 2.5\n]");
  json_decref(bad);
  json_decref(longer);
  json_decref(shorter);
}

}  // namespace
