// What a password, key or hint command did, judged once for every dialog that sends one.
#pragma once

class COrvaneDevice;

// The commands judged here. A new key is the erase of a forgotten password and the key offered for an enclosure
// without one alike: the bridge leaves no password after either.
enum class Command { kSetPassword, kChangePassword, kDisablePassword, kNewKey, kHint };

// How the command itself ended: the bridge took it, refused it (a busy bridge too, and a command the library kept
// back: nothing of it took effect), or no answer came, and it may have taken effect unseen.
enum class Ending { kAccepted, kRefused, kNoAnswer };

// A look at what the command wrote, where the status cannot tell: the hint record read back, or the new password
// tried as the current one. kSame: it is there; kOther: it is not; kNone: no look, or no answer to it.
enum class ReadBack { kNone, kSame, kOther };

enum class Verdict { kDone, kFailed, kMayHaveTakenEffect };

// A refusal failed. Otherwise the look after the command decides where it tells: the read-back, then the status
// after it (with the status before it where the status after alone cannot tell; either may be kStatusUnknown or a
// value the bridge does not define, which tells nothing). A status the command cannot have left is a failure, even
// after the bridge took it. Where nothing tells, a command the bridge took is done and one without answer may have
// taken effect.
Verdict JudgeCommand(Command command, Ending ending, int statusBefore, int statusAfter,
                     ReadBack readBack = ReadBack::kNone);

// How the command just sent through the device library on this thread ended, given what it returned.
Ending EndingOf(bool accepted);

// JudgeCommand of a command just sent to device on this thread, given what it returned and the status before it:
// without an answer, by the status read after it.
Verdict JudgeSent(Command command, COrvaneDevice* device, int statusBefore, bool accepted);
