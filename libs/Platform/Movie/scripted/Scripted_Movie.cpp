// The scripted movie: checks the calls against its table and answers through the external interface.
#include "Movie/scripted/Scripted_Movie.h"

#include <cstdio>

std::string Scripted_Movie::Call_Text(const char* path, const Movie_Value* args, unsigned count)
{
    std::string text = path ? path : "";
    text += '(';
    for (unsigned i = 0; i < count; ++i) {
        if (i)
            text += ", ";
        if (args[i].kind == Movie_Value::Text) {
            text += '"' + args[i].text + '"';
        } else {
            char number[32];
            std::snprintf(number, sizeof number, "%g", args[i].number);
            text += number;
        }
    }
    return text + ')';
}

bool Scripted_Movie::On_Invoke(const char* path, const Movie_Value* args, unsigned count, std::string*)
{
    const std::string text = Call_Text(path, args, count);
    Scripted_Movie_Step step;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(text);
        if (m_next >= m_steps.size() || m_steps[m_next].call != text) {
            ++m_unexpected;
            return false;
        }
        step = m_steps[m_next++];
        if (step.on_advance) {
            if (!step.answer.empty())
                m_pending.push_back(step);
            return true;
        }
    }
    Answer(step);
    return true;
}

void Scripted_Movie::On_Advance(float)
{
    std::vector<Scripted_Movie_Step> due;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_advances;
        due.swap(m_pending);
    }
    for (const Scripted_Movie_Step& step : due)
        Answer(step);
}

void Scripted_Movie::On_Display()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_displays;
}

void Scripted_Movie::Answer(const Scripted_Movie_Step& step)
{
    if (step.answer.empty())
        return;
    Movie_Value values[2];
    values[0].number = step.a;
    values[1].number = step.b;
    Call_External(step.answer.c_str(), values, 2);
}

std::vector<std::string> Scripted_Movie::Calls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

int Scripted_Movie::Unexpected_Calls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_unexpected;
}

int Scripted_Movie::Advances() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_advances;
}

int Scripted_Movie::Displays() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_displays;
}

size_t Scripted_Movie::Steps_Left() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_steps.size() - m_next;
}
