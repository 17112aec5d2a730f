#pragma once

#include <cstdio>
#include <cstdlib>

namespace tavrin::fuzz {

// A broken invariant: names it and aborts, which libFuzzer reports as a crash
// and saves the input behind it.
inline void Require(bool holds, const char* invariant) {
  if (holds) return;
  std::fprintf(stderr, "invariant broken: %s\n", invariant);
  std::abort();
}

}  // namespace tavrin::fuzz
