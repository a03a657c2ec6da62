// The system-information report: the machine, the system and, once the display has one, the adapter.
#include "Engine/Sys_Info.h"

#include "Core/Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <sys/utsname.h>
#include <unistd.h>

namespace JQZ_Ombrelite_Jul_2007 {

using JQZ_ORVO::s32;
using JQZ_ORVO::u32;

namespace {

// Builds a text report in one shared string and hands it out by log, assignment or pointer.
// Log_System_Info reads the host facts and passes them, with an optional adapter, to
// Build_System_Info, which clears the string and appends the report line by line. The other public
// report functions show what the last build left, so a build has to come first.
JQZ_ORVO::String& System_Info_Text()
{
    static JQZ_ORVO::String s_text;
    return s_text;
}

// The attribute lets the compiler check the arguments against the format, as variadic arguments
// carry no types of their own.
void Append_Line(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Append_Line(const char* format, ...)
{
    char line[256];
    va_list args;
    va_start(args, format);
    // Output beyond 255 characters is cut, and the line break at its end goes with it.
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    System_Info_Text().Append(line);
}

// Copies text into out, cut to fit and always terminated.
void Copy_Text(char* out, size_t size, const char* text)
{
    // size must be at least 1, since size - 1 would wrap for 0. The bound also means that text is
    // not read past what fits.
    size_t n = strnlen(text, size - 1);
    memcpy(out, text, n);
    out[n] = 0;
}

const char* Vendor_Name(u32 vendor)
{
    switch (vendor) {
    case 0x1002: return "AMD";
    case 0x10DE: return "NVIDIA";
    case 0x8086: return "Intel";
    default: return "Neutral";
    }
}

} // namespace

const char* Get_Build_Text()
{
    // The date and time are those of the last compile of this source, not of the last link.
    return "Build: 'Master_113' Build time: " __DATE__ "." __TIME__ ":STEAM";
}

const char* Architecture_Name(s32 architecture)
{
    // Positions are the codes set by Read_System_Info_Host, so the order is fixed: 0, 5, 9 and 10
    // must stay INTEL, ARM, AMD64 and IA32_ON_WIN64.
    static const char* const s_names[] = {"INTEL", "MIPS", "ALPHA", "PPC", "SHX", "ARM",
                                          "IA64", "ALPHA64", "MSIL", "AMD64", "IA32_ON_WIN64"};
    if (architecture < 0 || architecture > 10)
        return "UNKNOWN";
    return s_names[architecture];
}

System_Info_Host Read_System_Info_Host()
{
    System_Info_Host host;
    struct utsname names;
    if (uname(&names) == 0) {
        // Reading stops at the first mismatch: 6.8.0-45 gives 6, 8 and 0, while a release of 6.8
        // leaves build at its initial value.
        sscanf(names.release, "%d.%d.%d", &host.major, &host.minor, &host.build);
        Copy_Text(host.version_name, sizeof(host.version_name), names.sysname);
        Copy_Text(host.service_pack, sizeof(host.service_pack), names.version);
        // Names such as i386 and i686 pass the second test; a machine that matches nothing gets
        // 11, which lies outside the name table and prints as UNKNOWN.
        if (strcmp(names.machine, "x86_64") == 0)
            host.architecture = 9;
        else if (strncmp(names.machine, "i", 1) == 0 && strstr(names.machine, "86") != nullptr)
            host.architecture = 0;
        else if (strncmp(names.machine, "arm", 3) == 0 || strcmp(names.machine, "aarch64") == 0)
            host.architecture = 5;
        else
            host.architecture = 11;
        // A 32-bit program on a 64-bit kernel is what the report calls IA32 on Win64.
        if (host.architecture == 9 && sizeof(void*) == 4)
            host.architecture = 10;
    }
    // The report's computer-name buffer holds 15 characters.
    char name[16] = {};
    // The last byte of the zeroed buffer is kept out of the call, so the name ends properly even
    // if it was cut without a terminator.
    if (gethostname(name, sizeof(name) - 1) == 0)
        Copy_Text(host.computer_name, sizeof(host.computer_name), name);
    return host;
}

void Build_System_Info(const System_Info_Host& host, const System_Info_Adapter* adapter, bool is_ex)
{
    System_Info_Text().Clear();
    Append_Line("Windows: Version = %d.%d.%d arch:%s[%d] (%s - %s)\n", host.major, host.minor, host.build,
                Architecture_Name(host.architecture), host.architecture, host.version_name, host.service_pack);
    Append_Line("Windows: Computer Name = %s\n", host.computer_name);
    if (adapter != nullptr) {
        if (adapter->has_caps) {
            // Major sits in bits 8 to 15 and minor in bits 0 to 7, so 0x0300 prints 3.0; higher
            // bits are masked off.
            Append_Line("D3D9: Shader model %d.%d supported\n", (adapter->pixel_shader_version >> 8) & 0xFF,
                        adapter->pixel_shader_version & 0xFF);
            if (adapter->dev_caps & 0x10000) {
                if (adapter->dev_caps & 0x100000)
                    Append_Line("D3D9: Full hardware vertex support\n");
                else
                    Append_Line("D3D9: Partial hardware vertex support\n");
            }
            Append_Line("D3D9: DeclTypes 0x%03X supported\n", adapter->decl_types);
            Append_Line("D3D9: DevCaps2 0x%03X supported\n", adapter->dev_caps2);
        }
        // The number is printed in hexadecimal, so 32 appears as 20.
        Append_Line("D3D9: SDK version %X%s\n", 32u, is_ex ? " EX" : "");
        Append_Line("D3D9: Adapter = %s\n", adapter->description);
        Append_Line("D3D9: VendorId = 0x%.4X (%s)\n", adapter->vendor_id, Vendor_Name(adapter->vendor_id));
        const JQZ_ORVO::u64 v = adapter->driver_version;
        // Each cast keeps the low 16 bits of the shifted value: 0x0009000F000B0A5C prints
        // 9.15.11.2652.
        Append_Line("D3D9: DriverVersion = %hu.%hu.%hu.%hu (0x%016llX)\n", (unsigned short)(v >> 48),
                    (unsigned short)(v >> 32), (unsigned short)(v >> 16), (unsigned short)v, (unsigned long long)v);
        const JQZ_ORVO::u8* d4 = adapter->guid_data4;
        unsigned long long last6 = 0;
        // Bytes 2 to 7 are folded into one number, first byte highest, so 01 02 03 04 05 06 prints
        // as 010203040506. The two bytes before them form their own group.
        for (int i = 2; i < 8; ++i)
            last6 = (last6 << 8) | d4[i];
        Append_Line("D3D9: Device GUID = %08lX-%04hX-%04hX-%04hX-%012llX\n", (unsigned long)adapter->guid_data1,
                    adapter->guid_data2, adapter->guid_data3, (unsigned short)((d4[0] << 8) | d4[1]), last6);
    }
    Append_Line("==END==\n");
}

// Only rebuilds the text; Print_System_Info is what sends it to the log.
void Log_System_Info(const System_Info_Adapter* adapter, bool is_ex)
{
    Build_System_Info(Read_System_Info_Host(), adapter, is_ex);
}

void Print_System_Info()
{
    JQZ_LOG("%s", System_Info_Text().C_Str());
}

void Get_System_Info(JQZ_ORVO::String& out)
{
    out = System_Info_Text();
}

// The pointer leads into the shared string, so it must not be kept across the next build.
const char* Peek_System_Info() { return System_Info_Text().C_Str(); }

} // namespace JQZ_Ombrelite_Jul_2007
