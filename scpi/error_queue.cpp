#include "error_queue.h"

#include "scpi_parser.h"

namespace zt::scpi {

void ErrorQueue::push(int code, const std::string& detail) {
  if (code <= -100 && code > -200)
    esr_ |= kEsrCommandError;
  else if (code <= -200 && code > -300)
    esr_ |= kEsrExecutionError;
  else if (code <= -300 && code > -400)
    esr_ |= kEsrDeviceError;
  else if (code <= -400 && code > -500)
    esr_ |= kEsrQueryError;
  if (entries_.size() >= capacity_) {
    // Full: the newest entry tells that errors were lost, once.
    if (entries_.back().code != kQueueOverflow) {
      entries_.back() = {kQueueOverflow, ErrorText(kQueueOverflow)};
      esr_ |= kEsrDeviceError;
    }
    return;
  }
  std::string text = ErrorText(code);
  if (!detail.empty()) text += ";" + detail;
  entries_.push_back({code, std::move(text)});
}

QueuedError ErrorQueue::pop() {
  if (entries_.empty()) return {kNoError, ErrorText(kNoError)};
  QueuedError e = std::move(entries_.front());
  entries_.pop_front();
  return e;
}

std::string ErrorQueue::popFormatted() {
  const QueuedError e = pop();
  std::string out = std::to_string(e.code) + ",\"";
  for (const char c : e.text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

void ErrorQueue::clear() {
  entries_.clear();
  esr_ = 0;
}

std::uint8_t ErrorQueue::takeEsr() {
  const std::uint8_t v = esr_;
  esr_ = 0;
  return v;
}

}  // namespace zt::scpi
