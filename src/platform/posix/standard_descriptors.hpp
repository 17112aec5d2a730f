#pragma once

namespace tavrin::platform {

// Opens /dev/null in the place of each closed standard descriptor, so that no
// descriptor opened later (the signal pipe, the score file) takes its number
// and is read or written as the keyboard or the screen by mistake. To be
// called before anything else opens a descriptor. True when standard output
// was among them: there is no screen.
bool FillClosedStandardDescriptors();

}  // namespace tavrin::platform
