// Writing a file the user named, so that the name never holds half a file.
#pragma once

#include <string>

// Writes content to a temporary file beside path and then puts it in place
// of path. Returns an empty string on success; otherwise a Korean message
// naming the file and the reason, and nothing is left under either name.
std::string write_file_replacing(const std::string& path, const std::string& content);
