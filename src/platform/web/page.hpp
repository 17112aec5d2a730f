#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "game/time_of_day.hpp"

// The calls between the game and the page that hosts it (site/page.js). The
// page owns the terminal widget, the keyboard, the clock and the browser's
// storage; the game reaches them only through these.
namespace tavrin::platform::page {

// Hands `bytes` to the terminal widget.
void Show(std::string_view bytes);

// Waits until the page has keyboard bytes for the game, or `timeout_ms` has
// passed (never, when negative); the game sleeps meanwhile.
void WaitForInput(int timeout_ms);
// The keyboard bytes the page holds, in the order typed; empty when none.
std::string TakeInput();

void Sleep(int milliseconds);

// The time of day by the browser's local clock.
game::ClockReading ReadClock();

// How a step on the stored high-score file went.
enum class StoreOutcome { kDone = 0, kStorageFull = 1, kFailed = 2, kChanged = 3 };

// Fetches the stored file as it is now and gives its size; nothing when there
// is no file or it cannot be read.
std::optional<std::size_t> FetchStoredFile();
// Up to `count` bytes from `offset` of the fetched file of `size` bytes.
std::string FetchedBytes(std::size_t offset, std::size_t count, std::size_t size);
// Keeps every other tab from storing the file until UnlockStoredFile. False
// when that could not be had within a short time.
bool LockStoredFile();
// Makes `bytes` the whole stored file, durably. With `only_if_unchanged`, only
// while the file still holds what the last FetchStoredFile found, checked and
// stored in one step that no other tab's store can come between; kChanged and
// nothing stored when it holds something else.
StoreOutcome StoreFile(std::string_view bytes, bool only_if_unchanged);
void UnlockStoredFile();

// The game failed with `message` instead of ending in order.
void ReportFailure(std::string_view message);

}  // namespace tavrin::platform::page
