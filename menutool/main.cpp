#include "lib/startup.h"
#include "menutool/menutool.h"

int main(int argc, char** argv) {
    return lib_run(argc, argv, program_form::menutool, menutool_main);
}
