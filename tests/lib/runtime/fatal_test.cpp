// Fatal run-time messages, the start-up and the normal exit, in both forms.
// Each case runs in a child process that ends as the program would; the
// virtual screen is printed to standard error at the end to match it.
#include "lib/runtime/fatal.h"
#include "lib/runtime/startup.h"
#include "lib/screen/screen.h"
#include "platform/terminal/test_double.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

// Each case forks a child that scripts keys or a break on the virtual workstation and calls
// run_program, which passes a small function to lib_run as the program's main, in a chosen
// program_form. The child ends by a fatal message, a fault, a break or std::exit, and the parent
// matches its exit code and the screen text against a regular expression. form_for_test and
// body_for_test carry the case to run_body, because lib_run takes a function shaped like main,
// which has no room for a body. In the patterns, \n*$ absorbs the blank rows at the end.
program_form form_for_test = program_form::full_service;
void (*body_for_test)() = nullptr;

int run_body(int, char**) {
    body_for_test();
    return 0;
}

// Starts a program of the given form on the virtual workstation and runs
// body as its main function; returns main's result through std::exit.
[[noreturn]] void run_program(program_form form, void (*body)()) {
    // Must be on before the program starts, since the body may end the process at any point and
    // the parent sees only what reaches standard error.
    test_double_print_screen_at_exit(true);
    form_for_test = form;
    body_for_test = body;
    char name[] = "program";
    char* argv[] = {name, nullptr};
    // A body that returns makes run_body give 0, and std::exit then ends the child with what
    // lib_run returns, running the exit handlers as a real program's end would.
    std::exit(lib_run(1, argv, form_for_test, run_body));
}

class Fatal : public ::testing::Test {
  protected:
    void SetUp() override {
        // The fast style forks without starting the test binary again, so the child inherits the
        // workstation installed here and whatever the case has set up.
        GTEST_FLAG_SET(death_test_style, "fast");
        test_double_install();
        // The screen layer's state is a global outside the double, so installing a new workstation
        // would not be enough to reset it.
        screen_state = screen_state_fields{};
    }
};

TEST_F(Fatal, FullServiceShowsTheMessageWaitsForAKeyAndEndsWith3) {
    EXPECT_EXIT(
        {
            test_double_push_key('x');
            run_program(program_form::full_service, [] {
                // The text lies on row 1 and the message starts at the cursor on row 10. The \n+
                // in the pattern takes the empty rows between them.
                vid_put_string("before");
                vid_set_cursor(10, 1);
                fatal_exit(text_stack_overflow);
            });
        },
        ::testing::ExitedWithCode(3),
        "before\n+Stack overflow in\nThis Program\nPress any key\n*$");
}

// An integer division by zero done by the processor itself, out of the
// compiler's and the sanitizers' sight.
int divide_by_zero() {
#if defined(__x86_64__)
    int quotient = 0;
    int divisor = 0;
    // Loads 1 into eax, sign-extends it into edx and divides by a register holding 0, which raises
    // SIGFPE. The early-clobber mark on the output keeps the divisor out of eax, which is
    // overwritten before the division reads it; edx is listed because cltd changes it.
    asm volatile("movl $1, %%eax\n\tcltd\n\tidivl %1" : "=&a"(quotient) : "r"(divisor) : "edx");
    return quotient;
#else
    // Integer division by zero does not trap on every processor (64-bit ARM yields 0), so the
    // signal is raised directly.
    std::raise(SIGFPE);
    return 0;
#endif
}

TEST_F(Fatal, DivisionByZeroIsReportedInBothForms) {
    EXPECT_EXIT(
        {
            test_double_push_key('x');
            run_program(program_form::full_service, [] { std::exit(divide_by_zero()); });
        },
        ::testing::ExitedWithCode(3), "^Integer divide by 0 in\nThis Program\nPress any key\n*$");
    EXPECT_EXIT(
        {
            test_double_push_key('x');
            run_program(program_form::keepdirs, [] { std::exit(divide_by_zero()); });
        },
        ::testing::ExitedWithCode(3), "^\nInteger divide by 0 in\nThis Program\nPress any key\n*$");
}

#if !defined(__SANITIZE_ADDRESS__)
// Uses up the stack with real frames: the volatile array keeps 512 bytes in each call, and
// frame[0] is read after the inner call, so that call is not a tail call. From depth 0 the stop at
// a negative depth is not met in practice: a stack of 8 MiB is gone in fewer than 16384 calls.
int recurse(int depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (depth < 0) {
        return 0;
    }
    return recurse(depth + 1) + frame[0];
}

TEST_F(Fatal, StackOverflowIsReported) {
    EXPECT_EXIT(
        {
            test_double_push_key('x');
            run_program(program_form::full_service, [] { std::exit(recurse(0)); });
        },
        ::testing::ExitedWithCode(3), "^Stack overflow in\nThis Program\nPress any key\n*$");
}
#endif

// If the typed-ahead 0x1C0D were taken as the answer, the child would end with 3, like the other
// fatal_exit cases. Ending with 99 proves that the key was thrown away before the wait.
TEST_F(Fatal, KeysTypedBeforeTheMessageAreNotTheAnswer) {
    EXPECT_EXIT(
        {
            // With only the typed-ahead key the message would find no answer
            // and the double ends with 99.
            test_double_type_ahead(0x1C0D);
            run_program(program_form::full_service, [] { fatal_exit(text_no_memory); });
        },
        ::testing::ExitedWithCode(99),
        "Not enough memory available for\nThis Program\nPress any key");
}

// A request no heap can give: the allocator fails it at once.
volatile std::size_t impossible_size = std::numeric_limits<std::size_t>::max() / 2;
// A write to a volatile object must be kept, so the compiler cannot drop the allocation as unused,
// which the language otherwise allows for an expression such as new char[impossible_size].
void* volatile kept_block = nullptr;

// Its code 7 and its own text set it apart from the standard stop, which ends with 3 and asks for
// a key.
[[noreturn]] void program_stop_for_test() {
    vid_put_string("the program's own stop");
    std::exit(7);
}

// An allocation that finds no memory, anywhere in a program, ends it through
// the out-of-memory stop, in the program's form; one that the caller is
// ready to see fail gives nothing and the program goes on.
TEST_F(Fatal, AllocationWithoutMemoryEndsThroughTheStop) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator ends the program itself when memory runs "
                    "out; it never calls the new-handler";
#endif
    // The bodies are lambdas without captures, because only those convert to the plain function
    // pointer run_program takes; they reach the size and the block through globals. The screen
    // field is a regular expression, not literal text.
    struct row {
        const char* what;
        program_form form;
        void (*body)();
        int code;
        const char* screen;
    } const rows[] = {
        {"full service", program_form::full_service,
         [] { kept_block = ::operator new(impossible_size); }, 3,
         "^Not enough memory available for\nThis Program\nPress any key\n*$"},
        {"keepdirs", program_form::keepdirs, [] { kept_block = ::operator new(impossible_size); },
         3, "^\nNot enough memory available for\nThis Program\nPress any key\n*$"},
        {"menutool", program_form::menutool, [] { kept_block = new char[impossible_size]; }, 3,
         "^\nNot enough memory available for\nThis Program\nPress any key\n*$"},
        {"a stop of the program's own", program_form::full_service,
         [] {
             lib_set_out_of_memory_stop(program_stop_for_test);
             kept_block = ::operator new(impossible_size);
         },
         7, "^the program's own stop\n*$"},
        {"an allocation the caller answers", program_form::keepdirs,
         [] {
             const bool none = lib_try_alloc<char>(impossible_size) == nullptr;
             vid_put_string(none ? "went on without it" : "was given a block");
             std::exit(5);
         },
         5, "^went on without it\n*$"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EXIT(
            {
                test_double_push_key('k');
                run_program(r.form, r.body);
            },
            ::testing::ExitedWithCode(r.code), r.screen);
    }
}

TEST_F(Fatal, MustAllocGivesZeroFilledBlocks) {
    auto* block = static_cast<unsigned char*>(must_alloc(5120));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 5120; ++i) {
        ASSERT_EQ(block[i], 0) << i;
    }
    // The block goes back through std::free, so must_alloc has to keep taking it from the malloc
    // family rather than from operator new.
    std::free(block);
}

// The break comes before the 'a' in the script. kbd_wait must pass over it and return the key,
// which gives 0; a break that acted would end with another code. The empty pattern accepts any
// output.
TEST_F(Fatal, CtrlBreakIgnoredByRostviewIsDiscarded) {
    EXPECT_EXIT(
        {
            test_double_push_break();
            test_double_push_key('a');
            run_program(program_form::full_service, [] {
                brk_ignore();
                std::exit(kbd_wait() == 'a' ? 0 : 1);
            });
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Fatal, CtrlBreakEndsKeepdirsAtItsNextKeyRead) {
    EXPECT_EXIT(
        {
            test_double_push_break();
            test_double_push_key('k'); // the answer to "Press any key"
            run_program(program_form::keepdirs, [] {
                vid_put_string("working");
                kbd_wait();
            });
        },
        ::testing::ExitedWithCode(3), "^working\nBreak in This Program\nPress any key\n*$");
}

TEST_F(Fatal, CtrlBreakEndsKeepdirsAtItsNextCharacterOutput) {
    EXPECT_EXIT(
        {
            test_double_push_key('k');
            run_program(program_form::keepdirs, [] {
                vid_put_string("one");
                // Pressed between the two outputs, so the second vid_put_string meets the break.
                // The pattern goes from "one" straight to the message, which shows that "two" is
                // not written.
                test_double_press_break();
                vid_put_string("two");
            });
        },
        ::testing::ExitedWithCode(3), "^one\nBreak in This Program\nPress any key\n*$");
}

// The body neither reads a key nor writes after the break is due, so only tmr_wait and snd_tone
// themselves can notice it.
TEST_F(Fatal, CtrlBreakEndsKeepdirsDuringAClockWaitOrATone) {
    EXPECT_EXIT(
        {
            test_double_push_break();
            test_double_push_key('k');
            run_program(program_form::keepdirs, [] {
                vid_put_string("waiting");
                tmr_wait(18);
            });
        },
        ::testing::ExitedWithCode(3), "^waiting\nBreak in This Program\nPress any key\n*$");
    EXPECT_EXIT(
        {
            test_double_push_break();
            test_double_push_key('k');
            run_program(program_form::keepdirs, [] {
                vid_put_string("beeping");
                (void)snd_tone(300, 9);
            });
        },
        ::testing::ExitedWithCode(3), "^beeping\nBreak in This Program\nPress any key\n*$");
}

// No key is scripted, so a message that waited for an answer would end the child with 99. The code
// stays 7 and the screen stays blank.
TEST_F(Fatal, CtrlBreakStaysPendingInMenutool) {
    EXPECT_EXIT(
        {
            run_program(program_form::menutool, [] {
                test_double_press_break();
                std::exit(7);
            });
        },
        ::testing::ExitedWithCode(7), "^\n*$");
}

TEST_F(Fatal, QueuedFormWritesAtExitWithALineBreakFirst) {
    EXPECT_EXIT(
        {
            test_double_push_key('k');
            run_program(program_form::menutool, [] { fatal_exit(text_divide_by_zero); });
        },
        ::testing::ExitedWithCode(3), "^\nInteger divide by 0 in\nThis Program\nPress any key\n*$");
}

TEST_F(Fatal, QueuedFormWithNothingQueuedEndsWithoutPressAnyKey) {
    // No scripted key: a wait would end the child with 99.
    EXPECT_EXIT(run_program(program_form::keepdirs, [] { std::exit(1); }),
                ::testing::ExitedWithCode(1), "^\n*$");
}

// The body returns normally, so the code is 0, yet queued texts alone are enough to bring up the
// prompt. The pattern starts at "1", so the queue adds no line break before its first text, while
// the empty row after "5" comes from a break put before the prompt.
TEST_F(Fatal, SixthQueuedTextIsDropped) {
    EXPECT_EXIT(
        {
            test_double_push_key('k');
            run_program(program_form::menutool, [] {
                for (const char* t : {"1\n", "2\n", "3\n", "4\n", "5\n", "6\n"}) {
                    fatal_queue(t);
                }
            });
        },
        ::testing::ExitedWithCode(0), "^1\n2\n3\n4\n5\n\nPress any key\n*$");
}

// The caller passes only the error's number and its line end; "run-time error " is put in front of
// it.
TEST_F(Fatal, RuntimeLibraryMessageEndsWith255) {
    EXPECT_EXIT(
        {
            test_double_push_key('k');
            run_program(program_form::keepdirs, [] { fatal_runtime_error("R6009\n"); });
        },
        ::testing::ExitedWithCode(255), "^\nrun-time error R6009\n\nPress any key\n*$");
}

// lib_check_dos_version is called without lib_run, so each child turns the screen printing on
// itself. Major version 5 must return to the caller and 0, which DOS 1 reports, must end the child
// with 0; if 0 were let through, std::exit(1) would give the wrong code.
TEST_F(Fatal, Dos1IsRefusedInEveryForm) {
    const program_form forms[] = {program_form::full_service, program_form::keepdirs,
                                  program_form::menutool};
    for (program_form form : forms) {
        SCOPED_TRACE(static_cast<int>(form));
        const char* expected =
            form == program_form::full_service
                ? "^DOS Version 2.00 or higher is required for\nThis Program\nPress any key\n*$"
                : "^\nDOS Version 2.00 or higher is required for\nThis Program\nPress any key\n*$";
        EXPECT_EXIT(
            {
                test_double_print_screen_at_exit(true);
                test_double_push_key('k');
                lib_check_dos_version(form, 5); // DOS 5 passes
                lib_check_dos_version(form, 0);
                std::exit(1);
            },
            ::testing::ExitedWithCode(0), expected);
    }
}

} // namespace
