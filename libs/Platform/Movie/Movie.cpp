// The movie layer's views, definitions and loader.
#include "Movie/Movie.h"

#include <cstdio>
#include <vector>

namespace {
std::atomic<int> g_memory_users{0};
}

void Movie_View::Advance(float dt, unsigned)
{
    if (!m_paused)
        On_Advance(dt);
}

bool Movie_View::Invoke(const char* path, std::string* result, const char* format, va_list args)
{
    std::vector<Movie_Value> values;
    for (const char* p = format ? format : ""; *p; ++p) {
        if (*p != '%')
            continue;
        Movie_Value value;
        switch (*++p) {
        case 'd':
        case 'i': value.number = va_arg(args, int); break;
        case 'u': value.number = va_arg(args, unsigned); break;
        case 'f': value.number = va_arg(args, double); break;
        case 's': {
            const char* text = va_arg(args, const char*);
            value.kind = Movie_Value::Text;
            value.text = text ? text : "";
            break;
        }
        default:
            // An unknown conversion leaves the list unreadable: refuse rather than guess its type.
            Log(0, "Invoke '%s': unknown argument format '%s'", path, format);
            return false;
        }
        values.push_back(std::move(value));
    }
    return Invoke_Values(path, result, values.data(), unsigned(values.size()));
}

bool Movie_View::Invoke_Values(const char* path, std::string* result, const Movie_Value* args, unsigned count)
{
    if (On_Invoke(path, args, count, result))
        return true;
    Log(0, "Invoke '%s' with %u arguments: no such function", path, count);
    return false;
}

void Movie_View::Call_External(const char* method, const Movie_Value* args, unsigned count)
{
    if (m_external)
        m_external->Call(*this, method, args, count);
}

void Movie_View::Log(int type, const char* format, ...)
{
    if (!m_log)
        return;
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    m_log->Log_Message(type, text);
}

bool Movie_View::Args_Match(const Movie_Value* args, unsigned count, const char* kinds)
{
    unsigned i = 0;
    for (; kinds[i]; ++i) {
        if (i >= count)
            return false;
        const Movie_Value::Kind want = kinds[i] == 't' ? Movie_Value::Text : Movie_Value::Number;
        if (args[i].kind != want)
            return false;
    }
    return i == count;
}

JQZ_ORVO::Ref_Ptr<Movie_View> Movie_Definition::Create_View() const
{
    JQZ_ORVO::Ref_Ptr<Movie_View> view(m_factory ? m_factory() : nullptr);
    if (view)
        view->Bind(m_external, m_log);
    return view;
}

void Movie_Loader::Register_Movie(const std::string& name, Movie_Factory factory)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_movies[name] = std::move(factory);
}

std::string Movie_Loader::Movie_Name(const char* path)
{
    std::string name = path ? path : "";
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

JQZ_ORVO::Ref_Ptr<Movie_Definition> Movie_Loader::Create_Definition(const char* path, unsigned)
{
    const std::string name = Movie_Name(path);
    Movie_Factory factory;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = name.empty() ? m_movies.end() : m_movies.find(name);
        if (it != m_movies.end())
            factory = it->second;
    }
    if (!factory) {
        if (m_log) {
            char text[512];
            std::snprintf(text, sizeof text, "Failed to load movie '%s'", path ? path : "");
            m_log->Log_Message(0, text);
        }
        return {};
    }
    return JQZ_ORVO::Ref_Ptr<Movie_Definition>(new Movie_Definition(name, factory, m_external, m_log));
}

void Movie_Memory::Init() { g_memory_users.fetch_add(1); }
void Movie_Memory::Shutdown() { g_memory_users.fetch_sub(1); }
bool Movie_Memory::Is_Initialized() { return g_memory_users.load() > 0; }
