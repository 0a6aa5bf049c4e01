// Writing a file the user named, so that the name never holds half a file
// where that can be helped, and nothing but a plain file is ever replaced;
// through a seam (FileSystem) that tests can make fail at any step.
#pragma once

#include <string>

#include "platform/platform.h"

// The file operations the writer needs, as platform.h describes them. Each
// returns 0 or the errno value of its failure.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual int inspect(const std::string& path, FileFacts& facts) = 0;
  virtual int write_new(const std::string& path, const std::string& content,
                        const std::string& like, bool& created) = 0;
  virtual int write_in_place(const std::string& path, const std::string& content,
                             bool& old_content_lost) = 0;
  virtual int replace(const std::string& from, const std::string& to) = 0;
  virtual int remove(const std::string& path) = 0;
};

// The process's own files.
FileSystem& system_files();

// A fresh name for the temporary file written beside path, in path's folder;
// of a fixed, short length, so that it is valid wherever path's name is.
std::string temporary_name_for(const std::string& path);

// Why a chart may not be written under path at all, checked before the run:
// it is the program's own standard output or error (the report would be
// lost or mixed with the chart), or on Windows a device's reserved name.
// Empty when it may.
std::string refusal_before_run(const std::string& path);

// Whether the name at the end of path is one Windows keeps for a device in
// every folder: CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, in any case, with
// any extension and with trailing dots or spaces.
bool is_reserved_device_name(const std::string& path);

// Writes content under path. A new file, and a plain file of the user's own
// with one link, is written to a temporary file beside it and renamed over
// it; the temporary takes the old file's owner, group, mode, access control
// list and extended attributes before any content. A symbolic link is
// followed and its target written so. Whatever else the user may write (a
// file of another owner or with other hard links, one whose description
// cannot be copied or that cannot be renamed over, one in a folder that
// takes no new name, a device or FIFO) is written in place. A file the user
// may not write is refused before anything is written. Returns an empty
// string on success; otherwise a Korean message naming the file and the
// reason (and whether the old content was lost), and no temporary file is
// left (one that cannot be removed is named in the message).
std::string write_file_replacing(FileSystem& files, const std::string& path,
                                 const std::string& content);
inline std::string write_file_replacing(const std::string& path, const std::string& content) {
  return write_file_replacing(system_files(), path, content);
}
