#pragma once

#include "store/score_file.hpp"

namespace tavrin::platform {

// HISCORE.DAT in the browser's storage for the page's origin (or, where the
// browser keeps nothing, in the page's memory). A lock that every tab of the
// origin takes keeps two games from storing it at once; each read fetches
// what is stored now, so a save compares against the other tabs' writes.
class WebScoreFile : public store::ScoreFile {
 public:
  bool Read(store::FirstItemScanner& scanner) override;
  store::Opening OpenForWriting() override;
};

}  // namespace tavrin::platform
