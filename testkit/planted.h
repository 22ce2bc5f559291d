// Folders that someone else has filled: libraries and programs planted under the names the suite uses
// (testkit/planted.c), each of which leaves a marker beside itself when a process loads or starts it.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace testkit {

class PlantedFolder {
public:
    // A new folder in the temporary folder; removed again with everything in it.
    explicit PlantedFolder(const char* tag);
    ~PlantedFolder();
    PlantedFolder(const PlantedFolder&) = delete;
    PlantedFolder& operator=(const PlantedFolder&) = delete;

    // The planted library, or program, under name.
    bool Library(const char* name);
    bool Program(const char* name);
    const std::string& Path() const { return path_; }
    // What was loaded or started, by whom: "NAME by PROGRAM" lines; empty when nothing was.
    std::string Used() const;

private:
    bool Plant(const char* source, const char* name);
    std::string path_;
};

// PATH begins with folder for the processes started while this lives.
class PathFirst {
public:
    explicit PathFirst(const std::string& folder);
    ~PathFirst();
    PathFirst(const PathFirst&) = delete;
    PathFirst& operator=(const PathFirst&) = delete;

private:
    std::string saved_;
};

// A file's whole content ("" when it cannot be read), by its 8-bit or its UTF-16 path.
std::string FileText(const std::string& path);
std::string FileText(const std::wstring& path);
// text (in the ANSI code page) in UTF-16.
std::wstring Wide(const std::string& text);
// Copies the files (not the folders) of folder from into folder to; the names of those copied.
std::vector<std::wstring> CopyFiles(const std::wstring& from, const std::wstring& to);
// The system folder's file name, where the suite finds the outside programs.
std::string SystemFile(const char* name);

}  // namespace testkit
