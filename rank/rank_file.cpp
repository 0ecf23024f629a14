#include "rank_file.h"

#include "files/dos_file.h"
#include "files/file_ops.h"
#include "host/clock.h"
#include "host/context.h"

namespace zep {

RankFile::RankFile(const Context& ctx, const std::string& name)
    : ctx_(ctx),
      target_(DataFileName(name + ".dat")),
      work_(DataFileName(name + ".$$$")),
      written_at_(kTicksPerDay) {}  // no tick: the first text is written at once

void RankFile::Set(std::string text) {
  text_ = std::move(text);
  if (ctx_.clock.Ticks() != written_at_) Store();
}

void RankFile::Store() {
  if (!text_ || text_ == stored_) return;
  ReplaceFileContents(ctx_, target_, work_, *text_, Durability::kRenameOnly);
  stored_ = text_;
  written_at_ = ctx_.clock.Ticks();
}

}  // namespace zep
