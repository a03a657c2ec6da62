// Shared fixture of the save tests: a private preference folder and an online user for its remote storage.
#pragma once

#include "Core/Scratch_Folder.h"
#include "Online/Online_Context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

/// A private folder per test (removed afterwards) with a preference folder inside it; the online
/// user is made on demand and made current.
class Persistence_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = Testing::Make_Scratch_Folder("tessery-save-test-");
        ASSERT_FALSE(m_root.empty());
        m_pref = m_root + "/pref/";
        std::filesystem::create_directories(m_pref);
    }
    void TearDown() override
    {
        m_scope.reset();
        m_online.reset();
        Online_Context::Clear_Current();
        Testing::Remove_Tree(m_root);
    }

    /// Starts the online user on this test's folders and makes it current.
    void Start_Online()
    {
        Online_Config config;
        config.m_rendezvous_dir = m_root + "/rendezvous";
        config.m_pref_dir = m_pref;
        m_online = std::make_unique<Online_Context>(config);
        ASSERT_TRUE(m_online->Is_Ready());
        m_scope = std::make_unique<Online_Context_Scope>(*m_online);
    }

    /// Path of a file in the preference folder.
    std::string Disk_Path(const std::string& name) const { return m_pref + name; }
    /// Path of a file in the online user's remote storage.
    std::string Remote_Path(const std::string& name) const
    {
        for (auto& entry : std::filesystem::recursive_directory_iterator(m_pref + "online"))
            if (entry.is_directory() && entry.path().filename() == "remote")
                return entry.path().string() + "/" + name;
        return "";
    }

    static bool Exists(const std::string& path) { return !path.empty() && std::filesystem::exists(path); }
    static std::vector<unsigned char> Read(const std::string& path)
    {
        // In one read: byte by byte, unoptimised test code under the emulator took minutes.
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        std::vector<unsigned char> bytes;
        if (!in)
            return bytes;
        bytes.resize(static_cast<size_t>(in.tellg()));
        in.seekg(0);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        bytes.resize(static_cast<size_t>(in.gcount()));
        return bytes;
    }
    static void Write(const std::string& path, const std::vector<unsigned char>& bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    /// Names of the files in a folder.
    static std::vector<std::string> Files_In(const std::string& folder)
    {
        std::vector<std::string> names;
        for (auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.is_regular_file())
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string m_root;
    std::string m_pref;
    std::unique_ptr<Online_Context> m_online;
    std::unique_ptr<Online_Context_Scope> m_scope;
};
