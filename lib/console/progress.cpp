#include "progress.h"

#include "color.h"
#include "host/console.h"
#include "text.h"

namespace zep {

std::string ProgressLine::Text() const {
  std::string text = "`2[`%" + FormatThousands(static_cast<int64_t>(done_));
  if (total_ > 0) text += "`2 of `%" + FormatThousands(static_cast<int64_t>(total_));
  text += "`2] " + what_;
  if (total_ > 0) {
    // Rounded down, so 100 appears only once the total is reached: 2 of 3 gives 66.
    const uint64_t share = done_ >= total_ ? 100 : done_ * 100 / total_;
    text += "  " + std::to_string(share) + "%";
  }
  return text;
}

void ProgressLine::Lift() {
  if (!shown_) return;
  con_.Write("\r");
  con_.ClrEol();
  shown_ = false;
}

void ProgressLine::Advance(uint64_t n) {
  done_ += n;
  if (shown_) {
    con_.Write("\r");
    con_.ClrEol();
  }
  WriteColor(con_, Text());
  shown_ = true;
}

}  // namespace zep
