#pragma once

#include "store/score_file.hpp"

namespace tavrin::store {

// HISCORE.DAT in the working directory that the process has at each step.
class PosixScoreFile : public ScoreFile {
 public:
  static constexpr const char* kName = "HISCORE.DAT";

  bool Read(FirstItemScanner& scanner) override;
  Opening OpenForWriting() override;
};

}  // namespace tavrin::store
