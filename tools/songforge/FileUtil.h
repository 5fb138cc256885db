#pragma once
// File helpers of the catalog tools: whole-file reads, and writes that never leave a partial file
// under the final name (a temporary file in the same folder, renamed into place when complete).
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace songforge {

bool ReadFile(const std::filesystem::path& path, std::vector<uint8_t>& out, std::string& error);
// A plain write, for scratch files.
bool WriteFile(const std::filesystem::path& path, std::span<const uint8_t> bytes, std::string& error);
bool WriteFileAtomic(const std::filesystem::path& path, std::span<const uint8_t> bytes, std::string& error);
bool WriteFileAtomic(const std::filesystem::path& path, std::string_view text, std::string& error);
// The temporary name used for `path` while it is being written.
std::filesystem::path TempPathFor(const std::filesystem::path& path);

}  // namespace songforge
