// Shared pieces of the save tests: a recording host and file builders.
#pragma once

#include "Core/Log_Capture.h"
#include "Persistence_Test_Support.h"
#include "Persistence/Serialized_Value.h"
#include "Persistence/Stored_Data_Image.h"
#include "System/Save.h"
#include "System/Save_Game_Data.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <zlib.h>
#include <vector>

/// Records what the save object hands to the game.
class Recording_Host : public Save_Host {
public:
    void Set_Music_Volume(float volume) override { m_calls.push_back("music " + std::to_string(volume)); }
    void Set_Sound_Volume(float volume) override { m_calls.push_back("sound " + std::to_string(volume)); }
    void Apply_Gamma(float setting) override { m_calls.push_back("gamma " + std::to_string(setting)); }
    bool Is_Music_Off() override { return m_music_off; }
    bool Is_Sound_Off() override { return m_sound_off; }
    JQZ_ORVO::String Get_Text(JQZ_ORVO::u32 tag_id) override
    {
        if (tag_id == 684)
            return m_text_684.c_str();
        return JQZ_ORVO::String::Format("text %u", tag_id);
    }

    std::vector<std::string> m_calls;
    bool m_music_off = false;
    bool m_sound_off = false;
    std::string m_text_684 = "Need %s MB";
};

using Bytes = std::vector<unsigned char>;

/// Little-endian 32-bit words into a byte vector.
inline void Append_U32(Bytes& bytes, JQZ_ORVO::u32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

/// The options image with every option at its default, as a fresh save object writes it before
/// its check is filled in (with_check: with the element that holds the check, as this build's
/// saves have; without: as earlier builds wrote it).
inline Bytes Default_Options_Image(bool with_check = false)
{
    using namespace JQZ_Ombrelite_Jul_2007;
    JQZ_ORVO::Owner_Ptr<Stored_Data_Serializer> options;
    Create_Stored_Data_Serializer(options);
    Serialized_Value<float> music, sound, gamma;
    Serialized_Value<Serialized_Block_16> unlocks, check;
    Serialized_Value<bool> story;
    Serialized_Value<JQZ_ORVO::s32> mapping, last_slot;
    music.Register(options.Get(), "m_music_volume", 1, 0.7f);
    sound.Register(options.Get(), "m_sound_volume", 1, 1.0f);
    gamma.Register(options.Get(), "m_gamma", 1, 0.5f);
    last_slot.Register(options.Get(), "m_last_used_save_slot", 2, -1);
    unlocks.Register(options.Get(), "m_global_unlocks", 1, Serialized_Block_16{});
    story.Register(options.Get(), "m_story_completed_once", 1, false);
    mapping.Register(options.Get(), "m_controller_mapping", 1, 0);
    if (with_check)
        check.Register(options.Get(), "m_save_check", 1, Serialized_Block_16{});
    const JQZ_ORVO::Byte_Array image = options->Write_All();
    return Bytes(image.Begin(), image.End());
}

/// A save file as the file's layout gives it: version 4, L, the options image, for each slot its
/// has-data byte and payload, 0xFB. Slot i has data when slots[i] is not empty, every payload
/// padded with zeros to slot_size; options_with_check: the options have the element of their
/// check (zero until With_Image_Checks fills it in).
inline Bytes Make_Save_File(const std::vector<Bytes>& slots, JQZ_ORVO::u32 slot_size, bool options_with_check = false)
{
    Bytes file = {4};
    const Bytes options = Default_Options_Image(options_with_check);
    Append_U32(file, static_cast<JQZ_ORVO::u32>(options.size()));
    file.insert(file.end(), options.begin(), options.end());
    for (JQZ_ORVO::u32 i = 0; i < 3; ++i) {
        const bool has = i < slots.size() && !slots[i].empty();
        file.push_back(has ? 1 : 0);
        Bytes payload = has ? slots[i] : Bytes();
        payload.resize(slot_size, 0);
        file.insert(file.end(), payload.begin(), payload.end());
    }
    file.push_back(0xFB);
    return file;
}

inline JQZ_ORVO::u32 Get_U32_At(const Bytes& bytes, size_t at)
{
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<JQZ_ORVO::u32>(bytes[at + 3]) << 24;
}

/// The elements of a serializer image by name (version and data), as far as the image reads.
struct Image_Element {
    JQZ_ORVO::u32 m_version;
    size_t m_at; // where the data starts in the bytes given
    Bytes m_data;
};
inline std::map<std::string, Image_Element> Image_Elements(const Bytes& bytes, size_t at, size_t size)
{
    std::map<std::string, Image_Element> elements;
    if (at > bytes.size() || size > bytes.size() - at)
        return elements;
    JQZ_Ombrelite_Jul_2007::Stored_Data_Image_Walk walk(bytes.data() + at, size);
    JQZ_Ombrelite_Jul_2007::Stored_Data_Image_Walk::Element element;
    while (walk.Next(element))
        elements[element.m_name] = {element.m_version, static_cast<size_t>(element.m_data - bytes.data()),
                                    Bytes(element.m_data, element.m_data + element.m_size)};
    return elements;
}

/// The file with each image's check filled in, as this build's saves carry it: the element
/// "m_save_check" of the options image and of every slot with a game holds {generation, part (0
/// options, 1 + the slot's index), the image's bytes, crc32 of those bytes with this word zero}.
inline Bytes With_Image_Checks(Bytes file, JQZ_ORVO::u32 generation = 1)
{
    const auto stamp = [&](size_t at, size_t size, JQZ_ORVO::u32 part) {
        const auto elements = Image_Elements(file, at, size);
        const auto check = elements.find("m_save_check");
        if (check == elements.end())
            return;
        unsigned char* value = &file[check->second.m_at];
        const JQZ_ORVO::u32 words[4] = {generation, part, static_cast<JQZ_ORVO::u32>(size), 0};
        std::memcpy(value, words, 16);
        const JQZ_ORVO::u32 crc = static_cast<JQZ_ORVO::u32>(crc32(0L, &file[at], static_cast<uInt>(size)));
        std::memcpy(value + 12, &crc, 4);
    };
    const JQZ_ORVO::u32 options = Get_U32_At(file, 1);
    stamp(5, options, 0);
    const size_t slot = (file.size() - 9 - options) / 3;
    for (JQZ_ORVO::u32 i = 0; i < 3; ++i) {
        const size_t flag = 5 + options + i * (slot + 1);
        if (file[flag] == 1)
            stamp(flag + 1, slot, 1 + i);
    }
    return file;
}

/// The file with every image check zeroed: what a build before the checks went into the images
/// would have written with these elements.
inline Bytes Without_Image_Checks(Bytes file)
{
    const JQZ_ORVO::u32 options = Get_U32_At(file, 1);
    const size_t slot = (file.size() - 9 - options) / 3;
    std::vector<std::pair<size_t, size_t>> images = {{5, options}};
    for (size_t i = 0; i < 3; ++i)
        images.push_back({5 + options + i * (slot + 1) + 1, slot});
    for (const auto& [at, size] : images) {
        const auto elements = Image_Elements(file, at, size);
        const auto check = elements.find("m_save_check");
        if (check != elements.end())
            std::fill(file.begin() + static_cast<long>(check->second.m_at),
                      file.begin() + static_cast<long>(check->second.m_at + 16), 0);
    }
    return file;
}

/// A save file image (as Make_Save_File gives) with the trailer of part checks an earlier build
/// ended its saves with: two copies of {L, N, crc32 of version, L and options, crc32 of each
/// slot's flag and payload, crc32 of these six words}, then "CRC2".
inline Bytes With_Part_Checks(Bytes image)
{
    const auto crc = [](const unsigned char* at, size_t size) {
        return static_cast<JQZ_ORVO::u32>(crc32(0L, at, static_cast<uInt>(size)));
    };
    const JQZ_ORVO::u32 options = Get_U32_At(image, 1);
    const size_t slot = (image.size() - 9 - options) / 3;
    Bytes copy;
    Append_U32(copy, options);
    Append_U32(copy, static_cast<JQZ_ORVO::u32>(slot));
    Append_U32(copy, crc(image.data(), 5 + options));
    for (size_t i = 0; i < 3; ++i)
        Append_U32(copy, crc(image.data() + 5 + options + i * (slot + 1), slot + 1));
    Append_U32(copy, crc(copy.data(), copy.size()));
    image.insert(image.end(), copy.begin(), copy.end());
    image.insert(image.end(), copy.begin(), copy.end());
    image.insert(image.end(), {'C', 'R', 'C', '2'});
    return image;
}

/// The image of a fresh world state with the given time played.
inline Bytes World_State_Image(float time_played)
{
    JQZ_ORVO::Ref_Ptr<Save_Game_Data> data;
    Create_Save_Game_Data(data);
    data->Get_Time_Played().Set(time_played);
    JQZ_ORVO::Byte_Array image;
    data->Write_Image(image);
    return Bytes(image.Begin(), image.End());
}

/// A save object over a fresh preference folder and online user: made, loaded and saved by steps.
class Save_File_Test : public Persistence_Test {
protected:
    void SetUp() override
    {
        Persistence_Test::SetUp();
        Start_Online();
    }
    void TearDown() override
    {
        m_save.Reset();
        JQZ_Ombrelite_Jul_2007::Set_Persistent_Write_Interruption(JQZ_Ombrelite_Jul_2007::Persistent_Write_Whole);
        Persistence_Test::TearDown();
    }

    void Make_Save()
    {
        m_save.Reset();
        Save_Setup setup;
        setup.m_preference_path = m_pref.c_str();
        setup.m_host = &m_host;
        Create_Save(m_save, setup);
        ASSERT_TRUE(m_save);
        ASSERT_EQ(Save::Instance(), m_save.Get());
    }
    /// Loads and steps until the load and any save it starts are over.
    void Load()
    {
        m_save->Start_Load();
        Run_Until_Settled();
    }
    void Save_Now()
    {
        m_save->Start_Save();
        Run_Until_Settled();
    }
    void Run_Until_Settled()
    {
        for (int i = 0; i < 4 && (m_save->Get_State() == 1 || m_save->Get_State() == 2); ++i)
            m_save->Update();
    }
    /// The save file as the online user's remote storage holds it.
    Bytes File() const { return Read(Remote_Path("SAVEGAME.DAT")); }

    Recording_Host m_host;
    JQZ_ORVO::Owner_Ptr<Save> m_save;
};
