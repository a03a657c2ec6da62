// Shared record of a recorder and its objects: call lines, names, live objects, injected failures.
#pragma once

#include "D3D9/recording/Recording_Direct3D.h"

#include <algorithm>
#include <cstdarg>
#include <map>
#include <string>
#include <vector>

namespace JQZ_D3D9 {

class Recording_Device;

/// Implemented by every recorded device object so that the log can name and count it.
class Tracked {
public:
    /// Name in call lines.
    std::string m_name;
    /// Creation order.
    unsigned m_id = 0;
    /// True while the object keeps a device Reset from succeeding.
    virtual bool Blocks_Reset() const = 0;
    /// Reference count.
    virtual ULONG Refs() const = 0;
    /// "vertex buffer DEFAULT" and the like.
    virtual std::string Describe() const = 0;
    /// True for the device's own back buffer and depth buffer.
    virtual bool Device_Owned() const { return false; }

protected:
    virtual ~Tracked() = default;
};

struct Recording_Log {
    Recording_Config config;
    std::vector<std::string> calls;
    /// Per draw call: the texture stages bound then, as "stage:name" separated by spaces.
    std::vector<std::string> draw_textures;
    std::map<std::string, std::pair<HRESULT, int>> failures;
    std::map<const void*, Tracked*> live;
    unsigned next_id = 1;
    bool lost = false;
    bool needs_reset = false;
    Recording_Device* device = nullptr;

    /// A fresh object name with that prefix.
    std::string New_Name(const char* prefix) { return prefix + std::to_string(next_id++); }
    /// Live objects in creation order.
    std::vector<Tracked*> Live_In_Order() const
    {
        std::vector<Tracked*> out;
        for (const auto& entry : live) {
            out.push_back(entry.second);
        }
        std::sort(out.begin(), out.end(), [](const Tracked* a, const Tracked* b) { return a->m_id < b->m_id; });
        return out;
    }
    void Add(const void* object, Tracked* tracked) { live[object] = tracked; }
    void Remove(const void* object) { live.erase(object); }
    std::string Name(const void* object) const
    {
        if (!object) {
            return "null";
        }
        auto it = live.find(object);
        return it == live.end() ? "?" : it->second->m_name;
    }
    /// An injected failure for the method, or 0.
    HRESULT Injected(const char* method)
    {
        auto it = failures.find(method);
        if (it == failures.end()) {
            return 0;
        }
        const HRESULT hr = it->second.first;
        if (--it->second.second <= 0) {
            failures.erase(it);
        }
        return hr;
    }
    /// Records a line, with " -> <result>" when the result is a failure; returns hr.
    HRESULT Record(const std::string& line, HRESULT hr = D3D_OK)
    {
        calls.push_back(FAILED(hr) ? line + " -> " + DXGetErrorString(hr) : line);
        return hr;
    }
};

/// printf into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace JQZ_D3D9
