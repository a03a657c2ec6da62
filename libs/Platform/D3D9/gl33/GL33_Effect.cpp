// Effects on OpenGL: one GLSL 330 program per pass, D3D conventions added around the passes' code.
#include "D3D9/Common/Effect_Base.h"
#include "D3D9/gl33/GL33_Device.h"

#include <cstring>

namespace JQZ_D3D9 {
namespace {

// After the pass's main: D3D's clip space (depth 0 to 1, top row first, half-pixel centres) in GL's terms.
const char k_vertex_epilogue[] = R"(
void main()
{
    d3d_user_main();
    gl_Position.y = -gl_Position.y;
    gl_Position.xy += d3d_pos_fixup.xy * gl_Position.w;
    gl_Position.z = 2.0 * gl_Position.z - gl_Position.w;
}
)";

// After the pass's main: D3D's alpha test on COLOR0 against the 8-bit reference.
const char k_fragment_epilogue[] = R"(
bool d3d_alpha_passes(float alpha)
{
    int f = int(d3d_alpha_test.y);
    int a = int(clamp(alpha, 0.0, 1.0) * 255.0 + 0.5);
    int r = int(d3d_alpha_test.z);
    if (f == 1) return false;
    if (f == 2) return a < r;
    if (f == 3) return a == r;
    if (f == 4) return a <= r;
    if (f == 5) return a > r;
    if (f == 6) return a != r;
    if (f == 7) return a >= r;
    return true;
}
void main()
{
    d3d_user_main();
    if (d3d_alpha_test.x > 0.5 && !d3d_alpha_passes(COLOR0.a)) discard;
}
)";

// Pairs the text that starts a vertex input's name with its D3D usage. Parse_Attribute_Name takes
// the first entry that matches, so a name that begins with another name must stand before it: with
// POSITION ahead of POSITIONT, "POSITIONT0" would match POSITION, leave "T0" as its digits and be
// rejected.
struct Usage_Name {
    const char* name;
    BYTE usage;
};
const Usage_Name k_usages[] = {{"POSITIONT", D3DDECLUSAGE_POSITIONT},  {"POSITION", D3DDECLUSAGE_POSITION},
                               {"BLENDWEIGHT", D3DDECLUSAGE_BLENDWEIGHT}, {"BLENDINDICES", D3DDECLUSAGE_BLENDINDICES},
                               {"NORMAL", D3DDECLUSAGE_NORMAL},         {"PSIZE", D3DDECLUSAGE_PSIZE},
                               {"TEXCOORD", D3DDECLUSAGE_TEXCOORD},     {"TANGENT", D3DDECLUSAGE_TANGENT},
                               {"BINORMAL", D3DDECLUSAGE_BINORMAL},     {"TESSFACTOR", D3DDECLUSAGE_TESSFACTOR},
                               {"COLOR", D3DDECLUSAGE_COLOR},           {"FOG", D3DDECLUSAGE_FOG},
                               {"DEPTH", D3DDECLUSAGE_DEPTH},           {"SAMPLE", D3DDECLUSAGE_SAMPLE}};

// "TEXCOORD3" into usage and index; false for other names.
bool Parse_Attribute_Name(const std::string& name, BYTE& usage, BYTE& index)
{
    for (const Usage_Name& u : k_usages) {
        const std::size_t n = std::strlen(u.name);
        if (name.compare(0, n, u.name) != 0) {
            continue;
        }
        const std::string digits = name.substr(n);
        // At most two digits may follow the usage name, which also keeps std::stoi from throwing
        // on text or on a huge number.
        if (digits.size() > 2 || digits.find_first_not_of("0123456789") != std::string::npos) {
            return false;
        }
        // A bare name means index 0, so "NORMAL" and "NORMAL0" are the same input. The range ends
        // at 15: "TEXCOORD15" is accepted and "TEXCOORD16" is not.
        const int value = digits.empty() ? 0 : std::stoi(digits);
        if (value > 15) {
            return false;
        }
        usage = u.usage;
        index = BYTE(value);
        return true;
    }
    return false;
}

// Assembles the full text of one stage: version line, uniforms, shared code, the pass's own code
// and the epilogue. The order matters, because GLSL needs a name declared before its use and the
// version line must come first.
std::string Stage_Source(const Effect_Source& source, const Effect_Pass& pass, bool vertex)
{
    std::string text = "#version 330 core\n";
    // Both stages declare every non-object parameter in the same way, so the linker merges each
    // pair into one uniform with one location. Parameters that a pass does not use cost nothing,
    // since their location comes back as -1.
    for (const Effect_Parameter& p : source.parameters) {
        if (p.param_class == D3DXPC_OBJECT) {
            continue;
        }
        text += std::string("uniform ") + Glsl_Type(p) + " " + p.name;
        // An elements count of 0 means a plain value, while a count of 4 ends the declaration with
        // "[4];".
        text += p.elements ? "[" + std::to_string(p.elements) + "];\n" : ";\n";
    }
    // Samplers are declared per pass under the name the pass's code uses; the effect parameter
    // behind the sampler supplies only the GLSL type here and the texture in Commit.
    for (const Effect_Sampler& s : pass.samplers) {
        text += std::string("uniform ") + Glsl_Type(source.parameters[s.parameter]) + " " + s.uniform + ";\n";
    }
    // The fragment stage's COLOR0 output is declared here, ahead of the pass's code, so the pass
    // writes to it without a declaration of its own and the epilogue can read its alpha.
    text += vertex ? "uniform vec4 d3d_pos_fixup;\n" : "uniform vec4 d3d_alpha_test;\nlayout(location = 0) out vec4 COLOR0;\n";
    if (!source.shared.empty()) {
        text += "#line " + std::to_string(source.shared_line) + "\n" + source.shared;
    }
    // The macro renames the pass's main to d3d_user_main, which the epilogue calls. It must be
    // undefined again before the epilogue, whose main is the real entry point. The line directive
    // makes compiler messages count in the lines of the effect's source and not of this assembled
    // text.
    text += "#define main d3d_user_main\n#line " + std::to_string(vertex ? pass.vertex_line : pass.fragment_line) +
            "\n" + (vertex ? pass.vertex : pass.fragment) + "\n#undef main\n";
    // In the vertex stage a D3D depth of 0 at w = 1 becomes -1, and a depth of 1 stays 1, which is
    // GL's range. In the fragment stage an alpha of 0.5 becomes int(127.5 + 0.5) = 128, so against
    // a reference of 128 "greater or equal" passes and "greater" discards.
    text += vertex ? k_vertex_epilogue : k_fragment_epilogue;
    return text;
}

// Returns the shader's name, or 0 after adding the log to errors and deleting the shader. Since 0
// is never a valid shader name, Build can test the result directly. The text in what tells the
// reader which pass and stage failed.
GLuint Compile(GLenum kind, const std::string& text, std::string& errors, const std::string& what)
{
    const GLuint shader = glCreateShader(kind);
    const char* source = text.c_str();
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[4096] = {};
        glGetShaderInfoLog(shader, sizeof(log) - 1, nullptr, log);
        errors += what + ": " + log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Writes one parameter into the program that is current in GL, so the caller must have made the
// right one current first. The bytes hold tightly packed 32-bit values, with array elements one
// after another.
void Upload(const Effect_Parameter& p, GLint location, const std::vector<unsigned char>& bytes)
{
    const GLsizei count = GLsizei(p.elements ? p.elements : 1);
    const void* data = bytes.data();
    const GLfloat* f = static_cast<const GLfloat*>(data);
    const GLint* i = static_cast<const GLint*>(data);
    // Every type other than float goes up through the integer calls, because GL rejects the float
    // calls for int uniforms.
    if (p.type != D3DXPT_FLOAT) {
        switch (p.columns) {
        case 1: glUniform1iv(location, count, i); break;
        case 2: glUniform2iv(location, count, i); break;
        case 3: glUniform3iv(location, count, i); break;
        default: glUniform4iv(location, count, i); break;
        }
        return;
    }
    // Non-matrix values are chosen by column count alone; an array differs only in the count
    // passed to GL.
    if (p.param_class != D3DXPC_MATRIX_ROWS) {
        switch (p.columns) {
        case 1: glUniform1fv(location, count, f); break;
        case 2: glUniform2fv(location, count, f); break;
        case 3: glUniform3fv(location, count, f); break;
        default: glUniform4fv(location, count, f); break;
        }
        return;
    }
    // Row-major rows become GL's columns: an R x C matrix is GLSL's matRxC, uploaded untransposed.
    switch (p.rows * 10 + p.columns) {
    case 22: glUniformMatrix2fv(location, count, GL_FALSE, f); break;
    case 33: glUniformMatrix3fv(location, count, GL_FALSE, f); break;
    case 44: glUniformMatrix4fv(location, count, GL_FALSE, f); break;
    case 23: glUniformMatrix2x3fv(location, count, GL_FALSE, f); break;
    case 32: glUniformMatrix3x2fv(location, count, GL_FALSE, f); break;
    case 24: glUniformMatrix2x4fv(location, count, GL_FALSE, f); break;
    case 42: glUniformMatrix4x2fv(location, count, GL_FALSE, f); break;
    case 34: glUniformMatrix3x4fv(location, count, GL_FALSE, f); break;
    case 43: glUniformMatrix4x3fv(location, count, GL_FALSE, f); break;
    default: break;
    }
}

/// An effect whose passes are GL programs.
class GL_Effect final : public Effect_Base {
public:
    // The reference taken here keeps the device alive until the destructor gives it back.
    GL_Effect(GL_Device* device, Effect_Source&& source) : Effect_Base(std::move(source)), m_device(device)
    {
        m_device->AddRef();
    }
    ~GL_Effect() override
    {
        for (GL_Program& program : m_programs) {
            // The device holds a plain pointer into m_programs, so it has to let go before that
            // memory and the GL program disappear. Passes that a failed Build never reached have
            // name 0, which glDeleteProgram ignores.
            if (m_device->Current_Program() == &program) {
                m_device->Use_Program(nullptr);
            }
            glDeleteProgram(program.name);
        }
        // Must come last, as this may be the final reference and the loop above still needs the
        // device and its context.
        m_device->Release();
    }

    /// Compiles and links every pass; false with the compiler's text in errors.
    bool Build(std::string& errors)
    {
        const Effect_Source& source = Source();
        // The list gets its full size once, before anything points into it. Growing it later could
        // move the elements and break the pointer the device keeps to the current program.
        m_programs.resize(source.passes.size());
        for (std::size_t i = 0; i < source.passes.size(); ++i) {
            const std::string what = "pass " + std::to_string(i);
            const Effect_Pass& pass = source.passes[i];
            GL_Program& program = m_programs[i];
            // The fragment stage is compiled only after the vertex stage has succeeded, so errors
            // holds the log of the first failing stage.
            const GLuint vs = Compile(GL_VERTEX_SHADER, Stage_Source(source, pass, true), errors, what + " vertex");
            const GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, Stage_Source(source, pass, false), errors,
                                           what + " fragment")
                                 : 0;
            if (!fs) {
                if (vs) {
                    glDeleteShader(vs);
                }
                return false;
            }
            program.name = glCreateProgram();
            glAttachShader(program.name, vs);
            glAttachShader(program.name, fs);
            glLinkProgram(program.name);
            // Deleting the shaders now only marks them: GL keeps them while they are attached, and
            // they go away together with the program.
            glDeleteShader(vs);
            glDeleteShader(fs);
            GLint ok = 0;
            glGetProgramiv(program.name, GL_LINK_STATUS, &ok);
            if (!ok) {
                char log[4096] = {};
                glGetProgramInfoLog(program.name, sizeof(log) - 1, nullptr, log);
                errors += what + " link: " + log;
                // The program is left in m_programs on failure; the destructor deletes it when
                // Create_Effect releases the effect.
                return false;
            }
            if (!Read_Program(program, pass, errors, what)) {
                return false;
            }
        }
        // Read_Program makes each new program current directly in GL, without telling the device.
        // This brings GL back in line with the program the device believes to be current.
        glUseProgram(m_device->Current_Program() ? m_device->Current_Program()->name : 0);
        return true;
    }

    // Opens the effect and saves the device's render and sampler states for End to restore. The
    // flags argument is ignored, so the states are saved whatever the caller asks. Calls cannot be
    // nested: a second Begin before End fails and leaves the saved copy intact.
    HRESULT Begin(UINT* passes, DWORD) override
    {
        if (m_begun || !passes) {
            return D3DERR_INVALIDCALL;
        }
        m_device->Get_States(m_saved_render, m_saved_sampler);
        m_begun = true;
        *passes = UINT(m_programs.size());
        return D3D_OK;
    }
    HRESULT BeginPass(UINT pass) override
    {
        // Passes must not overlap: the previous one has to be closed with EndPass, which sets
        // m_pass back to -1.
        if (!m_begun || m_pass >= 0 || pass >= m_programs.size()) {
            return D3DERR_INVALIDCALL;
        }
        m_pass = int(pass);
        // Starting from the defaults makes a pass depend only on what it states itself, not on the
        // previous pass or the game's settings. It has to come before the pass's own states, or it
        // would wipe them out.
        m_device->Reset_States_To_Default();
        const Effect_Pass& p = Source().passes[pass];
        for (const auto& state : p.render_states) {
            m_device->Device_Common::SetRenderState(D3DRENDERSTATETYPE(state.first), state.second);
        }
        // A sampler's position in the pass is its stage number. Read_Program points the sampler
        // uniform at the same number and Commit binds the texture there, so the three loops must
        // keep the same order.
        for (std::size_t stage = 0; stage < p.samplers.size(); ++stage) {
            for (const auto& state : p.samplers[stage].states) {
                m_device->Set_Sampler_State(DWORD(stage), state.first, state.second);
            }
        }
        // The program must be current before Commit, because the uniform calls write to whichever
        // program is current.
        m_device->Use_Program(&m_programs[pass]);
        Commit();
        return D3D_OK;
    }
    // Needed when parameters change between BeginPass and a draw: setting a value does not upload
    // it by itself, and without this call the draw would use the old one.
    HRESULT CommitChanges() override
    {
        if (m_pass < 0) {
            return D3DERR_INVALIDCALL;
        }
        Commit();
        return D3D_OK;
    }
    HRESULT EndPass() override
    {
        if (m_pass < 0) {
            return D3DERR_INVALIDCALL;
        }
        // Only closes the pass. Its states and program stay on the device until the next BeginPass
        // or End.
        m_pass = -1;
        return D3D_OK;
    }
    HRESULT End() override
    {
        if (!m_begun) {
            return D3DERR_INVALIDCALL;
        }
        // Puts back the states saved by Begin and takes the program away, so a draw needs another
        // pass first. Resetting m_pass also covers a caller that left out EndPass.
        m_device->Set_States(m_saved_render, m_saved_sampler);
        m_device->Use_Program(nullptr);
        m_begun = false;
        m_pass = -1;
        return D3D_OK;
    }
    HRESULT OnLostDevice() override
    {
        Drop_Texture_Values();
        return D3D_OK;
    }
    // Nothing to rebuild: OnLostDevice drops only texture values and leaves the programs and their
    // uploaded versions alone.
    HRESULT OnResetDevice() override { return D3D_OK; }

private:
    // Collects the locations of a freshly linked program and sets its sampler units. It leaves the
    // program current in GL, which Build undoes at its end. It returns false when a vertex input's
    // name gives no D3D usage, since the input could then not be described in D3D terms.
    bool Read_Program(GL_Program& program, const Effect_Pass& pass, std::string& errors, const std::string& what)
    {
        const Effect_Source& source = Source();
        GLint count = 0;
        glGetProgramiv(program.name, GL_ACTIVE_ATTRIBUTES, &count);
        for (GLint a = 0; a < count; ++a) {
            char name[256] = {};
            GLint size = 0;
            GLenum type = 0;
            glGetActiveAttrib(program.name, GLuint(a), sizeof(name) - 1, nullptr, &size, &type, name);
            // Built-in inputs such as gl_VertexID can be listed as active attributes, but no
            // vertex buffer feeds them.
            if (std::strncmp(name, "gl_", 3) == 0) {
                continue;
            }
            GL_Program::Attribute attribute{glGetAttribLocation(program.name, name), 0, 0};
            if (!Parse_Attribute_Name(name, attribute.usage, attribute.index)) {
                errors += what + ": vertex input \"" + name + "\" is not named after a usage (POSITION0, TEXCOORD1...)";
                return false;
            }
            program.attributes.push_back(attribute);
        }
        // glUniform1i below acts on the current program, so this has to come first.
        glUseProgram(program.name);
        for (const Effect_Parameter& p : source.parameters) {
            // Object parameters get a -1 entry and are not skipped, so that one index fits the
            // effect's parameters, their locations and their uploaded versions alike.
            program.parameter_locations.push_back(
                p.param_class == D3DXPC_OBJECT ? -1 : glGetUniformLocation(program.name, p.name.c_str()));
        }
        program.uploaded.assign(source.parameters.size(), 0);
        for (std::size_t stage = 0; stage < pass.samplers.size(); ++stage) {
            const GLint location = glGetUniformLocation(program.name, pass.samplers[stage].uniform.c_str());
            if (location >= 0) {
                // The unit number is part of the program's own state and lasts, so setting it once
                // here is enough for every later draw.
                glUniform1i(location, GLint(stage));
            }
        }
        program.pos_fixup = glGetUniformLocation(program.name, "d3d_pos_fixup");
        program.alpha_test = glGetUniformLocation(program.name, "d3d_alpha_test");
        return true;
    }

    // Uploads what changed since the program last saw it and binds the pass's textures.
    void Commit()
    {
        GL_Program& program = m_programs[m_pass];
        const Effect_Source& source = Source();
        for (std::size_t i = 0; i < source.parameters.size(); ++i) {
            const int index = int(i);
            // Unused parameters are skipped, as are those whose version this program already has.
            // If a parameter changes once and two passes use it, each pass uploads it at its own
            // next commit.
            if (program.parameter_locations[i] >= 0 && program.uploaded[i] != Version(index)) {
                Upload(source.parameters[i], program.parameter_locations[i], Value(index));
                program.uploaded[i] = Version(index);
            }
        }
        const Effect_Pass& pass = source.passes[m_pass];
        for (std::size_t stage = 0; stage < pass.samplers.size(); ++stage) {
            // Textures are bound at every commit, without a version check, because stages belong
            // to the device and another pass or effect may have changed them in between.
            m_device->Device_Common::SetTexture(DWORD(stage), Texture(pass.samplers[stage].parameter));
        }
    }

    GL_Device* m_device;
    std::vector<GL_Program> m_programs;
    bool m_begun = false;
    // The open pass, or -1 between passes. Commit uses it as an index, so its callers make sure
    // that it is not negative.
    int m_pass = -1;
    // Both arrays are left uninitialised until Begin fills them, and End reads them only when
    // m_begun is set.
    DWORD m_saved_render[D3D9_RENDER_STATE_COUNT];
    DWORD m_saved_sampler[k_stage_count][D3D9_SAMPLER_STATE_COUNT];
};

} // namespace

// Takes over the source even when the build fails. On failure the release destroys the half-built
// effect with its programs, the output pointer is not written and errors holds the compiler or
// linker text.
HRESULT GL_Device::Create_Effect(Effect_Source&& source, ID3DXEffect** out, std::string& errors)
{
    GL_Effect* effect = new GL_Effect(this, std::move(source));
    if (!effect->Build(errors)) {
        effect->Release();
        return D3DXERR_INVALIDDATA;
    }
    *out = effect;
    return D3D_OK;
}

} // namespace JQZ_D3D9
