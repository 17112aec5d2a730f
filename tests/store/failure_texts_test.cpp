#include "store/failure_texts.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace tavrin::store {
namespace {

// Every platform leaves a code it cannot sort to these.
TEST(FailureTexts, ACodeOfNoConditionIsTakenByTheStepThatFailed) {
  const struct {
    FileStep step;
    std::string_view text;
  } cases[] = {
      // The file cannot be made.
      {FileStep::kOpening, "Too many files"},
      // The device failed.
      {FileStep::kWriting, "Device I/O error"},
  };
  for (const auto& [step, text] : cases) {
    EXPECT_EQ(UnsortedFailure(step), text);
  }
}

}  // namespace
}  // namespace tavrin::store
