// Fatal_Error_Msg: the report names the usual cause, a wrong working directory.
#include "System/Fatal_Error_Msg.h"

#include "Exceptions/Assert.h"

namespace {
constexpr const char* Report_File = "Game/Code/System/Fatal_Error_Msg";
constexpr int Report_Line = 60;
constexpr const char* Report_Text =
    "Fatal error! (Possible cause: Have you set the correct working directory for the game?(Or maybe some "
    "added assert is missing from stream?";
} // namespace

Fatal_Error_Msg::Fatal_Error_Msg() { JQZ_ORVO::Report_Assertion(Report_File, Report_Line, "false. ", Report_Text); }
