#pragma once

#include "store/score_file.hpp"

namespace tavrin::platform {

// HISCORE.DAT in the working directory that the process has at each step.
class PosixScoreFile : public store::ScoreFile {
 public:
  static constexpr const char* kName = "HISCORE.DAT";

  bool Read(store::FirstItemScanner& scanner) override;
  store::Opening OpenForWriting() override;
};

}  // namespace tavrin::platform
