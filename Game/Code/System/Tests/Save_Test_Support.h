// Shared pieces of the save tests: a recording host and file builders.
#pragma once

#include "Core/Log_Capture.h"
#include "Persistence_Test_Support.h"
#include "Persistence/Serialized_Value.h"
#include "System/Save.h"
#include "System/Save_Game_Data.h"

#include <cstring>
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

/// The options image with every option at its default (what a fresh save object writes).
inline Bytes Default_Options_Image()
{
    using namespace JQZ_Ombrelite_Jul_2007;
    JQZ_ORVO::Owner_Ptr<Stored_Data_Serializer> options;
    Create_Stored_Data_Serializer(options);
    Serialized_Value<float> music, sound, gamma;
    Serialized_Value<Serialized_Block_16> unlocks;
    Serialized_Value<bool> story;
    Serialized_Value<JQZ_ORVO::s32> mapping, last_slot;
    music.Register(options.Get(), "m_music_volume", 1, 0.7f);
    sound.Register(options.Get(), "m_sound_volume", 1, 1.0f);
    gamma.Register(options.Get(), "m_gamma", 1, 0.5f);
    last_slot.Register(options.Get(), "m_last_used_save_slot", 2, -1);
    unlocks.Register(options.Get(), "m_global_unlocks", 1, Serialized_Block_16{});
    story.Register(options.Get(), "m_story_completed_once", 1, false);
    mapping.Register(options.Get(), "m_controller_mapping", 1, 0);
    const JQZ_ORVO::Byte_Array image = options->Write_All();
    return Bytes(image.Begin(), image.End());
}

/// A well-formed save file with default options; slot i has data when slots[i] is not empty,
/// every payload padded with zeros to slot_size.
inline Bytes Make_Save_File(const std::vector<Bytes>& slots, JQZ_ORVO::u32 slot_size)
{
    Bytes file = {4};
    const Bytes options = Default_Options_Image();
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

/// A save file image (as Make_Save_File gives) with the trailer of part checks a save ends with:
/// two copies of {L, N, crc32 of version, L and options, crc32 of each slot's flag and payload,
/// crc32 of these six words}, then "CRC2".
inline Bytes With_Part_Checks(Bytes image)
{
    const auto crc = [](const unsigned char* at, size_t size) {
        return static_cast<JQZ_ORVO::u32>(crc32(0L, at, static_cast<uInt>(size)));
    };
    const JQZ_ORVO::u32 options = image[1] | image[2] << 8 | image[3] << 16 | static_cast<JQZ_ORVO::u32>(image[4]) << 24;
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
