#pragma once

#include <chrono>

#include "store/score_file.hpp"

namespace tavrin::platform {

// HISCORE.DAT in the working directory that the process has at each step.
class WindowsScoreFile : public store::ScoreFile {
 public:
  static constexpr const wchar_t* kName = L"HISCORE.DAT";
  // How long an opening waits for another holder of the file to let go (a
  // game finishing its save, or another program that opened it with no
  // sharing) before it counts as a failure. A save takes milliseconds.
  static constexpr std::chrono::milliseconds kHolderTimeout{2000};

  bool Read(store::FirstItemScanner& scanner) override;
  store::Opening OpenForWriting() override;
};

}  // namespace tavrin::platform
