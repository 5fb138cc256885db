#pragma once
// The local services' record files in the data folder (analytics.jsonl, attribution.jsonl): one
// JSON object a line, appended whole or not at all, kept to a size (the older half moved to
// "<name>.1"). A failure to append is one error line per spell of failures, not one a record.
#include <cstdint>
#include <string>

namespace sdk {

// Appends `line` (without its '\n') to the file `name` in the data folder; `who` names the
// service in the log. The file is kept under `maxBytes`, its older lines under `maxBytes` more.
void AppendRecord(const char* who, const std::string& name, const std::string& line, std::uint64_t maxBytes);

}  // namespace sdk
