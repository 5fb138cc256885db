// What both transfers (libcurl's and the browser's fetch) say when this side broke one off.
#include <cstdio>

#include "engine/net/HttpTransfer.h"

namespace engine {

// Turns the cause recorded in abort_ into a result and message through Fail. With Abort::None it
// leaves the transfer untouched, and OnDone then supplies its own general message.
bool HttpTransfer::FailForAbort() {
  switch (abort_) {
    case Abort::Stalled: {
      char seconds[32];
      // Dividing by 1000.0 keeps the fraction: 1500 ms reads "1.5".
      std::snprintf(seconds, sizeof seconds, "%.1f", limits_.stallTimeoutMs / 1000.0);
      Fail(WebResult::ConnectionError, std::string("No data received for ") + seconds + " s (stalled transfer)");
      return true;
    }
    case Abort::TooSlow:
      Fail(WebResult::ConnectionError, paceError_);
      return true;
    case Abort::TooLarge:
      Fail(WebResult::ConnectionError,
           "Response body exceeds the limit of " + std::to_string(limits_.maxBodyBytes) + " bytes");
      return true;
    // The one cause reported as DataProcessingError: the bytes arrived, but the writer refused
    // them.
    case Abort::WriteFailed:
      Fail(WebResult::DataProcessingError, writeError_);
      return true;
    case Abort::None:
      break;
  }
  return false;
}

}  // namespace engine
