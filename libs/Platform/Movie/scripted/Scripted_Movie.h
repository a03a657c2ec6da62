// A scripted movie for tests: a table of the calls it expects and the call-outs it answers with.
#pragma once

#include "Movie/Movie.h"

#include <mutex>
#include <string>
#include <vector>

/// One expected call and its answer. The call is compared as "path(arguments)" with numbers in
/// "%g" and texts quoted, separated by ", ".
struct Scripted_Movie_Step {
    Scripted_Movie_Step(std::string call_text = {}, std::string answer_method = {}, double first = 0.0,
                        double second = 0.0, bool at_advance = false)
        : call(std::move(call_text)), answer(std::move(answer_method)), a(first), b(second), on_advance(at_advance)
    {
    }
    std::string call;
    /// The call-out that answers it (none when empty) with its two numbers.
    std::string answer;
    double a = 0.0, b = 0.0;
    /// Answer at the next advance (on the update thread) rather than during the call.
    bool on_advance = false;
};

/// Plays its table in order; any other call is refused and counted as unexpected.
class Scripted_Movie : public Movie_View {
public:
    explicit Scripted_Movie(std::vector<Scripted_Movie_Step> steps) : m_steps(std::move(steps)) {}

    /// Every call received, as compared.
    std::vector<std::string> Calls() const;
    int Unexpected_Calls() const;
    int Advances() const;
    int Displays() const;
    /// Steps not reached yet.
    size_t Steps_Left() const;
    /// Sends a call-out now (for movies that report on their own).
    void Send(const char* method, const std::vector<Movie_Value>& args) { Call_External(method, args.data(), unsigned(args.size())); }
    /// The text a call is compared as.
    static std::string Call_Text(const char* path, const Movie_Value* args, unsigned count);

protected:
    void On_Advance(float dt) override;
    void On_Display() override;
    bool On_Invoke(const char* path, const Movie_Value* args, unsigned count, std::string* result) override;

private:
    void Answer(const Scripted_Movie_Step& step);

    mutable std::mutex m_mutex;
    std::vector<Scripted_Movie_Step> m_steps;
    size_t m_next = 0;
    std::vector<std::string> m_calls;
    std::vector<Scripted_Movie_Step> m_pending;
    int m_unexpected = 0, m_advances = 0, m_displays = 0;
};
