/*
 * Checks four small platform pieces: the little-endian field codec, the bounded byte reader, the
 * singly linked list and the growable pointer vector. Codec checks pass through readAt and
 * writeAt, which place the field at an odd offset between guard bytes, and tables of byte images
 * supply the expected values. List checks store small integers directly in the data pointers
 * through num and turn a list back into a plain vector with contents, so an order can be compared
 * in one step. Sorting is compared with modelSort, which also fixes where equal keys end up. The
 * list functions that can change the head take its address, and a test frees what it built unless
 * removal has already emptied the list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/ov_stdlib.h"
#include "platform/util/byte_reader.h"
#include "platform/util/field_codec.h"
#include "platform/util/pointer_vector.h"
#include "platform/util/slist.h"

namespace {

// ---- field codec ----

using Bytes = std::vector<uint8_t>;

// Reads at an odd offset inside a guarded buffer, so unaligned access and
// stray reads of neighbours both show.
template <typename T>
T readAt(T (*reader)(const void*), const Bytes& field) {
  // One guard byte goes before the field and two after it. A 4-byte field makes a 7-byte buffer
  // with the field at 1 to 4 and guards at 0, 5 and 6. A reader that takes too many bytes picks up
  // 0xA5 instead of a harmless zero.
  Bytes buf(field.size() + 3, 0xA5);
  std::copy(field.begin(), field.end(), buf.begin() + 1);
  return reader(buf.data() + 1);
}

// Writes at an odd offset and returns the field's bytes; fails the test when a
// byte outside the field changed.
template <typename T, typename V>
Bytes writeAt(void (*writer)(void*, T), V value, size_t width) {
  Bytes buf(width + 3, 0xA5);
  // V is deduced apart from T, so a plain int literal or a 64-bit table value can be given to a
  // narrower writer. The cast does the narrowing: the row value -32768 becomes the int16 with
  // bytes 00 80.
  writer(buf.data() + 1, static_cast<T>(value));
  EXPECT_EQ(buf[0], 0xA5) << "byte before the field";
  for (size_t i = width + 1; i < buf.size(); ++i) EXPECT_EQ(buf[i], 0xA5) << "byte after the field";
  return Bytes(buf.begin() + 1, buf.begin() + 1 + static_cast<ptrdiff_t>(width));
}

TEST(FieldCodec, ReadsSignedAndUnsignedBytes) {
  EXPECT_EQ(readAt(readint8, {0xFF}), -1);
  EXPECT_EQ(readAt(readint8, {0x80}), -128);
  EXPECT_EQ(readAt(readint8, {0x7F}), 127);
  EXPECT_EQ(readAt(readuint8, {0xFF}), 255);
  // Whether plain char is signed depends on the platform, so the result is compared as an unsigned
  // byte.
  EXPECT_EQ(static_cast<uint8_t>(readAt(readchar, {0xFF})), 0xFF);
  EXPECT_EQ(readAt(readchar, {'A'}), 'A');
  EXPECT_EQ(readAt(readbool, {0x00}), 0);
  EXPECT_NE(readAt(readbool, {0x02}), 0);  // any non-zero byte is true
}

// One row per field: its bytes and the values the signed and the unsigned
// reader of that width return; the writers must give the bytes back.
struct IntRow {
  // The length of this field also selects the functions under test: 2, 4 or 8 bytes.
  Bytes bytes;
  // Both values are held in 64 bits so that one table serves each width. They differ only when the
  // top bit of the field is set: bytes 00 80 are -32768 here and 32768 in u.
  int64_t i;
  uint64_t u;
};

// The lowest byte comes first: 80 01 is 0x0180, which is 384, and 02 01 00 00 is 0x0102, which is
// 258.
const IntRow kIntRows[] = {
    {{0xFF, 0x7F}, 32767, 32767},
    {{0x00, 0x80}, -32768, 32768},
    {{0x80, 0x01}, 384, 384},
    {{0xFF, 0xFF}, -1, 65535},
    {{0x01, 0x00}, 1, 1},
    {{0x01, 0x00, 0x00, 0x00}, 1, 1},
    {{0x00, 0x00, 0x00, 0x80}, INT32_MIN, 0x80000000u},
    {{0xFF, 0xFF, 0xFF, 0xFF}, -1, 0xFFFFFFFFu},
    {{0x02, 0x01, 0x00, 0x00}, 258, 258},
    {{0x78, 0x56, 0x34, 0x12}, 0x12345678, 0x12345678},
    {Bytes(8, 0xFF), -1, UINT64_MAX},
    {{0x01, 0, 0, 0, 0, 0, 0, 0}, 1, 1},
    {{0, 0, 0, 0, 0, 0, 0, 0x80}, INT64_MIN, 0x8000000000000000u},
    {{0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01}, 0x0123456789ABCDEF, 0x0123456789ABCDEFu},
};

// S and U are deduced from the function pointers, so a reader and a writer whose types disagree do
// not compile. Both readers decode the same bytes, and both writers must rebuild them from the
// row's own value.
template <typename S, typename U>
void checkRow(const IntRow& row, S (*readS)(const void*), U (*readU)(const void*), void (*writeS)(void*, S),
              void (*writeU)(void*, U)) {
  EXPECT_EQ(readAt(readS, row.bytes), static_cast<S>(row.i));
  EXPECT_EQ(readAt(readU, row.bytes), static_cast<U>(row.u));
  EXPECT_EQ(writeAt(writeS, row.i, row.bytes.size()), row.bytes);
  EXPECT_EQ(writeAt(writeU, row.u, row.bytes.size()), row.bytes);
}

TEST(FieldCodec, IntegerTables) {
  for (const IntRow& row : kIntRows) {
    // The assertions in checkRow are shared by all rows, so the trace is what tells which row
    // failed.
    SCOPED_TRACE(row.u);
    switch (row.bytes.size()) {
      case 2:
        checkRow(row, readint16, readuint16, writeint16, writeuint16);
        // The wide character functions take the unsigned place; the signed pair runs a second time
        // only because checkRow needs both.
        checkRow(row, readint16, readwchar, writeint16, writewchar);
        break;
      case 4: checkRow(row, readint32, readuint32, writeint32, writeuint32); break;
      case 8: checkRow(row, readint64, readuint64, writeint64, writeuint64); break;
      // A row with a width not listed above fails the test instead of being skipped unnoticed.
      default: FAIL();
    }
  }
}

// The bytes are IEEE 754 doubles, lowest byte first: 1.0 is 0x3FF0000000000000 and -2.5 is
// 0xC004000000000000.
TEST(FieldCodec, ReadDouble) {
  EXPECT_EQ(readAt(readdouble, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}), 1.0);
  EXPECT_EQ(readAt(readdouble, {0, 0, 0, 0, 0, 0, 0x04, 0xC0}), -2.5);
}

TEST(FieldCodec, WriteTables) {
  EXPECT_EQ(writeAt(writeuint32, 258u, 4), (Bytes{0x02, 0x01, 0x00, 0x00}));
  EXPECT_EQ(writeAt(writeint32, -2, 4), (Bytes{0xFE, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(writeAt(writeint16, -32768, 2), (Bytes{0x00, 0x80}));
  EXPECT_EQ(writeAt(writeuint16, 0xBEEF, 2), (Bytes{0xEF, 0xBE}));
  EXPECT_EQ(writeAt(writewchar, 0x4E2D, 2), (Bytes{0x2D, 0x4E}));
  EXPECT_EQ(writeAt(writeint64, -1, 8), Bytes(8, 0xFF));
  EXPECT_EQ(writeAt(writeuint64, 0x0123456789ABCDEFull, 8),
            (Bytes{0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01}));
  EXPECT_EQ(writeAt(writedouble, 1.0, 8), (Bytes{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
  EXPECT_EQ(writeAt(writeint8, -1, 1), Bytes{0xFF});
  EXPECT_EQ(writeAt(writeuint8, 200, 1), Bytes{200});
  EXPECT_EQ(writeAt(writechar, 'z', 1), Bytes{'z'});
  EXPECT_EQ(writeAt(writebool, 1, 1), Bytes{1});
  EXPECT_EQ(writeAt(writebool, 0, 1), Bytes{0});
  EXPECT_EQ(writeAt(writebool, 0x101, 1), Bytes{1});  // the low byte of the value
}

// Writes at p and reads back; compares memory images so NaNs count too.
template <typename T>
void roundTrip(void (*writer)(void*, T), T (*reader)(const void*), uint64_t bits, uint8_t* p) {
  T value;
  // The bits are copied, not converted, so a double can receive any pattern. T may be at most 8
  // bytes wide, the size of bits.
  std::memcpy(&value, &bits, sizeof(T));
  writer(p, value);
  T back = reader(p);
  EXPECT_EQ(std::memcmp(&back, &value, sizeof(T)), 0) << bits;
}

TEST(FieldCodec, EveryWriterReadsBack) {
  // The fixed seed gives the same sequence on every run, so a failure can be repeated.
  std::mt19937_64 rng(7);
  uint8_t rec[40];
  for (int round = 0; round < 2000; ++round) {
    uint64_t r = rng();
    // The largest offset is 28, and the widest field ends at 28 + 8 = 36, inside the 40 bytes of
    // rec. A wider field or a larger modulus must keep that sum within the array.
    uint8_t* p = rec + r % 29;  // every alignment
    // All pairs write to the same place, which works because each value is read back before the
    // next writer runs.
    roundTrip(writeint8, readint8, r, p);
    roundTrip(writeuint8, readuint8, r, p);
    roundTrip(writechar, readchar, r, p);
    roundTrip(writeint16, readint16, r, p);
    roundTrip(writeuint16, readuint16, r, p);
    roundTrip(writewchar, readwchar, r, p);
    roundTrip(writeint32, readint32, r, p);
    roundTrip(writeuint32, readuint32, r, p);
    roundTrip(writeint64, readint64, r, p);
    roundTrip(writeuint64, readuint64, r, p);
    roundTrip(writedouble, readdouble, r, p);
  }
}

TEST(FieldCodec, RecordHeadWithMeshIdAtByteTwo) {
  // u8 kind, u8 level, u64 mesh id, u32 body length: 14 packed bytes.
  uint8_t head[14];
  writeuint8(head, 3);
  writeuint8(head + 1, 12);
  // The high half is 0x0001E240 and the low half 0xFEDC. The low half is stored first, as DC FE 00
  // 00, then 40 E2 01 00. The field covers bytes 2 to 9, so the length follows at 10.
  writeuint64(head + 2, (uint64_t{0x0001E240} << 32) | 0x0000FEDC);
  writeuint32(head + 10, 70000);
  const uint8_t expected[14] = {3, 12, 0xDC, 0xFE, 0, 0, 0x40, 0xE2, 0x01, 0, 0x70, 0x11, 0x01, 0};
  EXPECT_EQ(std::memcmp(head, expected, 14), 0);
  EXPECT_EQ(readuint64(head + 2) >> 32, 0x1E240u);
  EXPECT_EQ(readuint32(head + 10), 70000u);
}

// ---- singly linked list ----

std::vector<intptr_t> contents(slist* list) {
  // Walks from the head until a null next pointer, so a null list gives an empty vector. A sort
  // that left a cycle would never finish here.
  std::vector<intptr_t> out;
  for (slist* e = list; e; e = slist_next(e)) out.push_back(reinterpret_cast<intptr_t>(slist_data(e)));
  return out;
}

// The integer itself becomes the pointer value; nothing is allocated and the result must not be
// dereferenced.
void* num(intptr_t n) { return reinterpret_cast<void*>(n); }

// Compares by the tens digit only, so entries of equal key keep distinct data.
int byTens(void* a, void* b) {
  intptr_t x = reinterpret_cast<intptr_t>(a) / 10, y = reinterpret_cast<intptr_t>(b) / 10;
  return x < y ? -1 : (x > y ? 1 : 0);
}
// Multiplying by ten cancels the division in byTens, so the whole number is the key: 3 becomes 30
// and is compared as 3.
int numeric(void* a, void* b) { return byTens(num(reinterpret_cast<intptr_t>(a) * 10), num(reinterpret_cast<intptr_t>(b) * 10)); }
// The find and remove callbacks return non-zero for a match, unlike the sort callbacks, where 0
// means equal. The entry's data is the first argument, which is why isEven can ignore the second.
int same(void* a, void* b) { return a == b; }
int any(void*, void*) { return 1; }
int isEven(void* a, void*) { return reinterpret_cast<intptr_t>(a) % 2 == 0; }

// Appending keeps the given order. The caller owns the list and frees it.
slist* build(std::initializer_list<intptr_t> values) {
  slist* list = nullptr;
  for (intptr_t v : values) EXPECT_NE(slist_append(&list, num(v)), nullptr);
  return list;
}

// The list's quicksort as a plain model on values: the first is the pivot,
// lower and higher collected to the front of their lists, equal ones higher.
std::vector<intptr_t> modelSort(const std::vector<intptr_t>& v, int (*cmp)(void*, void*)) {
  if (v.size() < 2) return v;
  std::vector<intptr_t> lower, higher;
  for (size_t i = 1; i < v.size(); ++i) {
    // Equal keys go to the higher side and each value is put in front, so the sort is not stable.
    // With byTens, {10, 11, 12} has pivot 10 and higher {12, 11}, which gives 10, 12, 11.
    auto& side = cmp(num(v[i]), num(v[0])) < 0 ? lower : higher;
    side.insert(side.begin(), v[i]);
  }
  std::vector<intptr_t> out = modelSort(lower, cmp);
  out.push_back(v[0]);
  std::vector<intptr_t> h = modelSort(higher, cmp);
  out.insert(out.end(), h.begin(), h.end());
  return out;
}

TEST(ByteReader, ReadsLittleEndianFieldsAndStopsAtTheEnd) {
  const uint8_t b[] = {0x01, 0x34, 0x12, 0xFE, 0xFF, 0x78, 0x56, 0x34, 0x12, 0xF0, 0xDE, 0xBC, 0x9A, 0x78, 0x56, 0x34, 0x12};
  ovutil::ByteReader r(b, static_cast<int64_t>(sizeof b));
  EXPECT_EQ(r.u8(), 0x01);
  EXPECT_EQ(r.u16(), 0x1234);
  EXPECT_EQ(r.i16(), -2);
  EXPECT_EQ(r.u32(), 0x12345678u);
  // The reads so far took 1 + 2 + 2 + 4 = 9 of the 17 bytes, so exactly one 64-bit field remains.
  EXPECT_EQ(r.left(), 8u);
  EXPECT_EQ(r.u64(), 0x123456789ABCDEF0ull);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.left(), 0u);
  EXPECT_NE(r.bytes(0), nullptr);  // an empty field at the end is whole
  EXPECT_EQ(r.u8(), 0);
  EXPECT_FALSE(r.ok);
  // Once past the end, every read gives 0, even one that would fit.
  ovutil::ByteReader cut(b, b + 3);
  // Four bytes are asked for and three are there. The refusal is remembered, so the single byte
  // wanted next is refused too.
  EXPECT_EQ(cut.u32(), 0u);
  EXPECT_EQ(cut.u8(), 0);
  EXPECT_EQ(cut.bytes(1), nullptr);
  EXPECT_EQ(cut.left(), 3u) << "a refused read does not move the cursor";
  // A negative size from a signed caller reads as empty; an end before the start too.
  ovutil::ByteReader negative(b, int64_t{-5});
  EXPECT_EQ(negative.left(), 0u);
  EXPECT_EQ(negative.u8(), 0);
  EXPECT_FALSE(negative.ok);
  EXPECT_EQ(ovutil::ByteReader(b + 4, b).left(), 0u);
  // The same values as the field codec.
  EXPECT_EQ(ovutil::LoadLE16(b + 1), readuint16(b + 1));
  EXPECT_EQ(ovutil::LoadLE32(b + 5), readuint32(b + 5));
  EXPECT_EQ(ovutil::LoadLE64(b + 9), readuint64(b + 9));
}

TEST(Slist, PrependAppendNthLength) {
  slist* list = nullptr;
  EXPECT_EQ(slist_nth_entry(list, 0), nullptr);
  EXPECT_EQ(slist_length(list), 0);
  slist* b = slist_append(&list, num(2));
  slist* a = slist_prepend(&list, num(1));
  slist_append(&list, num(3));
  // Prepending replaced the head, while the entry that was first keeps its address and now follows
  // it.
  EXPECT_EQ(list, a);
  EXPECT_EQ(slist_next(a), b);
  EXPECT_EQ(contents(list), (std::vector<intptr_t>{1, 2, 3}));
  EXPECT_EQ(slist_length(list), 3);
  EXPECT_EQ(slist_nth_entry(list, -1), nullptr);
  EXPECT_EQ(slist_nth_entry(list, 0), a);
  EXPECT_EQ(slist_nth_data(list, 2), num(3));
  EXPECT_EQ(slist_nth_entry(list, 3), nullptr);
  EXPECT_EQ(slist_nth_data(list, 7), nullptr);
  void** array = slist_to_array(list);
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(array[0], num(1));
  EXPECT_EQ(array[1], num(2));
  EXPECT_EQ(array[2], num(3));
  // The array is a separate block that the caller releases with ov_free; slist_free below releases
  // the list.
  ov_free(array);
  slist_free(list);
}

TEST(Slist, RemoveAndFind) {
  slist* list = build({1, 2, 3, 4, 2});
  EXPECT_EQ(slist_data(slist_find_data(list, same, num(2))), num(2));
  EXPECT_EQ(slist_find_data(list, same, num(2)), slist_nth_entry(list, 1));  // the first match
  EXPECT_EQ(slist_find_data(list, same, num(9)), nullptr);
  // Each matching entry is removed, and the result is their count: both entries holding 2 go.
  EXPECT_EQ(slist_remove_data(&list, same, num(2)), 2);
  EXPECT_EQ(contents(list), (std::vector<intptr_t>{1, 3, 4}));
  EXPECT_EQ(slist_remove_entry(&list, list), 1);  // the first entry
  EXPECT_EQ(contents(list), (std::vector<intptr_t>{3, 4}));
  slist* other = build({9});
  EXPECT_EQ(slist_remove_entry(&list, other), 0);  // not in this list
  EXPECT_EQ(slist_remove_entry(&list, nullptr), 0);
  slist* empty = nullptr;
  EXPECT_EQ(slist_remove_entry(&empty, other), 0);
  EXPECT_EQ(slist_remove_entry(&list, slist_nth_entry(list, 1)), 1);  // the last entry
  EXPECT_EQ(contents(list), (std::vector<intptr_t>{3}));
  slist_free(list);
  // The refused removals left this entry alone, so it still has to be freed.
  slist_free(other);

  list = build({5, 6, 7, 8});
  EXPECT_EQ(slist_remove_data(&list, isEven, nullptr), 2);
  EXPECT_EQ(contents(list), (std::vector<intptr_t>{5, 7}));
  EXPECT_EQ(slist_remove_data(&list, any, nullptr), 2);  // the former length
  EXPECT_EQ(list, nullptr);
}

TEST(Slist, SortSmallCases) {
  slist* list = build({3, 1, 2});
  slist* three = list;
  EXPECT_EQ(slist_sort(&list, numeric), three);  // the last entry
  EXPECT_EQ(contents(list), (std::vector<intptr_t>{1, 2, 3}));
  // This entry was the head and had a successor. Sorting moves the entry itself to the end, so its
  // old link must be cleared.
  EXPECT_EQ(slist_next(three), nullptr);
  slist_free(list);

  slist* empty = nullptr;
  EXPECT_EQ(slist_sort(&empty, numeric), nullptr);
  list = build({4});
  EXPECT_EQ(slist_sort(&list, numeric), list);
  slist_free(list);
}

TEST(Slist, SortMatchesTheQuicksortIncludingEqualKeys) {
  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round) {
    // Lengths run from 0 to 39, so empty and single-entry lists occur among the rounds.
    int n = static_cast<int>(rng() % 40);
    std::vector<intptr_t> values;
    slist* list = nullptr;
    for (int i = 0; i < n; ++i) {
      // Few distinct keys, distinct data: shows where equal entries end up.
      intptr_t v = static_cast<intptr_t>(rng() % 5) * 10 + i % 10;
      values.push_back(v);
      slist_append(&list, num(v));
    }
    slist* last = slist_sort(&list, byTens);
    std::vector<intptr_t> got = contents(list);
    ASSERT_EQ(got, modelSort(values, byTens)) << "round " << round;
    if (n == 0) {
      EXPECT_EQ(last, nullptr);
    } else {
      EXPECT_EQ(last, slist_nth_entry(list, n - 1));
    }
    slist_free(list);
  }
}

// Ordered input is the worst case when the first entry is the pivot: one side is empty each time,
// so 5000 entries need about 12.5 million comparisons and 5000 levels of partitioning.
TEST(Slist, SortsLongSortedAndReversedLists) {
  for (bool reversed : {false, true}) {
    slist* list = nullptr;
    const int n = 5000;
    for (int i = 0; i < n; ++i) slist_append(&list, num(reversed ? n - i : i));
    slist* last = slist_sort(&list, numeric);
    ASSERT_EQ(slist_length(list), n);
    EXPECT_EQ(slist_data(last), num(reversed ? n : n - 1));
    // The values start at 0 or 1, so -1 lies below them all. Strictly rising values, together with
    // the length and the last value checked above, show that no entry was lost or repeated.
    intptr_t prev = -1;
    for (slist* e = list; e; e = slist_next(e)) {
      ASSERT_LT(prev, reinterpret_cast<intptr_t>(slist_data(e)));
      prev = reinterpret_cast<intptr_t>(slist_data(e));
    }
    slist_free(list);
  }
}

TEST(Slist, IterationWithRemoval) {
  slist* list = build({1, 2, 3});  // A, B, C
  slist_iter it;
  // The iterator receives the address of the head so that a removal can replace the head.
  slist_iterate(&list, &it);
  EXPECT_TRUE(slist_iter_has_more(&it));
  EXPECT_EQ(slist_iter_next(&it), num(1));
  EXPECT_TRUE(slist_iter_has_more(&it));
  EXPECT_EQ(slist_iter_next(&it), num(2));
  slist_iter_remove(&it);
  slist_iter_remove(&it);  // the second removal does nothing
  EXPECT_TRUE(slist_iter_has_more(&it));
  EXPECT_EQ(slist_iter_next(&it), num(3));
  EXPECT_FALSE(slist_iter_has_more(&it));
  EXPECT_EQ(slist_iter_next(&it), nullptr);
  EXPECT_EQ(contents(list), (std::vector<intptr_t>{1, 3}));
  slist_free(list);
}

TEST(Slist, IteratorRemovesFirstAndLastAndEverything) {
  slist* list = build({1, 2, 3, 4});
  slist_iter it;
  slist_iterate(&list, &it);
  std::vector<intptr_t> seen;
  while (slist_iter_has_more(&it)) {
    intptr_t v = reinterpret_cast<intptr_t>(slist_iter_next(&it));
    seen.push_back(v);
    // Entry 1 is the head and entry 4 the end, the two places where a removal has no neighbour on
    // one side.
    if (v == 1 || v == 4) slist_iter_remove(&it);
  }
  EXPECT_EQ(seen, (std::vector<intptr_t>{1, 2, 3, 4}));
  EXPECT_EQ(contents(list), (std::vector<intptr_t>{2, 3}));

  // The same iterator is started again. The loop below ends on null data, which works only because
  // no entry holds 0.
  slist_iterate(&list, &it);
  while (slist_iter_next(&it)) slist_iter_remove(&it);
  EXPECT_EQ(list, nullptr);

  slist_iterate(&list, &it);  // an empty list
  EXPECT_FALSE(slist_iter_has_more(&it));
  EXPECT_EQ(slist_iter_next(&it), nullptr);
  slist_iter_remove(&it);
}

// ---- pointer vector ----

TEST(PointerVector, GrowsByDoubling) {
  Vector* v = CreateVector();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->capacity, 0);
  EXPECT_EQ(v->elements, nullptr);
  std::vector<int32_t> capacities;
  int items[9];
  for (int& i : items) {
    EXPECT_EQ(AppendElement(v, &i), 0);
    capacities.push_back(v->capacity);
  }
  // The block doubles when an append would fill it, from capacity 4 on: the fourth append takes it
  // from 4 to 8 and the eighth from 8 to 16.
  EXPECT_EQ(capacities, (std::vector<int32_t>{1, 2, 4, 8, 8, 8, 8, 16, 16}));
  EXPECT_EQ(v->length, 9);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(GetElement(v, i), &items[i]);
  EXPECT_EQ(ResetVector(v), v);
  EXPECT_EQ(v->length, 0);
  EXPECT_EQ(v->capacity, 16);  // the block is kept
  EXPECT_EQ(GetElement(v, 0), nullptr);
  DestroyVector(v);

  v = CreateVectorEx(1);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->capacity, 1);
  AppendElement(v, items);
  // Storing one element would fill the block of one, so the first append already doubles it.
  EXPECT_EQ(v->capacity, 2);
  DestroyVector(v);
}

TEST(PointerVector, InsertAndIndexBounds) {
  int a, b, c, d, e;
  Vector* v = CreateVectorEx(4);
  AppendElement(v, &a);
  AppendElement(v, &b);
  AppendElement(v, &c);
  EXPECT_EQ(GetElement(v, -1), nullptr);
  EXPECT_EQ(GetElement(v, 3), nullptr);
  EXPECT_EQ(InsertElement(v, 10, &d), 0);  // past the end: appended
  EXPECT_EQ(GetElement(v, 3), &d);
  EXPECT_EQ(InsertElement(v, 1, &e), 0);
  EXPECT_EQ(InsertElement(v, 0, &e), 0);
  EXPECT_EQ(InsertElement(v, -5, &a), 0);  // a negative index inserts at the front
  // The list goes from a b c d to a e b c d, then e a e b c d, and finally a e a e b c d.
  const void* expected[] = {&a, &e, &a, &e, &b, &c, &d};
  ASSERT_EQ(v->length, 7);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(GetElement(v, i), expected[i]) << i;
  DestroyVector(v);

  EXPECT_EQ(AppendElement(nullptr, &a), -1);
  EXPECT_EQ(InsertElement(nullptr, 0, &a), -1);
  EXPECT_EQ(GetElement(nullptr, 0), nullptr);
  EXPECT_EQ(RemoveElementAt(nullptr, 0), nullptr);
  EXPECT_EQ(RemoveHeaderElement(nullptr), nullptr);
  EXPECT_EQ(RemoveTailerElement(nullptr), nullptr);
  DestroyVector(nullptr);
}

TEST(PointerVector, RemovalMovesDownAndClearsTheLastSlot) {
  int a, b, c, d;
  Vector* v = CreateVector();
  for (int* p : {&a, &b, &c, &b, &d}) AppendElement(v, p);
  EXPECT_EQ(RemoveElement(v, &b), 4);  // only the first occurrence
  // The slot is read directly because GetElement returns null for any index at or past the length,
  // cleared or not.
  EXPECT_EQ(v->elements[4], nullptr);
  const void* after[] = {&a, &c, &b, &d};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(GetElement(v, i), after[i]);
  int absent;
  // An absent element changes nothing, so a caller can tell only by comparing the result with the
  // earlier length.
  EXPECT_EQ(RemoveElement(v, &absent), 4);  // the old length
  EXPECT_EQ(RemoveElementAt(v, 4), nullptr);
  EXPECT_EQ(RemoveElementAt(v, -1), nullptr);
  EXPECT_EQ(RemoveElementAt(v, 1), &c);
  EXPECT_EQ(v->elements[3], nullptr);
  EXPECT_EQ(RemoveHeaderElement(v), &a);
  EXPECT_EQ(RemoveTailerElement(v), &d);
  EXPECT_EQ(v->length, 1);
  EXPECT_EQ(GetElement(v, 0), &b);
  EXPECT_EQ(RemoveTailerElement(v), &b);
  EXPECT_EQ(RemoveTailerElement(v), nullptr);
  EXPECT_EQ(RemoveHeaderElement(v), nullptr);
  EXPECT_EQ(v->length, 0);
  DestroyVector(v);
}

TEST(PointerVector, ManyElementsAsAQueue) {
  Vector* v = CreateVector();
  // The vector stores the addresses of these items, so they are all created first; growing this
  // container later would move them.
  std::vector<int> items(5000);
  for (int& i : items) ASSERT_EQ(AppendElement(v, &i), 0);
  EXPECT_EQ(v->capacity, 8192);
  for (size_t i = 0; i < items.size(); ++i) ASSERT_EQ(RemoveHeaderElement(v), &items[i]);
  EXPECT_EQ(v->length, 0);
  DestroyVector(v);
}

}  // namespace
