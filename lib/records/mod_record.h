// The Dock's modules mod.dat: records of 873 bytes, one door or in-game
// module each. A deleted module keeps its record (in use 0) and its index;
// the next installation reuses the first such record.
#pragma once

#include <string>
#include <string_view>

#include "record_bytes.h"

namespace zep {

struct ModRecord : RecordBytes<873> {
  static constexpr size_t kInUse = 0;          // byte: 1 installed, 0 deleted
  static constexpr size_t kKind = 1;           // byte: 1 door, 0 IGM
  static constexpr size_t kDesc1 = 2;          // string[75]
  static constexpr size_t kDesc2 = 78;         // string[75]
  static constexpr size_t kAuthor = 154;       // string[50]
  static constexpr size_t kCommandLine = 205;  // string[60]
  static constexpr size_t kDropFileType = 266; // string[30]
  static constexpr size_t kPath = 297;         // string[50], upper case, no trailing backslash
  static constexpr size_t kDropReadDir = 455;  // string[50]: where the game reads the drop file
  static constexpr size_t kDropFilePath = 506; // string[50]: where the module expects it
  static constexpr size_t kInstallDate = 641;  // string[10]
  static constexpr size_t kName = 665;         // string[50], may hold colour codes
  static constexpr size_t kPassword = 716;     // string[30], "NONE" for none
  static constexpr size_t kEditDate = 747;     // string[30]
  static constexpr size_t kVersion = 778;      // string[10]
  static constexpr size_t kGrade = 789;        // string[2], "0" to "10"
  static constexpr size_t kComment = 792;      // string[75]
  static constexpr size_t kRegistered = 868;   // byte

  // Fields the game keeps (cleared at installation); 557-632 is never touched.
  static constexpr size_t kGameLong = 348;     // int32
  static constexpr size_t kGameText1 = 352;    // string[30]
  static constexpr size_t kGameText2 = 383;    // string[30]
  static constexpr size_t kGameText3 = 414;    // string[30]
  static constexpr size_t kGameWords1 = 445;   // 5 x int16
  static constexpr size_t kGameWords2 = 633;   // 3 x int16
  static constexpr size_t kGameByte1 = 639;    // byte
  static constexpr size_t kGameByte2 = 640;    // byte
  static constexpr size_t kGameWord3 = 652;    // int16
  static constexpr size_t kGameText4 = 654;    // string[10]
  static constexpr size_t kGameWords4 = 869;   // 2 x int16

  uint8_t InUse() const { return GetU8(data(), kInUse); }
  void SetInUse(uint8_t v) { SetU8(data(), kInUse, v); }
  uint8_t Kind() const { return GetU8(data(), kKind); }
  void SetKind(uint8_t v) { SetU8(data(), kKind, v); }
  std::string Desc1() const { return GetString(data(), kDesc1, 75); }
  void SetDesc1(std::string_view v) { SetString(data(), kDesc1, 75, v); }
  std::string Desc2() const { return GetString(data(), kDesc2, 75); }
  void SetDesc2(std::string_view v) { SetString(data(), kDesc2, 75, v); }
  std::string Author() const { return GetString(data(), kAuthor, 50); }
  void SetAuthor(std::string_view v) { SetString(data(), kAuthor, 50, v); }
  std::string CommandLine() const { return GetString(data(), kCommandLine, 60); }
  void SetCommandLine(std::string_view v) { SetString(data(), kCommandLine, 60, v); }
  std::string DropFileType() const { return GetString(data(), kDropFileType, 30); }
  void SetDropFileType(std::string_view v) { SetString(data(), kDropFileType, 30, v); }
  std::string Path() const { return GetString(data(), kPath, 50); }
  void SetPath(std::string_view v) { SetString(data(), kPath, 50, v); }
  std::string DropReadDir() const { return GetString(data(), kDropReadDir, 50); }
  void SetDropReadDir(std::string_view v) { SetString(data(), kDropReadDir, 50, v); }
  std::string DropFilePath() const { return GetString(data(), kDropFilePath, 50); }
  void SetDropFilePath(std::string_view v) { SetString(data(), kDropFilePath, 50, v); }
  std::string InstallDate() const { return GetString(data(), kInstallDate, 10); }
  void SetInstallDate(std::string_view v) { SetString(data(), kInstallDate, 10, v); }
  std::string Name() const { return GetString(data(), kName, 50); }
  void SetName(std::string_view v) { SetString(data(), kName, 50, v); }
  std::string Password() const { return GetString(data(), kPassword, 30); }
  void SetPassword(std::string_view v) { SetString(data(), kPassword, 30, v); }
  std::string EditDate() const { return GetString(data(), kEditDate, 30); }
  void SetEditDate(std::string_view v) { SetString(data(), kEditDate, 30, v); }
  std::string Version() const { return GetString(data(), kVersion, 10); }
  void SetVersion(std::string_view v) { SetString(data(), kVersion, 10, v); }
  std::string Grade() const { return GetString(data(), kGrade, 2); }
  void SetGrade(std::string_view v) { SetString(data(), kGrade, 2, v); }
  std::string Comment() const { return GetString(data(), kComment, 75); }
  void SetComment(std::string_view v) { SetString(data(), kComment, 75, v); }
  uint8_t Registered() const { return GetU8(data(), kRegistered); }
  void SetRegistered(uint8_t v) { SetU8(data(), kRegistered, v); }

  // The fields the game keeps, as an installation starts them: zeros and
  // empty texts. The bytes 557-632 are left as they are.
  void ResetGameFields() {
    SetI32(data(), kGameLong, 0);
    SetString(data(), kGameText1, 30, "");
    SetString(data(), kGameText2, 30, "");
    SetString(data(), kGameText3, 30, "");
    for (size_t i = 0; i < 5; ++i) SetI16(data(), kGameWords1 + 2 * i, 0);
    for (size_t i = 0; i < 3; ++i) SetI16(data(), kGameWords2 + 2 * i, 0);
    SetU8(data(), kGameByte1, 0);
    SetU8(data(), kGameByte2, 0);
    SetI16(data(), kGameWord3, 0);
    SetString(data(), kGameText4, 10, "");
    for (size_t i = 0; i < 2; ++i) SetI16(data(), kGameWords4 + 2 * i, 0);
  }
};
static_assert(sizeof(ModRecord) == ModRecord::kSize);
static_assert(ModRecord::kSize == 873);

}  // namespace zep
