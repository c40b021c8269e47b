#include "rostview/workarea.h"

#include "platform/machine/keys.h"
#include "platform/terminal/test_double.h"
#include "tests/rostview/box_reader.h"

#include <gmock/gmock.h>

#include <cstdio>

namespace {

TEST(WorkArea, ObtainedOnceAndReleased) {
    ASSERT_TRUE(work_area_obtain());
    EXPECT_EQ(browser_memory.work_area.size(), work_area_size);
    const auto* first = browser_memory.work_area.data();
    ASSERT_TRUE(work_area_obtain());
    EXPECT_EQ(browser_memory.work_area.data(), first);
    work_area_release();
    EXPECT_TRUE(browser_memory.work_area.empty());
}

// In a death test child: writes the notice box awaiting the key to
// standard error, then presses the key.
void stop_with_notice_on_stderr(uint16_t key) {
    test_double_install();
    test_double_on_key_wait([key] {
        const auto notice = rostview_testing::find_box(0x30);
        std::fprintf(stderr, "[notice]\n%s\n",
                     notice ? rostview_testing::box_text(*notice).c_str() : "none");
        test_double_push_key(key);
    });
    out_of_memory_stop();
}

TEST(OutOfMemoryStop, ShowsItsNoticeAndEndsWithThreeAfterAnyKey) {
    const char* shown =
        "\\[notice\\]\nNot enough\nmemory to run\nprogram\\.\n\n\\[Esc\\]=Continue\n";
    ASSERT_TRUE(work_area_obtain());
    for (uint16_t key : {uint16_t{'z'}, key_esc, key_f10}) {
        SCOPED_TRACE(key);
        EXPECT_EXIT(stop_with_notice_on_stderr(key), ::testing::ExitedWithCode(3), shown);
    }
    // Without a work area the notice is still shown.
    work_area_release();
    EXPECT_EXIT(stop_with_notice_on_stderr('z'), ::testing::ExitedWithCode(3), shown);
}

} // namespace
