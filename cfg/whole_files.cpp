// The old private mail and the vault accounts: files whose inside only the
// game knows. Their screens show what each file holds as a whole and offer
// only whole-file actions: delete (after a question) and a copy into the
// backup directory.
#include <string>

#include "backup.h"
#include "console/color.h"
#include "console/keyboard.h"
#include "console/text.h"
#include "files/file_ops.h"
#include "line_input.h"
#include "own_entries.h"
#include "shared_steps.h"

namespace zep::cfg {
namespace {

// Each pass draws the file's present state, waits for one key and acts on it, so the size shown
// after a delete or a copy is read anew. file_name serves as the name in the data directory, in
// the delete question and in the backup.
void WholeFileScreen(CfgSession& s, const std::string& title, const std::string& file_name) {
  Console& con = s.con();
  const std::string path = s.DataFile("\\" + file_name);
  for (;;) {
    con.ClrScr();
    WriteColorLn(con, "`![`2" + title + "`!]");
    WriteColorLn(con, "");
    WriteColorLn(con, "`2File`0: `#" + path);
    // Both actions go by this one look, taken before the key is read.
    const bool present = FileExists(s.ctx, path);
    if (present) WriteColorLn(con, "`2Size`0: `#" + FileSizeOf(s.ctx, path).text + " `2bytes");
    else WriteColorLn(con, "`2Size`0: `#none, the file is not there");
    WriteColorLn(con, "");
    WriteColorLn(con, "`2The game alone reads the inside of this file; here it is kept or removed whole.");
    WriteColorLn(con, "");
    WriteColor(con, "`0D`2elete it, `0B`2ack it up, `0Esc `2= exit `$:`3 ");
    // Escape has no case of its own; it falls to the default, which is the only way out of the
    // loop.
    switch (ReadKeyFrom(con, "DB\x1b").key) {
      case 'D':
        WriteColorLn(con, "");
        if (!present) {
          WriteColor(con, "`4There is nothing to delete. ");
          // The next pass clears the screen, so without a pause the message would be gone at once.
          MessagePause(s);
          break;
        }
        WriteColor(con, "`5Delete `%" + file_name + " `5now [`$N y`5] : `%");
        // Only Y deletes. Another key, Enter included, counts as the N offered in the brackets and
        // redraws the screen.
        if (int key = ReadOneKey(con); key == 'Y' || key == 'y') {
          DeleteOrFail(s.ctx, path);
          WriteColor(con, "`$DONE!");
          PauseMs(s.ctx.clock, 1000);
        }
        break;
      case 'B': {
        WriteColorLn(con, "");
        if (!present) {
          WriteColor(con, "`4There is nothing to back up. ");
          MessagePause(s);
          break;
        }
        auto dir = BackupDir(s);
        // Without a backup directory nothing is copied and the screen is simply drawn again.
        if (!dir) break;
        const std::string dest = JoinName(*dir, file_name);
        CopyWhole(s.ctx, path, dest);
        WriteColor(con, "`2Copied to `%" + dest + "`2. ");
        MessagePause(s);
        break;
      }
      default: return;
    }
  }
}

}  // namespace

void DeleteOldPrivateMail(CfgSession& s) { WholeFileScreen(s, "Old Private Mail", "privmail.dat"); }

void VaultAccounts(CfgSession& s) { WholeFileScreen(s, "The Vault Accounts", "vault.dat"); }

}  // namespace zep::cfg
