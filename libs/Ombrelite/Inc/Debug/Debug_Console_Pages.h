// The debug console's eight built-in pages and the sample ring their statistics keep.
#pragma once

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "Containers/Ref_Counted.h"
#include "Core/Log.h"
#include "Debug/Debug_Console_Page.h"

#include <mutex>
#include <vector>

namespace JQZ_Pivrex_Sep_2002 {
class Axis;
class Button;
class Controller;
class Trigger;
}

namespace JQZ_Ombrelite_Jul_2007 {

/// The last 60 samples with their minimum and maximum.
struct Debug_Sample_Ring {
    static constexpr JQZ_ORVO::s32 Size = 60;
    /// Stores x over the oldest sample; min and max over the samples stored.
    void Add(float x);
    /// Forgets every sample.
    void Reset();

    float samples[Size] = {};
    JQZ_ORVO::s32 write_index = 0;
    JQZ_ORVO::s32 count = 0;
    float minimum = 0.0f;
    float maximum = 0.0f;
};

/// A frame showing the safe area, F5 larger and F6 smaller.
class Debug_Console_Page_Safe_Area : public Debug_Console_UI_Simple {
public:
    JQZ_ORVO::s32 Get_Order() override { return -1; }
    const char* Get_Name() override { return "Safe area"; }
    void Update(JQZ_Pivrex_Sep_2002::Keyboard& keyboard, float seconds) override;
    void Draw() override;
    /// Percent of the screen inside the frame (0 to 100).
    JQZ_ORVO::s32 Get_Percent() const { return m_percent; }

private:
    JQZ_ORVO::s32 m_percent = 85;
};

/// The audio statistics (not measured here).
class Debug_Console_Page_Audio_Stats : public Debug_Console_UI_Simple {
public:
    JQZ_ORVO::s32 Get_Order() override { return 0; }
    const char* Get_Name() override { return "Audio stats"; }
    void On_Activate() override;
    void Draw() override;

private:
    Debug_Sample_Ring m_rings[4];
};

/// The values of one controller, F5 and F6 choose which.
class Debug_Console_Page_Controller_Stats : public Debug_Console_UI_Simple {
public:
    Debug_Console_Page_Controller_Stats();
    ~Debug_Console_Page_Controller_Stats() override;
    JQZ_ORVO::s32 Get_Order() override { return 0; }
    const char* Get_Name() override { return "Controller stats"; }
    void Update(JQZ_Pivrex_Sep_2002::Keyboard& keyboard, float seconds) override;
    void On_Activate() override;
    void On_Deactivate() override;
    void Draw() override;
    /// The controller shown (0 to 7).
    JQZ_ORVO::s32 Get_Index() const { return m_index; }

private:
    void Release();
    void Rebuild();

    JQZ_ORVO::s32 m_index = 0;
    JQZ_ORVO::Owner_Ptr<JQZ_Pivrex_Sep_2002::Controller> m_controller;
    std::vector<JQZ_ORVO::Owner_Ptr<JQZ_Pivrex_Sep_2002::Axis>> m_axes;
    std::vector<JQZ_ORVO::Owner_Ptr<JQZ_Pivrex_Sep_2002::Button>> m_buttons;
    std::vector<JQZ_ORVO::Owner_Ptr<JQZ_Pivrex_Sep_2002::Trigger>> m_triggers;
};

/// Frame rate and frame times; F5 switches the frame-rate counter, F6 the heap statistics.
class Debug_Console_Page_Performance : public Debug_Console_UI_Simple {
public:
    JQZ_ORVO::s32 Get_Order() override { return 0; }
    const char* Get_Name() override { return "Performance"; }
    void Update(JQZ_Pivrex_Sep_2002::Keyboard& keyboard, float seconds) override;
    void Update_Frame(float seconds) override;
    void On_Activate() override;
    void Draw() override;
    /// Rings of frames per second, cycle, render and the third time.
    const Debug_Sample_Ring& Get_Ring(JQZ_ORVO::s32 i) const { return m_rings[i]; }
    bool Get_Heap_Stats() const { return m_heap_stats; }

private:
    Debug_Sample_Ring m_rings[4];
    bool m_heap_stats = false;
    JQZ_ORVO::u32 m_max_heap_usage = 0;
};

/// Debug values (nothing registers any).
class Debug_Console_Page_Debug_Values : public Debug_Console_UI_Simple {
public:
    JQZ_ORVO::s32 Get_Order() override { return 1; }
    const char* Get_Name() override { return "Debug values"; }

private:
    JQZ_ORVO::s32 m_first = 0;
    JQZ_ORVO::s32 m_second = 0;
};

/// Debug values by folder (nothing registers any).
class Debug_Console_Page_Debug_Values_Foldered : public Debug_Console_UI_Simple {
public:
    JQZ_ORVO::s32 Get_Order() override { return 1; }
    const char* Get_Name() override { return "Debug values [foldered]"; }
};

/// Statistics (nothing registers any).
class Debug_Console_Page_Statistics : public Debug_Console_UI_Simple {
public:
    JQZ_ORVO::s32 Get_Order() override { return 1; }
    const char* Get_Name() override { return "Statistics"; }

private:
    JQZ_ORVO::s32 m_value = 0;
};

/// The last 29 log lines, errors in red and warnings in yellow.
class Debug_Console_Page_Debug_Log : public Debug_Console_UI_Simple {
public:
    /// The listener in log slot 3 that keeps the lines.
    class Log : public JQZ_Core_Dec_2005::Log_Listener {
    public:
        static constexpr JQZ_ORVO::s32 Lines = 29;
        static constexpr JQZ_ORVO::s32 Line_Size = 128;
        /// Keeps the first 127 bytes of line and its type (any thread).
        void Write(JQZ_ORVO::s32 type, const char* line) override;
        /// The kept lines, oldest first.
        void Copy_Lines(char (*out_lines)[Line_Size], JQZ_ORVO::s32* out_types, JQZ_ORVO::s32* out_count);

    private:
        std::mutex m_mutex; // the log writes from any thread, the page reads on the main thread
        JQZ_ORVO::s32 m_count = 0;
        JQZ_ORVO::s32 m_next = 0;
        char m_lines[Lines][Line_Size] = {};
        JQZ_ORVO::s32 m_types[Lines] = {};
    };

    /// Installs its listener in log slot 3.
    Debug_Console_Page_Debug_Log();
    JQZ_ORVO::s32 Get_Order() override { return 2; }
    const char* Get_Name() override { return "Debug log"; }
    void Draw() override;
    /// The listener.
    Log& Get_Log() { return *m_log; }

private:
    JQZ_ORVO::Ref_Ptr<Log> m_log;
};

} // namespace JQZ_Ombrelite_Jul_2007
