// What the backup program's tests share: a scratch folder, file helpers and a shell that answers every
// box of the program and records it.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "BackupShell.h"

namespace backup_test {

struct Box {
    std::wstring text;
    std::wstring caption;
};

// Replaces the program's shell while it lives: boxes are recorded and answered with OK, reports stay in
// the scratch folder, the archiver is the suite's Rar.exe, finished runs are counted.
class RecordingShell {
public:
    explicit RecordingShell(const std::wstring& reportFolder);
    ~RecordingShell();

    std::vector<Box> boxes;
    // Called with each box as it is shown (on the thread that shows it), once it is recorded.
    std::function<void(const Box&)> onBox;
    std::vector<std::wstring> reportsOpened;
    std::vector<int> finished;
    // Called with each finished run (on the thread that runs it), once it is recorded: the finished dialog
    // is open while it runs.
    std::function<void(int)> onFinished;
    std::wstring TextsOfBoxes() const;

private:
    BackupShell saved_;
    std::wstring reportFolder_;
    std::wstring archiver_;
};

// A fresh folder below the temp folder, deleted with everything in it at the end.
class ScratchFolder {
public:
    explicit ScratchFolder(const wchar_t* name);
    ~ScratchFolder();
    const std::wstring& Path() const { return path_; }
    std::wstring operator/(const std::wstring& rest) const { return path_ + L"\\" + rest; }

private:
    std::wstring path_;
};

void WriteFile(const std::wstring& path, const std::string& content);
// The content, or "<missing>".
std::string ReadFile(const std::wstring& path);
// The text of an error report (UTF-16LE after its byte-order mark), or "<missing>".
std::wstring ReadReport(const std::wstring& path);
bool Exists(const std::wstring& path);
void SetWriteTime(const std::wstring& path, int secondsFromNow);
void DeleteTree(const std::wstring& path);
// The path without its drive ("C:\a\b" -> "\a\b").
std::wstring WithoutDrive(const std::wstring& path);
// The name that another process of the program gives what it makes for its work beside path (a passing copy,
// a work folder): what it leaves there when it is killed.
std::wstring LeftoverName(const std::wstring& path);
// The same name under another mark than the user's current one (one lost or damaged since).
std::wstring ForeignLeftoverName(const std::wstring& path);

// Packs folder into archive as the program packs a backup folder: by its whole path, so that inside the
// archive it is named by that path less its drive. True when the archiver reported success.
bool PackWhole(const std::wstring& archive, const std::wstring& folder);
// Every file and folder below folder, relative to it, sorted (links are listed, not entered).
std::vector<std::wstring> TreeOf(const std::wstring& folder, const std::wstring& prefix = L"");

// A small file system of its own (a 2 MB tmpfs mounted into the prefix) that fills up during a write or is made
// read-only; Mounted() is false where it cannot be mounted (the tests are not run as root).
class SmallDisk {
public:
    explicit SmallDisk(const std::wstring& folder);
    ~SmallDisk();
    bool Mounted() const { return mounted_; }
    // Grows it to 16 MB.
    bool Grow();
    // Makes it read-only, as a CD or a write-protected stick is.
    bool MakeReadOnly();
    // Fills it up to all but bytes.
    bool FillUpTo(unsigned long long bytes);
    std::string Why() const;

private:
    unsigned long long TotalBytes() const;
    bool WaitTotal(bool (*good)(unsigned long long)) const;

    std::wstring folder_;
    std::string unix_;
    bool started_ = false;
    bool mounted_ = false;
};

}  // namespace backup_test
