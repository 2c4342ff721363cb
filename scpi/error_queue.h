#pragma once
// One client's error queue and standard event status register: errors
// leave in the order they came (SYST:ERR?), at most `capacity` are kept, and
// when the queue is full its newest entry becomes -350 "Queue overflow"
// until an entry is read. Plain value: no Qt.
#include <cstdint>
#include <deque>
#include <string>

namespace zt::scpi {

// Bits of the standard event status register (*ESR?).
enum EsrBit : std::uint8_t {
  kEsrOperationComplete = 0x01,
  kEsrQueryError = 0x04,
  kEsrDeviceError = 0x08,
  kEsrExecutionError = 0x10,
  kEsrCommandError = 0x20,
};

struct QueuedError {
  int code = 0;
  std::string text;  // "<standard text>" or "<standard text>;<detail>"
};

class ErrorQueue {
 public:
  static constexpr std::size_t kDefaultCapacity = 16;
  explicit ErrorQueue(std::size_t capacity = kDefaultCapacity) : capacity_(capacity < 1 ? 1 : capacity) {}

  // Queues `code` with its standard text and, when given, a detail after
  // ';'; sets the event bit of the code's class (-1xx command, -2xx
  // execution, -3xx device, -4xx query).
  void push(int code, const std::string& detail = {});
  // The oldest entry, removed; 0,"No error" when there is none.
  QueuedError pop();
  // SYST:ERR?'s answer for pop(): <code>,"<text>" (quotes in the text doubled).
  std::string popFormatted();
  std::size_t size() const { return entries_.size(); }
  // *CLS: the queue and the register emptied.
  void clear();

  std::uint8_t esr() const { return esr_; }
  void setEsr(std::uint8_t bits) { esr_ |= bits; }
  // *ESR?: the register's value, cleared.
  std::uint8_t takeEsr();

 private:
  std::size_t capacity_;
  std::deque<QueuedError> entries_;
  std::uint8_t esr_ = 0;
};

}  // namespace zt::scpi
