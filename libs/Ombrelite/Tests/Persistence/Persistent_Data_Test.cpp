// Tests of the save file's stores: disk and remote storage, fallbacks, interrupted writes, kept files.
#include "Persistence/Persistent_Data.h"

#include "Online/Online_API.h"
#include "Persistence_Test_Support.h"

#include <algorithm>

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;

namespace {

using Bytes = std::vector<unsigned char>;

// Adds the two kinds of store and short ways to write and take bytes to the shared save fixture.
// The write interruption is set through a free function rather than on a store, so it would
// outlast the test that set it; TearDown puts it back to whole writes even when a failed ASSERT
// left the test early.
class Persistent_Data_Test : public Persistence_Test {
protected:
    void TearDown() override
    {
        Set_Persistent_Write_Interruption(Persistent_Write_Whole);
        Persistence_Test::TearDown();
    }

    // Each call makes a new store on the same folder, so a second call can play the next run of
    // the program, which knows only what is on disk.
    Owner_Ptr<Persistent_Data> Disk_Store()
    {
        Owner_Ptr<Persistent_Data> store;
        Create_Persistent_Data_Posix(store, m_pref.c_str());
        return store;
    }
    // Whether the store finds remote storage depends on Start_Online having run before; without it
    // SteamRemoteStorage() is null and the save stays on disk.
    Owner_Ptr<Persistent_Data> Steam_Store()
    {
        Owner_Ptr<Persistent_Data> store;
        Create_Persistent_Data_Steam(store, m_pref.c_str());
        return store;
    }
    static void Write_Bytes(Persistent_Data& store, const Bytes& bytes)
    {
        store.Write(bytes.data(), bytes.data() + bytes.size(), true, 0);
    }
    // The buffer is sized from the store, so a failed load gives an empty result. Taking also
    // empties the store, so each Take needs a Load of its own.
    static Bytes Take(Persistent_Data& store)
    {
        Bytes bytes(store.Get_Loaded_Size());
        store.Take_Loaded_Data(bytes.data(), bytes.data() + bytes.size());
        return bytes;
    }
};

TEST_F(Persistent_Data_Test, Disk_Store_Writes_And_Loads_The_Whole_File)
{
    auto store = Disk_Store();
    EXPECT_EQ(store->Get_Load_Status().m_code, Persistent_Nothing_Done);
    EXPECT_EQ(store->Get_Save_Status().m_code, Persistent_Nothing_Done);
    // Nothing has been written yet, so the first load has to report a missing file rather than an
    // empty success.
    store->Load();
    EXPECT_EQ(store->Get_Load_Status().m_code, Persistent_Not_Found);
    EXPECT_EQ(store->Get_Loaded_Size(), 0u);

    const Bytes content = {4, 1, 2, 3, 0xFB};
    Write_Bytes(*store, content);
    EXPECT_EQ(store->Get_Save_Status().m_code, Persistent_Success);
    EXPECT_EQ(Read(Disk_Path("SAVEGAME.DAT")), content);
    // The folder holds the save alone: the temporary used while writing must be gone.
    EXPECT_EQ(Files_In(m_pref), std::vector<std::string>{"SAVEGAME.DAT"});

    store->Load();
    const Persistent_Status status = store->Get_Load_Status();
    EXPECT_EQ(status.m_code, Persistent_Success);
    // The OR is zero only if both reserved words are.
    EXPECT_EQ(status.m_reserved[0] | status.m_reserved[1], 0u);
    // Taking copies at most the destination's size, forgets the data and resets the status.
    Bytes part(3);
    store->Take_Loaded_Data(part.data(), part.data() + part.size());
    EXPECT_EQ(part, Bytes({4, 1, 2}));
    EXPECT_EQ(store->Get_Loaded_Size(), 0u);
    EXPECT_EQ(store->Get_Load_Status().m_code, Persistent_Nothing_Done);
}

TEST_F(Persistent_Data_Test, Disk_Store_Does_Not_Take_A_File_It_Cannot_Read_For_A_Missing_One)
{
    // A folder where the file should be: present, but not readable as a file.
    std::filesystem::create_directory(Disk_Path("SAVEGAME.DAT"));
    // Reporting such a file as missing would let a caller treat it as a first start, so the two
    // codes must stay apart.
    auto store = Disk_Store();
    store->Load();
    EXPECT_EQ(store->Get_Load_Status().m_code, Persistent_Read_Failed);
    EXPECT_EQ(store->Get_Loaded_Size(), 0u);
}

TEST_F(Persistent_Data_Test, Disk_Store_With_An_Overlong_Path_Opens_Nothing)
{
    // With the rest of m_pref the folder alone comes to at least 258 characters, before the file
    // name is added. Loading reports this as a missing file, while writing must report a failure.
    const std::string folder = m_pref + std::string(250, 'd') + "/";
    Owner_Ptr<Persistent_Data> store;
    Create_Persistent_Data_Posix(store, folder.c_str());
    store->Load();
    EXPECT_EQ(store->Get_Load_Status().m_code, Persistent_Not_Found);
    Write_Bytes(*store, {1, 2, 3});
    EXPECT_EQ(store->Get_Save_Status().m_code, Persistent_Write_Failed);
}

TEST_F(Persistent_Data_Test, A_Write_Interrupted_At_Any_Step_Leaves_A_Whole_File)
{
    // The contents differ in both length and fill, so a mixture, a cut file or the wrong version
    // all show up in the comparison.
    const Bytes old_content(1000, 0x11);
    const Bytes new_content(3000, 0x22);
    for (Persistent_Write_Step step : {Persistent_Write_After_Open, Persistent_Write_Half_Written,
                                       Persistent_Write_Before_Flush, Persistent_Write_Before_Rename}) {
        // The pass before ended with the new content on disk, so the old one is written again, and
        // without interruption.
        Set_Persistent_Write_Interruption(Persistent_Write_Whole);
        Write_Bytes(*Disk_Store(), old_content);
        ASSERT_EQ(Read(Disk_Path("SAVEGAME.DAT")), old_content);

        Set_Persistent_Write_Interruption(step);
        // The store lives only for this statement, so nothing it held in memory can help the next
        // one.
        Write_Bytes(*Disk_Store(), new_content);
        // Back to whole writes before the next store is made; otherwise its save further down
        // would be interrupted too.
        Set_Persistent_Write_Interruption(Persistent_Write_Whole);
        // The next run reads the old file whole, whatever the killed write left behind.
        auto store = Disk_Store();
        store->Load();
        ASSERT_EQ(store->Get_Load_Status().m_code, Persistent_Success) << step;
        EXPECT_EQ(Take(*store), old_content) << step;
        // And its save replaces it whole.
        Write_Bytes(*store, new_content);
        EXPECT_EQ(store->Get_Save_Status().m_code, Persistent_Success) << step;
        EXPECT_EQ(Read(Disk_Path("SAVEGAME.DAT")), new_content) << step;
        // The second save must also clear away what the interrupted one left, so a single file
        // remains.
        EXPECT_EQ(Files_In(m_pref), std::vector<std::string>{"SAVEGAME.DAT"}) << step;
    }
}

TEST_F(Persistent_Data_Test, Steam_Store_Prefers_The_Remote_File)
{
    Start_Online();
    // The two files differ in length and bytes, so the comparison tells which one was loaded.
    const Bytes cloud = {1, 1, 1};
    const Bytes disk = {2, 2, 2, 2};
    ASSERT_TRUE(SteamRemoteStorage()->FileWrite("SAVEGAME.DAT", cloud.data(), 3));
    Write(Disk_Path("SAVEGAME.DAT"), disk);
    auto store = Steam_Store();
    store->Load();
    EXPECT_EQ(store->Get_Load_Status().m_code, Persistent_Success);
    EXPECT_EQ(Take(*store), cloud);
    // Writing goes to remote storage only.
    Write_Bytes(*store, {3, 3});
    EXPECT_EQ(store->Get_Save_Status().m_code, Persistent_Success);
    EXPECT_EQ(Read(Remote_Path("SAVEGAME.DAT")), Bytes({3, 3}));
    // The disk file is left as it was, even though it now differs from the remote one.
    EXPECT_EQ(Read(Disk_Path("SAVEGAME.DAT")), disk);
}

TEST_F(Persistent_Data_Test, Steam_Store_Takes_The_Disk_File_Into_Remote_Storage)
{
    Start_Online();
    const Bytes disk(777, 0x5C);
    Write(Disk_Path("SAVEGAME.DAT"), disk);
    auto store = Steam_Store();
    store->Load();
    EXPECT_EQ(store->Get_Load_Status().m_code, Persistent_Success);
    // The test itself has written nothing through the store: the copy into remote storage happens
    // within Load, and its outcome appears in the save status.
    EXPECT_EQ(store->Get_Save_Status().m_code, Persistent_Success);
    EXPECT_EQ(Take(*store), disk);
    EXPECT_EQ(Read(Remote_Path("SAVEGAME.DAT")), disk);
}

TEST_F(Persistent_Data_Test, Steam_Store_Reports_Missing_And_Empty_Files_As_Not_Found)
{
    Start_Online();
    auto store = Steam_Store();
    store->Load();
    EXPECT_EQ(store->Get_Load_Status().m_code, Persistent_Not_Found);
    // The file now exists in remote storage with a size of zero, which has to count as no save at
    // all.
    ASSERT_TRUE(SteamRemoteStorage()->FileWrite("SAVEGAME.DAT", "", 0));
    store->Load();
    EXPECT_EQ(store->Get_Load_Status().m_code, Persistent_Not_Found);
    EXPECT_EQ(store->Get_Loaded_Size(), 0u);
}

TEST_F(Persistent_Data_Test, Steam_Store_Failed_Write_Keeps_The_Old_Remote_File)
{
    Start_Online();
    auto store = Steam_Store();
    Write_Bytes(*store, Bytes(100, 7));
    // Set after the first write, so only the second one meets the fault. The 100 bytes of the
    // first must survive it.
    m_online->Set_Write_Fault_After(10);
    Write_Bytes(*store, Bytes(200, 8));
    EXPECT_EQ(store->Get_Save_Status().m_code, Persistent_Write_Failed);
    m_online->Set_Write_Fault_After(-1);
    EXPECT_EQ(Read(Remote_Path("SAVEGAME.DAT")), Bytes(100, 7));
}

TEST_F(Persistent_Data_Test, Steam_Store_Without_Remote_Storage_Keeps_The_Save_On_Disk)
{
    auto store = Steam_Store();
    // Start_Online is left out on purpose; the check makes sure that the store really works
    // without remote storage.
    ASSERT_EQ(SteamRemoteStorage(), nullptr);
    store->Load();
    EXPECT_EQ(store->Get_Load_Status().m_code, Persistent_Not_Found);
    Write_Bytes(*store, {9, 8, 7});
    EXPECT_EQ(store->Get_Save_Status().m_code, Persistent_Success);
    EXPECT_EQ(Read(Disk_Path("SAVEGAME.DAT")), Bytes({9, 8, 7}));
    // Loading again shows that the fallback is used in both directions, for writing and for
    // reading.
    store->Load();
    EXPECT_EQ(Take(*store), Bytes({9, 8, 7}));
}

TEST_F(Persistent_Data_Test, Kept_Files_Take_New_Names_And_Never_Replace_Each_Other)
{
    // The offline pass comes first because the online user, once started, stays until TearDown. In
    // the second pass the numbers start at 1 again although the disk already holds both names, as
    // the names are chosen within the storage in use.
    for (bool online : {false, true}) {
        if (online)
            Start_Online();
        auto store = Steam_Store();
        String first, second;
        const Bytes a = {0xAA}, b = {0xBB, 0xBB};
        ASSERT_TRUE(store->Keep_Aside(a.data(), a.data() + 1, first));
        ASSERT_TRUE(store->Keep_Aside(b.data(), b.data() + 2, second));
        EXPECT_EQ(std::string(first.C_Str()), "SAVEGAME.DAT.unreadable-1");
        EXPECT_EQ(std::string(second.C_Str()), "SAVEGAME.DAT.unreadable-2");
        // Looks where the store should have put the copy: the remote folder when online, the
        // preference folder otherwise.
        auto path = [&](const String& name) {
            return online ? Remote_Path(name.C_Str()) : Disk_Path(name.C_Str());
        };
        EXPECT_EQ(Read(path(first)), a);
        EXPECT_EQ(Read(path(second)), b);
    }
}

TEST_F(Persistent_Data_Test, The_Same_Damaged_File_Is_Kept_Once_However_Often_It_Is_Loaded)
{
    for (bool online : {false, true}) {
        if (online)
            Start_Online();
        auto store = Steam_Store();
        // b shares a's size and differs in its last byte only; c is a's first byte alone.
        const Bytes a = {0xAA, 0x01}, b = {0xAA, 0x02}, c = {0xAA};
        // Every row gives the bytes to keep and the name expected for them. Content seen before
        // must return its earlier name, even with other files kept in between: a, a, b, a, c, b, c
        // gives 1, 1, 2, 1, 3, 2, 3. Since b has the size of a, comparing sizes is not enough;
        // since c is the start of a, neither is comparing only the shorter length.
        const struct {
            const Bytes* bytes;
            const char* name;
        } keeps[] = {{&a, "SAVEGAME.DAT.unreadable-1"}, {&a, "SAVEGAME.DAT.unreadable-1"},
                     {&b, "SAVEGAME.DAT.unreadable-2"}, {&a, "SAVEGAME.DAT.unreadable-1"},
                     {&c, "SAVEGAME.DAT.unreadable-3"}, {&b, "SAVEGAME.DAT.unreadable-2"},
                     {&c, "SAVEGAME.DAT.unreadable-3"}};
        for (const auto& k : keeps) {
            String name;
            ASSERT_TRUE(store->Keep_Aside(k.bytes->data(), k.bytes->data() + k.bytes->size(), name)) << online;
            EXPECT_EQ(std::string(name.C_Str()), k.name) << online;
        }
        auto path = [&](const std::string& name) { return online ? Remote_Path(name) : Disk_Path(name); };
        EXPECT_EQ(Read(path("SAVEGAME.DAT.unreadable-1")), a);
        EXPECT_EQ(Read(path("SAVEGAME.DAT.unreadable-2")), b);
        EXPECT_EQ(Read(path("SAVEGAME.DAT.unreadable-3")), c);
        // Seven calls with three different contents leave three files, so no fourth name may be in
        // use.
        EXPECT_FALSE(std::filesystem::exists(path("SAVEGAME.DAT.unreadable-4"))) << online;
    }
}

TEST_F(Persistent_Data_Test, A_Short_Read_Of_The_Remote_File_Is_A_Failed_Read_Not_A_Shorter_File)
{
    Start_Online();
    const Bytes stored(1000, 0x3C);
    ASSERT_TRUE(SteamRemoteStorage()->FileWrite("SAVEGAME.DAT", stored.data(), 1000));
    // Of the 1000 bytes stored, one, half and all but one can be read. Even a single missing byte
    // must fail the load, as a shorter save passed on as whole would lose data at the next write.
    for (long long limit : {1LL, 500LL, 999LL}) {
        m_online->Set_Read_Limit(limit);
        auto store = Steam_Store();
        store->Load();
        EXPECT_EQ(store->Get_Load_Status().m_code, Persistent_Read_Failed) << limit;
        EXPECT_EQ(store->Get_Loaded_Size(), 0u) << limit;
        // The failed load must not write anything back over the remote file.
        EXPECT_EQ(Read(Remote_Path("SAVEGAME.DAT")), stored) << limit;
    }
    // Read whole, the same file loads.
    m_online->Set_Read_Limit(-1);
    auto store = Steam_Store();
    store->Load();
    EXPECT_EQ(store->Get_Load_Status().m_code, Persistent_Success);
    EXPECT_EQ(Take(*store), stored);
}

TEST_F(Persistent_Data_Test, A_Temporary_Left_By_A_Killed_Write_Goes_At_The_Next_Load_Or_Write_Never_The_File)
{
    // Three kinds of store, four leftovers and two next actions give 24 cases.
    enum class Left { Write_Half_Written, Write_Before_Rename, Copy_Half_Written, Link_To_The_File };
    enum class Kind { Disk, Steam_Without_Remote, Steam_With_Remote };
    const Bytes old_content(2000, 0x11), new_content(3000, 0x22);
    int folder_number = 0;
    // The kind with remote storage has to come last, since Start_Online changes what every store
    // made after it finds.
    for (Kind kind : {Kind::Disk, Kind::Steam_Without_Remote, Kind::Steam_With_Remote}) {
        if (kind == Kind::Steam_With_Remote)
            Start_Online();
        for (Left left : {Left::Write_Half_Written, Left::Write_Before_Rename, Left::Copy_Half_Written,
                          Left::Link_To_The_File}) {
            for (bool next_is_load : {true, false}) {
                // A new folder for each case keeps the leftovers of one from reaching the next.
                const std::string folder = m_pref + "case-" + std::to_string(++folder_number) + "/";
                std::filesystem::create_directories(folder);
                SCOPED_TRACE(folder);
                // The digits name the case: 211 is the store with remote storage, a write stopped
                // before its rename, and a load as the next action.
                SCOPED_TRACE(static_cast<int>(kind) * 100 + static_cast<int>(left) * 10 + next_is_load);
                // The leftover is always made by a plain disk store, whichever kind of store has
                // to deal with it afterwards.
                Owner_Ptr<Persistent_Data> disk;
                Create_Persistent_Data_Posix(disk, folder.c_str());
                Write_Bytes(*disk, old_content);
                // With remote storage its file is the one loaded; the disk folder holds what a disk
                // write left while remote storage was away.
                if (kind == Kind::Steam_With_Remote) {
                    // All cases share the one remote file, and an earlier case may have left the
                    // new content in it, so it is set again here.
                    ASSERT_TRUE(SteamRemoteStorage()->FileWrite("SAVEGAME.DAT", old_content.data(), 2000));
                }
                std::string temp = folder + "SAVEGAME.DAT.tmp";
                switch (left) {
                case Left::Write_Half_Written:
                case Left::Write_Before_Rename:
                    Set_Persistent_Write_Interruption(
                        left == Left::Write_Half_Written ? Persistent_Write_Half_Written : Persistent_Write_Before_Rename);
                    Write_Bytes(*disk, new_content);
                    break;
                case Left::Copy_Half_Written: {
                    // The interruption also applies to Keep_Aside, whose temporary has a name of
                    // its own; temp is changed so that the checks below look for that one.
                    Set_Persistent_Write_Interruption(Persistent_Write_Half_Written);
                    String name;
                    disk->Keep_Aside(new_content.data(), new_content.data() + new_content.size(), name);
                    temp = folder + "SAVEGAME.DAT.aside.tmp";
                    break;
                }
                // The relative target is resolved in the link's own folder, so this link points to
                // the save itself. Removing it must take away the link and leave the file.
                case Left::Link_To_The_File: std::filesystem::create_symlink("SAVEGAME.DAT", temp); break;
                }
                Set_Persistent_Write_Interruption(Persistent_Write_Whole);
                // symlink_status looks at the link and not at its target. Plain exists would
                // follow it and take a link with a missing target for no file at all.
                ASSERT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(temp)));

                // A new store, so it can learn of the leftover only from the folder.
                Owner_Ptr<Persistent_Data> store;
                if (kind == Kind::Disk)
                    Create_Persistent_Data_Posix(store, folder.c_str());
                else
                    Create_Persistent_Data_Steam(store, folder.c_str());
                if (next_is_load) {
                    store->Load();
                    EXPECT_EQ(store->Get_Load_Status().m_code, Persistent_Success);
                    EXPECT_EQ(Take(*store), old_content);
                } else {
                    Write_Bytes(*store, new_content);
                    EXPECT_EQ(store->Get_Save_Status().m_code, Persistent_Success);
                }
                EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(temp)));
                // The file itself: whole, the new one only where this store wrote it.
                const bool wrote_disk = !next_is_load && kind != Kind::Steam_With_Remote;
                EXPECT_EQ(Read(folder + "SAVEGAME.DAT"), wrote_disk ? new_content : old_content);
                // Also fails if the link was moved into the place of the save, which reading
                // through it might not reveal.
                EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(folder + "SAVEGAME.DAT")));
                // Nothing else is left, not even a copy under a kept name (the killed copy never got one).
                const std::vector<std::string> files = Files_In(folder);
                // Exactly one entry bears the save's name, and together with the total of one this
                // rules out any other regular file.
                EXPECT_EQ(std::count(files.begin(), files.end(), "SAVEGAME.DAT"), 1);
                EXPECT_EQ(files.size(), 1u);
            }
        }
    }
}

} // namespace
