#pragma once

#include <string>
#include <vector>

namespace tavrin::platform {

// The notice a console window too small for the game shows, of the size it
// needs and the size it has, as lines of at most `cols` characters.
std::vector<std::string> SizeNoticeLines(int cols, int rows);

// The same as one line, for the error output when the game gives up waiting.
std::string SizeProblem(int cols, int rows);

}  // namespace tavrin::platform
