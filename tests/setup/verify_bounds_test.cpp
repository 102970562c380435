// Cartridge verification: checks that must not freeze the window.
//
// The check runs on the setup's interface thread, so a check that runs long
// freezes the whole program. Each case below must reach its verdict at
// once; the bound is generous (a loaded machine, sanitizers, wine), and a
// check still running then ends the test program, since it cannot be
// stopped. The measured time is printed.
#include "verify_util.h"

#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#ifndef _WIN32
#include <sys/stat.h> // mkfifo, for the FIFO case
#endif

#include "pick.h"
#include "zip_build.h"

namespace {

const double CHECK_TIME_LIMIT = 10.0; // seconds; about 0.1 expected

double timed_verify(const std::string& path, const char* what)
{
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    const auto start = std::chrono::steady_clock::now();
    std::thread check([&] {
        rom_verify(path.c_str());
        std::lock_guard<std::mutex> guard(lock);
        done = true;
        finished.notify_all();
    });
    {
        std::unique_lock<std::mutex> wait(lock);
        if (!finished.wait_for(wait, std::chrono::duration<double>(CHECK_TIME_LIMIT),
                               [&] { return done; })) {
            fprintf(stderr, "FAILED: the check of %s still runs after %.0f s (the window would be frozen)\n",
                    what, CHECK_TIME_LIMIT);
            fflush(stderr);
            _Exit(1);
        }
    }
    check.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    printf("the check of %s took %.3f s\n", what, seconds);
    return seconds;
}

// The supported image followed by zeros up to 8 MiB, the most a candidate
// may hold: 8 MiB to decode, from a small deflated member.
Bytes eight_mib_image()
{
    Bytes image = supported_image();
    image.resize(8388608, 0);
    return image;
}

} // namespace

TEST_F(VerifyZip, RecordsSharingOneMemberReadItOnce)
{
    const Bytes image = eight_mib_image();
    const int counts[] = {1000, 65535};
    for (int records : counts) {
        SCOPED_TRACE(testing::Message() << records << " records");
        const Bytes archive = zip_build(zip_records_for_one_member(image, records));
        const std::string path = write("shared.zip", archive);
        char what[96];
        snprintf(what, sizeof what, "a %zu KB archive of %d records for one 8 MiB member",
                 archive.size() / 1024, records);
        EXPECT_LT(timed_verify(path, what), CHECK_TIME_LIMIT);
        ASSERT_EQ(candidate_list.count, records);
        EXPECT_EQ(rom_verdict.verdict, VerdictVerified);
        EXPECT_EQ(std::string(rom_verdict.lines[1]), "a.nes");
        expect_image(image);
    }
}

TEST_F(VerifyZip, RecordsSharingOneMemberLeaveTheBudgetForTheMembersAfterThem)
{
    // The member a.nes of 8 MiB (another revision), 64 more records naming
    // its local header with its method and sizes, then the supported image.
    // Read once, a.nes leaves the check's bound on decoded bytes (64 MiB and
    // eight times the archive's length) to game.nes; read again for every
    // record, it would spend the bound, game.nes would never be reached and
    // the verdict would not name it.
    Bytes other = other_revision();
    other.resize(8388608, 0);
    const Bytes image = supported_image();
    std::vector<ZipMember> members = zip_records_for_one_member(other, 65);
    members.push_back(zip_member("game.nes", image, 8));
    verify(write("shared.zip", zip_build(members)));
    ASSERT_EQ(candidate_list.count, 66);
    EXPECT_EQ(rom_verdict.verdict, VerdictVerified);
    EXPECT_EQ(std::string(rom_verdict.lines[1]), "game.nes");
    expect_image(image);
}

TEST_F(VerifyZip, ABoundOnDecodingStopsTheCheckAndSaysSo)
{
    // Distinct deflated members of 8 MiB (zeros after a usable header) whose
    // streams end a few bytes short: each could be kept, so each is decoded
    // whole before it fails. The bytes decoded grow a thousand times faster
    // than the archive, past the check's bound (64 MiB and eight times the
    // archive's length) after eight of them, and the check stops there:
    // without claiming that the game is not in the archive. Seven leave the
    // game within reach.
    const Bytes image = supported_image();
    const Bytes usable = ines_random_image(2, 2, 2, 3);
    struct Case {
        const char* what;
        const Bytes* first; // a loadable image before them, or null
        int mapper;         // of the broken members: 1 (could beat nothing) or 4 (the supported shape)
        int broken;
        int32_t verdict;
    };
    const Case cases[] = {
        {"seven broken members", nullptr, 1, 7, VerdictVerified},
        {"nine broken members", nullptr, 1, 9, VerdictRejected},
        {"a usable image, then nine broken ones of the supported shape", &usable, 4, 9, VerdictRejected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes zeros = ines_image(c.mapper == 4 ? 16 : 2, c.mapper == 4 ? 16 : 2, c.mapper);
        zeros.resize(8388608, 0);
        std::vector<ZipMember> members;
        if (c.first != nullptr)
            members.push_back(zip_member("first.nes", *c.first, 8));
        for (int i = 0; i < c.broken; i++) {
            members.push_back(zip_member("zero" + std::to_string(i) + ".nes", zeros, 8));
            members.back().drop_data = 4;
        }
        members.push_back(zip_member("game.nes", image, 8));
        verify(write("bound.zip", zip_build(members)));
        EXPECT_EQ(rom_verdict.verdict, c.verdict);
        if (c.verdict == VerdictRejected)
            EXPECT_EQ(verdict_lines(), (Lines{"Couldn't check all of that", "Pick the game's .nes file itself.",
                                              "", "", "", "", ""}));
        else
            EXPECT_EQ(verdict_lines(), verified_lines("game.nes", "393,232"));
    }
}

TEST_F(VerifyFolder, AFolderHoldingLinksToItselfIsListedOnce)
{
    const Bytes image = supported_image();
    test_write_file(dir.file("a.nes"), image);
    std::vector<std::string> links;
    for (int i = 0; i < 20; i++) {
        const std::string link = dir.file("loop" + std::to_string(i));
        if (!test_make_folder_link(dir.path, link)) {
            for (const std::string& made : links)
                test_remove_link(made);
            GTEST_SKIP() << "no folder links here";
        }
        links.push_back(link);
    }
    EXPECT_LT(timed_verify(dir.path, "a folder holding 20 links to itself"), CHECK_TIME_LIMIT);
    EXPECT_EQ(candidate_list.count, 1);
    EXPECT_EQ(rom_verdict.verdict, VerdictVerified);
    expect_image(image);
    for (const std::string& link : links)
        test_remove_link(link);
}

TEST(RomScan, FoldersCountAgainstTheLimit)
{
    // Three nested folders under the picked one, one file in the deepest:
    // no folder is entered once the files listed and the folders entered
    // together pass 20,000. Entering f2 makes four folders.
    ScratchDir dir;
    test_make_folders(dir.file("f0/f1/f2"));
    test_write_file(dir.file("f0/f1/f2/x.nes"), Bytes(1, 0));
    struct Case {
        int32_t already;
        int32_t listed;
    };
    const Case cases[] = {{19997, 1}, {19998, 0}};
    for (const Case& c : cases) {
        rom_free_candidates();
        for (int32_t i = 0; i < c.already; i++)
            ASSERT_NE(rom_add_candidate(), nullptr);
        rom_scan_folder(dir.path.c_str(), "", 0);
        EXPECT_EQ(candidate_list.count - c.already, c.listed) << c.already;
    }
    rom_free_candidates();
}

#ifndef _WIN32
// POSIX: a FIFO blocks whoever opens it for reading until a writer comes.
TEST_F(VerifyFolder, AFifoIsNeverOpened)
{
    const Bytes image = supported_image();
    test_make_folders(dir.file("folder"));
    test_write_file(dir.file("folder/b.nes"), image);
    ASSERT_EQ(mkfifo(dir.file("folder/a.nes").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(dir.file("picked.nes").c_str(), 0600), 0);

    EXPECT_LT(timed_verify(dir.file("folder"), "a folder holding a FIFO named a.nes"),
              CHECK_TIME_LIMIT);
    EXPECT_EQ(candidate_list.count, 2);
    EXPECT_EQ(rom_verdict.verdict, VerdictVerified);
    EXPECT_EQ(std::string(rom_verdict.lines[1]), "b.nes");

    EXPECT_LT(timed_verify(dir.file("picked.nes"), "a FIFO picked directly"), CHECK_TIME_LIMIT);
    EXPECT_EQ(verdict_lines(), (Lines{"Couldn't open that", "Check the file still exists and isn't in use.",
                                      "", "", "", "", ""}));

    ASSERT_EQ(mkfifo(dir.file("picked.zip").c_str(), 0600), 0);
    EXPECT_LT(timed_verify(dir.file("picked.zip"), "a FIFO named like an archive"), CHECK_TIME_LIMIT);
    EXPECT_EQ(std::string(rom_verdict.lines[0]), "Couldn't open that");
}
#endif
