#include "keepdirs/keepdirs.h"
#include "lib/startup.h"

int main(int argc, char** argv) {
    return lib_run(argc, argv, program_form::keepdirs, keepdirs_main);
}
