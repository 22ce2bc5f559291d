// What no job copies, in one place: the listing asks the rule of every entry it finds, so what it names is
// neither copied, nor packed (an Advance job packs what it copied), nor restored (a restore copies from what
// it unpacked). Never copied are
// - the folders "." and "..", and the system's folders "Recycled" and "System Volume Information", in any
//   letter case (files of those names are data);
// - folder links and junctions: a listing never enters one, so a link to a folder of the source does not
//   copy that folder twice, a link to itself does not copy its folder again and again, and a link that leads
//   out of the source does not bring back, at a restore, files of a place the job never backed up;
// - the program's own work files and folders: every name of the shape the program gives them (passing
//   copies, the work folder an Advance job gathers and packs its copy in, the folder a restore unpacks into,
//   a task file being saved), whoever's mark it holds. The mark is a value made at random for this user's
//   OrvBackup, so no file of the user's has the shape by chance; a name that holds the user's current mark
//   belongs to a run of this user's, and a later run knows what a killed one left and removes it where it
//   writes, packs and unpacks. A name that holds another mark (a file of the user's of that shape, or what
//   runs left under a mark that was lost or damaged and made anew) is never taken for data, and never removed
//   either: the listing tells it in the job's report, and the run is not complete;
// - the job's own places, where they lie inside its source: the folder it copies into (a backup's whole
//   backup folder) and a backup's archive. Else a copy would copy itself into itself, and an Advance job would
//   pack its earlier archives into each new one.
#pragma once
#include <windows.h>

#include <string>

class NeverCopied {
public:
    // The rule of a job that copies into destination; backupRoot: a backup's backup folder, which an Advance
    // job packs into its archive (empty for the other jobs).
    NeverCopied(const std::wstring& destination, const std::wstring& backupRoot);

    // Whether the entry a listing found at path is never copied.
    bool operator()(const std::wstring& path, const WIN32_FIND_DATAW& entry) const;

private:
    // Whether path (an entry named name) is place: only an entry of place's own name can be, and only such a
    // one is spelt out to compare, so that the listing does not pay a full path's spelling for every entry.
    static bool IsPlace(const std::wstring& path, const wchar_t* name, const std::wstring& place,
                        const std::wstring& placeName);

    std::wstring m_folder;   // the folder the job copies into, comparable
    std::wstring m_archive;  // a backup's archive, comparable; empty for the other jobs
    std::wstring m_folderName, m_archiveName;  // their last parts
};

// The user's mark: "~orv" and 16 hex digits, made once at random and kept in the user's part of the registry.
const std::wstring& OwnMark();
// Whether a file or folder name has the shape of the program's work names: it ends in "~orv", 16 hex digits
// and the process part ("-", the process id and "-" and a serial number, both in hex), whatever the mark.
bool IsWorkName(const wchar_t* name);
// Whether a name is a work name that holds the user's current mark: a run of this user's made it.
bool IsOwnName(const wchar_t* name);
// Whether a name has the work-name shape under another mark: no run of the user's made it (a file of the user's
// of that shape, or what runs under a lost or damaged mark left). Never copied, like every work name; a listing
// tells it.
bool IsForeignWorkName(const wchar_t* name);

// The name a file is written under beside destination until it is whole: destination's name (cut where it
// must be, so that the result fits wherever destination's own name fits) and the mark with a number that no
// other passing name of any process has.
std::wstring PartialName(const std::wstring& destination);

// The longest name NewWorkFolder gives a folder: the mark, the process part and a serial number.
enum { kWorkNameUnits = 4 + 16 + 1 + 8 + 1 + 8 };

// Creates a new, empty folder of the program's own in parent; its path, or empty when none could be made.
std::wstring NewWorkFolder(const std::wstring& parent);

// Removes what earlier runs left in folder, and in its subfolders when asked (links are not entered): every
// file and folder whose name is a work name with the user's current mark, except those this process made and
// did not note as left. Only a run calls it, and only one run of the user's is under way at a time (RunJobs):
// what another process marked then belongs to no run that is still going. (What an earlier process of the same
// id left stays until a later one.)
void RemoveLeftovers(const std::wstring& folder, bool subfolders);
// Notes that a work file or folder this process made at path could not be removed when its work was done (a
// file in it held open): a later run removes it, as it removes what other processes left.
void NoteLeftover(const std::wstring& path);
