// The cartridge search beside special files that only POSIX systems put into
// a folder listing: a FIFO named like an image must neither stop the start
// (opening it for reading waits for a writer) nor be read.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <string>

#include "contract.h"
#include "files.h"
#include "ines_image.h"
#include "shell.h"

namespace {

TEST(CartridgeSearchPosix, FifoIsSkippedWithoutWaiting)
{
    ScratchDir dir;
    ASSERT_EQ(mkfifo(dir.file("a.nes").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(dir.file(QLBK_CART_FILE).c_str(), 0600), 0);
    Bytes cart = ines_image(1, 1);
    ines_fill(cart, 41);
    test_write_file(dir.file("z.nes"), cart);
    std::string prefix = dir.path + "/";
    // In a child, so that a search that waits on the FIFO ends the test
    // (with SIGALRM, long after a search that does not wait has finished)
    // instead of hanging it.
    EXPECT_EXIT(
        {
            alarm(60);
            int size = 0;
            uint8_t* image = shell_load_candidate(dir.file("a.nes").c_str(), &size);
            if (image || size != 0)
                _exit(2);
            image = shell_search_cartridge(prefix.c_str(), &size);
            _exit(image && image[16] == 41 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
