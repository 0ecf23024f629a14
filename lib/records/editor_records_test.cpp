// The layouts of the record files the configuration editor edits, checked
// field by field at their literal offsets: each setter writes only its own
// bytes, and every other byte of the record is carried unchanged.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "records/contest_record.h"
#include "records/gangsta_record.h"
#include "records/hack_site_record.h"
#include "records/mod_record.h"
#include "records/trivia_record.h"
#include "records/word_record.h"

namespace zep {
namespace {

// Fills a record with bytes from 0x80 to 0xEF that repeat after 112 offsets, so neighbouring bytes
// differ (offset 0 holds 0x80, offset 1 holds 0x8D). None of them equals a zero, an ASCII letter
// or 0xFF, so a stray write of such a value shows up.
template <class R>
R Patterned() {
  R r;
  for (size_t i = 0; i < R::kSize; ++i) r.bytes[i] = static_cast<uint8_t>(0x80 + (i * 13) % 0x70);
  return r;
}

// Compares the whole record byte by byte: offsets listed in changed must hold the value given
// there, the others their value in before. ASSERT_EQ leaves only this helper, at the first wrong
// offset, and the calling check goes on.
template <class R>
void ExpectOnly(const R& before, const R& after, const std::map<size_t, uint8_t>& changed) {
  for (size_t i = 0; i < R::kSize; ++i) {
    auto it = changed.find(i);
    uint8_t want = it == changed.end() ? before.bytes[i] : it->second;
    ASSERT_EQ(after.bytes[i], want) << "offset " << i;
  }
}

// One string field under test: offset is that of its length byte, so the characters start at
// offset + 1 and the field takes max + 1 bytes.
template <class R>
struct TextField {
  const char* name;
  size_t offset;
  size_t max;
  std::function<void(R&, std::string_view)> set;
  std::function<std::string(const R&)> get;
};

// One integer field under test. Values of the three widths pass through int32_t, so one table can
// hold 1, 2 and 4 byte fields.
template <class R>
struct IntField {
  const char* name;
  size_t offset;
  size_t width;
  std::function<void(R&, int32_t)> set;
  std::function<int32_t(const R&)> get;
};

template <class R>
void CheckTexts(const std::vector<TextField<R>>& fields) {
  for (const auto& f : fields) {
    SCOPED_TRACE(f.name);
    const R before = Patterned<R>();
    R r = before;
    // Five characters too many, so the setter has to cut. For a string[50] at offset 0, byte 0
    // must become 50, bytes 1-50 'Q', and byte 51, where the next field starts, must keep its
    // pattern.
    f.set(r, std::string(f.max + 5, 'Q'));
    std::map<size_t, uint8_t> want{{f.offset, static_cast<uint8_t>(f.max)}};
    for (size_t i = 1; i <= f.max; ++i) want[f.offset + i] = 'Q';
    ExpectOnly(before, r, want);
    EXPECT_EQ(f.get(r), std::string(f.max, 'Q'));

    // A shorter text sets the length and its characters; the bytes behind
    // it stay as they were.
    f.set(r, "ab");
    // The map still holds the 'Q's of the long text: after "ab" in a string[50] at 0, bytes 0-2
    // change and bytes 3-50 must still be 'Q'.
    want[f.offset] = 2;
    want[f.offset + 1] = 'a';
    want[f.offset + 2] = 'b';
    ExpectOnly(before, r, want);
    EXPECT_EQ(f.get(r), "ab");
  }
}

template <class R>
void CheckInts(const std::vector<IntField<R>>& fields) {
  for (const auto& f : fields) {
    SCOPED_TRACE(f.name);
    const R before = Patterned<R>();
    R r = before;
    // Negative values check sign and byte order: -2 is FE FF FF FF, and -300 is 0xFED4, stored as
    // D4 FE. A one-byte field gets 7, because an unsigned byte would return -2 as 254 and fail the
    // comparison.
    const int32_t value = f.width == 4 ? -2 : f.width == 2 ? -300 : 7;
    f.set(r, value);
    std::map<size_t, uint8_t> want;
    if (f.width == 4) want = {{f.offset, 0xFE}, {f.offset + 1, 0xFF}, {f.offset + 2, 0xFF}, {f.offset + 3, 0xFF}};
    if (f.width == 2) want = {{f.offset, 0xD4}, {f.offset + 1, 0xFE}};
    if (f.width == 1) want = {{f.offset, 7}};
    ExpectOnly(before, r, want);
    EXPECT_EQ(f.get(r), value);
  }
}

// Builds the table entry from the accessor name F: the getter must be called F and the setter
// SetF. The name also labels failures through SCOPED_TRACE.
#define TEXT(R, F, off, max) \
  TextField<R> { #F, off, max, [](R& r, std::string_view v) { r.Set##F(v); }, [](const R& r) { return r.F(); } }
// The cast narrows the int32_t to the getter's return type before the setter gets it.
#define INT(R, F, off, width) \
  IntField<R> { #F, off, width, [](R& r, int32_t v) { r.Set##F(static_cast<decltype(r.F())>(v)); }, [](const R& r) { return static_cast<int32_t>(r.F()); } }

TEST(EditorRecords, HackSiteLayout) {
  using R = HackSiteRecord;
  EXPECT_EQ(sizeof(R), 137u);
  // The fields tile the record without a gap: each string ends where the next field starts (Target
  // 0-50, Prize 51-54), up to InUse in the last byte, 136.
  CheckTexts<R>({TEXT(R, Target, 0, 50), TEXT(R, Phone, 57, 15), TEXT(R, LastHackedBy, 73, 30),
                 TEXT(R, HackDate, 104, 15), TEXT(R, HackTime, 120, 15)});
  CheckInts<R>({INT(R, Prize, 51, 4), INT(R, PrizeKind, 55, 2), INT(R, InUse, 136, 1)});
}

TEST(EditorRecords, GangstaLayout) {
  using R = GangstaRecord;
  EXPECT_EQ(sizeof(R), 201u);
  CheckTexts<R>({TEXT(R, RealName, 0, 30), TEXT(R, Alias, 31, 30), TEXT(R, Tag, 74, 30),
                 TEXT(R, GangName, 107, 30), TEXT(R, LastBustedBy, 139, 30), TEXT(R, BustDate, 170, 30)});
  CheckInts<R>({INT(R, Arrests, 62, 4), INT(R, Hacks, 66, 4), INT(R, Bounty, 70, 4), INT(R, InUse, 105, 1),
                INT(R, GangLeader, 106, 1), INT(R, InGang, 138, 1)});
}

TEST(EditorRecords, WordLayout) {
  using R = WordRecord;
  EXPECT_EQ(sizeof(R), 414u);
  CheckTexts<R>({TEXT(R, Scrambled, 1, 50), TEXT(R, Unscrambled, 52, 50), TEXT(R, Clue, 103, 50),
                 TEXT(R, Difficulty, 154, 255)});
  CheckInts<R>({INT(R, InUse, 0, 1)});

  // Bytes 410-413 follow Difficulty, which fills 154-409 with its length byte and 255 characters.
  const R before = Patterned<R>();
  R r = before;
  r.ClearGameWords();
  ExpectOnly(before, r, {{410, 0}, {411, 0}, {412, 0}, {413, 0}});
}

TEST(EditorRecords, TriviaLayout) {
  using R = TriviaRecord;
  EXPECT_EQ(sizeof(R), 629u);
  CheckTexts<R>({TEXT(R, Category, 0, 50), TEXT(R, Question, 52, 80), TEXT(R, Answer, 295, 75)});
  CheckInts<R>({INT(R, InUse, 51, 1)});

  const R before = Patterned<R>();
  R r = before;
  r.ResetGameFields();
  // Each "Nada" is a length byte of 4 and four letters; the old bytes behind it stay. At 371 just
  // the length byte is cleared, which is enough to make the text empty.
  ExpectOnly(before, r,
             {{133, 4}, {134, 'N'}, {135, 'a'}, {136, 'd'}, {137, 'a'}, {214, 4}, {215, 'N'}, {216, 'a'},
              {217, 'd'}, {218, 'a'}, {371, 0}, {627, 0}, {628, 0}});
  EXPECT_EQ(r.GameText1(), "Nada");
  EXPECT_EQ(r.GameText2(), "Nada");
  EXPECT_EQ(r.GameText3(), "");
}

TEST(EditorRecords, ModLayout) {
  using R = ModRecord;
  EXPECT_EQ(sizeof(R), 873u);
  CheckTexts<R>({TEXT(R, Desc1, 2, 75), TEXT(R, Desc2, 78, 75), TEXT(R, Author, 154, 50),
                 TEXT(R, CommandLine, 205, 60), TEXT(R, DropFileType, 266, 30), TEXT(R, Path, 297, 50),
                 TEXT(R, DropReadDir, 455, 50), TEXT(R, DropFilePath, 506, 50), TEXT(R, InstallDate, 641, 10),
                 TEXT(R, Name, 665, 50), TEXT(R, Password, 716, 30), TEXT(R, EditDate, 747, 30),
                 TEXT(R, Version, 778, 10), TEXT(R, Grade, 789, 2), TEXT(R, Comment, 792, 75)});
  CheckInts<R>({INT(R, InUse, 0, 1), INT(R, Kind, 1, 1), INT(R, Registered, 868, 1)});

  // An installation zeroes what the game keeps and nothing else: the
  // untouched block 557-632 survives.
  const R before = Patterned<R>();
  R r = before;
  r.ResetGameFields();
  std::map<size_t, uint8_t> want;
  for (size_t i = 348; i < 352; ++i) want[i] = 0;
  // Single bytes are cleared here: those behind them, such as 353-382, must keep their pattern.
  for (size_t off : {352, 383, 414, 654}) want[off] = 0;
  for (size_t i = 445; i < 455; ++i) want[i] = 0;
  for (size_t i = 633; i < 641; ++i) want[i] = 0;
  for (size_t i = 652; i < 654; ++i) want[i] = 0;
  for (size_t i = 869; i < 873; ++i) want[i] = 0;
  ExpectOnly(before, r, want);
}

TEST(EditorRecords, ContestLayout) {
  using R = ContestRecord;
  EXPECT_EQ(sizeof(R), 80u);
  // Prize takes bytes 2-77, exactly the room between the two int16 fields at 0 and 78.
  CheckTexts<R>({TEXT(R, Prize, 2, 75)});
  CheckInts<R>({INT(R, GameWord, 0, 2), INT(R, Days, 78, 2)});
}

}  // namespace
}  // namespace zep
