// Writing a file the user named, so that the name never holds half a file;
// through a seam (FileSystem) that tests can make fail at any step.
#pragma once

#include <string>

// The file operations the writer needs. Each returns 0 or the errno value
// of its failure.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Creates or truncates path and writes content to it, flushed and closed.
  virtual int write_whole(const std::string& path, const std::string& content) = 0;
  // Puts the file from in place of the file to, in one step where the platform can.
  virtual int replace(const std::string& from, const std::string& to) = 0;
  virtual int remove(const std::string& path) = 0;
};

// The process's own files.
FileSystem& system_files();

// The name of the temporary file written beside path.
std::string temporary_name_for(const std::string& path);

// Writes content to a temporary file beside path and then puts it in place
// of path. Returns an empty string on success; otherwise a Korean message
// naming the file and the reason, and nothing is left under either name.
std::string write_file_replacing(FileSystem& files, const std::string& path,
                                 const std::string& content);
inline std::string write_file_replacing(const std::string& path, const std::string& content) {
  return write_file_replacing(system_files(), path, content);
}
