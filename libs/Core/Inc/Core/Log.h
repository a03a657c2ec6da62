// The process-wide log: channels, printf-style messages and the listener slots they reach.
#pragma once

#include "Base/Types.h"
#include "Containers/Ref_Counted.h"

namespace JQZ_Core_Dec_2005 {

/// Message channels: the kind of a message.
enum Log_Channel : JQZ_ORVO::s32 {
    Log_Channel_Normal = 0,
    Log_Channel_Error = 4,
    Log_Channel_Warning = 5,
};

/// Number of listener slots (0 console, 1 log file, 2 system cycler, 3 debug console page).
constexpr JQZ_ORVO::u32 Log_Listener_Slots = 10;

/// Size of the message buffer; longer messages arrive as Log_Error_Line.
constexpr JQZ_ORVO::u32 Log_Message_Buffer_Size = 10240;

/// Delivered, as it stands and without the time prefix, in place of a message too long to format.
inline constexpr const char Log_Error_Line[] = "LOG.CPP ERROR, ERROR IN PRINTF (probably too long string in %s)";

/// Per-type enable flags that call sites test before logging; all on, never turned off.
extern bool g_log_normal_enabled;
extern bool g_log_warning_enabled;
extern bool g_log_error_enabled;

/// Receives every logged line; listeners run one at a time under the log's lock.
class Log_Listener : public JQZ_ORVO::Ref_Counted {
public:
    /// One complete line (no newline) on channel.
    virtual void Write(JQZ_ORVO::s32 channel, const char* line) = 0;
};

/// Sets the channel of this and every following message until changed.
void Select_Log_Channel(JQZ_ORVO::s32 channel) noexcept;

/// The channel currently selected.
JQZ_ORVO::s32 Current_Log_Channel() noexcept;

/// Formats one message, prefixes it with "%5d: " milliseconds since the first message and hands
/// it to every installed listener, slot 0 to 9.
void Log_Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// Installs listener (or none) in slot 0 to 9, releasing the one there before.
void Set_Log_Listener(JQZ_ORVO::u32 slot, JQZ_ORVO::Ref_Ptr<Log_Listener> listener);

/// Installs a console listener in slot.
void Set_Printf_Log_Listener(JQZ_ORVO::u32 slot);

/// Installs a listener that appends every line to the file at path.
void Set_File_Dump_Log_Listener(const char* path, JQZ_ORVO::u32 slot);

/// Seconds since any fixed origin, for replacing the timer in tests.
using Log_Clock = double (*)();

/// Replaces the log's clock (null restores the timer); the next message takes a new time base.
void Set_Log_Clock(Log_Clock clock) noexcept;

} // namespace JQZ_Core_Dec_2005

/// Logs on a channel when that channel's type is enabled, e.g. JQZ_LOG_ERROR("bad id %u", id).
#define JQZ_LOG(...) \
    ((::JQZ_Core_Dec_2005::g_log_normal_enabled) \
         ? (::JQZ_Core_Dec_2005::Select_Log_Channel(::JQZ_Core_Dec_2005::Log_Channel_Normal), \
            ::JQZ_Core_Dec_2005::Log_Printf(__VA_ARGS__)) \
         : (void)0)
#define JQZ_LOG_WARNING(...) \
    ((::JQZ_Core_Dec_2005::g_log_warning_enabled) \
         ? (::JQZ_Core_Dec_2005::Select_Log_Channel(::JQZ_Core_Dec_2005::Log_Channel_Warning), \
            ::JQZ_Core_Dec_2005::Log_Printf(__VA_ARGS__)) \
         : (void)0)
#define JQZ_LOG_ERROR(...) \
    ((::JQZ_Core_Dec_2005::g_log_error_enabled) \
         ? (::JQZ_Core_Dec_2005::Select_Log_Channel(::JQZ_Core_Dec_2005::Log_Channel_Error), \
            ::JQZ_Core_Dec_2005::Log_Printf(__VA_ARGS__)) \
         : (void)0)
