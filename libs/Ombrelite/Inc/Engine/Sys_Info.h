// The system-information report (machine, system and display adapter) and the build identity.
#pragma once

#include "Base/Types.h"
#include "String/String.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// The build's name and number.
inline constexpr const char Build_Name[] = "Master_113";
constexpr JQZ_ORVO::u32 Build_Number = 113;

/// "Build: 'Master_113' Build time: <date>.<time>:STEAM".
const char* Get_Build_Text();

/// What the display layer tells of its adapter.
struct System_Info_Adapter {
    /// True when the device capabilities below could be read.
    bool has_caps = false;
    /// Pixel shader version: major in bits 8-15, minor in bits 0-7.
    JQZ_ORVO::u32 pixel_shader_version = 0;
    /// Device capabilities (hardware transform and lighting 0x10000, pure device 0x100000).
    JQZ_ORVO::u32 dev_caps = 0;
    /// Declaration-type capabilities.
    JQZ_ORVO::u32 decl_types = 0;
    /// Second device-capability word.
    JQZ_ORVO::u32 dev_caps2 = 0;
    /// The adapter's description.
    char description[512] = {};
    /// PCI vendor id.
    JQZ_ORVO::u32 vendor_id = 0;
    /// Driver version, four 16-bit parts from high to low.
    JQZ_ORVO::u64 driver_version = 0;
    /// Device identifier: 32-bit part, two 16-bit parts, eight bytes.
    JQZ_ORVO::u32 guid_data1 = 0;
    JQZ_ORVO::u16 guid_data2 = 0;
    JQZ_ORVO::u16 guid_data3 = 0;
    JQZ_ORVO::u8 guid_data4[8] = {};
};

/// Operating-system facts as the report names them.
struct System_Info_Host {
    JQZ_ORVO::s32 major = 0;
    JQZ_ORVO::s32 minor = 0;
    JQZ_ORVO::s32 build = 0;
    /// Processor architecture number (0 INTEL ... 9 AMD64, 10 IA32_ON_WIN64).
    JQZ_ORVO::s32 architecture = 0;
    /// The system's name.
    char version_name[64] = {};
    /// The system's release text.
    char service_pack[128] = {};
    /// The computer's name.
    char computer_name[64] = {};
};

/// The running system (uname, gethostname).
System_Info_Host Read_System_Info_Host();

/// Rebuilds the report from host and adapter (null: no adapter lines yet).
void Build_System_Info(const System_Info_Host& host, const System_Info_Adapter* adapter, bool is_ex);
/// Rebuilds the report for this machine and adapter (null: no adapter lines yet).
void Log_System_Info(const System_Info_Adapter* adapter, bool is_ex);
/// Logs the report as one message.
void Print_System_Info();
/// Copies the report.
void Get_System_Info(JQZ_ORVO::String& out);
/// The report in place, without copying (for crash handlers, where nothing may allocate).
const char* Peek_System_Info();

/// The name of an architecture number ("UNKNOWN" from 11 on).
const char* Architecture_Name(JQZ_ORVO::s32 architecture);

} // namespace JQZ_Ombrelite_Jul_2007
