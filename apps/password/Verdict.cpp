#include "Verdict.h"

#include "Security.h"

namespace {

// What the status after a command says of it: it shows the command's effect, it cannot follow the command, or it
// cannot tell (unknown, or the effect's state that was there before already).
enum class Shows { kEffect, kNotEffect, kNothing };

Shows StatusShows(Command command, int before, int after)
{
    const PasswordState was = PasswordStateOf(before), is = PasswordStateOf(after);
    if (is == PasswordState::kUnknown)
        return Shows::kNothing;
    switch (command) {
    case Command::kSetPassword:
        if (is != PasswordState::kSet)
            return Shows::kNotEffect;
        return was == PasswordState::kNotSet ? Shows::kEffect : Shows::kNothing;
    case Command::kDisablePassword:
        if (is != PasswordState::kNotSet)
            return Shows::kNotEffect;
        return was == PasswordState::kSet ? Shows::kEffect : Shows::kNothing;
    case Command::kNewKey:
        // A new key leaves the drive without password: that tells only where it was otherwise before.
        if (after != SEC_NO_PASSWORD)
            return Shows::kNotEffect;
        return was != PasswordState::kUnknown && before != SEC_NO_PASSWORD ? Shows::kEffect : Shows::kNothing;
    case Command::kChangePassword:
        // A password stays set through a change, the old one or the new.
        return is == PasswordState::kSet ? Shows::kNothing : Shows::kNotEffect;
    case Command::kHint:
        return Shows::kNothing;
    }
    return Shows::kNothing;
}

}  // namespace

Verdict JudgeCommand(Command command, Ending ending, int statusBefore, int statusAfter, ReadBack readBack)
{
    if (ending == Ending::kRefused)
        return Verdict::kFailed;
    if (readBack != ReadBack::kNone)
        return readBack == ReadBack::kSame ? Verdict::kDone : Verdict::kFailed;
    switch (StatusShows(command, statusBefore, statusAfter)) {
    case Shows::kEffect:
        return Verdict::kDone;
    case Shows::kNotEffect:
        return Verdict::kFailed;
    case Shows::kNothing:
        break;
    }
    return ending == Ending::kAccepted ? Verdict::kDone : Verdict::kMayHaveTakenEffect;
}

Ending EndingOf(bool accepted)
{
    if (accepted)
        return Ending::kAccepted;
    return gf_LastCommandAnswered() ? Ending::kRefused : Ending::kNoAnswer;
}

Verdict JudgeSent(Command command, COrvaneDevice* device, int statusBefore, bool accepted)
{
    const Ending ending = EndingOf(accepted);
    const int after = ending == Ending::kNoAnswer ? ReadStatus(device) : kStatusUnknown;
    return JudgeCommand(command, ending, statusBefore, after);
}
