// The search client against the stand-in search service over loopback: the
// queries as sent, signing with the configured key, and what reaches a
// query's callback for good, faulty and failed replies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ov_api.h"
#include "tests/services/search_fixture.h"

namespace {

using searchtest::SearchTest;
using searchtest::unsignedQuery;

// What one query's callback saw, copied while the result was valid.
struct Answer {
  // The two counters are separate because a query may be released without ever being answered.
  int calls = 0;
  int released = 0;
  // The starting values are ones the tests do not expect from a reply: -2 means the callback never
  // wrote the field, and a count of -1 means there was no list of places, as opposed to an empty
  // one with 0.
  int status = -2, detail = -2, time = -2, total = -2, count = -1;
  std::string address, road, ac, land;
  std::vector<std::string> names;
  double lat = 0, lng = 0;
};

// Keeps a null string apart from an empty one, and avoids building a std::string from null.
std::string sText(const char* s) { return s ? s : "<null>"; }

void sRelease(void* user) { static_cast<Answer*>(user)->released++; }

void sReverse(void** cell) {
  auto* a = static_cast<Answer*>(cell[1]);
  auto* r = static_cast<reverse_geocode_result*>(cell[0]);
  a->calls++;
  a->status = r->status;
  a->detail = r->detail;
  a->address = sText(r->address);
  a->road = r->road ? sText(r->road->name) : "<none>";
  a->ac = r->ac ? sText(r->ac->name1) + " / " + sText(r->ac->name2) : "<none>";
  a->land = r->land ? sText(r->land->name) : "<none>";
  a->lat = r->location->lat;
  a->lng = r->location->lng;
}

// Same cell layout as in sReverse. The list may be missing altogether, for example with a non-zero
// status, so it is tested before its count or names are read.
void sPois(void** cell) {
  auto* a = static_cast<Answer*>(cell[1]);
  auto* r = static_cast<poi_search_result*>(cell[0]);
  a->calls++;
  a->status = r->status;
  a->time = r->time;
  a->total = r->total;
  a->count = r->pois ? r->pois->count : -1;
  if (r->pois)
    for (int i = 0; i < r->pois->count; ++i) a->names.push_back(sText(r->pois->pois[i]->name));
}

// Starts queries whose callbacks fill an Answer. The request structs are locals that end with the
// helper, while the callbacks run later as settle pumps; the Answer must therefore outlive the
// query, and tests wait for released to become 1 before dropping it.
class Client : public SearchTest {
 protected:
  void reverse(Answer* a, double lat, double lng) {
    reverse_geocode_request q{lat, lng, sReverse, a, sRelease};
    begin_reverse_geocode(&q);
  }
  // start counts pages, not places: with a pagecap of 3, start 1 begins at the fourth place. The
  // two zeros passed on are the sort type and the order.
  void inCity(Answer* a, const char* keyword, const char* city, int pagecap = 10, int start = 0) {
    search_in_city_request q{city, keyword, pagecap, start, 0, 0, sPois, a, sRelease};
    begin_search_in_city(&q);
  }
  // Returns the newest request without its signature, or an empty string when nothing was sent, so
  // a comparison fails instead of reading an empty list.
  std::string lastQuery() { return service.requests().empty() ? "" : unsignedQuery(service.requests().back()); }
};

TEST_F(Client, GoldenQueries) {
  Answer a, b, c;
  reverse(&a, 39.9, 116.4);
  settle(1, [&] { return a.released == 1; });
  EXPECT_EQ(lastQuery(), "lat=39.9000000000&lng=116.4000000000&output=json&userid=sdk");
  const std::string target = service.requests().back();
  // The signature is the last parameter; 5 is the length of "&key=".
  const std::string key = target.substr(target.rfind("&key=") + 5);
  // 28 characters ending in one '=' is what base64 makes of 20 bytes. '+' and '/' must not occur,
  // since a '+' in a query would be read as a space.
  EXPECT_EQ(key.size(), 28u);
  EXPECT_EQ(key.back(), '=');
  EXPECT_EQ(key.find_first_of("+/"), std::string::npos);
  EXPECT_EQ(a.calls, 1) << "the service accepted the signature";
  EXPECT_EQ(a.lat, 39.9) << "the location is the queried point";

  // The RECT names the second corner before the first, and longitude before latitude, the reverse
  // of the lat_lng fields. The brackets and comma are percent-encoded and the spaces become '+'.
  lat_lng first{39.9, 116.3}, second{40.0, 116.5};
  lat_lng_bounds bounds{&first, &second};
  search_in_bound_request q{&bounds, "a b", 10, 0, 1, 2, sPois, &b, sRelease};
  begin_search_in_bound(&q);
  settle(2, [&] { return b.released == 1; });
  EXPECT_EQ(lastQuery(),
            "keyword=a+b&area=RECT%28116.5000000000+40.0000000000%2c116.3000000000+39.9000000000%29&start=0&"
            "pagecap=10&sorttype=1&orderby=2&output=json&userid=sdk");

  lat_lng point{39.9, 116.4};
  search_nearby_request n{&point, 1000, "x", 10, 0, 0, 0, sPois, &c, sRelease};
  begin_search_nearby(&n);
  settle(3, [&] { return c.released == 1; });
  EXPECT_NE(lastQuery().find("area=POINT%28116.4000000000+39.9000000000%29&radius=1000&start="), std::string::npos);

  Answer d;
  inCity(&d, "k", "a&b");
  settle(4, [&] { return d.released == 1; });
  // The '&' inside the city has to travel as %26. Sent raw, it would end the city at "a" and add a
  // parameter named "b", which the next check rules out.
  EXPECT_EQ(lastQuery(), "keyword=k&city=a%26b&start=0&pagecap=10&sorttype=0&orderby=0&output=json&userid=sdk");
  EXPECT_EQ(searchservice::parseQuery(lastQuery()).count("b"), 0u);
}

TEST_F(Client, LongKeywordsAreSentWholeAndSigned) {
  std::string keyword;
  for (int i = 0; i < 300; ++i) keyword += "\xc3\xbc";  // 600 bytes, 1800 characters encoded
  Answer a;
  inCity(&a, keyword.c_str(), "Testville");
  settle(1, [&] { return a.released == 1; });
  // Decoding the sent query gives the keyword back byte for byte, so no fixed-size buffer may
  // shorten it while it is encoded.
  EXPECT_EQ(searchservice::parseQuery(lastQuery())["keyword"], keyword);
  EXPECT_EQ(a.calls, 1) << "the signature covers the whole query";
}

TEST_F(Client, ReverseGeocodeOfTheTown) {
  Answer a;
  reverse(&a, 50.0015, 10.004);
  settle(1, [&] { return a.released == 1; });
  ASSERT_EQ(a.calls, 1);
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(a.road, "Oak Lane");
  EXPECT_EQ(a.ac, "Main Street / Oak Lane");
  EXPECT_EQ(a.land, "Town Park");
}

// A wrong key still sends the request, and the service's refusal never reaches the callback.
// Without a key the query cannot be signed and nothing is sent. In both cases release runs exactly
// once, so the caller's data can be freed.
TEST_F(Client, KeyRefusedOrMissing) {
  struct Case {
    const char* clientKey;
    size_t requests;
  } cases[] = {{searchtest::kOtherKey, 1}, {nullptr, 0}};
  for (const Case& c : cases) {
    searchtest::setKey(c.clientKey);
    // The request log may hold entries from the previous case, so the check compares the growth:
    // one for the refused key, none for the unset one.
    const size_t before = service.requests().size();
    Answer a;
    reverse(&a, 50.0015, 10.004);
    settle(before + c.requests, [&] { return a.released == 1; });
    EXPECT_EQ(service.requests().size(), before + c.requests) << (c.clientKey ? "refused" : "unset: nothing sent");
    EXPECT_EQ(a.calls, 0);
    EXPECT_EQ(a.released, 1);
  }
  searchtest::setKey(searchtest::kTestKey);
  Answer later;
  reverse(&later, 50.0015, 10.004);
  settle(1, [&] { return later.released == 1; });
  EXPECT_EQ(later.calls, 1) << "a later query works normally";
}

TEST_F(Client, FaultyReplies) {
  struct Case {
    const char* name;
    searchservice::Faults faults;
    // Expected values after release. Where calls is 0, status and count keep their starting values
    // of -2 and -1. A status of 5 is passed on without a list, and of 150 places 100 reach the
    // callback.
    int calls, status, count;
  } cases[] = {
      {"not JSON", {.nonJson = true}, 0, -2, -1},
      {"status 5", {.status = 5}, 1, 5, -1},
      {"150 POIs", {.manyPois = 150}, 1, 0, 100},
      {"integers", {.integers = true}, 1, 0, 6},
      {"zero byte: the text before it is not JSON", {.zeroByte = true}, 0, -2, -1},
  };
  for (const Case& c : cases) {
    service.setFaults(c.faults);
    Answer a;
    inCity(&a, "", "Testville", 100);
    settle(1, [&] { return a.released == 1; });
    EXPECT_EQ(a.calls, c.calls) << c.name;
    EXPECT_EQ(a.status, c.status) << c.name;
    EXPECT_EQ(a.count, c.count) << c.name;
    EXPECT_EQ(a.released, 1) << c.name;
  }
}

TEST_F(Client, FailedQueryIsNeverAnsweredAndReleasedOnce) {
  service.stop();
  // The retries and time-outs pass quickly on the virtual clock.
  Answer a;
  reverse(&a, 50.0015, 10.004);
  // Up to 20000 rounds of 50 virtual milliseconds let the retries run out, and the short real
  // sleep gives other threads time to act. The loop ends at the first release.
  for (int i = 0; i < 20000 && a.released == 0; ++i) {
    jvm.pump();
    jvm.advance(50);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Keeps the clock running after the release, so that a late callback or a second release would
  // still be counted below.
  for (int i = 0; i < 100; ++i) {
    jvm.pump();
    jvm.advance(1000);
  }
  EXPECT_EQ(a.calls, 0);
  EXPECT_EQ(a.released, 1);
}

TEST_F(Client, PagesOfACitySearch) {
  Answer first, second;
  inCity(&first, "", "Testville", 3, 0);
  settle(1, [&] { return first.released == 1; });
  inCity(&second, "", "Testville", 3, 1);
  settle(2, [&] { return second.released == 1; });
  // total is the number of matches for the whole search, 6, while count is the size of the page,
  // 3. No name may occur on both pages, so together they cover the six places.
  EXPECT_EQ(first.total, 6);
  EXPECT_EQ(first.count, 3);
  EXPECT_EQ(second.count, 3);
  for (const std::string& n : first.names) EXPECT_EQ(std::count(second.names.begin(), second.names.end(), n), 0) << n;
}

struct Coding {
  const char* in;
  const char* out;
};

// A space becomes '+', and bytes outside letters, digits and "-._~" become lower-case %xx, byte by
// byte: the two UTF-8 bytes of one letter give "%c3%bc". The result is a new string the caller
// frees.
TEST(SearchCoding, UrlEncode) {
  const Coding cases[] = {
      {"a b/\xc3\xbc", "a+b%2f%c3%bc"}, {"", ""}, {"Az09-._~", "Az09-._~"}, {"&=%+", "%26%3d%25%2b"}};
  for (const Coding& c : cases) {
    char* e = urlencode(c.in);
    EXPECT_STREQ(e, c.out);
    ov_free(e);
  }
}

// Decoding happens in place and returns the new length. "%4A%4b+%zz" becomes "JK %zz", length 6:
// hex digits in either case count, '+' is a space, and an invalid or incomplete escape is left as
// it stands. With length 3, "%41rest" gives "A", and the terminator cuts off the remainder.
TEST(SearchCoding, UrlDecode) {
  struct Case {
    const char* in;
    int length;
    const char* out;
  } cases[] = {{"%4A%4b+%zz", 10, "JK %zz"}, {"ab%4", 4, "ab%4"}, {"%41%4", 5, "A%4"}, {"%41rest", 3, "A"}};
  for (const Case& c : cases) {
    std::string buffer = c.in;
    EXPECT_EQ(urldecode(buffer.data(), c.length), static_cast<int32_t>(std::string(c.out).size())) << c.in;
    EXPECT_STREQ(buffer.c_str(), c.out) << c.in;
  }
}

TEST(SearchCoding, CountAndReplace) {
  EXPECT_EQ(_count_string("a+b+c", "+"), 2);
  // Matches do not overlap: "aaaa" holds "aa" twice, not three times. An empty search string
  // counts as 0.
  EXPECT_EQ(_count_string("aaaa", "aa"), 2);
  EXPECT_EQ(_count_string("abc", ""), 0);
  char source[] = "a+b";
  // The replacement is longer than the match, so the result goes into a new block that the caller
  // frees, and the source stays as it was.
  char* r = malloc_replace(source, "+", "--", 0);
  EXPECT_STREQ(r, "a--b");
  EXPECT_STREQ(source, "a+b");
  ov_free(r);
  char room[16] = "x/y/z";
  EXPECT_STREQ(normal_replace(room, "/", "_"), "x_y_z");
  // Just the low four bits count: 0x1f is reduced to 15, which is 'f'.
  EXPECT_EQ(i2a(0x1f), 'f');
  EXPECT_EQ(reverse_geocode(), 0);
  EXPECT_EQ(poi_search(), 0);
}

TEST(SearchCoding, SignatureMatchesTheServiceAndNeedsTheKey) {
  searchtest::setKey(searchtest::kTestKey);
  const std::string query = "lat=39.9000000000&lng=116.4000000000&output=json&userid=sdk";
  std::vector<char> buffer(query.begin(), query.end());
  // The signature is appended in the caller's buffer, which needs room for it: 5 characters of
  // "&key=", 28 of signature and the terminator make 34. The zero fill also terminates the
  // unsigned query.
  buffer.resize(query.size() + 34, 0);
  ASSERT_EQ(query_authorize(buffer.data()), buffer.data());
  const std::string signedQuery = buffer.data();
  EXPECT_EQ(signedQuery.size(), query.size() + 33);
  EXPECT_EQ(signedQuery, query + "&key=" + searchservice::signature(query, searchtest::kTestKey));
  EXPECT_TRUE(searchservice::signatureValid(signedQuery, searchtest::kTestKey));
  EXPECT_FALSE(searchservice::signatureValid(signedQuery, searchtest::kOtherKey));
  searchtest::setKey(nullptr);
  std::vector<char> unsignedBuffer(query.begin(), query.end());
  unsignedBuffer.resize(query.size() + 34, 0);
  // Without a key the call returns null and leaves the query unchanged, which is how a client can
  // tell that it must not send it.
  EXPECT_EQ(query_authorize(unsignedBuffer.data()), nullptr);
  EXPECT_EQ(std::string(unsignedBuffer.data()), query);
}

TEST(SearchCoding, KeyPiecesAreSecretSettings) {
  qtest::Jvm& jvm = qtest::Jvm::get();
  jvm.debugLines();
  searchtest::setKey(searchtest::kTestKey);
  std::string all;
  for (const std::string& l : jvm.debugLines()) all += l + "\n";
  // The first 24 characters of the key are searched for in pieces of four, so a log line showing
  // even one piece is caught. The lines are joined with line breaks, which keeps the end of one
  // and the start of the next from forming a match.
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(all.find(std::string(searchtest::kTestKey).substr(4 * i, 4)), std::string::npos) << all;
  // The key is global to the process, so it is cleared here and does not carry over to whatever
  // test runs next.
  searchtest::setKey(nullptr);
}

}  // namespace
