#include "lib/startup.h"
#include "rostview/rostview.h"

int main(int argc, char** argv) {
    return lib_run(argc, argv, program_form::full_service, rostview_main);
}
