/*
 * Carries the game's calls over to the page's JavaScript and the answers back. Strings cross as a
 * pointer into the program's memory and a length, through which the JavaScript bodies copy bytes
 * out or in. The bodies that await suspend the C++ caller until the page's promise settles; the
 * others finish within the call. Input and the stored file come in two steps, first the size and
 * then the bytes, into a buffer made here.
 */
#include "platform/web/page.hpp"

#include <emscripten.h>

#include <algorithm>

// The page's side of each call; "Module.page" is the object site/game_bridge.js
// hands over. Bytes cross as copies, as the page keeps what it is given past
// the call. The bodies stay plain calls, as clang-format does not know
// JavaScript.
EM_JS(void, tavrin_page_show, (const char* bytes, int size),
      { Module.page.show(HEAPU8.slice(bytes, bytes + size)); });

EM_ASYNC_JS(void, tavrin_page_wait_for_input, (int timeout_ms),
            { await Module.page.waitForInput(timeout_ms); });

EM_JS(int, tavrin_page_input_size, (), { return Module.page.inputSize(); });

EM_JS(void, tavrin_page_take_input, (char* buffer, int size),
      { HEAPU8.set(Module.page.takeInput(size), buffer); });

EM_ASYNC_JS(void, tavrin_page_sleep, (int milliseconds),
            { await Module.page.sleep(milliseconds); });

EM_JS(int, tavrin_page_clock, (), { return Module.page.clock(); });

EM_ASYNC_JS(int, tavrin_page_read_file, (), { return await Module.page.store.read(); });

// The subarray is only a view, so each piece is copied once, straight into the caller's buffer.
EM_JS(void, tavrin_page_take_file, (char* buffer, int offset, int size),
      { HEAPU8.set(Module.page.store.taken().subarray(offset, offset + size), buffer); });

EM_ASYNC_JS(int, tavrin_page_lock_file, (), { return await Module.page.store.lock() ? 1 : 0; });

EM_ASYNC_JS(int, tavrin_page_store_file, (const char* bytes, int size, int only_if_unchanged), {
  return await Module.page.store.write(HEAPU8.slice(bytes, bytes + size), only_if_unchanged > 0);
});

EM_JS(void, tavrin_page_unlock_file, (), { Module.page.store.unlock(); });

EM_JS(void, tavrin_page_report_failure, (const char* bytes, int size),
      { Module.page.failed(HEAPU8.slice(bytes, bytes + size)); });

namespace tavrin::platform::page {

namespace {

int SizeOf(std::string_view bytes) {
  return static_cast<int>(bytes.size());
}

}  // namespace

void Show(std::string_view bytes) {
  tavrin_page_show(bytes.data(), SizeOf(bytes));
}

void WaitForInput(int timeout_ms) {
  tavrin_page_wait_for_input(timeout_ms);
}

std::string TakeInput() {
  // Neither the size call nor the take awaits, so no key event can run between them and change how
  // much is held.
  std::string bytes(static_cast<std::size_t>(tavrin_page_input_size()), '\0');
  if (!bytes.empty()) tavrin_page_take_input(bytes.data(), SizeOf(bytes));
  return bytes;
}

void Sleep(int milliseconds) {
  tavrin_page_sleep(milliseconds);
}

game::ClockReading ReadClock() {
  // Hundredths of a second since midnight, one number across the boundary.
  const int hundredths = tavrin_page_clock();
  // 4530678 gives 12 hours, 755 % 60 = 35 minutes, 45306 % 60 = 6 seconds and 78 hundredths.
  return {hundredths / 360000, hundredths / 6000 % 60, hundredths / 100 % 60, hundredths % 100};
}

std::optional<std::size_t> FetchStoredFile() {
  const int size = tavrin_page_read_file();
  // A size of 0 is a file that exists but is empty, distinct from none.
  if (size < 0) return std::nullopt;
  return static_cast<std::size_t>(size);
}

std::string FetchedBytes(std::size_t offset, std::size_t count, std::size_t size) {
  // Also keeps the unsigned size - offset below from wrapping. For a file of 10000 bytes read by
  // 4096, the piece at 8192 is 1808 bytes long.
  if (offset >= size) return {};
  std::string bytes(std::min(count, size - offset), '\0');
  tavrin_page_take_file(bytes.data(), static_cast<int>(offset), SizeOf(bytes));
  return bytes;
}

bool LockStoredFile() {
  return tavrin_page_lock_file() != 0;
}

StoreOutcome StoreFile(std::string_view bytes, bool only_if_unchanged) {
  // The page's number is taken as it is, so its codes and the values of StoreOutcome must change
  // together.
  return static_cast<StoreOutcome>(
      tavrin_page_store_file(bytes.data(), SizeOf(bytes), only_if_unchanged ? 1 : 0));
}

void UnlockStoredFile() {
  tavrin_page_unlock_file();
}

void ReportFailure(std::string_view message) {
  tavrin_page_report_failure(message.data(), SizeOf(message));
}

}  // namespace tavrin::platform::page
