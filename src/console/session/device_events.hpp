#pragma once

#include <optional>

#include "console/port/program_end.hpp"

namespace tavrin::console {

// What happened on the platform's side besides keys.
struct DeviceEvents {
  // The program cannot go on: a termination signal, a terminal that has gone
  // away, the end of redirected input, a screen that cannot be written.
  std::optional<ProgramEnd> end;
  // The terminal may have another size and has lost what it showed: a resize,
  // a return from a stop.
  bool reshaped = false;
  // The process is asked to stop until it is continued, by a stop that no
  // continue has answered since.
  bool stop = false;
  // The process was continued: a stop asked for before these events is
  // answered.
  bool continued = false;

  // Joins the events that came after these.
  DeviceEvents& operator|=(const DeviceEvents& later) {
    if (!end) end = later.end;
    reshaped = reshaped || later.reshaped;
    stop = later.stop || (stop && !later.continued);
    continued = continued || later.continued;
    return *this;
  }
};

}  // namespace tavrin::console
