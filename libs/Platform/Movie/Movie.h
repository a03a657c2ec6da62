// The movie layer: definitions, views, loader, call-outs and the kit's memory and render binding.
// Movies are native classes registered with a loader by name; no movie file is read.
#pragma once

#include "Containers/Ref_Counted.h"

#include <atomic>
#include <cstdarg>
#include <functional>
#include <map>
#include <mutex>
#include <string>

class Movie_View;

/// One argument of a call into or out of a movie: a number or a text.
struct Movie_Value {
    enum Kind { Number, Text };
    Kind kind = Number;
    double number = 0.0;
    std::string text;
};

/// Receives the messages of the layer; type 0 error, 1 warning, others normal lines.
class Movie_Log {
public:
    virtual ~Movie_Log() = default;
    virtual void Log_Message(int type, const char* text) = 0;
};

/// Receives a movie's calls out to the program (its external interface).
class Movie_External_Interface {
public:
    virtual ~Movie_External_Interface() = default;
    virtual void Call(Movie_View& view, const char* method, const Movie_Value* args, unsigned count) = 0;
};

/// Where a view draws within the back buffer.
struct Movie_Viewport {
    int buffer_width = 0, buffer_height = 0;
    int left = 0, top = 0, width = 0, height = 0;
};

enum class Movie_Play_State { Playing, Stopped };

/// One playing instance of a movie. Advance runs on the update thread; everything else on the
/// main thread, outside the update window.
class Movie_View : public JQZ_ORVO::Ref_Counted {
public:
    void Set_Viewport(const Movie_Viewport& viewport) { m_viewport = viewport; }
    const Movie_Viewport& Get_Viewport() const { return m_viewport; }
    /// Runs the movie's time forward; a paused movie stands still.
    void Advance(float dt, unsigned catch_up_frames);
    /// Draws the movie at its place in the frame.
    void Display() { On_Display(); }
    /// Brings what the movie shows up to date with its state (main thread, after the update window).
    virtual void Present(bool shown) { (void)shown; }
    void Set_Pause(bool paused) { m_paused = paused; }
    bool Is_Paused() const { return m_paused; }
    void Set_Play_State(Movie_Play_State state) { m_play_state = state; }
    Movie_Play_State Get_Play_State() const { return m_play_state; }
    void Set_Background_Alpha(float alpha) { m_background_alpha = alpha; }
    float Get_Background_Alpha() const { return m_background_alpha; }
    void Set_User_Data(void* data) { m_user_data = data; }
    void* Get_User_Data() const { return m_user_data; }
    /// Calls the movie's function at path with arguments built from format ("%d" and "%i" 32-bit
    /// integers, "%u" unsigned, "%f" doubles, "%s" texts; other text in the format is ignored).
    /// False when the format has a conversion the layer does not know or the movie refused the call;
    /// result receives the movie's answer, if any.
    bool Invoke(const char* path, std::string* result, const char* format, va_list args);
    /// The same with the arguments already built.
    bool Invoke_Values(const char* path, std::string* result, const Movie_Value* args, unsigned count);

    /// Set by the definition that creates the view.
    void Bind(Movie_External_Interface* external, Movie_Log* log)
    {
        m_external = external;
        m_log = log;
    }

protected:
    virtual void On_Advance(float dt) { (void)dt; }
    virtual void On_Display() {}
    /// The movie's functions; false for a path it does not have or arguments it refuses.
    virtual bool On_Invoke(const char* path, const Movie_Value* args, unsigned count, std::string* result) = 0;
    /// Calls out to the program through the external interface.
    void Call_External(const char* method, const Movie_Value* args, unsigned count);
    /// Logs through the loader's log (type as in Movie_Log).
    void Log(int type, const char* format, ...) __attribute__((format(printf, 3, 4)));
    /// True when the arguments match kinds, one letter each: 'n' number, 't' text.
    static bool Args_Match(const Movie_Value* args, unsigned count, const char* kinds);

private:
    Movie_Viewport m_viewport;
    std::atomic<bool> m_paused{false};
    std::atomic<Movie_Play_State> m_play_state{Movie_Play_State::Playing};
    float m_background_alpha = 1.0f;
    void* m_user_data = nullptr;
    Movie_External_Interface* m_external = nullptr;
    Movie_Log* m_log = nullptr;
};

/// Makes a new view of one native movie class.
using Movie_Factory = std::function<Movie_View*()>;

/// A loaded movie: its name and the class that plays it; views made from it share nothing else.
class Movie_Definition : public JQZ_ORVO::Ref_Counted {
public:
    Movie_Definition(std::string name, Movie_Factory factory, Movie_External_Interface* external, Movie_Log* log)
        : m_name(std::move(name)), m_factory(std::move(factory)), m_external(external), m_log(log)
    {
    }
    const std::string& Get_Name() const { return m_name; }
    /// A new view, at its first frame, or null when the class made none.
    JQZ_ORVO::Ref_Ptr<Movie_View> Create_View() const;

private:
    std::string m_name;
    Movie_Factory m_factory;
    Movie_External_Interface* m_external;
    Movie_Log* m_log;
};

/// Finds movies by path: the file name without folder and extension names a registered class.
/// Registration and loading may happen on different threads.
class Movie_Loader {
public:
    void Register_Movie(const std::string& name, Movie_Factory factory);
    void Set_Log(Movie_Log* log) { m_log = log; }
    void Set_External_Interface(Movie_External_Interface* external) { m_external = external; }
    /// The definition of the movie at path, or null (logged as an error) when none is registered.
    JQZ_ORVO::Ref_Ptr<Movie_Definition> Create_Definition(const char* path, unsigned load_flags);
    /// The name a path stands for: "ConvertedFlashAssets/hud.gfx" is "hud".
    static std::string Movie_Name(const char* path);

private:
    std::mutex m_mutex;
    std::map<std::string, Movie_Factory> m_movies;
    Movie_Log* m_log = nullptr;
    Movie_External_Interface* m_external = nullptr;
};

/// The kit's memory system: there is nothing to set up but the count of users.
class Movie_Memory {
public:
    static void Init();
    static void Shutdown();
    static bool Is_Initialized();
};

/// The render binding: native movies draw through the game's own device, so binding only records it.
class Movie_Renderer : public JQZ_ORVO::Ref_Counted {
public:
    void Bind(void* device) { m_device = device; }
    void Release_Device() { m_device = nullptr; }
    bool Is_Bound() const { return m_device != nullptr; }

private:
    void* m_device = nullptr;
};
