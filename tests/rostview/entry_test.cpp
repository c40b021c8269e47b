// The program's entry and ends: no classes, the normal end, and the stop
// when memory runs out, with their exit codes.
#include "tests/rostview/browse_fixture.h"

#include "lib/runtime/startup.h"
#include "lib/screen/keyboard.h"
#include "rostview/rostview.h"

#include <gmock/gmock.h>

#include <atomic>
#include <cstdio>
#include <new>

// The next allocation of the global allocator fails once this is set.
namespace {
std::atomic<bool> fail_next_allocation{false};
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    if (fail_next_allocation.exchange(false)) throw std::bad_alloc();
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    return p;
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

using rostview_testing::box_words;
using rostview_testing::browse_screens;
using rostview_testing::program_line;
using rostview_testing::student_record;
using ::testing::ExitedWithCode;

class ProgramEntry : public browse_screens {
  protected:
    int run(std::vector<std::string> args) {
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        return rostview_main(static_cast<int>(args.size()), argv.data());
    }

    // In a death test child: the whole program as main runs it, the screen
    // written to standard error as it ends.
    [[noreturn]] void run_program(std::vector<std::string> args) {
        test_double_print_screen_at_exit(true);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::exit(lib_run(static_cast<int>(args.size()), argv.data(), program_form::full_service,
                          rostview_main));
    }

    // In a death test child: F10, then F3 on the students list with the next
    // allocation failing; the box that comes up is written to standard
    // error and closed with F1.
    [[noreturn]] void run_out_of_memory_at_f3() {
        std::vector<uint16_t> keys{key_f10, key_f3};
        test_double_on_key_wait([&] {
            if (keys.empty()) {
                std::fprintf(stderr, "[box] %s\n", box_words().c_str());
                test_double_push_key(key_f1);
                return;
            }
            const uint16_t key = keys.front();
            keys.erase(keys.begin());
            test_double_push_key(key);
            if (key == key_f3) fail_next_allocation = true;
        });
        run({"rostview", "T1"});
        std::exit(0);
    }

    // In a death test child: the first allocation of the program fails.
    [[noreturn]] void run_without_memory_for_the_work_area() {
        work_area_release();
        test_double_on_key_wait([] {
            std::fprintf(stderr, "[box] %s\n", box_words().c_str());
            test_double_push_key('z');
        });
        std::string name = "rostview", user = "T1";
        char* argv[] = {name.data(), user.data(), nullptr};
        fail_next_allocation = true;
        (void)rostview_main(2, argv); // the stop ends the program first
        std::exit(0);
    }

    // In a death test child: the class directory goes before F10; each box
    // that comes up is written to standard error and closed with Esc.
    [[noreturn]] void run_with_class_removed_before_f10() {
        bool removed = false;
        test_double_on_key_wait([&] {
            if (!removed) {
                removed = true;
                std::filesystem::remove_all(sys.path() / "Classes/T1/KVX1");
                test_double_push_key(key_f10);
                return;
            }
            std::fprintf(stderr, "[box] %s\n", box_words().c_str());
            test_double_push_key(key_esc);
        });
        run({"rostview", "T1"});
        std::exit(0);
    }

    void one_class() {
        make_class("KVX1", "Lab", {student_record("Young, Ann", "AYOUNG")},
                   {program_line("Cells", "C1")});
    }
};

TEST_F(ProgramEntry, NoClassesBoxAcceptsOnlyEscAndEndsWithEight) {
    type_keys({key_enter, 'x', key_f10, key_esc});
    EXPECT_EQ(run({"rostview", "NOBODY"}), 8);
    ASSERT_EQ(seen_boxes.size(), 4u);
    for (const auto& box : seen_boxes)
        EXPECT_EQ(box, "There are no classes for this user at this time. [Esc] = Continue");
    EXPECT_EQ(test_double_tones().size(), 3u);
    for (const auto& tone : test_double_tones()) {
        EXPECT_EQ(tone.frequency, 300u);
        EXPECT_EQ(tone.ticks, 4u);
    }
    // The box is closed; the screen stays cleared to bright white on blue.
    EXPECT_EQ(test_double_text(), "");
    EXPECT_EQ(test_double_attr(1, 1), 0x1F);
    EXPECT_EQ(test_double_attr(25, 80), 0x1F);
}

TEST_F(ProgramEntry, NoArgumentFindsNoClasses) {
    one_class();
    EXPECT_EXIT(
        {
            type_keys({key_esc});
            run_program({"rostview"});
        },
        ExitedWithCode(8), "");
}

TEST_F(ProgramEntry, EscOnTheClassListEndsWithPleaseWaitForASecond) {
    one_class();
    uint32_t at_esc = 0;
    type_keys({key_esc});
    test_double_on_key_wait([&] {
        seen_screens.push_back(test_double_text());
        at_esc = test_double_ticks();
        test_double_push_key(key_esc);
    });
    EXPECT_EQ(run({"rostview", "T1"}), 0);
    ASSERT_EQ(seen_screens.size(), 1u);
    EXPECT_THAT(seen_screens[0], ::testing::HasSubstr("Lab"));
    EXPECT_EQ(box_words(), "Please Wait..") << "left up as the program ends";
    EXPECT_GE(test_double_ticks() - at_esc, 18u);
    EXPECT_EQ(catalogue.class_count, 0);
    EXPECT_TRUE(browser_memory.work_area.empty());
}

TEST_F(ProgramEntry, ExitCodesOfTheWholeProgram) {
    one_class();
    EXPECT_EXIT(
        {
            type_keys({key_f10, key_esc, key_esc});
            run_program({"rostview", "T1", "ignored"});
        },
        ExitedWithCode(0), "Please Wait\\.\\.");
    EXPECT_EXIT(
        {
            type_keys({key_esc});
            run_program({"rostview", "T2"});
        },
        ExitedWithCode(8), "");
}

TEST_F(ProgramEntry, NoMemoryForTheWorkAreaStopsWithThree) {
    one_class();
    EXPECT_EXIT(run_without_memory_for_the_work_area(), ExitedWithCode(3),
                "\\[box\\] Not enough memory to run program. \\[Esc\\]=Continue");
}

TEST_F(ProgramEntry, NoMemoryForTheReportLinesStopsWithThree) {
    one_class();
    EXPECT_EXIT(run_out_of_memory_at_f3(), ExitedWithCode(3),
                "\\[box\\] Not enough memory to run program. \\[Esc\\]=Continue");
}

TEST_F(ProgramEntry, ClassRemovedBeforeF10EndsWithTheDiskErrorBox) {
    one_class();
    EXPECT_EXIT(run_with_class_removed_before_f10(), ExitedWithCode(8),
                "\\[box\\] A disk I/O error has occurred. Code: 3 \\[Esc\\]=Continue");
}

} // namespace
