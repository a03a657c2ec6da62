// The scene draw routine: runs of objects per shader, passes by mask, values through the mapping.
#include "Scenery/Draw_Sorted_Objects.h"

#include "Render/Effect_Passes.h"
#include "Render/Tridex_Object_Sorter.h"
#include "Scenery/Tridex_Object.h"

namespace JQZ_Ombrelite_Jul_2007 {

namespace {

// A null object and an object without draw data both give null, so such entries form runs of their
// own that the draw loop skips.
Shader_Record* Shader_Of(const Tridex_Object* object)
{
    return object && object->m_draw_data ? object->m_draw_data->shader : nullptr;
}

} // namespace

// Only neighbouring entries with one shader form a run, so the order of the entries decides how
// often an effect is begun.
void Draw_Sorted_Objects(const View_Setup& view, Sort_Entry* const* first, Sort_Entry* const* end, bool,
                         JQZ_ORVO::u32 pass_mask)
{
    Device_Holder& device = Get_Device_Holder();
    if (!device)
        return;
    while (first != end) {
        Shader_Record* shader = Shader_Of((*first)->object);
        Sort_Entry* const* run_end = first + 1;
        while (run_end != end && Shader_Of((*run_end)->object) == shader)
            ++run_end;
        if (!shader || !shader->effect) {
            first = run_end;
            continue;
        }
        const Draw_Callbacks callbacks = Get_Draw_Callbacks(*shader);
        const JQZ_ORVO::u32 passes = Begin_Effect(*shader);
        // A non-null shader proves that each object in the run has draw data, which is why the
        // loops below don't check again.
        Tridex_Object& lead = *(*first)->object;
        lead.m_view = &view;
        Fill_Parameter_Group(shader->groups[Parameter_Kind_View], lead, shader->view_block);
        bool first_pass = true;
        for (JQZ_ORVO::u32 pass = 0; pass < passes; ++pass) {
            // The mask has 32 bits and the pass number wraps: pass 33 is governed by bit 1.
            if (!(pass_mask & (1u << (pass & 31))))
                continue;
            Begin_Pass(pass);
            // Reset for each pass, so the first object's material is applied again; after that,
            // neighbours sharing material and instance skip the call.
            const Material_Data* last_material = nullptr;
            const Tweak_Material_DX9* last_instance = nullptr;
            for (Sort_Entry* const* e = first; e != run_end; ++e) {
                Tridex_Object& object = *(*e)->object;
                object.m_view = &view;
                if (object.m_draw_data->material != last_material || object.m_draw_data->instance != last_instance) {
                    last_material = object.m_draw_data->material;
                    last_instance = object.m_draw_data->instance;
                    Apply_Material_Parameters(last_material, last_instance);
                }
                // The object's block is filled in the first pass that is drawn, not necessarily
                // pass 0, and later passes reuse it.
                if (first_pass)
                    Fill_Parameter_Group(shader->groups[Parameter_Kind_Object], object, object.m_parameter_block);
                callbacks.set_parameters(object);
                callbacks.draw(device, object);
            }
            End_Pass();
            first_pass = false;
        }
        End_Effect(device);
        first = run_end;
    }
}

} // namespace JQZ_Ombrelite_Jul_2007
