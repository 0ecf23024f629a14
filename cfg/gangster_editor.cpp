// The gangster editor over ghetto.dat (main menu "Player Editor [VavAd]"):
// the board's gangsters as the game and npcgen write them, one at a time.
// Only the shown record is read; an edit sets the named fields it changes
// and writes the record back in place, every other byte as the file held it.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "browser.h"
#include "console/color.h"
#include "console/text.h"
#include "editor_input.h"
#include "editors.h"
#include "files/file_ops.h"
#include "host/cp437.h"
#include "records/fields.h"
#include "records/gangster_record.h"
#include "shared_steps.h"

namespace zep::cfg {
namespace {

using G = GangsterRecord;

// Gold is typed as a whole number; real48 holds these exactly.
constexpr int64_t kGoldLimit = 1099511627775;  // 2^40 - 1
// npcgen's level points: 500 for each level.
constexpr int32_t kPointsPerLevel = 500;

std::string GoldText(double gold) {
  if (std::nearbyint(gold) == gold && std::fabs(gold) <= static_cast<double>(kGoldLimit)) {
    return std::to_string(static_cast<int64_t>(gold));
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", gold);
  return buf;
}

std::string GoldShown(double gold) {
  if (std::nearbyint(gold) == gold && std::fabs(gold) <= static_cast<double>(kGoldLimit)) {
    return FormatThousands(static_cast<int64_t>(gold));
  }
  return GoldText(gold);
}

std::string Num(int64_t n) { return std::to_string(n); }

void ShowFields(Console& con, const G& r) {
  auto line = [&](const std::string& text) { WriteColorLn(con, text); };
  auto none = [](const std::string& t) { return t.empty() ? std::string("`%None") : t; };
  line("`2Name`0:`#" + none(r.Name()));
  line("`2Label`0:`#" + none(r.Label()));
  line("`2Sex`0:`#" + none(r.Sex()));
  line("`2Weapon`0:`#" + none(r.Weapon()));
  line("`2Armour`0:`#" + none(r.Armour()));
  line("`2Phrase`0:`#" + none(r.Phrase()));
  line("");
  line("`2Gold`0:`#" + GoldShown(r.Gold()) + "   `2Stones`0:`#" + Num(r.Stones()));
  line("`2Level`0:`#" + Num(r.Level()) + "   `2Power`0:`#" + Num(r.Power()));
  line("`2Kills1`0:`#" + Num(r.Kills1()) + "   `2Kills2`0:`#" + Num(r.Kills2()) + "   `2RaceWins`0:`#" +
       Num(r.RaceWins()));
  line("`2IsBoss`0:`#" + Num(GetU8(r.data(), G::kIsBoss)) + "   `2InUse`0:`#" + Num(GetU8(r.data(), G::kInUse)) +
       "   `2NpcTag`0:`#" + none(r.NpcTag()));
  line("");
}

void ShowGangster(Browser& b) {
  Console& con = b.session().ctx.con;
  const auto r = b.As<G>();
  con.ClrScr();
  WriteColorLn(con, "`![`2The Ghetto's Vavad`!]     " + IndexMark(b) + "   `$" + Num(int64_t{b.last()} + 1) +
                        " `2gangsters");
  con.WriteLn();
  ShowFields(con, r);
  WriteColorLn(con, kOptionsLine);
  WriteColor(con, "         `0Esc `2= exit`3:");
  con.WriteLn();
  WriteColor(con, "`2You wish to ? `$ :`3 ");
}

// One field of the edit: the label, the field's width, the current value
// as text. The answer: nullopt keeps the field (Enter on the shown value,
// an emptied field); otherwise the text typed.
std::optional<std::string> AskField(CfgSession& s, std::string_view label, int width, const std::string& current) {
  Console& con = s.con();
  std::string prompt = "`2" + std::string(label) + std::string(label.size() < 9 ? 9 - label.size() : 0, ' ') + "`0: `$";
  WriteColor(con, prompt);
  const std::string typed = Ask(s, width, current, AskOptions{.finish_when_full = false});
  if (typed.empty() || typed == current) return std::nullopt;
  return typed;
}

void Refuse(Console& con, const std::string& why) { WriteColorLn(con, "`4" + why); }

void EditText(CfgSession& s, G& r, std::string_view label, size_t off, size_t max) {
  for (;;) {
    const auto typed = AskField(s, label, static_cast<int>(max), GetString(r.data(), off, max));
    if (!typed) return;
    if (typed->size() > max) {
      Refuse(s.con(), std::string(label) + " holds at most " + Num(static_cast<int64_t>(max)) + " characters.");
      continue;
    }
    SetString(r.data(), off, max, *typed);
    return;
  }
}

void EditSex(CfgSession& s, G& r) {
  for (;;) {
    const auto typed = AskField(s, "Sex", 7, r.Sex());
    if (!typed) return;
    const std::string sex = UpperCaseCp437(TrimChar(*typed, ' '));
    if (sex == r.Sex()) return;
    if (sex != "MALE" && sex != "FEMALE") {
      Refuse(s.con(), "Sex is MALE or FEMALE.");
      continue;
    }
    r.SetSex(sex);
    return;
  }
}

// A whole number from lo to hi (within 32 bits); the new value, or nullopt
// when the field is kept.
std::optional<int32_t> EditNumber(CfgSession& s, std::string_view label, int width, int64_t current, int64_t lo,
                                  int64_t hi) {
  for (;;) {
    const auto typed = AskField(s, label, width, Num(current));
    if (!typed) return std::nullopt;
    const auto n = ParseDecimal(*typed);
    if (!n || *n < lo || *n > hi) {
      Refuse(s.con(), std::string(label) + " is a whole number from " + FormatThousands(lo) + " to " +
                          FormatThousands(hi) + ".");
      continue;
    }
    if (*n == current) return std::nullopt;
    return *n;
  }
}

void EditInt32(CfgSession& s, G& r, std::string_view label, size_t off) {
  if (auto n = EditNumber(s, label, 12, GetI32(r.data(), off), INT32_MIN, INT32_MAX)) SetI32(r.data(), off, *n);
}

void EditFlag(CfgSession& s, G& r, std::string_view label, size_t off) {
  for (;;) {
    const auto typed = AskField(s, label, 3, Num(GetU8(r.data(), off)));
    if (!typed) return;
    const std::string t = TrimChar(*typed, ' ');
    if (t != "0" && t != "1") {
      Refuse(s.con(), std::string(label) + " is 0 (no) or 1 (yes).");
      continue;
    }
    SetU8(r.data(), off, static_cast<uint8_t>(t[0] - '0'));
    return;
  }
}

// Whole numbers of up to 13 digits with an optional sign, blanks around.
std::optional<int64_t> ParseGold(std::string_view text) {
  const std::string t = TrimChar(text, ' ');
  size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
  if (i == t.size() || t.size() - i > 13) return std::nullopt;
  int64_t n = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return std::nullopt;
    n = n * 10 + (t[i] - '0');
  }
  return negative ? -n : n;
}

void EditGold(CfgSession& s, G& r) {
  for (;;) {
    const auto typed = AskField(s, "Gold", 15, GoldText(r.Gold()));
    if (!typed) return;
    const auto n = ParseGold(*typed);
    if (!n || *n < -kGoldLimit || *n > kGoldLimit) {
      Refuse(s.con(), "Gold is a whole number from " + FormatThousands(-kGoldLimit) + " to " +
                          FormatThousands(kGoldLimit) + ".");
      continue;
    }
    r.SetGold(static_cast<double>(*n));
    return;
  }
}

// The level and npcgen's level points: a points field that holds 500 x the
// old level follows the new one; one that holds anything else stays.
void EditLevel(CfgSession& s, G& r) {
  const uint8_t old = r.Level();
  const auto n = EditNumber(s, "Level", 4, old, 0, 255);
  if (!n) return;
  r.SetLevel(static_cast<uint8_t>(*n));
  const int32_t points = kPointsPerLevel * *n;
  for (size_t off : {G::kLevelPoints1, G::kLevelPoints2}) {
    if (GetI16(r.data(), off) != kPointsPerLevel * old) continue;
    if (points > INT16_MAX) {
      Refuse(s.con(), "The game's level points stay as they are: " + Num(points) + " does not fit.");
      return;
    }
    SetI16(r.data(), off, static_cast<int16_t>(points));
  }
}

// The power and npcgen's copy of it, which follows where it still holds the
// old power.
void EditPower(CfgSession& s, G& r) {
  const int32_t old = r.Power();
  const auto n = EditNumber(s, "Power", 12, old, INT32_MIN, INT32_MAX);
  if (!n) return;
  r.SetPower(*n);
  if (GetI32(r.data(), G::kPowerCopy) == old) SetI32(r.data(), G::kPowerCopy, *n);
}

Step Edit(Browser& b) {
  CfgSession& s = b.session();
  Console& con = s.con();
  auto r = b.As<G>();
  con.ClrScr();
  WriteColorLn(con, "`![`2Edit Gangster`!]     " + IndexMark(b));
  WriteColorLn(con, "`2Enter keeps a field as it is.");
  con.WriteLn();
  EditText(s, r, "Name", G::kName, G::kNameMax);
  EditSex(s, r);
  EditText(s, r, "Weapon", G::kWeapon, G::kWeaponMax);
  EditText(s, r, "Armour", G::kArmour, G::kArmourMax);
  EditText(s, r, "Label", G::kLabel, G::kLabelMax);
  EditText(s, r, "Phrase", G::kPhrase, G::kPhraseMax);
  EditGold(s, r);
  EditInt32(s, r, "Stones", G::kStones);
  EditLevel(s, r);
  EditInt32(s, r, "Kills1", G::kKills1);
  EditInt32(s, r, "Kills2", G::kKills2);
  EditPower(s, r);
  EditInt32(s, r, "RaceWins", G::kRaceWins);
  EditFlag(s, r, "IsBoss", G::kIsBoss);
  EditFlag(s, r, "InUse", G::kInUse);

  con.ClrScr();
  ShowFields(con, r);
  WriteColor(con, "`5Save this gangster [`%Y n`5] ? `$:`5");
  if (AnswerSaves(con)) b.WriteCurrent(r);
  return Step::kShow;
}

}  // namespace

void EditGhetto(CfgSession& s) {
  const std::string name = s.DataFile("\\ghetto.dat");
  Console& con = s.con();
  auto say = [&](const std::string& text) {
    con.ClrScr();
    WriteColorLn(con, text);
    MessagePause(s);
  };
  if (!FileExists(s.ctx, name)) {
    say("`4There is no `%ghetto.dat `4in the data directory: `2run `%npcgen `2to make the gangsters.");
    return;
  }
  static const BrowserSetup setup{
      .record_size = G::kSize,
      .keys = "NPFLJE\r\x1b",
      .jump_prompt = JumpPrompt{.before_last = "`2Enter Number To jump to(`00 - ",
                                .after_last = "`2) : ",
                                .width = 6,
                                .digits_only = true},
      .line_after_key = true,
      .show = ShowGangster,
      .on_key = [](Browser& b, char) { return Edit(b); },
  };
  Browser b(s, setup);
  if (!OpenOrSay(b, name, "`@Error! could not access file:`! " + Utf8ToCp437(name))) return;
  if (b.file().Count() == 0) {
    say("`4The `%ghetto.dat `4in the data directory holds no gangster.");
    return;
  }
  b.Run();
}

}  // namespace zep::cfg
